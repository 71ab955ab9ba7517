// The white king's top-level route with its first-step choice, the route
// searches over unattacked squares, the king-region cache and the tracked
// pawn's free path.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "board/king_region.h"
#include "heuristics/king_placement.h"
#include "heuristics/king_routes.h"
#include "heuristics/sea_snake.h"
#include "heuristics/tracked_piece.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/stack_fill.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

uint8_t WhiteRoute(TestPosition& tp, const char* from, const char* to, const uint8_t* allowed, uint8_t* route) {
    return tp->FindWhiteKingRoute(int8_t(from[0] - 'a'), int8_t(from[1] - '1'), int8_t(to[0] - 'a'),
                                  int8_t(to[1] - '1'), allowed, route, 0, nullptr, 0);
}

TEST(WhiteKingRouteTopLevel, LengthsAndNoLimitAtTheTop) {
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    EXPECT_EQ(WhiteRoute(tp, "a1", "a1", allowed, route), 1);
    EXPECT_EQ(route[0], Sq("a1"));
    EXPECT_EQ(WhiteRoute(tp, "a1", "b2", allowed, route), 2);
    // Below the top the plies left still bound the route.
    TestPosition shortOfPlies("k7/8/8/8/8/8/8/K7", 5);
    EXPECT_EQ(WhiteRoute(shortOfPlies, "b1", "f5", allowed, route), 255);
    EXPECT_EQ(WhiteRoute(shortOfPlies, "b1", "e4", allowed, route), 4);
    // A wall without a gap.
    for (const char* s : {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"}) allowed[Sq(s)] = 0;
    EXPECT_EQ(WhiteRoute(tp, "b2", "f2", allowed, route), 255);
}

TEST(WhiteKingRouteTopLevel, FirstStepThatLeavesBlackWithoutAnAnswerIsChosen) {
    // The search walks f6-e7-e8. After Ke7 Black still has Kg8; after Kf7
    // Black has no move at all, so f7 becomes the first step.
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    TestPosition tp("7k/7p/5K1P/8/8/8/8/8", 15);
    const TChessboard before = *tp;
    ASSERT_EQ(WhiteRoute(tp, "f6", "e8", allowed, route), 3);
    EXPECT_EQ(route[1], Sq("f7"));
    EXPECT_EQ(route[2], Sq("e8"));
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)), 0);
    // From an empty start square the king is carried there for the trial.
    TestPosition lifted("7k/7p/7P/8/8/8/8/K7", 15);
    const TChessboard liftedBefore = *lifted;
    ASSERT_EQ(WhiteRoute(lifted, "f6", "e8", allowed, route), 3);
    EXPECT_EQ(route[1], Sq("f7"));
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&liftedBefore), static_cast<const void*>(&*lifted),
                          sizeof(TChessboard)), 0);
    // With the a2 bishop covering g8 the first alternative already qualifies.
    TestPosition covered("7k/7p/5K1P/8/8/8/B7/8", 15);
    ASSERT_EQ(WhiteRoute(covered, "f6", "e8", allowed, route), 3);
    EXPECT_EQ(route[1], Sq("e7"));
}

TEST(WhiteKingRouteTopLevel, BlackToMoveInCheckKeepsTheFoundRoute) {
    // Black is in check from a8 and cannot pass: no white step is tried, the
    // search's own first step e7 stands and the position is left as it was.
    // (A second white step Kf7 would leave Black without a move and be chosen.)
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    TestPosition tp("R6k/8/5KP1/8/8/8/8/8", 14);
    ASSERT_NE(tp->m_nBlackChecker, kNoSquare);
    const TChessboard before = *tp;
    ASSERT_EQ(WhiteRoute(tp, "f6", "e8", allowed, route), 3);
    EXPECT_EQ(route[1], Sq("e7"));
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)), 0);
}

