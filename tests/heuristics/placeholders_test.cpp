// The empty forms of later subsystems must never prune a legal move: the
// reply ordering keeps exactly Black's legal replies (the black node makes
// them without testing them again), and the FindForcedMate and heuristic
// candidate generators hand out exactly White's legal moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <tuple>

#include "heuristics/reply_ordering.h"
#include "search/ffm_candidates.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using TMoveKey = std::tuple<int, int, int>;

std::set<TMoveKey> Keys(const TChessMove* moves, int count) {
    std::set<TMoveKey> keys;
    for (int i = 0; i < count; ++i)
        keys.insert({moves[i].m_nFrom, moves[i].m_nTo, moves[i].PromotionKind()});
    return keys;
}

std::set<TMoveKey> OracleMoves(const char* fen, bool whiteToMove) {
    brute_force::Position p = brute_force::ParsePlacement(fen);
    p.whiteToMove = whiteToMove;
    std::set<TMoveKey> keys;
    for (const brute_force::Move& m : brute_force::LegalMoves(p))
        keys.insert({m.from, m.to, m.promotion});
    return keys;
}

std::string Describe(const std::set<TMoveKey>& keys) {
    std::string text;
    for (const auto& [from, to, promotion] : keys)
        text += MoveText(TChessMove{uint8_t(from), uint8_t(to), uint8_t(promotion), 0}) + " ";
    return text;
}

// Black's replies as the black node's full path generates them.
int GenerateReplies(TChessboard& b, TChessMove* moves) {
    if (b.m_nBlackChecker != 255) return b.GenerateBlackCheckEvasions(moves);
    int n = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if ((b.m_aSquares[s] & 0xC0) == 0x80) n += b.GenerateBlackPieceMoves(s, moves + n);
    return n;
}

bool IsKingMoveOntoAttackedSquare(TChessboard& b, const TChessMove& m) {
    if (m.m_nFrom != b.BlackKingSquare() || m.m_nFrom == m.m_nTo) return false;
    TChessboard copy = b;
    copy.m_aSquares[m.m_nFrom] = 0;
    return copy.IsSquareAttackedByWhite(int8_t(FileOf(m.m_nTo)), int8_t(RankOf(m.m_nTo)));
}

struct ReplyCase {
    const char* label;
    const char* fen;
    bool hasUnsafeKingMove; // the generated list offers a king move into an attack
};

TEST(ReplyOrderingPlaceholder, KeepsExactlyTheLegalReplies) {
    const ReplyCase cases[] = {
        {"check along a file: the king may not step back along it", "8/8/8/3k4/8/8/8/K2R4", true},
        {"pinned rook, king beside the pin line", "4k3/4r3/8/8/8/8/8/K3R3", false},
        {"every king move runs into the queen (stalemate)", "7k/8/6Q1/8/8/8/8/K7", true},
        {"pinned queen, castling, guarded squares", "r3k2r/ppppqppp/2n5/8/8/2B5/8/K3R3", false},
        {"knight and pawns guard the king's squares", "8/8/2N5/3k4/1P3P2/8/8/K7", true},
        {"promotions of a black pawn", "7K/8/8/8/8/4k3/1p5R/8", true},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 4);
        tp.m_pContext->m_pRootBoard = &tp.m_board;
        TChessMove moves[kMaxMoves];
        const int generated = GenerateReplies(*tp, moves);
        const bool unsafe = std::any_of(moves, moves + generated, [&](const TChessMove& m) {
            return IsKingMoveOntoAttackedSquare(*tp, m);
        });
        EXPECT_EQ(unsafe, c.hasUnsafeKingMove);

        const uint8_t nestingBefore = tp.m_pContext->m_nReplyOrderingNesting;
        const int kept = SortBlackReplies<0, 1, 0>(&tp.m_board, uint8_t(generated), moves);
        ASSERT_GE(kept, 0);
        EXPECT_EQ(tp.m_pContext->m_nReplyOrderingNesting, nestingBefore);
        const std::set<TMoveKey> expected = OracleMoves(c.fen, false);
        // A reply that defeats White at once is left alone at the front.
        const bool single = kept == 1 && expected.count(*Keys(moves, 1).begin()) == 1;
        if (!single) {
            EXPECT_EQ(Keys(moves, kept), expected)
                << "got " << Describe(Keys(moves, kept)) << "expected " << Describe(expected);
            EXPECT_EQ(kept, int(expected.size())) << "a reply is listed twice";
        }

        // The other orderings keep the same replies.
        TChessMove again[kMaxMoves];
        const int regenerated = GenerateReplies(*tp, again);
        const int light = SortBlackRepliesLight<1, 0>(&tp.m_board, uint8_t(regenerated), again);
        const bool lightSingle = light == 1 && expected.count(*Keys(again, 1).begin()) == 1;
        if (!lightSingle) {
            EXPECT_EQ(Keys(again, light), expected);
        }
    }
}

TEST(FindForcedMatePlaceholders, AllLegalWhiteMovesMatchTheOracle) {
    const char* const fens[] = {
        "4k3/8/8/8/8/8/8/R3K2R",      // castling both ways
        "4k3/8/8/8/8/8/3q4/4K3",      // White in check
        "r3k3/1P6/8/8/8/8/4B3/4K1N1", // promotions, pinned-free pieces
        "4k3/8/8/8/1b6/8/3N4/4K3",    // pinned knight
        "7k/8/8/8/8/8/6PP/5RK1",      // pawn pushes and double steps
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 5);
        tp.m_pContext->m_pRootBoard = &tp.m_board;
        const std::set<TMoveKey> expected = OracleMoves(fen, true);
        TChessMove moves[kMaxMoves];
        EXPECT_EQ(Keys(moves, tp->GenerateAllLegalWhiteMoves(moves)), expected);
    }
}

} // namespace
