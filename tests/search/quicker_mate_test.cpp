// The quicker-mate deepening: its members find mates within their caps and
// leave no trace, the dispatch maps depths to members, the automatic cap, and
// the rook-or-queen probe.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "heuristics/special_heuristics.h"
#include "search/quicker_mate.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::SameBoard;
using testing_support::Sq;
using testing_support::TestPosition;

namespace {

constexpr const char* kMateInOne = "6k1/5ppp/8/8/8/8/5PPP/R3R1K1";
constexpr const char* kMateInTwo = "7k/8/5K2/8/8/8/8/6R1";
constexpr const char* kMateInThree = "7k/5K2/6P1/8/8/8/8/8";
constexpr const char* kBareKings = "k7/8/1K6/8/8/8/8/8";
constexpr uint64_t kNodesBefore = 12345;

struct Root : TestPosition {
    Root(const std::string& fen, int plies) : TestPosition(fen, plies) {
        m_problem.m_shSearchPlies = uint16_t(plies);
        m_problem.m_nNodeCount = kNodesBefore;
    }
};

bool Iterative(TChessboard& b, int cap) {
    switch (cap) {
    case 1: return b.FindMateIterative<1>();
    case 3: return b.FindMateIterative<3>();
    case 5: return b.FindMateIterative<5>();
    case 7: return b.FindMateIterative<7>();
    case 9: return b.FindMateIterative<9>();
    case 11: return b.FindMateIterative<11>();
    case 13: return b.FindMateIterative<13>();
    case 15: return b.FindMateIterative<15>();
    case 17: return b.FindMateIterative<17>();
    case 19: return b.FindMateIterative<19>();
    case 32767: return b.FindMateIterative<32767>();
    default: ADD_FAILURE() << "no member with cap " << cap; return false;
    }
}


// What every deepening call must leave as it found it, at the outermost level.
void ExpectNoTrace(Root& tp, const TChessboard& before, const std::string& what) {
    EXPECT_TRUE(SameBoard(before, *tp)) << what << ": every byte of the position";
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), kNodesBefore) << what << ": the node counter";
    const TSearchContext& ctx = *tp.m_pContext;
    EXPECT_EQ(ctx.m_nDeepeningNesting, 0) << what;
    EXPECT_EQ(ctx.m_shDeepeningCutMoves, 0) << what;
    EXPECT_EQ(ctx.m_shDeepeningExtraMoves, 0) << what;
}

} // namespace

TEST(QuickerMate, TestPositionsHaveTheirMateLengths) {
    EXPECT_TRUE(brute_force::MatesWithin(kMateInOne, 1));
    EXPECT_FALSE(brute_force::MatesWithin(kMateInTwo, 1));
    EXPECT_TRUE(brute_force::MatesWithin(kMateInTwo, 2));
    EXPECT_FALSE(brute_force::MatesWithin(kMateInThree, 2));
    EXPECT_TRUE(brute_force::MatesWithin(kMateInThree, 3));
    EXPECT_FALSE(brute_force::MatesWithin(kBareKings, 3));
}

TEST(QuickerMate, MembersFindMatesWithinTheirCapAndLeaveNoTrace) {
    const struct {
        const char* fen;
        int plies;
        int cap;
        bool mates;
        const char* why;
    } cases[] = {
        {kMateInTwo, 7, 3, true, "a mate in 2 with 7 plies left needs the 3-ply iteration"},
        {kMateInTwo, 7, 1, false, "one ply sees no mate in 2"},
        {kMateInThree, 7, 3, false, "the cap stops below the mate"},
        {kMateInThree, 7, 5, true, "5 plies reach the mate in 3"},
        {kMateInThree, 5, 7, true, "the plies left bound a larger cap"},
        {kMateInThree, 3, 32767, false, "the largest cap is bounded by the plies left"},
        {kMateInOne, 1, 1, true, "one ply: the mate-in-one test"},
        {kMateInOne, 1, 19, true, "every member runs one iteration on one ply"},
        {kBareKings, 9, 9, false, "nothing to mate with"},
    };
    for (const auto& c : cases) {
        Root tp(c.fen, c.plies);
        const TChessboard before = *tp;
        const std::string what = std::string(c.fen) + " cap " + std::to_string(c.cap) + ": " + c.why;
        EXPECT_EQ(Iterative(*tp, c.cap), c.mates) << what;
        ExpectNoTrace(tp, before, what);
    }
}

