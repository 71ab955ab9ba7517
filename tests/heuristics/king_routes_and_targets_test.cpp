// King routes over an allowed-square map, the white king's target square
// near a tracked black piece, and the square result maps of the white king.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "heuristics/king_placement.h"
#include "heuristics/king_routes.h"
#include "heuristics/tracked_piece.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool Unchanged(const TChessboard& before, const TChessboard& after) {
    return std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after),
                       sizeof(TChessboard)) == 0;
}

TTrackedPieceRecord Tracked(int8_t first, uint8_t second, uint8_t code, uint8_t target) {
    TTrackedPieceRecord r{};
    r.m_nFirstSquare = first;
    r.m_nSecondSquare = second;
    r.m_nPieceCode = code;
    r.m_nKingTarget = target;
    r.m_nRouteStep = 77; // a value the builder must overwrite
    return r;
}

struct RouteCase {
    const char* what;
    const char* fen;
    int plies;
    const char* from;
    const char* to;
    std::vector<const char*> forbidden;
    std::vector<const char*> pawnRule; // squares allowed once the pawns above are taken
    uint8_t bound;
    uint8_t expected;
};

TEST(FindKingRoute, LengthsOverAllowedMaps) {
    const RouteCase cases[] = {
        {"start is the target", "k7/8/8/8/8/8/8/K7", 9, "a1", "a1", {}, {}, 255, 1},
        {"straight diagonal", "k7/8/8/8/8/8/8/K7", 15, "b1", "h7", {}, {}, 255, 7},
        // With 5 plies left the king may pass three squares before the target.
        {"too long for the plies left", "k7/8/8/8/8/8/8/K7", 5, "b1", "f5", {}, {}, 255, 255},
        {"just within the plies left", "k7/8/8/8/8/8/8/K7", 5, "b1", "e4", {}, {}, 255, 4},
        {"a wall with one gap",
         "k7/8/8/8/8/8/8/K7",
         27,
         "b2",
         "f2",
         {"d1", "d2", "d3", "d4", "d5", "d6", "d7"},
         {},
         255,
         13},
        {"no way through",
         "k7/8/8/8/8/8/8/K7",
         9,
         "b2",
         "f2",
         {"d1", "d2", "d3", "d4", "d5", "d6", "d7", "d8"},
         {},
         255,
         255},
        {"a bound nothing beats is returned", "k7/8/8/8/8/8/8/K7", 15, "b1", "h7", {}, {}, 6, 6},
        {"a looser bound is beaten", "k7/8/8/8/8/8/8/K7", 15, "b1", "h7", {}, {}, 9, 7},
        // e3 may be entered only after the pawn on f4 was taken.
        {"pawn-rule square blocked by its pawn",
         "k7/8/8/8/5p2/8/8/K7",
         15,
         "e2",
         "e4",
         {"a3", "b3", "c3", "d3", "f3", "g3", "h3"},
         {"e3"},
         255,
         255},
        {"pawn taken on the way",
         "k7/8/8/8/5p2/8/8/K7",
         15,
         "f4",
         "e2",
         {"f3", "g3", "g4", "g5", "e4", "e5", "f5"},
         {"e3"},
         255,
         3},
    };
    for (const RouteCase& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition tp(c.fen, c.plies);
        uint8_t allowed[64];
        std::memset(allowed, 1, sizeof(allowed));
        for (const char* s : c.forbidden) allowed[Sq(s)] = 0;
        for (const char* s : c.pawnRule) allowed[Sq(s)] = 255;
        uint8_t route[64] = {};
        const TChessboard before = *tp;
        const uint8_t n = tp->FindKingRoute(int8_t(c.from[0] - 'a'), int8_t(c.from[1] - '1'),
                                            int8_t(c.to[0] - 'a'), int8_t(c.to[1] - '1'), allowed,
                                            route, 0, nullptr, c.bound);
        EXPECT_EQ(n, c.expected);
        EXPECT_TRUE(Unchanged(before, *tp));
        if (n >= 128 || n == c.bound) continue;
        // The route is a chain of king steps over allowed squares.
        EXPECT_EQ(route[0], Sq(c.from));
        EXPECT_EQ(route[n - 1], Sq(c.to));
        for (int i = 1; i < n; ++i) {
            EXPECT_EQ(KingDistance(route[i - 1], route[i]), 1) << i;
            EXPECT_NE(allowed[route[i]], 0) << SquareName(route[i]);
        }
    }
}