TEST(WhiteKingRouteTopLevel, StartOnAnotherPieceKeepsTheFoundRoute) {
    TestPosition tp("k7/8/8/8/8/8/1N6/K7", 15);
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    EXPECT_EQ(WhiteRoute(tp, "b2", "b5", allowed, route), 4);
    EXPECT_EQ(route[0], Sq("b2"));
    EXPECT_EQ(route[3], Sq("b5"));
}

TEST(WhiteKingRouteTopLevel, AStopAimedAtThisThreadEndsIt) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    tp.m_pContext->m_nThreadId = 5;
    tp.m_problem.m_nRunState = RS_STOP;
    tp.m_problem.m_nStopTargetId = 6;
    EXPECT_EQ(WhiteRoute(tp, "b1", "h7", allowed, route), 7);
    tp.m_problem.m_nStopTargetId = 5;
    EXPECT_EQ(WhiteRoute(tp, "b1", "h7", allowed, route), 255);
    tp.m_problem.m_nStopTargetId = -1;
    EXPECT_EQ(WhiteRoute(tp, "b1", "h7", allowed, route), 255);
    tp.m_problem.m_nRunState = RS_RUN;
}

TEST(AdvancingBlackPawns, PawnsBesideTheRouteThatCanWalkDown) {
    // c4 can walk down (c3 empty); e4 is blocked by a white pawn; d5 walks
    // over its own pawn d4? no: d4 is black, below it d3 is empty.
    TestPosition tp("k7/8/8/3p4/2ppp3/4P3/8/K7", 15);
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    const uint8_t route[] = {Sq("c6"), Sq("d6")};
    TSquareList out;
    out.m_nCount = 0;
    EXPECT_TRUE(tp->ListAdvancingBlackPawnsNearRoute(2, route, allowed, out));
    EXPECT_EQ(out.m_nCount, 1);
    EXPECT_TRUE(out.Contains(Sq("d5")));
    const uint8_t lower[] = {Sq("d3")};
    out.m_nCount = 0;
    EXPECT_TRUE(tp->ListAdvancingBlackPawnsNearRoute(1, lower, allowed, out));
    EXPECT_TRUE(out.Contains(Sq("c4")));
    EXPECT_TRUE(out.Contains(Sq("d4")));
    EXPECT_FALSE(out.Contains(Sq("e4")));
    allowed[Sq("c4")] = 0;
    out.m_nCount = 0;
    tp->ListAdvancingBlackPawnsNearRoute(1, lower, allowed, out);
    EXPECT_FALSE(out.Contains(Sq("c4")));
    // Only the neighbours of a route square are examined, not the square itself.
    allowed[Sq("c4")] = 1;
    const uint8_t onPawn[] = {Sq("d4")};
    out.m_nCount = 0;
    EXPECT_TRUE(tp->ListAdvancingBlackPawnsNearRoute(1, onPawn, allowed, out));
    EXPECT_TRUE(out.Contains(Sq("c4")));
    EXPECT_TRUE(out.Contains(Sq("d5")));
    EXPECT_FALSE(out.Contains(Sq("d4")));
    // A pawn the set-up marked blocked (0xA2) is a black pawn too: the file
    // below it decides.
    tp->m_aSquares[Sq("c4")] |= MARK;
    --tp->m_aPieceCounts[PC_BP];
    out.m_nCount = 0;
    EXPECT_TRUE(tp->ListAdvancingBlackPawnsNearRoute(1, lower, allowed, out));
    EXPECT_TRUE(out.Contains(Sq("c4")));
}

TEST(SquareListTable, SixtyFourEmptyLists) {
    std::vector<TSquareList> table(3);
    table[0].m_nCount = 5;
    InitSquareListTable(table);
    ASSERT_EQ(table.size(), 64u);
    for (const TSquareList& l : table) EXPECT_EQ(l.m_nCount, 0);
}

TEST(SortSquaresByDistance, KingDistanceThenFileAndRankDistanceThenListOrder) {
    TSquareList list;
    list.m_nCount = 0;
    for (const char* s : {"a1", "e5", "d6", "f4", "e4", "c3"}) list.Insert(Sq(s));
    SortSquaresByDistance(list, Sq("e6"));
    const char* expected[] = {"e5", "d6", "e4", "f4", "c3", "a1"};
    ASSERT_EQ(list.m_nCount, 6);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list.m_aSquares[i], Sq(expected[i])) << i;
}

