// Post-move rules of the white node: which candidates they reject and what
// they change in the child.
#include <gtest/gtest.h>

#include <string>

#include "search/post_move_rules.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kNodePlies = 5; // White to move

// Plays White's move from the node and arms the child like the heuristic pass.
TChessboard* PlayArmed(TestPosition& tp, TChessMove move, uint32_t heuristics) {
    TChessboard* child = tp.Play(*tp, move);
    if (child) {
        child->m_nSpecialHeuristics = heuristics;
        child->m_nRootKind = 1;
    }
    return child;
}

struct RookCase {
    const char* fen;
    const char* from;
    const char* to;
    int deepening;
    bool keep;
};

TEST(PostMoveRules, SweepingRookRefusals) {
    const RookCase cases[] = {
        {"7k/8/7n/8/6p1/8/8/R3K3", "a1", "a3", 0, true},   // first pawn above the rook's rank
        {"7k/8/7n/8/8/8/6p1/R3K3", "a1", "a3", 0, false},  // first pawn on the 2nd rank
        {"7k/8/7n/8/8/6p1/8/R3K3", "a1", "a3", 0, false},  // first pawn on the rook's own rank
        {"7k/8/7n/8/8/8/6p1/R3K3", "a1", "a3", 1, true},   // in deepening only edge-line rooks are examined
        {"7k/8/8/8/8/8/6p1/R3K3", "a1", "a3", 0, true},    // Black has no officer, White has one
        {"7k/8/8/2b5/6p1/8/8/R3K3", "a1", "a3", 0, false}, // the bishop can take the rook
        {"4k3/8/8/8/8/8/8/K2R3n", "d1", "d7", 0, false},   // next to the king, White does not cover d7
        {"4k3/8/2K5/8/8/8/8/3R3n", "d1", "d7", 0, true},   // the white king covers d7
        {"7k/8/7n/8/8/3R4/6p1/4K3", "d3", "h3", 0, true},  // from off the king's edge lines onto its edge file
        {"7k/8/7n/8/8/3R4/6p1/4K3", "d3", "e3", 0, false}, // the same rook staying off them
        {"7k/8/8/8/8/p7/6p1/R3K2n", "a1", "a3", 0, false}, // takes a pawn: after a pass no mate in one
        {"7k/8/6K1/8/8/p7/6p1/R6n", "a1", "a3", 0, true},  // takes a pawn: after a pass Ra8 mates
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kNodePlies);
        tp.m_pContext->m_nDeepeningNesting = uint8_t(c.deepening);
        TChessboard* child = PlayArmed(tp, Mv(c.from, c.to), SH_SWEEPINGWHITEROOK);
        ASSERT_NE(child, nullptr) << c.fen;
        EXPECT_EQ(child->ApplyPostMoveRules(), c.keep) << c.fen << " deepening " << c.deepening;
    }
    // A pawn the set-up marked blocked is Black's first pawn all the same.
    TestPosition marked("7k/8/7n/8/8/8/6p1/R3K3", kNodePlies);
    marked->m_aSquares[Sq("g2")] |= MARK;
    TChessboard* child = PlayArmed(marked, Mv("a1", "a3"), SH_SWEEPINGWHITEROOK);
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(child->ApplyPostMoveRules());
}

TEST(PostMoveRules, OnlyTheHeuristicPassRunsTheRules) {
    for (uint8_t kind : {0, 2}) {
        TestPosition tp("7k/8/7n/8/8/8/6p1/R3K3", kNodePlies);
        TChessboard* child = PlayArmed(tp, Mv("a1", "a3"), SH_SWEEPINGWHITEROOK);
        ASSERT_NE(child, nullptr);
        child->m_nRootKind = kind;
        EXPECT_TRUE(child->ApplyPostMoveRules()) << int(kind);
    }
}

