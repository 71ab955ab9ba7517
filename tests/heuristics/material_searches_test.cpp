// Material and heavy-piece mini-searches on the ply stack; every claimed win
// or mate is checked by playing it out on the squares.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kWhiteToMove = 5;
constexpr int kBlackToMove = 4;

int g_nFilterCalls = 0;
bool AcceptAll(TChessboard&) {
    ++g_nFilterCalls;
    return true;
}
bool RejectAll(TChessboard&) {
    ++g_nFilterCalls;
    return false;
}

oracle::Board Squares(const TChessboard& b) {
    oracle::Board out;
    std::memcpy(out.data(), b.m_aSquares, 64);
    return out;
}

// Black to move (no en passant): every legal reply lets White mate at once.
bool EveryReplyMatedInOne(const oracle::Board& b) {
    for (const oracle::Move& reply : oracle::LegalMoves(b, false, -1)) {
        const oracle::Board afterReply = oracle::Apply(b, reply);
        bool mates = false;
        for (const oracle::Move& m : oracle::LegalMoves(afterReply, true, -1)) {
            const oracle::Board after = oracle::Apply(afterReply, m);
            if (oracle::InCheck(after, false) && oracle::LegalMoves(after, false, -1).empty()) {
                mates = true;
                break;
            }
        }
        if (!mates) return false;
    }
    return true;
}

} // namespace

TEST(MaterialSearches, GainNeedsTheFilterAndBlacksComeback) {
    // gxh8=Q wins a rook and makes a queen: 5 + 9 - 2.
    TestPosition tp("k6r/6P1/8/8/8/8/8/K7", kWhiteToMove);
    const TChessboard before = *tp;
    tp.m_pContext->m_pfnSubSearchFilter = nullptr;
    EXPECT_FALSE(tp->CanWhiteForceMaterialGain(1, 0));
    g_nFilterCalls = 0;
    tp.m_pContext->m_pfnSubSearchFilter = RejectAll;
    EXPECT_FALSE(tp->CanWhiteForceMaterialGain(1, 0));
    EXPECT_GT(g_nFilterCalls, 0);
    tp.m_pContext->m_pfnSubSearchFilter = AcceptAll;
    EXPECT_TRUE(tp->CanWhiteForceMaterialGain(1, 0));
    // A balance already lost by Black's earlier gain.
    EXPECT_FALSE(tp->CanWhiteForceMaterialGain(1, -12));
    EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    // A new queen the black king takes back wins nothing.
    TestPosition quiet("8/6Pk/8/8/8/8/8/K7", kWhiteToMove);
    quiet.m_pContext->m_pfnSubSearchFilter = AcceptAll;
    EXPECT_FALSE(quiet->CanWhiteForceMaterialGain(1, 0));
}

TEST(MaterialSearches, BlacksComebackCountsAPromotionExchange) {
    // Nxg5 wins a rook (5). Black's b1=Q is taken by the e1 rook; with the
    // c3 knight retaking, Black comes out 5 - 1 = 4 ahead on that exchange,
    // which leaves White too little. Without the knight the promotion wins
    // nothing and the gain stands.
    const struct {
        const char* fen;
        bool gain;
    } cases[] = {
        {"8/8/k7/6r1/8/2n2N1K/1p6/4R3", false},
        {"8/8/k7/6r1/8/5N1K/1p6/4R3", true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        tp.m_pContext->m_pfnSubSearchFilter = AcceptAll;
        EXPECT_EQ(tp->CanWhiteForceMaterialGain(1, 0), c.gain) << c.fen;
    }
}

TEST(MaterialSearches, BlacksEnPassantCaptureCostsAPawn) {
    // Black's only move is fxe3 en passant; Bxb7 then wins the pinned knight
    // (3). Starting a unit down, White is left one short of a two-unit gain
    // once the pawn taken en passant is counted.
    TestPosition tp("k7/pnK5/P1B5/8/4Pp2/5N2/8/8", kBlackToMove);
    tp.SetLastMove("e2", "e4");
    tp.m_pContext->m_pfnSubSearchFilter = AcceptAll;
    EXPECT_FALSE(tp->CanWhiteForceMaterialGain(2, -1));
    EXPECT_TRUE(tp->CanWhiteForceMaterialGain(2, 0));
}

TEST(MaterialSearches, GainMatchesTheMovesOnRandomPositions) {
    // One ply: a gain needs a legal white move that takes or promotes for
    // at least two units before Black's comeback.
    std::mt19937 rng(1859);
    int positives = 0, checked = 0;
    for (int round = 0; round < 4000 && !HasFailure(); ++round) {
        oracle::Board b = oracle::RandomBoard(rng, 3 + round % 6);
        const int file = int(rng() % 8);
        if (b[SquareOf(file, 6)] == 0 && (b[SquareOf(file, 7)] & 0x1F) != PK_KING) b[SquareOf(file, 6)] = WP;
        if (oracle::InCheck(b, false)) continue;
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(oracle::ToFen(b), 1);
        } catch (...) {
            continue;
        }
        tp->m_pContext->m_pfnSubSearchFilter = AcceptAll;
        bool expected = false;
        for (const oracle::Move& m : oracle::LegalMoves(b, true, -1)) {
            int gain = b[m.to] ? g_aPieceValue[b[m.to] & 0x1F] : 0;
            if ((b[m.from] & 0x1F) == PK_PAWN && RankOf(m.to) == 7) gain += 7;
            expected = expected || gain >= 2;
        }
        const TChessboard before = **tp;
        if ((*tp)->CanWhiteForceMaterialGain(1, 0)) {
            EXPECT_TRUE(expected) << oracle::ToFen(b);
        }
        EXPECT_EQ(std::memcmp(&before, &**tp, sizeof before), 0);
        positives += expected;
        ++checked;
    }
    EXPECT_GT(positives, 5);
    EXPECT_GT(checked, 1000);
}