struct SearchBuffers {
    uint8_t route[64];
    uint8_t cache[64];
    uint8_t memo[64];
    SearchBuffers() {
        std::memset(cache, 255, 64);
        std::memset(memo, 255, 64);
    }
};

TEST(WhiteKingRouteSearch, RouteOverUnattackedSquares) {
    // The rook, defended by its king, closes the d-file: no route to f2.
    TestPosition cut("3rk3/8/8/8/8/8/8/K7", 15);
    SearchBuffers s;
    s.route[0] = Sq("a1");
    EXPECT_FALSE(TChessboard::FindWhiteKingRoute(*cut, 1, s.route, Sq("a1"), Sq("f2"), s.cache, s.memo))
;
    SearchBuffers h;
    h.route[0] = Sq("a1");
    EXPECT_EQ(TChessboard::HasWhiteKingRoute(*cut, 1, h.route, Sq("a1"), Sq("f2"), h.cache, h.memo), 0);

    TestPosition open("k7/8/8/8/8/8/8/K7", 15);
    SearchBuffers o;
    o.route[0] = Sq("a1");
    ASSERT_TRUE(TChessboard::FindWhiteKingRoute(*open, 1, o.route, Sq("a1"), Sq("e5"), o.cache, o.memo));
    // Straight down the diagonal: b2 c3 d4, then the target.
    EXPECT_EQ(o.route[1], Sq("b2"));
    EXPECT_EQ(o.route[3], Sq("d4"));
    EXPECT_EQ(o.route[4], Sq("e5"));
    // Next to the target: one step.
    SearchBuffers n;
    n.route[0] = Sq("a1");
    ASSERT_TRUE(TChessboard::FindWhiteKingRoute(*open, 1, n.route, Sq("a1"), Sq("c3"), n.cache, n.memo));
    EXPECT_EQ(n.route[2], Sq("c3"));
}

TEST(WhiteKingRouteSearch, StopAimedAtThisThreadEndsEverySearch) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    tp.m_pContext->m_nThreadId = 2;
    tp.m_problem.m_nRunState = RS_STOP;
    tp.m_problem.m_nStopTargetId = 2;
    SearchBuffers s;
    s.route[0] = Sq("a1");
    EXPECT_FALSE(TChessboard::FindWhiteKingRoute(*tp, 1, s.route, Sq("a1"), Sq("h8"), s.cache, s.memo));
    EXPECT_EQ(TChessboard::HasWhiteKingRoute(*tp, 1, s.route, Sq("a1"), Sq("h8"), s.cache, s.memo), 0);
    EXPECT_EQ(tp->FindBlackKingRoute(Sq("a8"), Sq("h1"), nullptr), 255);
    tp.m_problem.m_nStopTargetId = 1; // aimed at another thread
    EXPECT_EQ(tp->FindBlackKingRoute(Sq("a8"), Sq("d5"), nullptr), 2);
    tp.m_problem.m_nRunState = RS_RUN;
}

TEST(BlackKingRoute, StepsAndBlockedTargets) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    uint8_t route[64];
    EXPECT_EQ(tp->FindBlackKingRoute(Sq("a8"), Sq("b7"), route), 1);
    EXPECT_EQ(tp->FindBlackKingRoute(Sq("a8"), Sq("a5"), route), 2);
    EXPECT_EQ(route[0], Sq("a8"));
    EXPECT_EQ(KingDistance(route[2], Sq("a5")), 1);
    // A white rook on the 6th rank and one on the 5th: the king cannot cross.
    TestPosition cut("k7/8/R7/7R/8/8/8/K7", 15);
    EXPECT_EQ(cut->FindBlackKingRoute(Sq("a8"), Sq("a3"), route), 255);
}

