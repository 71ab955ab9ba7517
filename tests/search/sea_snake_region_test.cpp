// The root filter's refresh of the sea-snake region: the white king's region
// stored once per position for the pendulum squares, the guard map and the
// idle-pawn list rebuilt when the user gave the squares.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "board/king_region.h"
#include "heuristics/sea_snake.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Bishop g8/f7 swinging before a blocked chain, the white king far off on a1.
constexpr const char* kSnake = "6bk/p6p/3p3P/3Pp3/4P3/8/8/K7";

TSeaSnakeParameters AnalysedRecord(const char* fen) {
    TestPosition p(fen, 17);
    TSeaSnakeParameters record;
    std::vector<TSeaSnakeRouteStep> route;
    p->AnalyseSeaSnakeLine(record, p.m_pContext->m_seaSnakeAuxBlock, route);
    return record;
}

const TKingRegion* Region(TestPosition& p) {
    const TSeaSnakeParameters& sp = p.m_pContext->m_seaSnakeParams;
    return TChessProblem::FindKingRegion(p.m_problem.m_kingRegionCache, *p, sp.m_nPendulumSquare2,
                                         sp.m_nPendulumSquare1);
}

} // namespace

// Given squares: the region is stored for the pendulum squares, graded by
// the king's square test; the map and list come from the tempo-piece step.
TEST(RefreshSeaSnakeRegion, StoresTheRegionOfTheGivenSquares) {
    const TSeaSnakeParameters record = AnalysedRecord(kSnake);
    ASSERT_TRUE(record.IsValid());
    TestPosition p(kSnake, 17);
    p.m_pContext->m_seaSnakeParams = record;
    p.m_pContext->m_bSeaSnakeParamsGiven = 1;
    p.m_pContext->m_aSeaSnakeSquares.Insert(Sq("c3")); // stale, replaced
    p.m_problem.m_seaSnakePieces[Sq("h1")][Sq("h8")] = TSquareList{};
    ASSERT_EQ(Region(p), nullptr);
    const TChessboard before = *p;

    p->RefreshSeaSnakeRegion();

    EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*p), sizeof(TChessboard)), 0);
    const TKingRegion* region = Region(p);
    ASSERT_NE(region, nullptr);
    // Squares Black holds or covers are shut, the king's walk and the
    // approach square are open.
    for (const char* shut : {"g8", "f7", "g7", "e6", "d4", "f4", "d5"}) EXPECT_EQ(region->m_aSquareTable[Sq(shut)], 0) << shut;
    // (2 marks a triangle square of the king's walk.)
    for (const char* open : {"e7", "a1", "b2", "f6"}) EXPECT_GE(region->m_aSquareTable[Sq(open)], 1) << open;
    // White's pawns all act or are blocked ahead; no white piece has a
    // guard duty.
    EXPECT_EQ(p.m_pContext->m_aSeaSnakeSquares.m_nCount, 0);
    EXPECT_EQ(p.m_pContext->m_aSeaSnakePawnSquares.m_nCount, 0);
    EXPECT_TRUE(p.m_problem.m_seaSnakePieces.empty());
}

// A second refresh of the same position with the same squares changes
// nothing: the problem's map and the context's list stay as they are.
TEST(RefreshSeaSnakeRegion, NothingWhenTheCacheKnowsThePosition) {
    const TSeaSnakeParameters record = AnalysedRecord(kSnake);
    ASSERT_TRUE(record.IsValid());
    TestPosition p(kSnake, 17);
    p.m_pContext->m_seaSnakeParams = record;
    p.m_pContext->m_bSeaSnakeParamsGiven = 1;
    p->RefreshSeaSnakeRegion();
    const TKingRegion* first = Region(p);
    ASSERT_NE(first, nullptr);
    const size_t entries = p.m_problem.m_kingRegionCache.size();

    p.m_problem.m_seaSnakePieces[Sq("h1")][Sq("h8")] = TSquareList{};
    p.m_pContext->m_aSeaSnakeSquares.Insert(Sq("c3"));
    p->RefreshSeaSnakeRegion();

    EXPECT_EQ(Region(p), first);
    EXPECT_EQ(p.m_problem.m_kingRegionCache.size(), entries);
    EXPECT_EQ(p.m_problem.m_seaSnakePieces.size(), 1u);
    EXPECT_EQ(p.m_pContext->m_aSeaSnakeSquares.m_nCount, 1);
}

// Without squares nothing is stored; with squares the user did not give, the
// region is stored but the analysis is not repeated: the map is emptied and
// the context's list is left alone.
TEST(RefreshSeaSnakeRegion, NoSquaresOrSquaresNotGiven) {
    {
        TestPosition p("k7/8/1K6/8/8/8/8/7R", 17);
        p.m_pContext->m_seaSnakeParams = TSeaSnakeParameters::Fresh();
        p.m_problem.m_seaSnakePieces[Sq("h1")][Sq("a8")] = TSquareList{};
        p->RefreshSeaSnakeRegion();
        EXPECT_EQ(p.m_problem.m_kingRegionCache.size(), 0u);
        EXPECT_EQ(p.m_problem.m_seaSnakePieces.size(), 1u);
    }
    {
        const TSeaSnakeParameters record = AnalysedRecord(kSnake);
        TestPosition p(kSnake, 17);
        p.m_pContext->m_seaSnakeParams = record;
        p.m_pContext->m_aSeaSnakeSquares.Insert(Sq("c3"));
        p.m_problem.m_seaSnakePieces[Sq("h1")][Sq("h8")] = TSquareList{};
        p->RefreshSeaSnakeRegion();
        EXPECT_NE(Region(p), nullptr);
        EXPECT_TRUE(p.m_problem.m_seaSnakePieces.empty());
        EXPECT_EQ(p.m_pContext->m_aSeaSnakeSquares.m_nCount, 1);
    }
}

// Given squares whose second one holds a white piece give the pendulum up;
// the guard map and the idle-pawn list are still built from the loose
// pieces: the rook is White's only guard of d4 and d8 against the knight,
// and the a2 pawn, with a black pawn ahead on its file, is idle.
TEST(RefreshSeaSnakeRegion, GuardMapAndIdlePawnsWhenThePendulumIsGivenUp) {
    TestPosition p("7k/8/p1n5/8/8/8/P7/K2R4", 17);
    TSeaSnakeParameters given = TSeaSnakeParameters::Fresh();
    given.m_nPendulumSquare2 = Sq("c6");
    given.m_nPendulumSquare1 = Sq("a2");
    p.m_pContext->m_seaSnakeParams = given;
    p.m_pContext->m_bSeaSnakeParamsGiven = 1;

    p->RefreshSeaSnakeRegion();

    ASSERT_NE(Region(p), nullptr);
    const auto& pieces = p.m_problem.m_seaSnakePieces;
    ASSERT_EQ(pieces.size(), 1u);
    ASSERT_EQ(pieces.count(Sq("d1")), 1u);
    const auto& duties = pieces.at(Sq("d1"));
    ASSERT_EQ(duties.count(Sq("c6")), 1u);
    const TSquareList& squares = duties.at(Sq("c6"));
    EXPECT_EQ(squares.m_nCount, 2);
    EXPECT_TRUE(squares.Contains(Sq("d4")));
    EXPECT_TRUE(squares.Contains(Sq("d8")));
    for (const TSquareList* list : {&p.m_pContext->m_aSeaSnakeSquares, &p.m_pContext->m_aSeaSnakePawnSquares}) {
        EXPECT_EQ(list->m_nCount, 1);
        EXPECT_TRUE(list->Contains(Sq("a2")));
    }
}
