// Board tests of the node move filter that the root-move filter also asks,
// the rook sweep and the white king's route to the black king.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "search/filter_first_pass.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(NodeFilterServices, BlockedPawnStructure) {
    struct Case {
        const char* fen;
        bool blocked;
    } cases[] = {
        {"k7/8/8/p7/P7/8/8/K7", true},      // a4 stands against a5
        {"k7/8/8/p7/P7/8/8/K6R", false},    // a rook on the board
        {"k7/8/8/pp6/P7/8/8/K7", false},    // a4 can take on b5
        {"k7/7p/8/8/K7/P7/8/8", false},     // a3 held only by its own king
        {"k7/8/8/p7/P7/8/8/K5N1", false},   // the knight has free squares
        {"k7/8/8/8/8/8/8/K7", false},       // Black has no pawn
    };
    for (const Case& c : cases) EXPECT_EQ(TestPosition(c.fen, 31)->IsBlockedPawnStructure(), c.blocked) << c.fen;
}

TEST(NodeFilterServices, BishopNearBlackKing) {
    // Within two squares of the king.
    EXPECT_TRUE(TestPosition("7k/8/5B2/8/8/8/8/K7", 31)->IsBishopNearBlackKing(Sq("f6"), Sq("h8")));
    // Far, but a free diagonal leads to the king's box.
    EXPECT_TRUE(TestPosition("7k/8/8/8/8/8/8/B6K", 31)->IsBishopNearBlackKing(Sq("a1"), Sq("h8")));
    // The same diagonal shut by a pawn.
    EXPECT_FALSE(TestPosition("7k/8/8/8/8/8/1P6/B6K", 31)->IsBishopNearBlackKing(Sq("a1"), Sq("h8")));
}

TEST(NodeFilterServices, BishopStepToCentre) {
    EXPECT_TRUE(TestPosition("7k/8/8/8/8/8/8/B6K", 31)->CanBishopStepToCentre(Sq("a1")));
    // Its own pawn blocks the only diagonal.
    EXPECT_FALSE(TestPosition("7k/8/8/8/8/8/1P6/B6K", 31)->CanBishopStepToCentre(Sq("a1")));
    // Pinned on the file: every diagonal step exposes the king.
    EXPECT_FALSE(TestPosition("1r5k/8/8/8/8/8/1B6/1K6", 31)->CanBishopStepToCentre(Sq("b2")));
    // A capture in the centre counts.
    EXPECT_TRUE(TestPosition("7k/8/8/8/8/2p5/8/B6K", 31)->CanBishopStepToCentre(Sq("a1")));
}

TEST(NodeFilterServices, RunningBlackPawn) {
    struct Case {
        const char* fen;
        const char* square; // null: none
    } cases[] = {
        {"7k/8/8/8/8/8/8/7K", nullptr},
        {"7k/8/p7/8/8/8/8/7K", nullptr},   // above the 4th rank: never looked at
        {"7k/8/8/8/8/p7/8/7K", "a3"},
        {"7k/8/8/8/8/p7/8/1K6", nullptr},  // the king stands below it
        {"7k/8/8/8/7p/p7/8/1K6", "h4"},    // a3 is held, h4 runs
    };
    for (const Case& c : cases)
        EXPECT_EQ(TestPosition(c.fen, 31)->FindRunningBlackPawn(), c.square ? Sq(c.square) : kNoSquare) << c.fen;
}

TEST(NodeFilterServices, RooksHoldingTheEdgeKing) {
    // The rook on the 7th rank holds the king on a8.
    EXPECT_EQ(TestPosition("k7/7R/8/8/8/8/8/K6R", 31)->CountRooksHoldingBlackKing(), 1);
    // Next to the king and undefended: not holding.
    EXPECT_EQ(TestPosition("k7/1R6/8/8/8/8/8/K7", 31)->CountRooksHoldingBlackKing(), 0);
    // Defended next to the king: holding.
    EXPECT_EQ(TestPosition("k7/1R6/2K5/8/8/8/8/8", 31)->CountRooksHoldingBlackKing(), 1);
    // The king off the edge.
    EXPECT_EQ(TestPosition("8/7R/1k6/8/8/8/8/K6R", 31)->CountRooksHoldingBlackKing(), 0);
}

struct SweepPosition : TestPosition {
    SweepPosition(const char* fen, bool watch = false) : TestPosition(fen, 31) {
        m_board.m_nSpecialHeuristics |= SH_SWEEPINGWHITEROOK;
        if (watch) m_board.m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        m_board.m_nHeuristicStateWord = m_board.ComputeHeuristicStateWord();
    }
};