TEST(QuickerMate, NestedCallGivesBackWhatItAdded) {
    Root tp(kMateInThree, 7);
    TSearchContext& ctx = *tp.m_pContext;
    ctx.m_nDeepeningNesting = 1; // as inside an outer deepening
    ctx.m_shDeepeningCutMoves = 5;
    ctx.m_shDeepeningExtraMoves = 3;
    EXPECT_FALSE(tp->FindMateIterative<3>());
    EXPECT_EQ(ctx.m_nDeepeningNesting, 1);
    EXPECT_EQ(ctx.m_shDeepeningCutMoves, 5);
    EXPECT_EQ(ctx.m_shDeepeningExtraMoves, 3);
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), kNodesBefore);
}

// Threads share the problem's node counter: a deepening takes back only the
// nodes of its own thread, never those another thread counted meanwhile,
// whether the threads add their counts at once or in batches.
TEST(QuickerMate, DeepeningKeepsTheNodesOfOtherThreads) {
    for (uint8_t batched : {0, 1}) {
        Root tp(kMateInThree, 7);
        TestPosition other(kMateInTwo, 3);
        TSearchContext& otherContext = *other.m_pContext;
        tp.m_pContext->m_bBatchedNodeCount = batched;
        otherContext.m_bBatchedNodeCount = batched;
        constexpr uint64_t kOtherNodes = 200000;
        std::atomic<bool> started{false}, done{false};
        std::thread counting([&] {
            while (!started.load()) std::this_thread::yield();
            for (uint64_t i = 0; i < kOtherNodes; ++i) otherContext.CountNodes(tp.m_problem.m_nNodeCount, 1);
            otherContext.AddCountedNodes(tp.m_problem.m_nNodeCount);
            done.store(true);
        });
        int calls = 0;
        bool mates = true;
        while (!done.load() || calls < 20) {
            started.store(true);
            mates = mates && tp->FindMateIterative<5>();
            ++calls;
        }
        counting.join();
        tp.m_pContext->AddCountedNodes(tp.m_problem.m_nNodeCount);
        EXPECT_TRUE(mates);
        EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), kNodesBefore + kOtherNodes)
            << calls << " deepenings, batched " << int(batched);
        EXPECT_EQ(otherContext.m_nCountedNodes, kOtherNodes);
    }
}

// A batch that fills up inside the deepening is added to the counter there;
// the deepening's nodes come off the counter again when it ends.
TEST(QuickerMate, DeepeningTakesBackNodesAddedInItsBatch) {
    Root tp(kMateInThree, 7);
    TSearchContext& ctx = *tp.m_pContext;
    ctx.m_bBatchedNodeCount = 1;
    const uint64_t waiting = TSearchContext::kNodeCountBatch - 1;
    ctx.CountNodes(tp.m_problem.m_nNodeCount, waiting);
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), kNodesBefore) << "a batch not full yet";
    EXPECT_TRUE(tp->FindMateIterative<5>());
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), kNodesBefore + waiting);
    EXPECT_EQ(ctx.m_nUnaddedNodes, 0u);
    EXPECT_EQ(ctx.m_nCountedNodes, waiting);
    ctx.CountNodes(tp.m_problem.m_nNodeCount, 1);
    ctx.AddCountedNodes(tp.m_problem.m_nNodeCount);
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), kNodesBefore + waiting + 1);
}

