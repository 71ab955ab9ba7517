// The late figure watch of the node move filter and its services: the pieces
// round the black king, the officer won with a threat, the watched figure of
// the highest value, the king-march look-ahead and its move tree.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "search/filter_opening_stages.h"
#include "search/king_march_tree.h"
#include "search/node_filter_frame.h"
#include "support/king_edge_deferral.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(KingMarchMoveTree, RemoveTakesTheRecordWithTheSameSquares) {
    MoveTree tree;
    MoveTree& first = MoveTree::AddChild(tree, Mv("a1", "a2"));
    MoveTree::AddChild(first, Mv("h8", "g8"));
    MoveTree::AddChild(tree, TChessMove{0, 0, 0, 0});
    MoveTree::AddChild(tree, Mv("a1", "b1"));
    ASSERT_EQ(tree.m_records.size(), 3u);
    EXPECT_EQ(tree.m_records[0].m_children.m_records.size(), 1u);

    MoveTree::RemoveChild(tree, TChessMove{0, 0, 0, 77}); // the score byte does not count
    ASSERT_EQ(tree.m_records.size(), 2u);
    EXPECT_EQ(MoveText(tree.m_records[0].m_move), "a1a2");
    EXPECT_EQ(MoveText(tree.m_records[1].m_move), "a1b1");
    MoveTree::RemoveChild(tree, Mv("c3", "c4")); // not there: nothing happens
    EXPECT_EQ(tree.m_records.size(), 2u);
}

TEST(BlackPiecesAroundBlackKing, CountsOfficersAndKingOnTheClippedBlock) {
    const struct {
        const char* fen;
        uint8_t expected;
        const char* why;
    } cases[] = {
        {"kr6/pq6/8/8/8/8/8/7K", 3, "corner block: king, rook, queen; the pawn does not count"},
        {"8/8/3nbr2/3pkp2/3RBN2/8/8/7K", 4, "white pieces and black pawns left out"},
        {"7k/8/5n2/8/8/8/8/K7", 1, "a knight two squares away is outside the block"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 21);
        EXPECT_EQ(CountBlackPiecesAroundBlackKing(*pos), c.expected);
    }
}

TEST(WhiteWinsBlackOfficerWithThreat, CaptureMustStaySafeAndCheckOrThreaten) {
    const struct {
        const char* fen;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/4r3/8/8/4R2K", true, "Rxe4 gives check and nothing takes back"},
        {"4k3/8/8/3p4/4r3/8/8/4R2K", false, "the d5 pawn takes back on e4"},
        {"4k3/4p3/8/8/4r3/8/8/4R2K", false, "Rxe4 neither checks nor threatens mate"},
        {"4k3/8/8/8/4p3/8/8/4R2K", false, "a pawn is no officer"},
        {"k7/8/1K6/8/8/8/8/2n4R", true, "Rxc1 threatens Rc8 mate"},
        {"k7/8/1K6/8/8/8/8/n6R", true, "Rxa1 gives check"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 21);
        const TChessboard before = *pos;
        EXPECT_EQ(pos->CanWhiteWinBlackOfficerWithThreat(), c.expected);
        EXPECT_EQ(std::memcmp(before.m_aSquares, pos->m_aSquares, 64), 0);
    }
}

TEST(WatchedFigures, MostValuableFirstOfEqualsAndKeepingOne) {
    TestPosition pos("4k3/8/2b5/1r6/3n4/6r1/8/4K3", 21);
    EXPECT_EQ(pos->FindMostValuableWatchedFigure(), kNoSquare) << "no watch, no figure";

    const uint8_t list[] = {Sq("c6"), Sq("b5"), Sq("d4"), Sq("g3")};
    pos->SetDontLetFigureUnblockList(4, list);
    ASSERT_TRUE(pos->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
    EXPECT_EQ(SquareName(pos->FindMostValuableWatchedFigure()), "b5");

    pos->KeepOnlyWatchedFigure(Sq("g3"));
    TSearchContext& ctx = *pos.m_pContext;
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 1);
    EXPECT_EQ(SquareName(pos->m_aWatchedFigures[0]), "g3");
    EXPECT_EQ(SquareName(ctx.m_aWatchedFigureSquares[0]), "g3");
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(pos->m_aWatchedFigures[i], kNoSquare);
        EXPECT_EQ(ctx.m_aWatchedFigureSquares[i], kNoSquare);
        EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[i], kNoSquare);
    }
    EXPECT_EQ(SquareName(pos->FindMostValuableWatchedFigure()), "g3");
}