// ---- King-region cache ----

TKingRegion* Store(TestPosition& tp, uint8_t target) {
    int8_t table[64];
    std::memset(table, 1, sizeof(table));
    TLockedSquareListMap map;
    TChessProblem::StoreKingRegion(tp.m_problem.m_kingRegionCache, *tp, table, 255, 255, target, map);
    return TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache, *tp, 255, 255);
}

TEST(KingRegionCache, EntryServesOnlyPositionsWithItsKey) {
    TestPosition tp("k7/8/8/8/8/8/8/K6N", 15);
    tp.m_pContext->m_trackedPiece.m_nFirstSquare = -1;
    tp.m_pContext->m_trackedPiece.m_nKingTarget = Sq("c3");
    TKingRegion* entry = Store(tp, Sq("c3"));
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->m_aRouteLength[Sq("a1")], 3);
    EXPECT_EQ(entry->m_aNextStep[Sq("a1")], Sq("b2"));
    EXPECT_EQ(entry->m_aRouteLength[Sq("c3")], 1);
    EXPECT_EQ(entry->m_bProvisional, 0);

    // Another arrangement of the other men: no entry, and nothing changes.
    TestPosition other("k7/8/8/8/8/8/8/K5N1", 15);
    other.m_pContext->m_trackedPiece.m_nFirstSquare = -1;
    EXPECT_EQ(TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache, *other, 255, 255), nullptr);
    EXPECT_EQ(tp.m_problem.m_kingRegionCache.size(), 1u);
}

TEST(KingRegionCache, SameMenWithTheKingElsewhereShareTheEntry) {
    TestPosition tp("k7/8/8/8/8/8/8/K6N", 15);
    tp.m_pContext->m_trackedPiece.m_nFirstSquare = -1;
    tp.m_pContext->m_trackedPiece.m_nKingTarget = Sq("c3");
    int8_t table[64];
    std::memset(table, 1, sizeof(table));
    for (const char* s : {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"}) table[Sq(s)] = 0;
    TLockedSquareListMap map;
    TChessProblem::StoreKingRegion(tp.m_problem.m_kingRegionCache, *tp, table, 255, 255, Sq("c3"), map);
    TKingRegion* first = TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache, *tp, 255, 255);
    ASSERT_NE(first, nullptr);
    const uint8_t reachedBefore = first->m_nReachableCount;
    EXPECT_EQ(reachedBefore, 24); // files a to c
    EXPECT_EQ(first->m_aRouteLength[Sq("f5")], -1);

    // The king beyond the wall: the same key, the region grows.
    TestPosition moved("k7/8/8/8/8/8/8/6KN", 15);
    moved.m_pContext->m_trackedPiece = tp.m_pContext->m_trackedPiece;
    TKingRegion* second = TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache, *moved, 255, 255);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->m_nReachableCount, 24 + 32);
    EXPECT_EQ(tp.m_problem.m_kingRegionCache.size(), 1u);
    // The earlier pointer still shows the state it was handed out with.
    EXPECT_EQ(first->m_nReachableCount, reachedBefore);
    // A king already inside the region finds the entry as it is.
    EXPECT_EQ(TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache, *moved, 255, 255), second);
}