TEST(PostMoveRules, SafeCaptureOfAnOfficerEndsTheSweepingRookRule) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        bool cleared;
    } cases[] = {
        {"1b5k/8/8/n7/8/8/8/R3K3", "a1", "a5", true},  // rook takes, nobody retakes
        {"1b5k/8/8/n7/8/1N6/8/4K3", "b3", "a5", true}, // any piece counts
        {"7k/2b5/8/n7/8/1N6/8/4K3", "b3", "a5", false}, // the bishop retakes
        {"1n5k/8/8/3p4/8/8/8/K2R4", "d1", "d5", false}, // a pawn is no officer
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kNodePlies);
        TChessboard* child = PlayArmed(tp, Mv(c.from, c.to), SH_SWEEPINGWHITEROOK);
        ASSERT_NE(child, nullptr) << c.fen;
        child->m_nHeuristicStateWord = 0x1234;
        EXPECT_TRUE(child->ApplyPostMoveRules()) << c.fen;
        EXPECT_EQ(child->HasSpecialHeuristic(SH_SWEEPINGWHITEROOK), !c.cleared) << c.fen;
        EXPECT_EQ(child->m_nHeuristicStateWord, 0x1234u) << "the state word is left as it is";
    }
}

TEST(PostMoveRules, StrictEdgeBishopMustKeepTheKingsDiagonals) {
    const struct {
        const char* to;
        bool strict;
        bool keep;
    } cases[] = {{"d2", true, false}, {"a5", true, false}, {"b2", true, true}, {"e5", true, true}, {"d2", false, true}};
    for (const auto& c : cases) {
        TestPosition tp("7k/8/8/8/8/2B5/8/4K3", kNodePlies);
        tp.m_pContext->m_bStrictKingOnEdge = c.strict;
        TChessboard* child = PlayArmed(tp, Mv("c3", c.to), SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->ApplyPostMoveRules(), c.keep) << c.to << " strict " << c.strict;
    }
}

TEST(PostMoveRules, StrictEdgeRuleWatchesTheBishopThatMovedOrTheOneThatStands) {
    // c7 and d6 are on the black king's diagonal, c8 and e7 off both. The
    // white node and the drivers' admission test refuse a bishop that moved
    // so; the refutation search's form a bishop standing there after the
    // move, a promoted one as well.
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t promotion;
        bool refusedByNode; // and by the admission test
        bool refusedByRefusal;
    } cases[] = {{"8/2P5/8/4k3/8/8/8/4K3", "c7", "c8", PK_BISHOP, false, true},
                 {"8/2P5/8/4k3/8/8/8/4K3", "c7", "c8", PK_KNIGHT, false, false},
                 {"8/8/3B4/4k3/8/8/8/4K3", "d6", "e7", 0, true, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.from + c.to);
        TestPosition tp(c.fen, kNodePlies);
        tp.m_pContext->m_bStrictKingOnEdge = true;
        TChessboard* child =
            PlayArmed(tp, Mv(c.from, c.to, c.promotion), SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL);
        ASSERT_NE(child, nullptr);
        uint32_t rule = 0;
        EXPECT_EQ(child->ApplyPostMoveRules(&rule), !c.refusedByNode);
        EXPECT_EQ(rule, c.refusedByNode ? uint32_t(SH_DONTLEAVEMAINDIAGONAL) : 0u);
        EXPECT_EQ(child->RefusingPostMoveRule() != 0, c.refusedByNode);
        EXPECT_EQ(child->IsWhiteMoveRefusedByHeuristics(), c.refusedByRefusal);
    }
}

