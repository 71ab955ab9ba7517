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

// The rules themselves are the white node's post-move rules (tested with
// them); the drivers' form adds the record of the deciding heuristic.
TEST(AdmitWhiteMove, LoggingFormRecordsTheDecidingHeuristic) {
    const struct {
        const char* to;
        bool admitted;
    } cases[] = {
        {"d7", false}, // next to the black king on a square White does not cover
        {"d2", true},
    };
    for (const auto& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/8/K2R3n", 5);
        tp->m_nRootKind = 1;
        tp->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK;
        TChessboard* child = tp.Play(*tp, Mv("d1", c.to));
        ASSERT_TRUE(child) << c.to;
        tp.m_pContext->m_nCutOffHeuristicBit = 0;
        EXPECT_EQ(AdmitWhiteMove<false>(*child), c.admitted) << c.to;
        EXPECT_EQ(tp.m_pContext->m_nCutOffHeuristicBit, 0) << "only the logging form records";
        EXPECT_EQ((AdmitWhiteMove<true, false>(*child)), c.admitted) << c.to;
        EXPECT_EQ(tp.m_pContext->m_nCutOffHeuristicBit, c.admitted ? 0 : int32_t(SH_SWEEPINGWHITEROOK)) << c.to;
    }
}

// The drivers' test departs from the white node's rules twice: any black
// capture of a white officer marks the loss (the node marks it only after a
// reply the cut-off test marked), and a black queen's move is held when the
// start position had no black queen, whatever the problem's history gate.
TEST(AdmitWhiteMove, LostOfficerAndPromotedQueenByTheStartPosition) {
    const struct {
        const char* label;
        const char* fen;
        uint8_t captured; // by Black's last move a8-a2
        bool marked;
        uint32_t heuristics;
        uint8_t startBlackQueens;
        bool admitted;
        bool lostFlag;     // the drivers' test
        bool nodeLostFlag; // the white node's rules
    } cases[] = {
        {"officer lost after a marked reply", "7k/8/8/8/8/8/r7/4K3", WB, true,
         SH_DONTLOSEANYFIGURES | SH_KEEPKINGONTHEEDGE, 0, true, true, true},
        {"officer lost after an unmarked reply", "7k/8/8/8/8/8/r7/4K3", WB, false,
         SH_DONTLOSEANYFIGURES | SH_KEEPKINGONTHEEDGE, 0, true, true, false},
        {"pawn lost: no mark", "7k/8/8/8/8/8/r7/4K3", WP, false, SH_DONTLOSEANYFIGURES | SH_KEEPKINGONTHEEDGE, 0,
         true, false, false},
        {"queen move, no black queen at the start", "7k/8/8/8/8/8/q7/4K3", 0, true, SH_DONTLETPROMOTEDQUEENMOVE, 0,
         false, false, false},
        {"queen move, a black queen at the start, no pawn history", "7k/8/8/8/8/8/q7/4K3", 0, true,
         SH_DONTLETPROMOTEDQUEENMOVE, 1, true, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 5);
        tp.SetLastMove("a8", "a2", c.captured);
        if (c.marked) tp->m_move.m_nPromotion |= 0x80;
        tp->m_nRootKind = 1;
        tp.m_problem.m_bCheckPromotedQueenHistory = 0; // nothing fills it
        tp.m_problem.m_startMaterial[9] = c.startBlackQueens;
        tp.m_pContext->m_bPromotedFigureRules = 1;
        tp->m_nSpecialHeuristics = c.heuristics;
        TChessboard* child = tp.Play(*tp, Mv("e1", "f1"));
        ASSERT_TRUE(child);
        ASSERT_EQ(child->m_nSpecialHeuristics, c.heuristics);
        child->m_shStateFlags |= 1; // one black promotion so far
        const TChessboard before = *child;
        EXPECT_EQ(AdmitWhiteMove<false>(*child), c.admitted);
        EXPECT_EQ((child->m_shStateFlags & 0x2000) != 0, c.lostFlag);
        *child = before;
        child->ApplyPostMoveRules();
        EXPECT_EQ((child->m_shStateFlags & 0x2000) != 0, c.nodeLostFlag) << "the white node's rules";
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

// Until the probe fills the box its squares are "none": no move may leave the
// board, and a stale queen entry does not make a move from an empty square.
TEST(GetZugzwangTriangleQueenMoves, NoMoveToAnUnsetSquareOrFromAStaleQueenSquare) {
    TestPosition tp("7k/r7/8/8/8/6K1/8/Q7", 5);
    const uint8_t unset[4] = {255, 255, 255, 255};
    TChessMove moves[2];
    EXPECT_EQ(tp->GetZugzwangTriangleQueenMoves(moves, unset), 0);
    const uint8_t onlyS1[4] = {Sq("a1"), 255, 255, 255};
    EXPECT_EQ(tp->GetZugzwangTriangleQueenMoves(moves, onlyS1), 0); // on S1, S4 unset

    const uint8_t box[4] = {Sq("b1"), Sq("b2"), Sq("c3"), Sq("d4")};
    tp->m_aWhitePieceSquares[WPS_QUEEN] = Sq("h8"); // stale entry
    ASSERT_EQ(tp->GetZugzwangTriangleQueenMoves(moves, box), 1);
    EXPECT_EQ(moves[0].m_nFrom, Sq("a1"));
    EXPECT_EQ(moves[0].m_nTo, Sq("b1"));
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
    // Without a box there is no queen move to give, but the rule stays.
    TestPosition tp("7k/r7/8/8/8/8/Q7/K7", 5);
    tp->m_nSpecialHeuristics = SH_ZUGZWANGTRIANGLES;
    TChessMove moves[2];
    EXPECT_EQ(tp->GetZugzwangTriangleQueenMoves(moves, nullptr), 0);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_ZUGZWANGTRIANGLES));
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
