// The sea-snake king walk: colour-changing final steps, routes over the
// region with the pawn rule and step lists, the king's next step with its
// tempo, and the square finders of the capture analysis.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/king_region.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool IsLight(uint8_t s) { return ((FileOf(s) + RankOf(s)) & 1) != 0; }

// A region where the listed squares (or every square) are allowed and the
// route lengths are the king distances to the target plus one.
TKingRegion MakeRegion(uint8_t target, std::initializer_list<const char*> allowed = {}) {
    TKingRegion entry;
    for (int s = 0; s < 64; ++s) entry.m_aSquareTable[s] = allowed.size() == 0 ? 1 : 0;
    for (const char* s : allowed) entry.m_aSquareTable[Sq(s)] = 1;
    for (int s = 0; s < 64; ++s) {
        if (entry.m_aSquareTable[s] <= 0) continue;
        entry.m_aRouteLength[s] = int8_t(KingDistance(uint8_t(s), target) + 1);
    }
    return entry;
}

uint8_t Step(TestPosition& tp, int n, const char* from, const TKingRegion& entry, const char* excluded,
             uint8_t* out = nullptr) {
    return tp->FindRouteStepOnDistanceMap(uint16_t(n), Sq(from), &entry, nullptr, excluded ? Sq(excluded) : kNoSquare,
                                          out);
}

TEST(RouteStepOnDistanceMap, FinalStepChangesColourAndPrefersTheShortestRoute) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    const TKingRegion entry = MakeRegion(Sq("d6"));
    uint8_t out = 77;
    EXPECT_EQ(Step(tp, 1, "d4", entry, nullptr, &out), Sq("d5"));
    EXPECT_EQ(out, Sq("d5"));
    // The excluded square is never the final step, not even as the third
    // square of a block; the next best squares are one step farther.
    EXPECT_EQ(Step(tp, 1, "d4", entry, "d5"), Sq("c4"));
    for (int s = 0; s < 64; ++s) {
        const uint8_t t = tp->FindRouteStepOnDistanceMap(1, uint8_t(s), &entry, nullptr, Sq("d6"), nullptr);
        ASSERT_NE(t, kNoSquare) << SquareName(s);
        EXPECT_NE(IsLight(t), IsLight(uint8_t(s))) << SquareName(s);
        EXPECT_EQ(KingDistance(t, uint8_t(s)), 1) << SquareName(s);
        EXPECT_NE(t, Sq("d6"));
    }
}

TEST(RouteStepOnDistanceMap, ACorridorHasNoFinalStepUntilItsBlock) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    // d1-d4 is one file wide; d4, e4 and d5, e5 form blocks.
    TKingRegion entry = MakeRegion(Sq("e5"), {"d1", "d2", "d3", "d4", "e4", "d5", "e5"});
    uint8_t out = 77;
    EXPECT_EQ(Step(tp, 1, "d1", entry, nullptr, &out), kNoSquare);
    EXPECT_EQ(out, 77);
    EXPECT_EQ(Step(tp, 2, "d1", entry, nullptr, &out), kNoSquare);
    const uint8_t t = Step(tp, 3, "d1", entry, nullptr, &out);
    ASSERT_NE(t, kNoSquare);
    EXPECT_EQ(out, Sq("d2"));
    EXPECT_EQ(KingDistance(t, Sq("d3")), 1);
    // A step list of d2 that leads back only closes the corridor.
    TSquareList back;
    back.m_nCount = 0;
    back.Insert(Sq("d1"));
    entry.m_stepLists[Sq("d2")] = back;
    EXPECT_EQ(Step(tp, 3, "d1", entry, nullptr), kNoSquare);
    // Visited squares are not entered again.
    entry.m_stepLists.clear();
    TSquareList64 visited;
    visited.m_nCount = 0;
    visited.Insert(Sq("d2"));
    EXPECT_EQ(tp->FindRouteStepOnDistanceMap(3, Sq("d1"), &entry, &visited, kNoSquare, nullptr), kNoSquare);
}

TEST(RouteStepOnDistanceMap, TheSquareBelowAPawnOpensOnlyAfterTakingIt) {
    TKingRegion entry = MakeRegion(Sq("c3"), {"e6", "e5", "c3", "d3", "c4"});
    entry.m_aSquareTable[Sq("d4")] = -1;
    entry.m_aRouteLength[Sq("d4")] = 2;
    TestPosition withPawn("k7/8/8/4p3/8/8/8/K7", 15);
    uint8_t out = 77;
    EXPECT_NE(Step(withPawn, 3, "e6", entry, nullptr, &out), kNoSquare);
    EXPECT_EQ(out, Sq("e5"));
    TestPosition withoutPawn("k7/8/8/8/8/8/8/K7", 15);
    EXPECT_EQ(Step(withoutPawn, 3, "e6", entry, nullptr), kNoSquare);
}