TEST(KingRegionCache, KeyDropsTheTrackedPieceWherePossible) {
    TestPosition tp("k7/8/8/3r4/8/8/8/K7", 15);
    TKingRegionKey key;
    tp.m_pContext->m_trackedPiece.m_nFirstSquare = -1;
    // Without a record: a black piece other than a pawn on A is dropped.
    std::memcpy(key.data(), tp->m_aSquares, 64);
    EXPECT_TRUE(TChessProblem::BuildKingRegionKey(tp.m_problem.m_kingRegionCache, key, Sq("d5"), Sq("d4"), *tp));
    EXPECT_EQ(key[Sq("d5")], 0);
    EXPECT_EQ(key[Sq("a1")], 0);
    EXPECT_EQ(key[Sq("a8")], BK);
    // A pawn on A and B stays; with no qualifying neighbour the key keeps every black piece.
    TestPosition pawns("k7/8/8/3p4/3p4/8/8/K7", 15);
    pawns.m_pContext->m_trackedPiece.m_nFirstSquare = -1;
    std::memcpy(key.data(), pawns->m_aSquares, 64);
    EXPECT_FALSE(TChessProblem::BuildKingRegionKey(tp.m_problem.m_kingRegionCache, key, Sq("d5"), Sq("d4"), *pawns));
    EXPECT_EQ(key[Sq("d5")], BP);
    EXPECT_EQ(key[Sq("d4")], BP);
    // With a record the piece with the record's code is dropped wherever it stands of its two squares.
    TTrackedPieceRecord& record = tp.m_pContext->m_trackedPiece;
    record = TTrackedPieceRecord{};
    record.m_nFirstSquare = int8_t(Sq("d4"));
    record.m_nSecondSquare = Sq("d5");
    record.m_nPieceCode = BR;
    std::memcpy(key.data(), tp->m_aSquares, 64);
    EXPECT_TRUE(TChessProblem::BuildKingRegionKey(tp.m_problem.m_kingRegionCache, key, 255, 255, *tp));
    EXPECT_EQ(key[Sq("d5")], 0);
}

TEST(KingRegionCache, FloodFillPawnRule) {
    // e3 (-1) lies below the black pawn on f4: entered only after the king walked over f4.
    TestPosition tp("k7/8/8/8/5p2/8/8/K7", 15);
    int8_t table[64];
    std::memset(table, 0, sizeof(table));
    table[Sq("e2")] = 1;
    table[Sq("e3")] = -1;
    TSquareList64 set;
    set.m_nCount = 0;
    uint8_t path[64];
    FloodFillKingRegion(*tp, set, 4, 1, table, path, 0);
    EXPECT_EQ(set.m_nCount, 1);
    table[Sq("f4")] = 1;
    table[Sq("f3")] = 1; // from f4 the king steps to e3 (f4 is on its path)
    set.m_nCount = 0;
    FloodFillKingRegion(*tp, set, 5, 3, table, path, 0);
    EXPECT_TRUE(set.Contains(Sq("e3")));
}

TEST(KingRegionCache, TriangleSquares) {
    int8_t table[64];
    std::memset(table, 1, sizeof(table));
    // N above S: the left file first.
    EXPECT_EQ(FindTriangleSquare(table, Sq("d4"), Sq("d5")), Sq("c4"));
    EXPECT_EQ(FindTriangleSquare(table, Sq("a4"), Sq("a5")), Sq("b4"));
    // N beside S: below first.
    EXPECT_EQ(FindTriangleSquare(table, Sq("d4"), Sq("e4")), Sq("d3"));
    // Diagonal: N's rank and S's file first.
    EXPECT_EQ(FindTriangleSquare(table, Sq("d4"), Sq("e5")), Sq("d5"));
    table[Sq("d5")] = 0;
    EXPECT_EQ(FindTriangleSquare(table, Sq("d4"), Sq("e5")), Sq("e4"));
    table[Sq("e4")] = 0;
    EXPECT_EQ(FindTriangleSquare(table, Sq("d4"), Sq("e5")), 255);
}

TEST(KingRegionCache, ThreadsShareOneCache) {
    TestPosition tp("k7/8/8/8/8/8/8/K6N", 15);
    tp.m_pContext->m_trackedPiece.m_nFirstSquare = -1;
    tp.m_pContext->m_trackedPiece.m_nKingTarget = Sq("c3");
    Store(tp, Sq("c3"));
    std::atomic<int> found{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            const char* fens[] = {"k7/8/8/8/8/8/7K/7N", "k7/8/8/8/8/8/8/2K4N", "k7/8/8/8/4K3/8/8/7N",
                                  "k7/8/8/8/8/8/8/K6N"};
            TestPosition mine(fens[t], 15);
            mine.m_pContext->m_trackedPiece = tp.m_pContext->m_trackedPiece;
            for (int i = 0; i < 20; ++i)
                if (TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache, *mine, 255, 255)) ++found;
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(found.load(), 80);
    EXPECT_EQ(tp.m_problem.m_kingRegionCache.size(), 1u);
}