TEST(FindKingRoute, StepListsRestrictTheSteps) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    TLockedSquareListMap steps;
    // From c3 the king may only go back to b2 or on to c4.
    steps.m_stepLists[Sq("c3")].Clear().Insert(Sq("c4"));
    steps.m_stepLists[Sq("c3")].Insert(Sq("b2"));
    EXPECT_EQ(tp->FindKingRoute(2, 2, 4, 4, allowed, route, 0, nullptr, 255), 3);
    EXPECT_EQ(tp->FindKingRoute(2, 2, 4, 4, allowed, route, 0, &steps, 255), 4);
    EXPECT_EQ(route[1], Sq("c4"));
}

TEST(FindWhiteKingTargetSquare, KnightWithoutQualifyingNeighbourHasNoTarget) {
    // Every neighbour of a8 holds a white piece: nothing qualifies, and with
    // a knight tracked the fallback is not tried.
    TestPosition tp("nB5k/PP6/8/8/8/8/8/4K3", 4);
    const TTrackedPieceRecord knight = Tracked(int8_t(Sq("a8")), Sq("a8"), BN, kNoSquare);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->FindWhiteKingTargetSquare(Sq("a8"), Sq("a8"), knight), kNoSquare);
    EXPECT_TRUE(Unchanged(before, *tp));
}

TEST(FindWhiteKingTargetSquare, TargetIsNextToTheTrackedSquares) {
    const char* fens[] = {"7k/8/8/r7/8/8/8/2K5", "6k1/6pp/8/2r5/8/8/5PPP/4K3",
                          "8/8/4k3/8/2b5/8/3K4/8", "k7/8/8/8/8/8/r7/1R2K2Q"};
    const char* squares[][2] = {{"a5", "a4"}, {"c5", "c6"}, {"c4", "d3"}, {"a2", "a3"}};
    int found = 0;
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(fens[i]);
        TestPosition tp(fens[i], 4);
        const uint8_t a = Sq(squares[i][0]), b = Sq(squares[i][1]);
        const TTrackedPieceRecord piece = Tracked(int8_t(a), b, tp->m_aSquares[a], kNoSquare);
        const TChessboard before = *tp;
        const uint8_t target = tp->FindWhiteKingTargetSquare(a, b, piece);
        EXPECT_TRUE(Unchanged(before, *tp));
        if (target == kNoSquare) continue;
        ++found;
        ASSERT_LT(target, 64);
        EXPECT_FALSE(IsWhitePiece(tp->m_aSquares[target]) && tp->m_aSquares[target] != WK);
        EXPECT_NE(target, b) << "the piece's other square is never chosen while attacked";
    }
    EXPECT_GT(found, 0);
}

TEST(FindWhiteKingTargetSquare, DefendedRookNextToTheTrackedPieceQualifies) {
    // The black bishop swings between b5 and c4 and alone guards the rook on
    // c6, which the bishop on e4 pins. Black has no other move, so the king
    // may stand on any free square Black does not attack. The rook's square
    // is never graded for the king, yet it is the target: the king reaches a
    // graded square next to it (it stands on d7 already), and nothing but the
    // bishop guards b5.
    TestPosition tp("k2N4/p2K4/N1r5/1b6/4B3/8/8/8", 21);
    const TTrackedPieceRecord bishop = Tracked(int8_t(Sq("b5")), Sq("c4"), BB, kNoSquare);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->FindWhiteKingTargetSquare(Sq("b5"), Sq("c4"), bishop), Sq("c6"));
    EXPECT_TRUE(Unchanged(before, *tp));
}