TEST(RouteStepOnDistanceMap, AStopAimedAtThisThreadEndsIt) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    const TKingRegion entry = MakeRegion(Sq("d6"));
    tp.m_pContext->m_nThreadId = 4;
    tp.m_problem.m_nRunState = RS_STOP;
    tp.m_problem.m_nStopTargetId = 9;
    EXPECT_NE(Step(tp, 2, "d4", entry, nullptr), kNoSquare);
    tp.m_problem.m_nStopTargetId = 4;
    EXPECT_EQ(Step(tp, 2, "d4", entry, nullptr), kNoSquare);
    tp.m_problem.m_nStopTargetId = -1;
    EXPECT_EQ(Step(tp, 1, "d4", entry, nullptr), kNoSquare);
    tp.m_problem.m_nRunState = RS_RUN;
    EXPECT_EQ(tp->FindRouteStepOnDistanceMap(1, Sq("d4"), nullptr, nullptr, kNoSquare, nullptr), kNoSquare);
}

void SetSeaSnake(TestPosition& tp, const char* a, const char* b, const char* target) {
    TTrackedPieceRecord& r = tp.m_pContext->m_trackedPiece;
    r.m_nFirstSquare = int8_t(Sq(a));
    r.m_nSecondSquare = Sq(b);
    r.m_nKingTarget = Sq(target);
}

TEST(SeaSnakeKingStep, WithoutAnEntryOnlyTheParityCounts) {
    struct Case {
        const char* fen;
        int plies;
        bool parity;
    } cases[] = {
        {"7k/8/8/8/8/8/6r1/K7", 15, true},  // B holds the rook: 1 + 3 + 15 odd
        {"7k/8/8/8/8/8/8/K7", 15, false},   // B empty: 0 + 3 + 15 even
        {"7k/8/8/8/8/8/8/K7", 16, true},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.plies);
        SetSeaSnake(tp, "h2", "g2", "d4");
        uint8_t step = 77;
        bool pawn = true;
        EXPECT_EQ(tp->ChooseSeaSnakeKingStep(nullptr, -1, &pawn, &step), c.parity) << c.fen << " " << c.plies;
        EXPECT_EQ(step, 77);
        EXPECT_FALSE(pawn);
    }
    // The tempo taken from the given square: g2 to e4 is even.
    TestPosition tp("7k/8/8/8/8/8/8/K7", 15);
    SetSeaSnake(tp, "h2", "g2", "d4");
    tp.m_pContext->m_bPendulumCheckSeen = 1;
    EXPECT_TRUE(tp->ChooseSeaSnakeKingStep(nullptr, Sq("e4"), nullptr, nullptr));
    EXPECT_FALSE(tp->ChooseSeaSnakeKingStep(nullptr, Sq("f2"), nullptr, nullptr));
}

TEST(SeaSnakeKingStep, OnTheTargetWithTheTempoTheKingTurnsToB) {
    TestPosition tp("7k/8/8/8/3K4/8/6r1/8", 15);
    SetSeaSnake(tp, "h2", "g2", "d4");
    uint8_t step = 77;
    EXPECT_FALSE(tp->ChooseSeaSnakeKingStep(nullptr, -1, nullptr, &step));
    EXPECT_EQ(step, Sq("g2"));
}

TEST(SeaSnakeKingStep, RightTempoWalksTheRouteWrongTempoLosesOne) {
    const TKingRegion entry = MakeRegion(Sq("d4"));
    // 0 + 4 - 1 + 15 even: the route's next step, no tempo to lose.
    TestPosition right("7k/8/8/8/8/8/8/K7", 15);
    SetSeaSnake(right, "h2", "g2", "d4");
    uint8_t step = 77;
    EXPECT_FALSE(right->ChooseSeaSnakeKingStep(&entry, -1, nullptr, &step));
    EXPECT_EQ(step, Sq("b2"));
    // One ply more: a route that ends with a colour-changing step.
    TestPosition wrong("7k/8/8/8/8/8/8/K7", 16);
    SetSeaSnake(wrong, "h2", "g2", "d4");
    step = 77;
    EXPECT_TRUE(wrong->ChooseSeaSnakeKingStep(&entry, -1, nullptr, &step));
    EXPECT_EQ(step, Sq("a2"));
    // A triangle square (value 2) on the route: no tempo can be won there.
    TKingRegion marked = entry;
    marked.m_aSquareTable[Sq("c3")] = 2;
    step = 77;
    EXPECT_FALSE(wrong->ChooseSeaSnakeKingStep(&marked, -1, nullptr, &step));
    EXPECT_EQ(step, Sq("b2"));
}