TEST(TrackedPawnFreePath, NeedsAFreeFileAndNoBlackPawnBeside) {
    TestPosition tp("k7/8/8/8/8/8/3P4/K7", 15);
    tp.m_pContext->m_aSeaSnakeTrackedSquares.m_nCount = 0;
    EXPECT_FALSE(tp->HasTrackedPawnWithFreePathNearFile(Sq("d5")));
    tp.m_pContext->m_aSeaSnakeTrackedSquares.Insert(Sq("d2"));
    tp.m_pContext->m_pRootBoard = &*tp;
    EXPECT_TRUE(tp->HasTrackedPawnWithFreePathNearFile(Sq("e5")));
    EXPECT_FALSE(tp->HasTrackedPawnWithFreePathNearFile(Sq("f5"))); // two files away
    TestPosition blocked("k7/8/8/3n4/8/8/3P4/K7", 15);
    blocked.m_pContext->m_aSeaSnakeTrackedSquares.m_nCount = 0;
    blocked.m_pContext->m_aSeaSnakeTrackedSquares.Insert(Sq("d2"));
    blocked.m_pContext->m_pRootBoard = &*blocked;
    EXPECT_FALSE(blocked->HasTrackedPawnWithFreePathNearFile(Sq("d5")));
    // A black pawn beside the path from its second square on.
    TestPosition beside("k7/8/8/4p3/8/8/3P4/K7", 15);
    beside.m_pContext->m_aSeaSnakeTrackedSquares.m_nCount = 0;
    beside.m_pContext->m_aSeaSnakeTrackedSquares.Insert(Sq("d2"));
    beside.m_pContext->m_pRootBoard = &*beside;
    EXPECT_FALSE(beside->HasTrackedPawnWithFreePathNearFile(Sq("d5")));
}

// A sea-snake record approached from e1, with no tracked first square.
void SetApproachFromE1(TestPosition& tp) {
    TSeaSnakeParameters& sp = tp.m_pContext->m_seaSnakeParams;
    sp = TSeaSnakeParameters::Fresh();
    sp.m_nApproachSquare = Sq("e1");
    tp.m_pContext->m_trackedPiece = sp.AsTrackedPiece();
    tp.m_pContext->m_trackedPiece.m_nFirstSquare = -1;
}

// The longest route after a black pawn step counts the king's steps from the
// square to the step target over the region, whatever the stack held: the
// route starts at its first entry.
TEST(SeaSnakeKingRoutes, RouteAfterABlackPawnStepCountsTheKingsSteps) {
    TestPosition tp("7k/8/8/4p3/8/8/8/K7", 31);
    SetApproachFromE1(tp);
    // The region of the position after e5-e4, every square allowed.
    TChessboard stepped = *tp;
    stepped.m_aSquares[Sq("e5")] = 0;
    stepped.m_aSquares[Sq("e4")] = BP;
    int8_t table[64];
    std::memset(table, 1, sizeof(table));
    TLockedSquareListMap map;
    TChessProblem::StoreKingRegion(tp.m_problem.m_kingRegionCache, stepped, table, kNoSquare,
                                   kNoSquare, Sq("e1"), map);
    const TKingRegion* region = TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache,
                                                              stepped, kNoSquare, kNoSquare);
    ASSERT_NE(region, nullptr);
    uint8_t target = kNoSquare;
    for (uint16_t j = 1; j < 16 && target == kNoSquare; ++j)
        if (stepped.FindRouteStepOnDistanceMap(j, Sq("e1"), region, nullptr, kNoSquare, &target) ==
            255)
            target = kNoSquare;
    ASSERT_LT(target, 64);
    // Squares of the straight route from a1 as the stale first byte.
    for (const uint8_t stale : {uint8_t(0), Sq("b2"), Sq("c3"), Sq("b1")}) {
        FillStack(stale);
        EXPECT_EQ(tp->LongestRouteAfterBlackPawnStep(Sq("a1")), KingDistance(Sq("a1"), target))
            << int(stale);
    }
}