TEST(FindWhiteKingTargetSquare, PieceWithOneSquareStaysWhereItIs) {
    // The rook is followed on a5 alone (both record squares a5). It keeps
    // guarding a4 and b5 while the test looks at them, so the nearest
    // qualifying neighbour is b4, not a4.
    TestPosition tp("7k/8/6Q1/r7/8/8/8/2K5", 6);
    const TTrackedPieceRecord rook = Tracked(int8_t(Sq("a5")), Sq("a5"), BR, kNoSquare);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->FindWhiteKingTargetSquare(Sq("a5"), Sq("a5"), rook), Sq("b4"));
    EXPECT_TRUE(Unchanged(before, *tp));
}

TEST(BuildSquareResultMap, TrackedSquaresAndTarget) {
    // The black rook moves between a2 and a3; the king's target is b3.
    TestPosition tp("k7/8/8/8/8/8/r7/1R2K2Q", 4);
    TTrackedPieceRecord record = Tracked(int8_t(Sq("a2")), Sq("a3"), BR, Sq("b3"));
    TKingMoveListMap moves;
    const TChessboard before = *tp;
    const TKingRegionTable t = BuildSquareResultMap<3>(*tp, record, moves);
    EXPECT_TRUE(Unchanged(before, *tp));
    EXPECT_EQ(t.m_aSquareTable[Sq("b3")], 1);
    EXPECT_EQ(t.m_aSquareTable[Sq("a2")], 0);
    EXPECT_EQ(t.m_aSquareTable[Sq("a3")], 0);
    // Every other square carries its own test's verdict.
    for (const char* square : {"d4", "f6", "c1", "b7"}) {
        const uint8_t s = Sq(square);
        TSquareList list{};
        uint8_t out = 0;
        const uint8_t v =
            TestWhiteKingSquare<3>(*tp, int8_t(FileOf(s)), int8_t(RankOf(s)), record, &list, &out);
        if (list.m_nCount == 0) {
            EXPECT_EQ(t.m_aSquareTable[s], v == 1 ? 1 : (out ? -1 : 0)) << square;
        }
    }
    EXPECT_EQ(t.m_aSquareTable[Sq("d4")], 1)
        << "the queen and rook win with the king in the centre";
    EXPECT_EQ(t.m_shRouteLength, 0);
    EXPECT_EQ(record.m_nRouteStep, kNoSquare) << "no cached region gives a first step";
    // Squares on the rook's file are attacked: refused.
    EXPECT_EQ(t.m_aSquareTable[Sq("a1")], 0);
    for (const auto& [square, list] : moves)
        EXPECT_EQ(t.m_aSquareTable[square], 1) << SquareName(square);
    for (int8_t v : t.m_aSquareTable) EXPECT_TRUE(v >= -1 && v <= 1);

    // A target on the first tracked square ends refused.
    record = Tracked(int8_t(Sq("a2")), Sq("a3"), BR, Sq("a2"));
    const TKingRegionTable u = BuildSquareResultMap<2>(*tp, record, moves);
    EXPECT_EQ(u.m_aSquareTable[Sq("a2")], 0);
}

TEST(BuildSquareResultMap, WithoutTargetEveryPendingSquareIsAllowed) {
    // With no target a square whose test needed a king move is allowed at
    // once: it is listed and graded 1.
    TestPosition tp("k7/8/8/8/8/8/r7/1R2K2Q", 6);
    TTrackedPieceRecord record = Tracked(int8_t(Sq("a2")), Sq("a3"), BR, kNoSquare);
    TKingMoveListMap withTarget, without;
    const TKingRegionTable free = BuildSquareResultMap<3>(*tp, record, without);
    for (const auto& [square, list] : without) {
        EXPECT_EQ(free.m_aSquareTable[square], 1);
        EXPECT_GT(list.m_nCount, 0);
    }
    // A target can only take allowed squares away.
    record.m_nKingTarget = Sq("h8");
    const TKingRegionTable bound = BuildSquareResultMap<3>(*tp, record, withTarget);
    EXPECT_LE(withTarget.size(), without.size());
    for (int s = 0; s < 64; ++s) {
        if (s == Sq("h8")) continue;
        const int most = free.m_aSquareTable[s] == -1 ? 0 : free.m_aSquareTable[s];
        EXPECT_LE(bound.m_aSquareTable[s], most) << SquareName(s);
    }
}

