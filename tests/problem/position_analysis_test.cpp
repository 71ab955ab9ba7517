#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/position_analysis.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/fen_letters.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// FEN placement of a position's squares, for the brute force.
std::string Placement(const TChessboard& b) {
    return testing_support::PlacementOf(b.m_aSquares);
}

} // namespace

TEST(PositionAnalysis, EvaluateByMaterial) {
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/KN6", 0},    // king and knight
        {"7k/8/8/8/8/8/8/KR6", 255},  // king and rook
        {"7k/8/8/8/8/8/8/K6q", 0},    // bare white king
        {"6qk/8/8/8/8/8/8/KB6", 0},   // bishop against queen
        {"7k/8/8/8/8/8/8/KNN5", 0},   // two knights, no mate in one here
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        EXPECT_EQ(tp->EvaluateByMaterial(), c.expected) << c.fen;
    }
}

// Pawns on their promotion rank: a white one on the eighth, a black one of
// either mark on the first; the square of the only one, 255 none, 64 several.
TEST(PositionAnalysis, FindPawnOnPromotionRank) {
    struct TCase {
        const char* name;
        std::vector<std::pair<uint8_t, uint8_t>> men; // square, piece code
        uint8_t expected;
    };
    const TCase cases[] = {
        {"none", {{6, WQ}}, 255},
        {"white on d8", {{59, WP}}, 59},
        {"black on e1", {{4, BP}}, 4},
        {"marked black on e1", {{4, 0xA2}}, 4},
        {"two", {{59, WP}, {4, 0xA2}}, 64},
        {"white on the first rank", {{3, WP}}, 255},
        {"black on the eighth rank", {{60, BP}}, 255},
        {"pawns short of it", {{51, WP}, {12, BP}}, 255},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition p("k7/8/8/8/8/8/8/K7", 3);
        for (const auto& [square, code] : c.men) p->m_aSquares[square] = code;
        EXPECT_EQ(FindPawnOnPromotionRank(*p), c.expected);
    }
}

TEST(PositionAnalysis, MirrorFilesReportsCastlingPosition) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K2R", 3);
    EXPECT_FALSE(tp->MirrorFiles());
    EXPECT_EQ(tp->m_aSquares[Sq("d1")], WK);
    EXPECT_EQ(tp->m_aSquares[Sq("a1")], WR);
    TestPosition quiet("7k/8/8/8/8/8/8/KR6", 3);
    EXPECT_TRUE(quiet->MirrorFiles());
    EXPECT_EQ(quiet->m_aSquares[Sq("h1")], WK);
    EXPECT_EQ(quiet->m_aSquares[Sq("g1")], WR);
}

// A position that is no legal set-up (the regression test mirrors whatever
// the file holds) is mirrored as it stands, without an error, and back.
TEST(PositionAnalysis, MirrorFilesOfAnIllegalPositionKeepsItAsItStands) {
    TestPosition tp("7k/8/8/8/8/8/8/KR6", 3);
    tp->m_aSquares[Sq("c8")] = WP;
    bool kept = false;
    EXPECT_NO_THROW(kept = tp->MirrorFiles());
    EXPECT_TRUE(kept);
    EXPECT_EQ(tp->m_aSquares[Sq("f8")], WP);
    EXPECT_EQ(tp->m_aSquares[Sq("a8")], BK);
    EXPECT_EQ(tp->m_aSquares[Sq("h1")], WK);
    EXPECT_NO_THROW(tp->MirrorFiles());
    EXPECT_EQ(tp->m_aSquares[Sq("c8")], WP);
    EXPECT_EQ(tp->m_aSquares[Sq("h8")], BK);
}

TEST(PositionAnalysis, ThreatsOfBlackToMovePosition) {
    {
        // Black to move: after a pass White mates with Rh8.
        TestPosition tp("k7/8/1K6/8/8/8/8/7R", 2);
        TThreatMap threats;
        EXPECT_EQ(tp->FindThreats(7, threats), 1);
        ASSERT_EQ(threats[1].size(), 1u);
        EXPECT_EQ(threats[1][0].m_sText, "Rh1-h8");
    }
    {
        // Black in check: nothing.
        TestPosition tp("k6R/8/1K6/8/8/8/8/8", 2);
        TThreatMap threats;
        EXPECT_EQ(tp->FindThreats(7, threats), 0);
        EXPECT_TRUE(threats.empty());
    }
}