TEST(SeaSnakeKingStep, AnAdvancingPawnAwayFromTheRouteIsWalkedTo) {
    // The black pawn on h5, next to the listed square g6, can walk down; the
    // route a1-d4 passes far from it.
    const TKingRegion entry = MakeRegion(Sq("d4"));
    TestPosition tp("7k/8/8/7p/8/8/8/K7", 16);
    SetSeaSnake(tp, "b8", "c8", "d4");
    tp.m_pContext->m_aSeaSnakeSquares.m_nCount = 0;
    tp.m_pContext->m_aSeaSnakeSquares.Insert(Sq("g6"));
    uint8_t step = 77;
    bool pawn = true;
    EXPECT_TRUE(tp->ChooseSeaSnakeKingStep(&entry, -1, &pawn, &step));
    EXPECT_EQ(step, Sq("b2"));
    EXPECT_FALSE(pawn);
}

TEST(SeaSnakePieceSquares, RootSquaresFollowedToTheirPresentSquares) {
    TestPosition tp("7k/8/8/2n5/8/8/8/K4b2", 16);
    tp.SetLastMove("c3", "c5");
    tp.m_problem.m_seaSnakePieces[Sq("c3")] = {};
    tp.m_problem.m_seaSnakePieces[Sq("f1")] = {};
    TSquareList list;
    list.m_nCount = 0;
    list.Insert(Sq("f1"));
    tp->CollectSeaSnakePieceSquares(list);
    ASSERT_EQ(list.m_nCount, 2);
    EXPECT_EQ(list.m_aSquares[1], Sq("c5"));
    // With sea-snake moves the first move is the key move and is not followed.
    tp.m_problem.m_seaSnakeMoves.insert(Mv("a1", "a2"));
    list.m_nCount = 0;
    tp->CollectSeaSnakePieceSquares(list);
    ASSERT_EQ(list.m_nCount, 2);
    EXPECT_EQ(list.m_aSquares[0], Sq("f1"));
    EXPECT_EQ(list.m_aSquares[1], Sq("c3"));
}

// The naive solver's word on one move with the white king put on a square:
// after it Black is mated.
bool IsMateByMove(const std::string& placementWithoutKing, uint8_t king, const char* from, const char* to) {
    brute_force::Position p = brute_force::ParsePlacement(placementWithoutKing);
    p.squares[king] = WK;
    p = brute_force::MakeMove(p, brute_force::Move{Sq(from), Sq(to), 0});
    return brute_force::LegalMoves(p).empty() && brute_force::InCheck(p, false);
}

TEST(WhiteKingSquaresForMatingMove, TheKingSquaresThatGuardTheMatingSquare) {
    TestPosition tp("7k/8/8/8/3Q4/8/8/K7", 15);
    TSquareList64 set;
    tp->CollectWhiteKingSquaresForMatingMove(set, Mv("d4", "g7"));
    // f6 lies between d4 and g7; g8 and h7 are Black's.
    ASSERT_EQ(set.m_nCount, 4);
    for (const char* s : {"g6", "h6", "f7", "f8"}) EXPECT_TRUE(set.Contains(Sq(s))) << s;
    for (int i = 0; i < set.m_nCount; ++i)
        EXPECT_TRUE(IsMateByMove("7k/8/8/8/3Q4/8/8/8", set.m_aSquares[i], "d4", "g7"));
    EXPECT_EQ(tp->WhiteKingSquare(), Sq("a1"));
    EXPECT_EQ(tp->m_aSquares[Sq("a1")], WK);

    // Black to move passes first; in check there is nothing to find.
    TestPosition blackToMove("7k/8/8/8/8/8/8/K5Q1", 16);
    blackToMove->CollectWhiteKingSquaresForMatingMove(set, Mv("g1", "g7"));
    ASSERT_EQ(set.m_nCount, 4);
    for (const char* s : {"f6", "h6", "f7", "f8"}) EXPECT_TRUE(set.Contains(Sq(s))) << s;
    for (int i = 0; i < set.m_nCount; ++i)
        EXPECT_TRUE(IsMateByMove("7k/8/8/8/8/8/8/6Q1", set.m_aSquares[i], "g1", "g7"));
    TestPosition inCheck("7k/8/8/8/8/8/8/K6R", 16);
    inCheck->CollectWhiteKingSquaresForMatingMove(set, Mv("h1", "h7"));
    EXPECT_EQ(set.m_nCount, 0);
}