TEST(KingMarchExclusions, NothingCollectedOutsideTheirCase) {
    const struct {
        const char* fen;
        int plies;
        const char* why;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K5Q1", 15, "16 plies left or fewer"},
        {"7k/8/8/8/8/8/8/K5R1", 21, "no white queen"},
        {"7k/8/8/8/8/8/1q6/K5Q1", 21, "White in check"},
        {"8/8/8/4k3/8/8/8/K5Q1", 21, "the black king has several moves after a pass"},
        {"k7/2Q5/8/8/8/8/8/K7", 21, "the black king has no move after a pass"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, c.plies);
        pos.m_pContext->m_aKingRouteExcludedSquares.Clear().Insert(Sq("d4"));
        pos->CollectKingMarchExclusions();
        EXPECT_EQ(pos.m_pContext->m_aKingRouteExcludedSquares.m_nCount, 0);
    }
}

TEST(KingMarchLookAhead, LastWhiteMoveWinsTheQueenOrForcesTheTargetBack) {
    // The target: Qf8+ Kh7 from the position below.
    TestPosition target("5Q2/7k/8/8/8/8/8/K7", 20);
    const struct {
        const char* fen;
        uint16_t depth;
        bool expected;
        const char* why;
    } cases[] = {
        {"k7/8/8/8/8/8/q7/Q6K", 1, true, "Qxa2 and nothing takes back"},
        {"r6k/8/8/8/8/8/q7/Q6K", 1, false, "Qxa2 is taken back by the rook"},
        {"7k/8/8/8/8/8/8/K4Q2", 1, true, "Qf8+ leaves Kh7 only, which gives the target"},
        {"7k/8/8/8/8/8/8/K4R2", 1, false, "no queen"},
        {"7k/8/8/8/8/8/8/K3Q3", 1, false, "no check forces the target"},
        {"5Q2/7k/8/8/8/8/8/K7", 3, true, "the target itself"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 21);
        MoveTree tree;
        EXPECT_EQ(pos->LookAheadKingMarch(c.depth, tree, *target, false), c.expected);
    }
}

// At every depth the look-ahead lets Black move only its king: after Qf7 the
// king has no move, which ends the line in White's favour although the pawn
// could still step to g5.
TEST(KingMarchLookAhead, DeeperRepliesIncludeEveryBlackMove) {
    TestPosition target("k7/8/8/8/8/8/8/K7", 20);
    TestPosition pos("7k/8/6p1/8/8/8/8/K4Q2", 21);
    MoveTree tree;
    EXPECT_TRUE(pos->LookAheadKingMarch(3, tree, *target, false));
    EXPECT_FALSE(tree.m_records.empty());
}

TEST(KingMarchLookAhead, BlackToMoveFailsAtDepthZeroAndKeepsTheLineFound) {
    TestPosition target("5Q2/7k/8/8/8/8/8/K7", 20);
    // Black to move: Kh8-g8 or h7; every answer must lead back to the target.
    TestPosition pos("7k/8/8/8/8/8/8/K4Q2", 20);
    MoveTree tree;
    EXPECT_FALSE(pos->LookAheadKingMarch(0, tree, *target, false));
    EXPECT_TRUE(tree.m_records.empty());

    // From the target with Black to move the king has only g6, and one queen
    // move cannot both check and stand on f8 again: the record is taken away.
    TestPosition other("5Q2/7k/8/8/8/8/8/K7", 20);
    MoveTree second;
    EXPECT_FALSE(other->LookAheadKingMarch(2, second, *target, false));
    EXPECT_TRUE(second.m_records.empty());
}

TEST(KingMarchLookAhead, PassIsTriedFirstOnlyWithTheSingleReplyFlag) {
    // After a white pass the black king (h8) has no move: the pass succeeds
    // at once. It needs the flag; without it a queen move is the line.
    TestPosition target("k7/8/8/8/8/8/8/7K", 20);
    for (const bool single : {true, false}) {
        SCOPED_TRACE(single ? "pass allowed" : "no pass");
        TestPosition pos("7k/5Q2/8/p7/8/8/8/K7", 21);
        MoveTree tree;
        ASSERT_TRUE(pos->LookAheadKingMarch(3, tree, *target, single));
        ASSERT_FALSE(tree.m_records.empty());
        const TChessMove first = tree.m_records[0].m_move;
        EXPECT_EQ(first.m_nFrom == 0 && first.m_nTo == 0, single) << MoveText(first);
    }
}

} // namespace