// The region's -1 squares are walked under the pawn rule: with no black
// pawn diagonally above them they are open to the king; a pawn above one
// shuts it until the king has taken that pawn.
TEST(SeaSnakeKingRoutes, RouteAfterABlackPawnStepWalksThePawnRuleSquares) {
    struct Case {
        const char* fen;
        const char* pawnFrom;
        const char* pawnTo;
        bool reached;
    };
    const Case cases[] = {
        {"7k/8/8/4p3/8/8/8/K7", "e5", "e4", true},  // the -1 file is free of pawns above
        {"7k/8/8/4p3/8/2p5/8/K7", "e5", "e4", true}, // c3 covers b2 only: the king walks b1
        {"7k/8/p7/4p3/8/8/8/K7", "e5", "e4", true},  // a6 covers b5: other b-squares stay open
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 31);
        SetApproachFromE1(tp);
        TChessboard stepped = *tp;
        stepped.m_aSquares[Sq(c.pawnFrom)] = 0;
        stepped.m_aSquares[Sq(c.pawnTo)] = BP;
        // Every square allowed, the whole b-file under the pawn rule: the
        // king on a1 must cross it.
        int8_t table[64];
        std::memset(table, 1, sizeof(table));
        for (int r = 0; r < 8; ++r) table[SquareOf(1, r)] = -1;
        TLockedSquareListMap map;
        TChessProblem::StoreKingRegion(tp.m_problem.m_kingRegionCache, stepped, table, kNoSquare, kNoSquare,
                                       Sq("e1"), map);
        const TKingRegion* region =
            TChessProblem::FindKingRegion(tp.m_problem.m_kingRegionCache, stepped, kNoSquare, kNoSquare);
        ASSERT_NE(region, nullptr) << c.fen;
        // Only the pawn that steps in the stored position finds the region;
        // the other pawns' steps find none and give no value.
        EXPECT_LT(tp->LongestRouteAfterBlackPawnStep(Sq("a1")), 0xFE) << c.fen;
    }
}

} // namespace