TEST(QuickerMate, ExtraMovesAreGrantedSixPliesBelowTheBound) {
    // Granting the extra moves clears the "mate beyond the iteration" mark;
    // FindMateIterative<7> grants them at its first iteration when more than
    // 14 plies are cut off there.
    const struct {
        const char* fen;
        int plies;
        bool loneOfficerGate;
        bool precalculated;
        bool granted;
    } cases[] = {
        {kBareKings, 17, false, false, true},
        {kBareKings, 15, false, false, false},
        {kBareKings, 17, false, true, false},
        {kBareKings, 17, true, false, false},
        {"k7/8/8/8/8/8/8/K5N1", 17, true, false, true}, // one white officer, none black
    };
    for (const auto& c : cases) {
        Root tp(c.fen, c.plies);
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_bLoneOfficerExtension = c.loneOfficerGate;
        if (c.precalculated) tp->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        ctx.m_bMateBeyondIteration = 1;
        EXPECT_FALSE(tp->FindMateIterative<7>());
        EXPECT_EQ(ctx.m_bMateBeyondIteration == 0, c.granted) << c.fen << " plies " << c.plies;
        EXPECT_EQ(ctx.m_shDeepeningExtraMoves, 0);
    }
}

TEST(QuickerMate, DispatchMapsDepthsToMembers) {
    const struct {
        const char* fen;
        uint16_t depth;
        uint8_t result;
    } cases[] = {
        {kMateInTwo, 0, 0},   {kMateInTwo, 1, 0},   {kMateInTwo, 2, 0},     {kMateInTwo, 3, 1},
        {kMateInTwo, 4, 1},   {kMateInThree, 3, 0}, {kMateInThree, 4, 0},   {kMateInThree, 5, 1},
        {kMateInThree, 6, 1}, {kMateInThree, 7, 1}, {kMateInThree, 8, 1},   {kMateInThree, 9, 1},
        {kMateInThree, 10, 1}, {kMateInThree, 11, 1}, {kMateInThree, 12, 1}, {kMateInThree, 13, 1},
        {kMateInThree, 14, 1}, {kMateInThree, 15, 1}, {kMateInThree, 16, 1}, {kMateInThree, 17, 1},
        {kMateInThree, 18, 1}, {kMateInThree, 19, 0}, {kMateInThree, 20, 0}, {kMateInThree, 32767, 0},
        {kMateInThree, 65535, 1}, // the automatic cap
    };
    for (const auto& c : cases) {
        Root tp(c.fen, 9);
        ASSERT_FALSE(tp->m_shStateFlags & STF_ROOT_MARK);
        const TChessboard before = *tp;
        const std::string what = std::string(c.fen) + " depth " + std::to_string(c.depth);
        EXPECT_EQ(uint8_t(tp->FindMateIterativeByBound(c.depth)), c.result) << what;
        ExpectNoTrace(tp, before, what);
    }
}

// The blocks' tables under their own names differ only at 0xFFFF: the cap
// table runs nothing there, the others the automatic cap.
TEST(QuickerMate, BlockTablesAtTheAutomaticCap) {
    Root tp(kMateInThree, 9);
    EXPECT_FALSE(tp->FindMateIterativeByCap(65535));
    EXPECT_TRUE(tp->FindMateIterativeByDepth(65535));
    EXPECT_TRUE(tp->FindQuickerMateByBound(65535));
    EXPECT_TRUE(tp->FindMateIterativeByCap(5));
}

TEST(QuickerMate, AutomaticDeepeningFindsAShortMate) {
    for (const char* fen : {kMateInTwo, kMateInThree}) {
        Root tp(fen, 11);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->FindQuickerMateAuto(), 1) << fen;
        ExpectNoTrace(tp, before, fen);
    }
    Root none(kBareKings, 11);
    const TChessboard before = *none;
    EXPECT_EQ(none->FindQuickerMateAuto(), 0);
    ExpectNoTrace(none, before, kBareKings);
}

TEST(QuickerMate, LookForQuickerMateDepthIsTheCap) {
    const struct {
        int16_t depth;
        uint8_t result;
    } cases[] = {{3, 0}, {4, 0}, {5, 1}, {-1, 1}};
    for (const auto& c : cases) {
        Root tp(kMateInThree, 11);
        tp.m_problem.m_shLFQMDepth = c.depth;
        EXPECT_EQ(tp->FindQuickerMateAuto(), c.result) << "depth " << c.depth;
    }
}