namespace {

// Black's king has just gone c8-b8 beside its queen, which its own men shut
// in; the rook holds the c-file, so the king has no flight.
struct LateWatchCase {
    TestPosition pos;
    TNodeFilterFrame f;
    uint8_t relaxation = 0;

    explicit LateWatchCase(const char* fen = "qk6/pp6/8/8/8/8/8/2R4K", const char* from = "c8", const char* to = "b8")
        : pos(fen, 21) {
        pos.SetLastMove(from, to);
        pos->m_shPliesAtRoot = pos.m_parent.m_shPliesAtRoot;
        pos->m_shStateFlags |= STF_ROOT_MARK;
        pos->m_nRootKind = 1;
        pos->m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
        pos.m_pContext->m_bApplyDLFUDynamically = 1;
        pos.m_pContext->m_nFilterNesting = 1; // the outermost filter call
    }
    void Run() { StartLateFigureWatch(*pos, f, &relaxation); }
};

TEST(LateFigureWatch, StartsOnTheShutInQueenAndMakesTheKingsSquareKey) {
    LateWatchCase c;
    c.Run();
    ASSERT_TRUE(c.f.bFigureWatchStarted);
    EXPECT_TRUE(c.pos->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
    EXPECT_TRUE(c.pos->HasSpecialHeuristic(SH_KEYSQUARE));
    EXPECT_EQ(SquareName(c.pos.m_pContext->m_nKeySquare), "b8");
    EXPECT_EQ(c.pos.m_pContext->m_nWatchedFigureCount, 1);
    EXPECT_EQ(SquareName(c.pos->m_aWatchedFigures[0]), "a8");
    EXPECT_EQ(c.pos.m_pContext->m_bDLFUAppliedDynamically, 1);
    EXPECT_EQ(c.relaxation, 1) << "reported to the caller";
    EXPECT_EQ(c.pos->m_nHeuristicStateWord, c.pos->ComputeHeuristicStateWord());
}

TEST(LateFigureWatch, NeverStartsAtTheRootInCheckOrInANestedCall) {
    const struct {
        void (*spoil)(LateWatchCase&);
        const char* why;
    } cases[] = {
        {[](LateWatchCase& c) { c.pos->m_shPliesAtRoot = c.pos->m_shPliesLeft; }, "at the root"},
        {[](LateWatchCase& c) { c.pos->m_nWhiteChecker = Sq("a1"); }, "White in check"},
        {[](LateWatchCase& c) { c.pos.m_pContext->m_nFilterNesting = 2; }, "inside a nested filter call"},
        {[](LateWatchCase& c) { c.pos.m_pContext->m_nDeepeningNesting = 1; }, "inside the quicker-mate deepening"},
        {[](LateWatchCase& c) { c.pos.m_pContext->m_bApplyDLFUDynamically = 0; }, "the set-up did not allow it"},
        {[](LateWatchCase& c) { c.pos->m_nSpecialHeuristics &= ~uint32_t(SH_KEEPKINGONTHEEDGE); },
         "no confining heuristic"},
        {[](LateWatchCase& c) { c.pos->m_nRootKind = 0; }, "not an ordinary direct-mate search"},
        {[](LateWatchCase& c) {
             c.pos->PutPiece(Sq("h3"), WQ);
             c.pos->PutPiece(Sq("h2"), WR);
         },
         "a queen and two rooks"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.why);
        LateWatchCase c;
        k.spoil(c);
        const uint32_t heuristics = c.pos->m_nSpecialHeuristics;
        c.Run();
        EXPECT_FALSE(c.f.bFigureWatchStarted);
        EXPECT_EQ(c.pos->m_nSpecialHeuristics, heuristics);
        EXPECT_EQ(c.relaxation, 0);
    }
}

// Kc7-b8 beside the shut-in queen; the white king on c2 is far enough away
// to march. After a white pass the king's only move is Kxc8; White passes
// again and every king move from c8 is mated at once, so the look-ahead holds.
constexpr const char* kMarchFen = "qkN5/1p1p4/pP5Q/8/4P3/8/2K5/8";

TEST(LateFigureWatch, KingMarchSwitchedOnWithTheSquaresToAvoid) {
    LateWatchCase c(kMarchFen, "c7", "b8");
    c.Run();
    ASSERT_TRUE(c.f.bFigureWatchStarted);
    EXPECT_TRUE(c.f.bKingMarch);
    EXPECT_TRUE(c.pos->m_shStateFlags & 0x4000);
    EXPECT_EQ(c.relaxation, 1) << "reported to the caller";
    EXPECT_TRUE(c.pos.m_problem.IsSchedulerOff());

    // Along the line (pass, Kxc8, pass): what the queen on a8 and the pawns
    // near the king cover (b8 a7 a6 b7, c6 e6, b5), and the far squares they
    // come next to or onto the line toward: a5 toward a1-a4 and b4, d6 and d5
    // toward d1-d4, c4 and e4, the king's Kd8 toward g8 and h8.
    std::vector<std::string> excluded;
    const TSquareList64& list = c.pos.m_pContext->m_aKingRouteExcludedSquares;
    for (uint8_t i = 0; i < list.m_nCount; ++i) excluded.push_back(SquareName(list.m_aSquares[i]));
    std::sort(excluded.begin(), excluded.end());
    const std::vector<std::string> expected = {"a1", "a2", "a3", "a4", "a6", "a7", "b4", "b5", "b7", "b8",
                                               "c4", "c6", "d1", "d2", "d3", "d4", "e4", "e6", "g8", "h8"};
    EXPECT_EQ(excluded, expected);
    // The route step is taken with those squares avoided: none is left
    // within the plies.
    EXPECT_EQ(c.f.nKingRouteStep, -1);
    EXPECT_EQ(c.f.nKingRouteStep, int8_t(c.pos->GetWhiteKingRouteStepToBlackKing()));
}

TEST(LateFigureWatch, SchedulerTurnedOffOutsideSplitWorkers) {
    static TSearchThreadData launcher{};
    const struct {
        bool hasParent;
        uint8_t workerMode;
        bool off;
        const char* why;
    } cases[] = {
        {false, 0, true, "the solving thread"},
        {true, 0, false, "a split worker below its first node"},
        {true, 3, true, "a worker whose byte is still set"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.why);
        LateWatchCase c(kMarchFen, "c7", "b8");
        c.pos.m_pContext->m_pParentThreadData = k.hasParent ? &launcher : nullptr;
        c.pos.m_pContext->m_nWorkerMode = k.workerMode;
        c.Run();
        ASSERT_TRUE(c.f.bKingMarch);
        EXPECT_EQ(c.pos.m_problem.IsSchedulerOff(), k.off);
        EXPECT_EQ(c.relaxation, 1);
    }
}

TEST(LateFigureWatch, WithdrawnWhenTheMarchIsOneMoveAway) {
    // Ka8-a7 beside the queen on a6; a check brings the march within reach,
    // so the watch and the key square it brought are taken back.
    LateWatchCase c("4R3/kp6/qp6/pp1Q4/8/8/K7/8", "a8", "a7");
    TSearchContext& ctx = *c.pos.m_pContext;
    ctx.m_nWatchedFigureCount = 5; // stale values that the withdrawal must clear
    for (uint8_t i = 0; i < 8; ++i) ctx.m_aWatchedFigureRootSquares[i] = i;
    c.pos->m_nHeuristicStateWord = 0xDEAD;
    c.relaxation = 0xEE;
    const uint32_t heuristics = c.pos->m_nSpecialHeuristics;
    c.Run();
    EXPECT_FALSE(c.f.bFigureWatchStarted);
    EXPECT_FALSE(c.f.bKingMarch);
    EXPECT_EQ(c.relaxation, 0xEE) << "the caller is not told";
    EXPECT_EQ(c.pos->m_nSpecialHeuristics, heuristics);
    EXPECT_FALSE(c.pos->m_shStateFlags & 0x4000);
    EXPECT_EQ(ctx.m_bDLFUAppliedDynamically, 0);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 0);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(c.pos->m_aWatchedFigures[i], kNoSquare);
        EXPECT_EQ(ctx.m_aWatchedFigureSquares[i], kNoSquare);
        EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[i], kNoSquare);
    }
    EXPECT_EQ(c.pos->m_nHeuristicStateWord, c.pos->ComputeHeuristicStateWord());
    EXPECT_FALSE(c.pos.m_problem.IsSchedulerOff());
}

// The look-ahead asks the cut-off test without the reply: a king-edge
// deferral met inside it must not arm the context's deadline.
TEST(KingMarchLookAhead, LeavesTheDeferralDeadline) {
    TestPosition target("5Q2/7k/8/8/8/8/8/K7", 20);
    TestPosition pos("6k1/8/8/8/8/8/8/KQ6", 8);
    ArmKingEdgeDeferral(pos);
    pos->m_nRootKind = 2;
    MoveTree tree;
    (void)pos->LookAheadKingMarch(3, tree, *target, false);
    EXPECT_EQ(pos.m_pContext->m_shEdgeRelaxCheckPly, 77);
}

} // namespace