TEST(WhiteKingSquareForMatingCapture, NearestKingSquareOrNoneWhenNothingCanTake) {
    TestPosition tp("7k/6n1/8/8/3Q4/8/8/K7", 15);
    const uint8_t pair[2] = {Sq("g7"), Sq("c8")};
    EXPECT_EQ(tp->FindWhiteKingSquareForMatingCapture(pair), Sq("g6"));
    EXPECT_TRUE(IsMateByMove("7k/6n1/8/8/3Q4/8/8/8", Sq("g6"), "d4", "g7"));
    EXPECT_EQ(tp->m_aSquares[Sq("g7")], BN);
    // The piece on Y is tried on X too.
    const uint8_t swapped[2] = {Sq("c8"), Sq("g7")};
    EXPECT_EQ(tp->FindWhiteKingSquareForMatingCapture(swapped), Sq("g6"));
    EXPECT_EQ(tp->m_aSquares[Sq("g7")], BN);
    EXPECT_EQ(tp->m_aSquares[Sq("c8")], 0);
    // Neither square can be taken: no square, even where a mate would exist.
    TestPosition far("7k/8/8/8/3Q4/8/8/K7", 15);
    const uint8_t none[2] = {Sq("c8"), Sq("h6")};
    EXPECT_EQ(far->FindWhiteKingSquareForMatingCapture(none), kNoSquare);
}

TEST(WhiteKingSquareForMatingCapture, EnPassantCapturerPlaysItsRealMove) {
    // f7-f5 was Black's last move: e5xf6 opens the a5 rook onto the boxed king.
    TestPosition tp("5B1N/8/8/R3Pp1k/6pp/6PP/8/K7", 15);
    tp.SetLastMove("f7", "f5");
    const uint8_t pair[2] = {Sq("f5"), Sq("c8")};
    EXPECT_NE(tp->FindWhiteKingSquareForMatingCapture(pair), kNoSquare);
    EXPECT_EQ(tp->m_aSquares[Sq("f5")], BP);
    EXPECT_EQ(tp->m_aSquares[Sq("e5")], WP);
}

TEST(SafeSquareForBlackSlider, WalkSkipExcludeAndDefend) {
    // The rook a1 walks up the a-file first; b3 covers a3.
    TestPosition tp("7k/8/8/8/8/1R6/7K/r7", 15);
    TSquareList skip, excluded;
    skip.m_nCount = excluded.m_nCount = 0;
    EXPECT_EQ(tp->FindSafeSquareForBlackSlider(Sq("a1"), nullptr, skip), Sq("a2"));
    skip.Insert(Sq("a2"));
    EXPECT_EQ(tp->FindSafeSquareForBlackSlider(Sq("a1"), nullptr, skip), Sq("a4"));
    excluded.Insert(Sq("b3"));
    EXPECT_EQ(tp->FindSafeSquareForBlackSlider(Sq("a1"), &excluded, skip), Sq("a3"));
    // Another black piece defending a3 makes it safe too.
    TestPosition defended("7k/8/8/1n6/8/1R6/7K/r7", 15);
    EXPECT_EQ(defended->FindSafeSquareForBlackSlider(Sq("a1"), nullptr, skip), Sq("a3"));
    // White pieces end the walks; covered and undefended, none is safe.
    TestPosition shut("7k/8/8/8/8/8/PR5K/rN6", 15);
    skip.m_nCount = 0;
    EXPECT_EQ(shut->FindSafeSquareForBlackSlider(Sq("a1"), nullptr, skip), kNoSquare);
}

TEST(ApproachSquareNearBlackKing, LoneAttackedNeighbourGivesAnApproachSquare) {
    // b7 is loose and attacked once; c7 next to it is out of Black's reach.
    TestPosition tp("kn6/pp6/8/8/8/8/8/1R5K", 15);
    EXPECT_EQ(tp->FindApproachSquareNearBlackKing(), Sq("c7"));
    // A flight square spoils it.
    TestPosition flight("k7/pp6/8/8/8/8/8/1R5K", 15);
    EXPECT_EQ(flight->FindApproachSquareNearBlackKing(), kNoSquare);
    // A second attacker on the line (x-ray) spoils it too.
    TestPosition battery("kn6/pp6/8/8/8/8/1R6/1R5K", 15);
    EXPECT_EQ(battery->FindApproachSquareNearBlackKing(), kNoSquare);
}

} // namespace
