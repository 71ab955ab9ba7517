#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/test_position.h"
#include "solver/admission_test.h"
#include "support/brute_force_solver.h"

using testing_support::Mv;
using testing_support::Sq;
using testing_support::TestPosition;

namespace {

// Plays White's move from the root (White to move, 5 plies) without
// heuristics, then gives the parent and the child the set under test.
TChessboard* PlayWithHeuristics(TestPosition& tp, TChessMove move, uint32_t heuristics, uint8_t rootKind = 1) {
    tp->m_nRootKind = rootKind;
    TChessboard* child = tp.Play(*tp, move);
    if (!child) return nullptr;
    tp->m_nSpecialHeuristics = heuristics;
    child->m_nSpecialHeuristics = heuristics;
    return child;
}

} // namespace

TEST(AdmitWhiteMove, SweepingRookRefusals) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool admitted;
    } cases[] = {
        // next to the black king on a square White does not protect
        {"4k3/8/8/8/8/8/8/K2R3n", "d1", "d7", false},
        // the same square protected by the white king
        {"4k3/8/2K5/8/8/8/8/3R3n", "d1", "d7", true},
        // quiet move with the first black pawn on the 2nd rank, below the rook
        {"7k/8/8/8/8/8/1p6/R3K2n", "a1", "a3", false},
        // ... and with it on the 4th rank, above the rook
        {"7k/8/8/8/3p4/8/8/R3K2n", "a1", "a3", true},
        // a black piece other than the king can take the rook
        {"7k/8/8/1n6/8/8/8/R3K3", "a1", "a3", false},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 5);
        TChessboard* child = PlayWithHeuristics(tp, Mv(c.from, c.to), SH_SWEEPINGWHITEROOK);
        ASSERT_TRUE(child) << c.fen;
        EXPECT_EQ(AdmitWhiteMove<false>(*child), c.admitted) << c.fen << " " << c.from << c.to;
    }
}

TEST(AdmitWhiteMove, OnlyTheHeuristicPassRunsTheRules) {
    for (uint8_t rootKind : {0, 1, 2}) {
        TestPosition tp("4k3/8/8/8/8/8/8/K2R3n", 5);
        TChessboard* child = PlayWithHeuristics(tp, Mv("d1", "d7"), SH_SWEEPINGWHITEROOK, rootKind);
        ASSERT_TRUE(child);
        EXPECT_EQ(AdmitWhiteMove<false>(*child), rootKind != 1) << int(rootKind);
    }
    // The parent's set decides whether the test runs at all.
    TestPosition tp("4k3/8/8/8/8/8/8/K2R3n", 5);
    TChessboard* child = PlayWithHeuristics(tp, Mv("d1", "d7"), SH_SWEEPINGWHITEROOK);
    tp->m_nSpecialHeuristics = SH_DONTLOSEANYFIGURES;
    EXPECT_TRUE(AdmitWhiteMove<false>(*child));
}

TEST(AdmitWhiteMove, LoggingFormRecordsTheDecidingHeuristic) {
    TestPosition tp("4k3/8/8/8/8/8/8/K2R3n", 5);
    TChessboard* child = PlayWithHeuristics(tp, Mv("d1", "d7"), SH_SWEEPINGWHITEROOK);
    tp.m_pContext->m_nCutOffHeuristicBit = 0;
    EXPECT_FALSE(AdmitWhiteMove<true>(*child));
    EXPECT_EQ(tp.m_pContext->m_nCutOffHeuristicBit, int32_t(SH_SWEEPINGWHITEROOK));
}