TEST(PostMoveRules, LostWhiteOfficerIsMarkedOnlyWithAnotherRuleBit) {
    const struct {
        uint32_t heuristics;
        bool marked;
        bool expectFlag;
    } cases[] = {
        {SH_DONTLOSEANYFIGURES, true, false},
        {SH_DONTLOSEANYFIGURES | SH_KEEPKINGONTHEEDGE, true, true},
        {SH_DONTLOSEANYFIGURES | SH_KEEPKINGONTHEEDGE, false, false},
        {SH_KEEPKINGONTHEEDGE, true, false},
    };
    for (const auto& c : cases) {
        TestPosition tp("7k/8/8/8/8/8/r7/4K3", kNodePlies);
        tp.SetLastMove("a8", "a2", WR);
        if (c.marked) tp->m_move.m_nPromotion |= kCutOffReplyMark;
        TChessboard* child = PlayArmed(tp, Mv("e1", "f1"), c.heuristics);
        ASSERT_NE(child, nullptr);
        EXPECT_TRUE(child->ApplyPostMoveRules());
        EXPECT_EQ((child->m_shStateFlags & STF_WHITE_OFFICER_LOST) != 0, c.expectFlag)
            << std::hex << c.heuristics << " marked " << c.marked;
    }
}

TEST(PostMoveRules, WatchedFiguresMustStayOnTheirSquares) {
    const struct {
        uint8_t count;
        uint8_t childSquare;
        bool rulesOn;
        bool marked; // Black's last move carries the cut-off test's mark
        bool keep;
    } cases[] = {{1, 20, true, true, true},  {1, 21, true, true, false}, {0, 21, true, true, true},
                 {1, 21, false, true, true}, {1, 255, true, true, true}, {1, 21, true, false, true}};
    for (const auto& c : cases) {
        TestPosition tp("7k/8/8/8/8/8/r7/4K3", kNodePlies);
        tp.SetLastMove("a8", "a2");
        if (c.marked) tp->m_move.m_nPromotion |= kCutOffReplyMark;
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_bPromotedFigureRules = c.rulesOn;
        ctx.m_nWatchedFigureCount = c.count;
        ctx.m_aWatchedFigureSquares[0] = 20;
        TChessboard* child = PlayArmed(tp, Mv("e1", "f1"), SH_DONTLETFIGUREUNBLOCK);
        ASSERT_NE(child, nullptr);
        child->m_aWatchedFigures[0] = c.childSquare;
        EXPECT_EQ(child->ApplyPostMoveRules(), c.keep)
            << int(c.count) << " " << int(c.childSquare) << " marked " << c.marked;
    }
}

TEST(PostMoveRules, PromotedQueenMustNotMove) {
    const struct {
        const char* fen;
        const char* whiteFrom;
        const char* whiteTo;
        uint8_t gate;
        bool keep;
        bool fromMarkedPawn = false;
    } cases[] = {
        {"7k/8/8/8/8/8/q7/4K3", "e1", "f1", 0, false}, // gate 0: every queen counts
        {"7k/8/8/8/8/8/q7/4K3", "e1", "f1", 1, true},  // gate on: history decides
        {"7k/8/8/8/8/8/q7/R3K3", "a1", "a2", 0, true}, // White takes the queen
        {"7k/8/8/8/8/8/q7/4K3", "e1", "f1", 0, true, true}, // the queen came from a marked pawn
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kNodePlies);
        tp.SetLastMove("a8", "a2");
        if (c.fromMarkedPawn) tp.m_parent.m_aSquares[Sq("a8")] = BP | MARK;
        tp->m_move.m_nPromotion |= kCutOffReplyMark;
        tp.m_problem.m_bCheckPromotedQueenHistory = c.gate;
        tp.m_pContext->m_bPromotedFigureRules = 1;
        TChessboard* child = PlayArmed(tp, Mv(c.whiteFrom, c.whiteTo), SH_DONTLETPROMOTEDQUEENMOVE);
        ASSERT_NE(child, nullptr) << c.fen;
        child->m_shStateFlags |= 1; // one black promotion so far
        EXPECT_EQ(child->ApplyPostMoveRules(), c.keep) << c.fen << " gate " << int(c.gate);
    }
}