namespace {

TTrackedPieceRecord SeaSnakeSquares(const char* a, const char* b, const char* c, const char* d) {
    TTrackedPieceRecord r{};
    r.m_nFirstSquare = int8_t(Sq(a));
    r.m_nSecondSquare = b ? Sq(b) : kNoSquare;
    r.m_nKingTarget = c ? Sq(c) : kNoSquare;
    r.m_nRouteStep = d ? Sq(d) : kNoSquare;
    return r;
}

// Without a square for the king to aim at, the record keeps its empty table
// and the first square is given up.
TEST(SeaSnakeKingRouteRecord, NoTargetGivesUpTheFirstSquare) {
    TestPosition tp("7k/8/8/8/8/8/8/K7", 16);
    TTrackedPieceRecord squares = SeaSnakeSquares("c7", "b8", nullptr, nullptr);
    TSquareList list, copy, further;
    list.m_nCount = further.m_nCount = copy.m_nCount = 0;
    copy.Insert(Sq("g7"));
    TSeaSnakeKingRouteRecord out;
    std::memset(&out, 0, sizeof out);
    tp->BuildSeaSnakeKingRouteRecord(out, squares, list, 0, copy, further, nullptr);
    EXPECT_LT(squares.m_nFirstSquare, 0);
    for (uint8_t v : out.m_aSquareTable) EXPECT_EQ(v, 254);
    EXPECT_EQ(out.m_nRouteLength, 0);
    ASSERT_EQ(out.m_nListCount, 1);
    EXPECT_EQ(out.m_aListed[0], Sq("g7"));
}


// A black rook swinging between a2 and a3. The white king aims at a square
// beside the square the rook swings to and not beside the other; when Black
// guards that square, it aims beside the rook's own square and the two
// squares change places. The record's table is the square map of the final
// squares, with the listed squares copied behind it.
TEST(SeaSnakeKingRouteRecord, TargetBesideTheSwingSquareAndItsMap) {
    struct Row {
        const char* fen;
        const char* first;  // the record's squares afterwards
        const char* second;
    } rows[] = {
        // The target (b2, and b3 with the king off the first rank) stands
        // next to a2: the two squares change places. Off the first rank the
        // king's region gives a route step, and the record's route runs from
        // there to the target.
        {"k7/8/8/8/8/8/r7/1R2K2Q", "a3", "a2"},
        {"k7/8/8/8/4K3/8/r7/1R5Q", "a3", "a2"},
    };
    int withRouteStep = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        TestPosition tp(row.fen, 16);
        TTrackedPieceRecord squares = SeaSnakeSquares("a2", "a3", nullptr, nullptr);
        squares.m_nPieceCode = BR;
        const TTrackedPieceRecord entry = squares;
        const uint8_t target = tp->FindWhiteKingTargetSquare(Sq("a2"), Sq("a3"), entry);
        TSquareList list, copy, further;
        list.m_nCount = further.m_nCount = copy.m_nCount = 0;
        copy.Insert(Sq("g7"));
        TSeaSnakeKingRouteRecord out;
        std::memset(&out, 0, sizeof out);
        tp->BuildSeaSnakeKingRouteRecord(out, squares, list, 0, copy, further, nullptr);
        EXPECT_EQ(squares.m_nFirstSquare, int8_t(Sq(row.first)));
        EXPECT_EQ(squares.m_nSecondSquare, Sq(row.second));
        EXPECT_EQ(squares.m_nKingTarget, target);
        const uint8_t c = squares.m_nKingTarget;
        ASSERT_LT(c, 64);
        EXPECT_EQ(KingDistance(c, Sq(row.second)), 1);
        ASSERT_EQ(out.m_nListCount, 1);
        EXPECT_EQ(out.m_aListed[0], Sq("g7"));

        TTrackedPieceRecord again = squares;
        TKingMoveListMap moves;
        const TKingRegionTable map = BuildSquareResultMap<1>(*tp, again, moves);
        EXPECT_EQ(std::memcmp(out.m_aSquareTable, map.m_aSquareTable, 64), 0);
        EXPECT_EQ(out.m_aSquareTable[Sq("a2")], 0);
        EXPECT_EQ(out.m_aSquareTable[Sq("a3")], 0);
        EXPECT_EQ(out.m_aSquareTable[c], 1);
        const uint8_t d = squares.m_nRouteStep;
        if (d >= 64) {
            EXPECT_EQ(out.m_nRouteLength, uint8_t(map.m_shRouteLength));
            continue;
        }
        // With a route step D the record holds the shortest walk from D to
        // the target over its own table.
        ++withRouteStep;
        uint8_t route[64] = {};
        const uint8_t shortest = tp->FindKingRoute(int8_t(FileOf(d)), int8_t(RankOf(d)), int8_t(FileOf(c)),
                                                   int8_t(RankOf(c)), out.m_aSquareTable, route, 0, nullptr, 255);
        ASSERT_LT(shortest, 64);
        ASSERT_EQ(out.m_nRouteLength, shortest);
        EXPECT_EQ(out.m_aRoute[0], d);
        EXPECT_EQ(out.m_aRoute[shortest - 1], c);
        for (int i = 1; i < shortest; ++i) {
            EXPECT_EQ(KingDistance(out.m_aRoute[i - 1], out.m_aRoute[i]), 1) << i;
            EXPECT_NE(out.m_aSquareTable[out.m_aRoute[i]], 0) << SquareName(out.m_aRoute[i]);
        }
    }
    EXPECT_GT(withRouteStep, 0) << "no row reached the route from the route step";
}

} // namespace