TEST(AdmitWhiteMove, SafeCaptureOfAnOfficerSwitchesSweepingRookOff) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool cleared;
    } cases[] = {
        // rook takes a rook nobody can retake; the king keeps flights
        {"1n5k/8/8/3r4/8/8/8/K2R4", "d1", "d5", true},
        // bishop takes, but a black knight retakes: the rule stays
        {"7k/2n5/8/3r4/8/5B2/8/K7", "f3", "d5", false},
        // a pawn is no officer
        {"1n5k/8/8/3p4/8/8/8/K2R4", "d1", "d5", false},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 5);
        TChessboard* child = PlayWithHeuristics(tp, Mv(c.from, c.to), SH_SWEEPINGWHITEROOK);
        ASSERT_TRUE(child) << c.fen;
        EXPECT_TRUE(AdmitWhiteMove<false>(*child)) << c.fen;
        EXPECT_EQ(!child->HasSpecialHeuristic(SH_SWEEPINGWHITEROOK), c.cleared) << c.fen;
    }
}

TEST(AdmitWhiteMove, DoubleCheckPassesKingSurrounded) {
    // Rook d7-e7 checks and uncovers the bishop on a4: double check on e8.
    TestPosition tp("4k3/3R4/8/8/B7/8/8/K7", 5);
    TChessboard* child = PlayWithHeuristics(tp, Mv("d7", "e7"), SH_ASSERTBLACKKINGSURROUNDED);
    ASSERT_TRUE(child);
    ASSERT_EQ(child->m_nBlackChecker, 64);
    tp.m_pContext->m_bEdgeFlightsOnce = 0;
    EXPECT_TRUE(AdmitWhiteMove<false>(*child));
}

TEST(AdmitWhiteMove, StrictEdgeBishopKeepsToTheKingsDiagonals) {
    struct Case {
        const char* to;
        bool strict;
        bool admitted;
    } cases[] = {
        {"c1", true, false}, // leaves the long diagonal
        {"e5", true, true},  // stays on it
        {"c1", false, true}, // only the strict form refuses
    };
    for (const Case& c : cases) {
        TestPosition tp("7k/8/8/8/8/8/1B6/K7", 5);
        TChessboard* child = PlayWithHeuristics(tp, Mv("b2", c.to), SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL);
        ASSERT_TRUE(child) << c.to;
        tp.m_pContext->m_bStrictKingOnEdge = c.strict;
        EXPECT_EQ(AdmitWhiteMove<false>(*child), c.admitted) << c.to << c.strict;
    }
}

TEST(AdmitWhiteMove, WatchedFigureMustStayPut) {
    struct Case {
        uint8_t watched;
        bool marked;
        bool admitted;
    } cases[] = {
        {Sq("c6"), true, false},  // the watched knight stands elsewhere
        {Sq("b8"), true, true},   // on its recorded square
        {255, true, true},        // no watched square
        {Sq("c6"), false, true},  // Black's last move is not marked
    };
    for (const Case& c : cases) {
        TestPosition tp("1n5k/8/8/8/8/8/8/K2R4", 5);
        tp.SetLastMove("g8", "h8");
        if (c.marked) tp->m_move.m_nPromotion |= 0x80;
        TChessboard* child = PlayWithHeuristics(tp, Mv("d1", "d2"), SH_DONTLETFIGUREUNBLOCK);
        ASSERT_TRUE(child);
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_bPromotedFigureRules = 1;
        ctx.m_nWatchedFigureCount = 1;
        ctx.m_aWatchedFigureSquares[0] = Sq("b8");
        child->m_aWatchedFigures[0] = c.watched;
        EXPECT_EQ(AdmitWhiteMove<false>(*child), c.admitted) << int(c.watched) << c.marked;
    }
}

TEST(AdmitWhiteMove, LostOfficerIsMarkedOnlyWithAnotherRuleActive) {
    for (uint32_t set : {uint32_t(SH_DONTLOSEANYFIGURES), uint32_t(SH_DONTLOSEANYFIGURES | SH_KEEPKINGONTHEEDGE)}) {
        TestPosition tp("7k/8/8/8/8/8/r7/3R2K1", 5);
        tp.SetLastMove("a8", "a2", WB); // Black's rook has just taken a white bishop
        TChessboard* child = PlayWithHeuristics(tp, Mv("d1", "d3"), set);
        ASSERT_TRUE(child);
        EXPECT_TRUE(AdmitWhiteMove<false>(*child));
        EXPECT_EQ((child->m_shStateFlags & 0x2000) != 0, set != SH_DONTLOSEANYFIGURES) << set;
    }
}