// After a White move the line is unique when some Black reply leaves White
// exactly one mate; the brute force counts the mates.
TEST(PositionAnalysis, UniqueLineAgreesWithBruteForce) {
    const char* const fens[] = {"7k/1p6/6K1/8/8/8/8/1R6", "2k5/8/1K6/8/8/8/8/7R", "7k/8/8/6K1/8/8/8/R7"};
    for (const char* fen : fens) {
        TestPosition tp(fen, 3);
        tp.m_pContext->m_pRootBoard = &*tp;
        TChessMove moves[256];
        const int count = tp->GenerateAllLegalWhiteMoves(moves);
        for (int i = 0; i < count; ++i) {
            // Expected: some legal reply after which White has exactly one mate.
            bool expected = false;
            TChessboard* after = tp.Play(*tp, moves[i]);
            if (!after) continue;
            TChessMove replies[256];
            const int n = after->GenerateLegalBlackMoves(replies);
            const TChessboard afterCopy = *after;
            for (int j = 0; j < n && !expected; ++j) {
                TChessboard* reply = tp.Play(afterCopy, replies[j]);
                if (reply && brute_force::FindKeys(Placement(*reply), 1).size() == 1) expected = true;
            }
            const TChessboard before = *tp;
            const uint8_t mode = tp.m_problem.m_nSolveMode;
            EXPECT_EQ(tp->HasUniqueLineAfterWhiteMove(moves[i]), expected) << fen << " " << MoveText(moves[i]);
            EXPECT_TRUE(SameBoard(before, *tp));
            EXPECT_EQ(tp.m_problem.m_nSolveMode, mode);
        }
    }
}

TEST(PositionAnalysis, UniqueBlackDefence) {
    {
        // Black's h-pawn has two blocking moves: two saving replies.
        TestPosition tp("k7/7p/1K6/8/8/8/8/7R", 2);
        TChessMove defence{};
        EXPECT_FALSE(tp->FindUniqueBlackDefence(defence));
    }
    {
        // Only Kb8 is legal, and Rh8 mates: nothing saves.
        TestPosition tp("k7/8/1K6/8/8/8/8/7R", 2);
        TChessMove defence{};
        EXPECT_FALSE(tp->FindUniqueBlackDefence(defence));
    }
    {
        // Kb8 loses to Rh8; only the rook interposes on the back rank... the
        // brute force decides which replies save.
        TestPosition tp("kr6/8/1K6/8/8/8/8/7R", 2);
        TChessMove replies[256];
        const int n = tp->GenerateLegalBlackMoves(replies);
        int saving = 0;
        TChessMove last{};
        const TChessboard root = *tp;
        for (int i = 0; i < n; ++i) {
            uint8_t r = 0;
            TChessboard* reply = tp.Play(root, replies[i], &r);
            if (!reply) continue;
            if (r != 1 || !brute_force::MatesWithin(Placement(*reply), 1)) ++saving, last = replies[i];
        }
        TChessMove defence{};
        EXPECT_EQ(tp->FindUniqueBlackDefence(defence), saving == 1);
        if (saving == 1) {
            EXPECT_EQ(MoveText(defence), MoveText(last));
        }
    }
}

TEST(PositionAnalysis, EvaluateAfterMoveCentreTerm) {
    const char* start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    TestPosition tp(start, 237);
    tp.m_pContext->m_pRootBoard = &*tp;
    TChessMove move = Mv("g1", "f3");
    TChessboard* after = tp.Play(*tp, move);
    ASSERT_NE(after, nullptr);
    // Nf3 attacks d4 and e5, each counted twice; from 236 plies left after
    // the move on there is a positional term, with 235 none.
    const struct {
        uint16_t plies;
        int score;
    } cases[] = {{255, 20}, {237, 20}, {236, 20}, {235, 0}, {1, 0}};
    for (const auto& c : cases) {
        after->m_shPliesLeft = c.plies;
        EXPECT_EQ(after->EvaluateAfterMove(move), c.score) << c.plies;
    }
}