TEST(NodeFilterServices, RookSweep) {
    // No rook.
    EXPECT_EQ(SweepPosition("7k/8/8/3p4/8/8/8/7K")->AnalyseRookSweep(), 0);
    // The second listed pawn stands on the 2nd rank: nothing more is tested.
    EXPECT_EQ(SweepPosition("7k/8/8/3p4/8/8/pp6/3R3K")->AnalyseRookSweep(), 0);
    // Ra1 takes a2 with mate on the a-file, but b2 is the second listed pawn.
    EXPECT_EQ(SweepPosition("k7/8/1K6/4B3/8/8/pp6/R7")->AnalyseRookSweep(), 0);
    EXPECT_EQ(SweepPosition("k7/8/1K6/4B3/8/8/p7/R7")->AnalyseRookSweep(), -int(Sq("a2")));
    // Only the second pawn's rank counts: a lowest pawn on the 2nd rank is
    // swept when the next one stands higher (the rank is free to the king).
    EXPECT_EQ(SweepPosition("7k/8/3p4/8/8/8/p7/R6K")->AnalyseRookSweep(), -int(Sq("a2")));
    // The pawn on the rook's file above the lowest one falls along a free
    // rank to the king: the rook takes on its own line.
    SweepPosition tp("8/8/8/3p3k/p7/8/8/3R3K");
    const TChessboard before = *tp;
    EXPECT_EQ(tp->AnalyseRookSweep(), -int(Sq("d5")));
    EXPECT_EQ(std::memcmp(&before, &*tp, offsetof(TChessboard, m_aWhitePieceSquares)), 0);
    // The same pawn defended: no sweep on its file.
    EXPECT_NE(SweepPosition("8/8/4p3/3p3k/p7/8/8/3R3K")->AnalyseRookSweep(), -int(Sq("d5")));
    // Pawns the set-up marked as blocked are swept all the same.
    SweepPosition marked("8/8/8/3p3k/p7/8/8/3R3K");
    marked->m_aSquares[Sq("d5")] |= MARK;
    marked->m_aSquares[Sq("a4")] |= MARK;
    EXPECT_EQ(marked->AnalyseRookSweep(), -int(Sq("d5")));
}

TEST(NodeFilterServices, WhiteWinsABlackOfficer) {
    const struct {
        const char* fen;
        const char* marked;
        bool expected;
        const char* why;
    } cases[] = {
        {"7k/8/4p3/3n4/4P3/8/8/K7", nullptr, true, "a defended knight a pawn takes"},
        {"7k/8/4p3/3n4/8/8/8/K2R4", nullptr, false, "a defended knight only the rook reaches"},
        {"7k/8/8/3n4/8/8/8/K2R4", nullptr, true, "an undefended knight the rook reaches"},
        {"7k/8/8/3n4/8/8/8/K7", nullptr, false, "an undefended knight nothing reaches"},
        {"7k/8/4p3/3q4/8/8/8/K2R4", nullptr, true, "a defended queen the rook attacks"},
        {"7k/8/4p3/3p4/4P3/8/8/K7", "d5", false, "a pawn the set-up marked as blocked is no officer"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 31);
        if (c.marked) pos->m_aSquares[Sq(c.marked)] |= MARK;
        EXPECT_EQ(pos->CanWhiteWinBlackOfficer(), c.expected);
    }
}

TEST(NodeFilterServices, BlackCoversSquareAfterRookMove) {
    // Black to move: the knight reaches f6 and covers d5.
    TestPosition knight("6nk/8/8/8/8/8/8/3R3K", 30);
    EXPECT_TRUE(knight->CanBlackDefendSquareAfterRookMove(Sq("d5")));
    TestPosition bare("7k/8/8/8/8/8/8/3R3K", 30);
    EXPECT_FALSE(bare->CanBlackDefendSquareAfterRookMove(Sq("d5")));
}

TEST(NodeFilterServices, WhiteKingRouteToBlackKing) {
    TestPosition open("7k/8/8/8/8/8/8/K7", 31);
    int8_t pair[2] = {0, 0};
    open->FindWhiteKingRouteToBlackKing(pair);
    EXPECT_EQ(pair[1], 7);
    ASSERT_GE(pair[0], 0);
    EXPECT_EQ(KingDistance(uint8_t(pair[0]), Sq("a1")), 1);
    EXPECT_EQ(KingDistance(uint8_t(pair[0]), Sq("h8")), 6);
    // Too few plies for the walk: no route.
    TestPosition shortOne("7k/8/8/8/8/8/8/K7", 5);
    shortOne->FindWhiteKingRouteToBlackKing(pair);
    EXPECT_EQ(pair[0], -1);
    EXPECT_EQ(pair[1], -1);
}

TEST(NodeFilterServices, OneColourRouteTermOfTheFirstPass) {
    // s = 3, no capture: 4 s = 12, then the route on the child against the
    // node's route length n. The open child has a route of 7 steps; the short
    // one has too few plies for any route.
    struct Case {
        int n;          // node route length, -1 none
        bool route;     // the child has a route (y = 7)
        bool capture;
        int score;
    } cases[] = {
        {1, true, false, 12 * 7},      // y >= n: 12 * (y - n + 1)
        {9, true, false, 12 / 3},      // y < n: 12 / (n - y + 1)
        {-1, true, false, 12 / 4},     // no route at the node
        {1, false, false, 48},         // the child lost its route
        {0, false, false, 12},
        {1, true, true, 6},            // a capture only halves
    };
    for (const Case& c : cases) {
        TestPosition root("7k/8/8/8/8/8/8/K7", 31);
        root->m_nSpecialHeuristics = SH_AREKINGSNEAR | SH_ONECOLORPLAYPOSSIBLE;
        TChessboard child = *root;
        child.m_shPliesLeft = c.route ? 30 : 4;
        child.m_pParent = &*root;
        TChessMove move = Mv("a1", "a2");
        TNodeFilterFrame f;
        f.nKingRouteLength = uint8_t(int8_t(c.n));
        TFirstPassMove m;
        m.pMove = &move;
        m.nPiece = WK;
        m.nCaptureClass = c.capture ? 1 : 0;
        m.nAnalysisScore = 3;
        m.record.Prepare(move);
        m.record.m_pChild = &child;
        ScoreFirstPassLateTerms(*root, f, m);
        EXPECT_EQ(m.nAnalysisScore, c.score) << c.n << " " << c.route << " " << c.capture;
    }
}

} // namespace