TEST(GetZugzwangTriangleQueenMoves, MovesTowardsTheBoxSquares) {
    const uint8_t box[4] = {Sq("a1"), Sq("b2"), Sq("c3"), Sq("d4")};
    struct Case {
        const char* queen;
        uint8_t s3;
        uint8_t count;
        const char* first;
        const char* second;
    } cases[] = {
        {"a1", box[2], 1, "d4", nullptr}, // on S1: to S4
        {"h1", box[2], 1, "a1", nullptr}, // elsewhere: to S1
        {"d4", 255, 1, "b2", nullptr},    // S3 unset
    };
    for (const Case& c : cases) {
        TestPosition tp("7k/r7/8/8/8/6K1/8/8", 5);
        tp->m_aSquares[Sq(c.queen)] = WQ;
        tp->SetUpFromSquares(false);
        const uint8_t squares[4] = {box[0], box[1], c.s3, box[3]};
        TChessMove moves[2];
        ASSERT_EQ(tp->GetZugzwangTriangleQueenMoves(moves, squares), c.count) << c.queen;
        EXPECT_EQ(moves[0].m_nFrom, Sq(c.queen));
        EXPECT_EQ(moves[0].m_nTo, Sq(c.first));
        if (c.second) {
            EXPECT_EQ(moves[1].m_nTo, Sq(c.second));
        }
    }
}

TEST(GetZugzwangTriangleQueenMoves, WithoutOneQueenAndABlackRookTheRuleIsDropped) {
    const uint8_t box[4] = {Sq("a1"), Sq("b2"), Sq("c3"), Sq("d4")};
    for (const char* fen : {"7k/r7/8/8/8/8/Q7/KQ6", "7k/8/8/8/8/8/Q7/K7"}) {
        TestPosition tp(fen, 5);
        tp->m_nSpecialHeuristics = SH_ZUGZWANGTRIANGLES | SH_KEEPKINGONTHEEDGE;
        TChessMove moves[2];
        EXPECT_EQ(tp->GetZugzwangTriangleQueenMoves(moves, box), 0) << fen;
        EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE)) << fen;
    }
}

// On S4 with two targets the queen-move probe decides which comes first: the
// move that forces the mate, whichever of S3 and S2 it goes to.
TEST(GetZugzwangTriangleQueenMoves, ProbeOrdersTheTwoMovesFromS4) {
    // The rook on g7 is pinned, h7 is covered: Qd5 takes g8 and mates next
    // move, after Qa1 no reply allows a mate in one.
    const char* fen = "7k/6r1/7K/p7/8/8/1B6/3Q4";
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 2);
    ASSERT_NE(std::find(keys.begin(), keys.end(), "d1d5"), keys.end());
    for (const char* reply : {"6k1/6r1/7K/p7/8/8/1B6/Q7", "7k/6r1/7K/8/p7/8/1B6/Q7"})
        ASSERT_FALSE(brute_force::MatesWithin(reply, 1)) << reply;

    for (bool forcingOnS3 : {true, false}) {
        TestPosition tp(fen, 3);
        const uint8_t s3 = Sq(forcingOnS3 ? "d5" : "a1"), s2 = Sq(forcingOnS3 ? "a1" : "d5");
        const uint8_t box[4] = {Sq("h1"), s2, s3, Sq("d1")};
        TChessMove moves[2];
        ASSERT_EQ(tp->GetZugzwangTriangleQueenMoves(moves, box), 2) << forcingOnS3;
        EXPECT_EQ(moves[0].m_nTo, Sq("d5")) << forcingOnS3;
        EXPECT_EQ(moves[1].m_nTo, Sq("a1")) << forcingOnS3;
        EXPECT_EQ(moves[0].m_nFrom, Sq("d1"));
        EXPECT_EQ(moves[1].m_nFrom, Sq("d1"));
    }
}