TEST(BuildSquareResultMap, WithoutRouteStepTheSeaSnakePiecesSquaresAreAllowed) {
    // No route step is found here; when the problem follows sea-snake pieces
    // the second build allows their squares, ahead of the tracked squares.
    struct Row {
        const char* followed; // nullptr: the problem follows no piece
        const char* square;
        int8_t expected;
    } rows[] = {
        {nullptr, "h1", 0}, // the queen's own square is no king square
        {"h1", "h1", 1},
        {"a2", "a2", 1},   // a tracked square, allowed all the same
        {"h1", "a2", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.followed ? row.followed : "-") + " " + row.square);
        TestPosition tp("k7/8/8/8/8/8/r7/1R2K2Q", 4);
        if (row.followed) tp.m_problem.m_seaSnakePieces[Sq(row.followed)] = {};
        TTrackedPieceRecord record = Tracked(int8_t(Sq("a2")), Sq("a3"), BR, Sq("b3"));
        TKingMoveListMap moves;
        const TChessboard before = *tp;
        const TKingRegionTable t = BuildSquareResultMap<3>(*tp, record, moves);
        EXPECT_TRUE(Unchanged(before, *tp));
        EXPECT_EQ(record.m_nRouteStep, kNoSquare);
        EXPECT_EQ(t.m_aSquareTable[Sq(row.square)], row.expected);
    }
}

} // namespace

namespace {

TEST(FindKingRoute, OnlyAStopAimedAtThisThreadEndsIt) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    tp.m_pContext->m_nThreadId = 3;
    tp.m_problem.m_nRunState = RS_STOP;
    tp.m_problem.m_nStopTargetId = 4;
    EXPECT_EQ(tp->FindKingRoute(1, 0, 7, 6, allowed, route, 0, nullptr, 255), 7);
    tp.m_problem.m_nStopTargetId = 3;
    EXPECT_EQ(tp->FindKingRoute(1, 0, 7, 6, allowed, route, 0, nullptr, 255), 255);
    tp.m_problem.m_nStopTargetId = -1;
    EXPECT_EQ(tp->FindKingRoute(1, 0, 7, 6, allowed, route, 0, nullptr, 255), 255);
    tp.m_problem.m_nRunState = RS_RUN;
}

// A hand-over unwinds only the searches below the node it is meant for.
TEST(FindKingRoute, HandOverEndsOnlyRoutesBelowItsNode) {
    TestPosition tp("k7/8/8/8/8/8/8/K7", 15);
    uint8_t allowed[64];
    std::memset(allowed, 1, sizeof(allowed));
    uint8_t route[64];
    tp.m_pContext->m_nThreadId = 3;
    tp.m_problem.m_nRunState = RS_HAND_OVER;
    struct {
        int16_t target, bound;
        uint8_t expected;
    } cases[] = {{3, 16, 255}, {-1, 16, 255}, {3, 15, 7}, {3, 9, 7}, {4, 16, 7}};
    for (const auto& c : cases) {
        tp.m_problem.m_nStopTargetId = c.target;
        tp.m_problem.m_shHandOverMoveNumber = c.bound;
        EXPECT_EQ(tp->FindKingRoute(1, 0, 7, 6, allowed, route, 0, nullptr, 255), c.expected)
            << c.target << " " << c.bound;
    }
    tp.m_problem.m_nRunState = RS_RUN;
    tp.m_problem.m_nStopTargetId = -1;
}

} // namespace