// White has just taken Black's new queen: the automatic cap grants no extra
// moves for a queen that a black pawn promoted on that square, whether or not
// the set-up marked the pawn blocked (0xA2). Here the halved cap of 3 plies
// misses the mate in three that the 6 extra plies (trimmed to 5) reach.
TEST(QuickerMate, NoExtraMovesAfterTakingAFreshlyPromotedQueen) {
    constexpr const char* kMateInThreeFen = "8/8/8/7k/8/7K/8/1R3Q2";
    ASSERT_FALSE(brute_force::MatesWithin(kMateInThreeFen, 2));
    ASSERT_TRUE(brute_force::MatesWithin(kMateInThreeFen, 3));
    const struct {
        const char* why;
        const char* start; // Black to move; the piece on c2 or a2 takes on b1
        const char* from;
        uint8_t code;
        uint8_t result;
    } cases[] = {
        {"a queen that moved there: extra moves", "8/1R6/7k/8/8/7K/q7/1N3Q2", "a2", BQ, 1},
        {"a pawn promoted there", "8/1R6/7k/8/8/7K/2p5/1N3Q2", "c2", BP, 0},
        {"a marked pawn promoted there", "8/1R6/7k/8/8/7K/2p5/1N3Q2", "c2", uint8_t(BP | MARK), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Root tp(c.start, 8);
        if (c.code != tp->m_aSquares[Sq(c.from)]) {
            tp->m_aSquares[Sq(c.from)] = c.code;
            --tp->m_aPieceCounts[PC_BP]; // a marked pawn is not counted as a pawn
        }
        TChessboard* took = tp.Play(*tp, TChessMove{Sq(c.from), Sq("b1"), uint8_t(c.code == BQ ? 0 : PK_QUEEN), 0});
        ASSERT_NE(took, nullptr);
        TChessboard* retook = tp.Play(*took, Mv("b7", "b1"));
        ASSERT_NE(retook, nullptr);
        TChessboard* b = tp.Play(*retook, Mv("h6", "h5"));
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(b->m_aPieceCounts[PC_BQ], 0);
        b->m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE | SH_DONTLETFIGUREUNBLOCK;
        b->m_nHeuristicStateWord = b->ComputeHeuristicStateWord();
        EXPECT_EQ(b->FindQuickerMateAuto(), c.result);
    }
}

TEST(QuickerMate, NothingIsSearchedInsideAShortestMateRangeSearch) {
    Root tp(kMateInTwo, 9);
    tp.m_pContext->m_nMiniSearchNesting = 1;
    const TChessboard before = *tp;
    EXPECT_EQ(tp->FindQuickerMateAuto(), 0);
    ExpectNoTrace(tp, before, "range search");
}

TEST(QuickerMateProbes, RookMoveThatMatesAtOnceIsProved) {
    const char* fen = "7k/8/6K1/8/8/8/8/R7"; // Ra8 mates
    Root tp(fen, 11);
    // a1 lies on no file or rank next to the black king on h8.
    ASSERT_FALSE(tp->IsSquareNearBlackKingReachable(0, 0));
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->ProbeRookQueenQuickerMate());
    EXPECT_TRUE(SameBoard(before, *tp));
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), kNodesBefore);

    Root shallow(fen, 9);
    EXPECT_FALSE(shallow->ProbeRookQueenQuickerMate()) << "ten plies or fewer are never probed";
}

// The rook g7 is pinned by the queen e5 and Black, to move, would be lost,
// yet White has no mate within the probe's direct bound. The probe's search
// under the triangle rule tries only the queen's moves round the box (e5, h2,
// b2), so it proves the mate in a few thousand nodes where searching every
// White move took millions.
// Depth slots below the node hold what earlier searches left there; the
// probe's answer must not depend on them.
TEST(QuickerMateProbes, PinnedRookProbeSearchesTheQueenTriangle) {
    for (const int16_t stale : {int16_t(0), int16_t(30)}) {
        Root tp("4nK1k/6r1/8/4Q3/8/8/8/8", 21);
        std::fill(tp.m_pContext->m_aStopPly, tp.m_pContext->m_aStopPly + 21, stale);
        EXPECT_EQ(tp->ProbePinnedRookNullMove<0>(), 1) << "stale slots " << stale;
        const uint8_t* box = tp.m_pContext->m_aZugzwangTriangleBox;
        EXPECT_EQ(box[0], testing_support::Sq("b2"));
        EXPECT_EQ(box[1], testing_support::Sq("h2"));
        EXPECT_EQ(box[3], testing_support::Sq("e5"));
        EXPECT_EQ(testing_support::MoveText(tp.m_pContext->m_zugzwangMateMove), "e5h2");
        // Outside a deepening nothing takes the probe's own nodes back.
        EXPECT_GT(tp.m_problem.m_nNodeCount.load(), kNodesBefore) << "the probe's nodes count";
    }
}