TEST(PostMoveRules, DoubleCheckPassesTheSurroundRule) {
    // Rd7-e7 checks and uncovers the bishop on a4: double check on e8.
    TestPosition tp("4k3/3R4/8/8/B7/8/8/K7", kNodePlies);
    TChessboard* child = PlayArmed(tp, Mv("d7", "e7"), SH_ASSERTBLACKKINGSURROUNDED);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(child->m_nBlackChecker, 64);
    tp.m_pContext->m_bEdgeFlightsOnce = 0;
    EXPECT_TRUE(child->ApplyPostMoveRules());
}

TEST(PostMoveRules, SurroundLimit) {
    const struct {
        const char* fen;
        uint32_t heuristics;
        uint16_t searchFlags;
        int expected;
    } cases[] = {
        {"7k/8/8/8/8/8/8/1N2K3", 0, 0, 2},
        {"7k/8/8/8/8/8/8/1N2K3", SH_SAVEQUEEN_ROOK, 0, 3}, // one officer
        {"6k1/8/8/8/8/8/8/2QQK3", 0, 0, 3},                // two queens
        {"6k1/8/8/8/8/8/8/1QQQK3", 0, 0, 4},               // three queens, few officers
        {"6k1/8/8/8/8/8/8/NQQQKB2", 0, 0, 3},              // three queens among five officers
        {"7k/8/8/8/8/8/8/1N2K3", 0, SF_BARE_BLACK_KING, 3},
        {"6k1/8/8/8/8/8/8/2QRK3", 0, 0, 3},                // rook, king on the edge, queen
        {"3k4/8/8/8/8/8/8/KR6", 0, 0, 2},                  // rook without queen or 7th-rank pawn
        {"3k4/P7/8/8/8/8/8/KR6", 0, 0, 3},
        {"1R1k4/8/8/8/8/8/8/K7", 0, 0, 3},                 // in check
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        tp->m_nSpecialHeuristics = c.heuristics;
        tp->m_shSearchFlags = c.searchFlags;
        EXPECT_EQ(post_move_rules::SurroundLimit(*tp), c.expected) << c.fen;
    }
}

TEST(PostMoveRules, SurroundLimitCountsPromotionAndOfficerCapture) {
    TestPosition tp("7k/8/8/8/8/8/n6p/R3K3", kNodePlies);
    TChessboard* child = tp.Play(*tp, Mv("a1", "a2"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(post_move_rules::SurroundLimit(*child), 3);

    TestPosition promo("8/P6k/8/8/8/8/7p/4K3", kNodePlies);
    child = promo.Play(*promo, Mv("a7", "a8", PK_QUEEN));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(post_move_rules::SurroundLimit(*child), 3);
}

// Taking a black pawn raises the limit by one more when Black has no officer
// and White more than two; a pawn the set-up marked (0xA2) is a pawn too. The
// king on e8 keeps its five flights.
TEST(PostMoveRules, SurroundRuleCountsTheTakenPawnByKind) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked pawn" : "pawn");
        TestPosition tp("4k3/8/8/8/8/8/p5B1/RN5K", kNodePlies);
        if (marked) {
            tp->m_aSquares[Sq("a2")] = uint8_t(BP | MARK);
            --tp->m_aPieceCounts[PC_BP]; // a marked pawn is not counted
        }
        tp.m_pContext->m_bEdgeFlightsOnce = 0;
        TChessboard* child = PlayArmed(tp, Mv("a1", "a2"), SH_ASSERTBLACKKINGSURROUNDED);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->CountBlackKingFlightSquares(), 5);
        EXPECT_TRUE(child->ApplyPostMoveRules());
    }
}

TEST(PostMoveRules, FreerKingInTheNodeExcusesTheMove) {
    // The lifted king on e5 has eight flights in the node position.
    TestPosition tp("8/8/8/4k3/8/8/8/KN6", kNodePlies);
    TChessboard* child = tp.Play(*tp, Mv("b1", "c3"));
    ASSERT_NE(child, nullptr);
    EXPECT_FALSE(post_move_rules::KeepsFreeKingWithoutCheck(*child, 8, 2, 0));
    EXPECT_TRUE(post_move_rules::KeepsFreeKingWithoutCheck(*child, 7, 2, 0));
    EXPECT_EQ(tp->m_aSquares[Sq("e5")], BK) << "the node keeps its king";
}