TEST(MaterialSearches, QueenAgainstRooksLastMove) {
    struct Case {
        const char* fen;
        bool wins;
    };
    const Case cases[] = {
        {"k7/8/8/8/8/8/8/Q6K", true},          // no black rook left
        {"k7/8/8/8/8/8/r7/Q6K", true},         // the queen can take it
        {"k7/r7/8/8/8/8/1r6/Q6K", false},      // two rooks
        {"k7/8/8/8/8/8/q7/Q6K", false},        // a black queen
        {"k7/8/8/8/8/8/8/r6K", false},         // no white queen
        {"k6r/2K5/8/8/8/8/8/4Q3", true},       // the rook out of reach, but Qa1 mates
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, kWhiteToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteQueenWinBlackRooks(1), c.wins) << c.fen;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    }
}

TEST(MaterialSearches, QueenTakesTheLastRookSafely) {
    TestPosition tp("k7/8/8/8/8/8/r7/Q6K", kWhiteToMove);
    const TChessboard before = *tp;
    tp.m_pContext->m_keySquareMove = TChessMove{};
    EXPECT_TRUE(tp->FindWhiteQueenMoveWinningBlackRooks(2));
    EXPECT_EQ(MoveText(tp.m_pContext->m_keySquareMove), "a1a2");
    EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    // Played out: Black cannot take the queen on a2.
    oracle::Board after = oracle::Apply(Squares(*tp), {0, 8, false});
    for (const oracle::Move& m : oracle::LegalMoves(after, false, -1)) EXPECT_NE(m.to, 8);

    // The knight b4 guards a2: the capture alone is no success.
    TestPosition guarded("k7/8/8/8/1n6/8/r7/Q6K", kWhiteToMove);
    EXPECT_FALSE(guarded->CanWhiteQueenWinBlackRooks(2));

    // A stop request aimed at every thread ends the search.
    tp.m_problem.m_nRunState = RS_STOP;
    EXPECT_FALSE(tp->CanWhiteQueenWinBlackRooks(2));
    tp.m_problem.m_nStopTargetId = int16_t(tp.m_pContext->m_nThreadId + 1);
    EXPECT_TRUE(tp->CanWhiteQueenWinBlackRooks(2));
    tp.m_problem.m_nRunState = RS_RUN;
}

TEST(MaterialSearches, EveryReplyHangsRookOrQueen) {
    struct Case {
        const char* fen;
        bool hangs;
    };
    const Case cases[] = {
        {"7k/5Q2/8/8/8/8/8/6K1", true},        // stalemate: no reply at all
        {"7k/5Q2/8/r7/8/8/8/6K1", true},       // only rook moves, none guarded
        {"7k/5Q2/1p6/r7/8/8/8/6K1", false},    // a pawn move among them
        {"7k/5Q2/8/r7/8/8/b7/6K1", false},     // the bishop moves too
        {"7k/5Q2/8/r7/r7/8/8/6K1", false},     // each rook guards the other's squares
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->DoesEveryBlackReplyHangRookOrQueen(), c.hangs) << c.fen;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    }
}

TEST(MaterialSearches, EveryReplyAllowsMateOrLosesHeavyPiece) {
    struct Case {
        const char* fen;
        bool loses;
    };
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/1R6", true},        // Kg8 and Rb8 mates
        {"7k/8/6K1/8/8/8/8/nR6", false},       // the knight move saves Black
        {"7k/8/5K2/8/8/8/8/1R6", false},       // Kh7 escapes the mate
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, kBlackToMove);
        const TChessboard before = *tp;
        const bool loses = tp->DoesEveryBlackReplyAllowMateOrLoseHeavyPiece();
        EXPECT_EQ(loses, c.loses) << c.fen;
        if (loses) {
            EXPECT_TRUE(EveryReplyMatedInOne(Squares(*tp))) << c.fen;
        }
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
    }
}