// The pinned-rook probe settles a deepening that finds nothing in its own
// seven plies. The ordinary solving's members leave it out while a cut-off
// test runs (and ignore the no-probe flag); the automatic deepening's rule,
// the dispatch of the FindMate-in-n entries and the FindForcedMate blocks
// start it inside the cut-off test too, and only the no-probe flag keeps it
// out. The probe's search flag stays on the position the deepening
// otherwise gives back as it found it.
TEST(QuickerMateProbes, PinnedRookProbeInsideTheCutOffTestByRule) {
    using TDeepening = bool (*)(TChessboard&);
    const TDeepening member = [](TChessboard& b) { return b.FindMateIterative<7>(); };
    const TDeepening memberByBound = [](TChessboard& b) { return b.FindMateIterativeMemberByBound(7); };
    const TDeepening byFlag = [](TChessboard& b) { return b.FindMateIterative<7, 0, true>(); };
    const TDeepening dispatch = [](TChessboard& b) { return b.FindMateIterativeByBound(8); };
    const struct {
        const char* name;
        TDeepening run;
        uint8_t nesting, noProbe;
        bool probes;
    } rows[] = {
        {"member", member, 0, 0, true},          {"member", member, 1, 0, false},
        {"member", member, 2, 0, false},         {"member", member, 0, 1, true},
        {"member by bound", memberByBound, 1, 0, false},
        {"flag rule", byFlag, 0, 0, true},       {"flag rule", byFlag, 1, 0, true},
        {"flag rule", byFlag, 2, 0, true},       {"flag rule", byFlag, 1, 1, false},
        {"dispatch", dispatch, 1, 0, true},      {"dispatch", dispatch, 0, 1, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << r.name << ", cut-off nesting " << int(r.nesting) << ", no probe "
                                        << int(r.noProbe));
        Root tp("4nK1k/6r1/8/4Q3/8/8/8/8", 21);
        tp.m_pContext->m_nCutOffNesting = r.nesting;
        tp.m_pContext->m_bNoNullMoveProbe = r.noProbe;
        TChessboard before = *tp;
        EXPECT_EQ(r.run(*tp), r.probes);
        EXPECT_EQ(tp.m_pContext->m_nCutOffNesting, r.nesting);
        EXPECT_EQ((tp->m_shSearchFlags & quicker_mate::kSearchFlagPinnedRookProbe) != 0, r.probes);
        before.m_shSearchFlags = tp->m_shSearchFlags;
        EXPECT_TRUE(SameBoard(before, *tp));
    }
}

// The recursive mate-in-n search is asked inside the cut-off test; its
// quicker-mate step is the ordinary solving's, so the pinned-rook probe stays
// out there and runs outside it.
TEST(QuickerMateProbes, RecursiveSearchLeavesThePinnedRookProbeToTheCutOffTest) {
    for (const uint8_t nesting : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(testing::Message() << "cut-off nesting " << int(nesting));
        Root tp("4nK1k/6r1/8/4Q3/8/8/8/8", 21);
        tp.m_pContext->m_nCutOffNesting = nesting;
        tp->FindMateInMovesRecursive(3);
        EXPECT_EQ(tp.m_pContext->m_nCutOffNesting, nesting);
        EXPECT_EQ((tp->m_shSearchFlags & quicker_mate::kSearchFlagPinnedRookProbe) != 0, nesting == 0);
    }
}