TEST(PositionAnalysis, ChooseEngineMoveKeepsFirstOfEqualScores) {
    TestPosition tp("7k/8/8/8/8/8/8/K7", 3);
    TMoveVector list;
    list.m_bUnique = 1;
    ASSERT_TRUE(ChooseEngineMove(*tp, list));
    ASSERT_EQ(list.m_moves.size(), 1u);
    TChessMove moves[16];
    tp->GenerateWhitePieceMoves(Sq("a1"), moves);
    EXPECT_EQ(MoveText(list.m_moves[0]), MoveText(moves[0]));
    EXPECT_TRUE(ChooseEngineMove(*tp, list));
    EXPECT_EQ(list.m_moves.size(), 1u);
}

// Black's king a8 cannot move and each knight move hangs the knight to a
// bishop that may take on the squares of its colour: under one-colour play the
// pass is Black's best move.
TEST(PositionAnalysis, ChooseEngineMoveTriesBlacksPassUnderOneColourPlay) {
    const struct {
        const char* fen;
        uint8_t restriction;
        bool pass;
    } cases[] = {
        {"k7/2K5/1P6/8/8/8/8/4B2n", 0, false},
        {"k7/2K5/1P6/8/8/8/8/4B2n", 2, true},
        {"k7/2K5/1P6/8/8/8/4B2n/8", 1, true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 2);
        tp->m_nMoveRestriction = c.restriction;
        TMoveVector list;
        list.m_bUnique = 1;
        ASSERT_TRUE(ChooseEngineMove(*tp, list)) << c.fen << " " << int(c.restriction);
        ASSERT_EQ(list.m_moves.size(), 1u);
        const TChessMove& move = list.m_moves[0];
        EXPECT_EQ(move.m_nFrom == Sq("a8") && move.m_nTo == Sq("a8"), c.pass) << c.fen << " " << int(c.restriction);
        if (!c.pass) EXPECT_EQ(move.m_nFrom, Sq("h1"));
    }
}

TEST(PositionAnalysis, SpecialHeuristicsInForceOutsideDeepening) {
    TestPosition tp("7k/8/8/8/8/8/8/KR6", 3);
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    EXPECT_EQ(tp->GetSpecialHeuristicsInForce(), uint32_t(SH_FINDFORCEDMATE));
}

// During the deepening the set shown is that of the first position two plies
// up whose thread is not deepening; the chain's top when every one is.
TEST(PositionAnalysis, SpecialHeuristicsInForceInsideDeepening) {
    TestPosition tp("7k/8/8/8/8/8/8/KR6", 5);
    TSearchContext& ctx = *tp.m_pContext;
    TSearchContext spawner(&*tp); // another thread's context, not deepening
    TChessboard chain[5];
    for (int i = 0; i < 5; ++i) {
        chain[i] = *tp;
        chain[i].m_pParent = i ? &chain[i - 1] : nullptr;
        chain[i].m_nSpecialHeuristics = uint32_t(1) << i;
        chain[i].m_pContext = &ctx;
    }
    ctx.m_nDeepeningNesting = 1;
    EXPECT_EQ(chain[4].GetSpecialHeuristicsInForce(), chain[0].m_nSpecialHeuristics) << "every position deepens";
    EXPECT_EQ(chain[3].GetSpecialHeuristicsInForce(), chain[1].m_nSpecialHeuristics) << "the chain ends above b";
    chain[2].m_pContext = &spawner;
    EXPECT_EQ(chain[4].GetSpecialHeuristicsInForce(), chain[2].m_nSpecialHeuristics) << "the spawner's position";
    ctx.m_nDeepeningNesting = 0;
    EXPECT_EQ(chain[4].GetSpecialHeuristicsInForce(), chain[4].m_nSpecialHeuristics) << "no deepening";
}