TEST(PostMoveRules, QueenWonBackExcusesTheMove) {
    TestPosition tp("8/8/8/4k3/8/8/q7/QN2K3", kNodePlies);
    TChessboard* child = tp.Play(*tp, Mv("a1", "a2"));
    ASSERT_NE(child, nullptr);
    EXPECT_TRUE(post_move_rules::KeepsFreeKingWithoutCheck(*child, 8, 2, 0));
}

TEST(PostMoveRules, RookCutOffOfTheKing) {
    const struct {
        const char* fen;
        bool cuts;
        bool firstRookCuts = cuts; // without the table
    } cases[] = {
        {"8/1k6/8/8/8/8/8/K6R", true},
        // The queen covers both b1 and h7.
        {"8/1k6/8/8/8/3q4/8/K6R", false},
        // Only the corners of the rook's lines with the king's count: taking
        // the pawn that shields the king on its own rank does not.
        {"8/1k2p2R/8/8/8/8/8/K7", false},
        // The first rook finds nothing; the second one does. Without the
        // table the white node's form tries only the first rook in square
        // order, the other forms every rook.
        {"8/1k6/8/8/8/3q4/8/K2R2R1", true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 4);
        EXPECT_EQ(post_move_rules::CanWhiteRookCutOffKing(*tp, false), c.cuts);
        EXPECT_EQ(post_move_rules::CanWhiteRookCutOffKing(*tp, true), c.cuts);
        tp->m_bPieceSquaresValid = 0;
        EXPECT_EQ(post_move_rules::CanWhiteRookCutOffKing(*tp, false), c.firstRookCuts);
        EXPECT_EQ(post_move_rules::CanWhiteRookCutOffKing(*tp, true), c.cuts);
    }
}

} // namespace

// The rule that rejects a candidate is named for the search-tree log.
TEST(PostMoveRules, RefusingRuleIsNamed) {
    {
        TestPosition tp("7k/8/7n/8/8/8/6p1/R3K3", kNodePlies);
        TChessboard* child = PlayArmed(tp, Mv("a1", "a3"), SH_SWEEPINGWHITEROOK);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->RefusingPostMoveRule(), uint32_t(SH_SWEEPINGWHITEROOK));
    }
    {
        TestPosition tp("7k/8/8/8/8/2B5/8/4K3", kNodePlies);
        tp.m_pContext->m_bStrictKingOnEdge = 1;
        TChessboard* child = PlayArmed(tp, Mv("c3", "d2"), SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->RefusingPostMoveRule(), uint32_t(SH_DONTLEAVEMAINDIAGONAL));
    }
    for (uint32_t rule : {uint32_t(SH_DONTLETFIGUREUNBLOCK), uint32_t(SH_DONTLETPROMOTEDQUEENMOVE)}) {
        TestPosition tp("7k/8/8/8/8/8/q7/4K3", kNodePlies);
        tp.SetLastMove("a8", "a2");
        tp->m_move.m_nPromotion |= kCutOffReplyMark;
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_bPromotedFigureRules = 1;
        ctx.m_nWatchedFigureCount = 1;
        ctx.m_aWatchedFigureSquares[0] = 20;
        TChessboard* child = PlayArmed(tp, Mv("e1", "f1"), rule);
        ASSERT_NE(child, nullptr);
        child->m_aWatchedFigures[0] = 21;
        child->m_shStateFlags |= 1; // one black promotion so far
        EXPECT_EQ(child->RefusingPostMoveRule(), rule);
    }
    TestPosition kept("7k/8/8/8/8/8/8/R3K3", kNodePlies);
    TChessboard* child = PlayArmed(kept, Mv("a1", "a3"), SH_SWEEPINGWHITEROOK);
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->RefusingPostMoveRule(), 0u);
}
