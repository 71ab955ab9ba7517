// A black piece's moves toward a square, a white knight's jump onto a square
// and the attack of the piece a white move brings. Every case also checks
// that the position is left exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TApproachCase {
    const char* label;
    const char* fen; // Black to move
    const char* from;
    const char* target;
    std::vector<std::string> expected; // moves, any order
};

TEST(ApproachAndReach, BlackPieceMovesApproachingSquare) {
    const TApproachCase cases[] = {
        // The king steps onto the d-file line toward d5; the knight is pinned.
        {"king onto the line", "3k4/8/8/3n4/8/8/8/3RK3", "d8", "d5", {"d8d7"}},
        {"pinned knight has nothing", "3k4/8/8/3n4/8/8/8/3RK3", "d5", "c3", {}},
        // The king's step onto d7 is illegal (pawn e6); no other step nears d5.
        {"king kept off the line", "3k4/8/4P3/3n4/8/8/8/3RK3", "d8", "d5", {}},
        {"knight onto the long diagonal", "4k3/8/8/8/3n4/8/8/4K3", "d4", "a8", {"d4c6", "d4f3"}},
        {"knight next to and diagonal with the target", "4k3/8/8/8/3n4/8/8/4K3", "d4", "g4", {"d4e2", "d4e6", "d4f3", "d4f5"}},
        {"promotions onto the first rank", "4k3/8/8/8/8/8/1p6/7K", "b2", "d1", {"b2b1q", "b2b1r", "b2b1b", "b2b1n"}},
        // Castling counts by the rook that lands on f8.
        {"castling brings the rook onto the file", "4k2r/8/8/8/8/8/8/K7", "e8", "f4", {"e8f8", "e8f7", "e8g8"}},
        // In check only the interposition is legal, though a3 is on the rank.
        {"in check only legal moves", "4k3/8/8/r7/8/8/7K/4R3", "a5", "e3", {"a5e5"}},
        {"a white piece yields nothing", "4k3/8/8/8/3N4/8/8/4K3", "d4", "a8", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 4);
        const TChessboard before = *p;
        TChessMove moves[kMaxMoves];
        const uint8_t n = p->GenerateBlackPieceMovesApproachingSquare(Sq(c.from), Sq(c.target), moves);
        std::vector<std::string> got;
        for (uint8_t i = 0; i < n; ++i) got.push_back(MoveText(moves[i]));
        std::vector<std::string> want = c.expected;
        std::sort(got.begin(), got.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(got, want);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

struct TKnightCase {
    const char* label;
    const char* fen;
    const char* target;
    bool expected;
};

TEST(ApproachAndReach, WhiteKnightReachesSquare) {
    const TKnightCase cases[] = {
        {"one jump away", "4k3/8/8/8/8/8/3N4/4K3", "f3", true},
        {"not a jump", "4k3/8/8/8/8/8/3N4/4K3", "d4", false},
        {"the target's own piece does not matter", "4k3/8/8/8/8/5P2/3N4/4K3", "f3", true},
        {"pinned by the bishop a5", "4k3/8/8/b7/8/8/3N4/4K3", "f3", false},
        {"a second, free knight comes", "4k3/8/8/b7/8/8/3N4/4K1N1", "f3", true},
        {"a black knight is not asked", "4k3/8/8/8/8/8/3n4/4K3", "f3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 5);
        const TChessboard before = *p;
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(p->CanWhiteKnightReachSquare(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

struct TMovedCase {
    const char* label;
    const char* fen; // White to move, the move not made yet
    TChessMove move;
    const char* square;
    bool expected;
};

TEST(ApproachAndReach, MovedPieceAttacksSquare) {
    const TMovedCase cases[] = {
        {"knight promotion a jump from the target", "k7/6P1/8/8/8/8/8/K7", Mv("g7", "g8", PK_KNIGHT), "e7", true},
        {"queen promotion down a free file", "k7/6P1/8/8/8/8/8/K7", Mv("g7", "g8", PK_QUEEN), "g5", true},
        {"queen promotion, file shut on g6", "k7/6P1/6p1/8/8/8/8/K7", Mv("g7", "g8", PK_QUEEN), "g5", false},
        {"knight promotion does not reach g5", "k7/6P1/8/8/8/8/8/K7", Mv("g7", "g8", PK_KNIGHT), "g5", false},
        {"short castling, f-file free", "k7/8/8/8/8/8/8/4K2R", Mv("e1", "g1"), "f8", true},
        {"short castling, f-file shut", "k7/8/8/8/5p2/8/8/4K2R", Mv("e1", "g1"), "f8", false},
        {"short castling, the king shuts the rank", "k7/8/8/8/8/8/8/4K2R", Mv("e1", "g1"), "h1", false},
        {"long castling along the first rank", "k7/8/8/8/8/8/8/R3K3", Mv("e1", "c1"), "h1", true},
        {"pawn attacks diagonally ahead", "k7/8/8/8/4P3/8/8/K7", Mv("e4", "e5"), "d6", true},
        {"pawn does not attack straight ahead", "k7/8/8/8/4P3/8/8/K7", Mv("e4", "e5"), "e6", false},
        {"pawn stays on the rook's file", "k7/8/8/8/8/8/4P3/K3R3", Mv("e2", "e3"), "e8", false},
        {"pawn capture opens the rook's file", "k7/8/8/8/8/5p2/4P3/K3R3", Mv("e2", "f3"), "e8", true},
        {"rook retreats along its file", "k7/8/8/8/8/8/R7/7K", Mv("a2", "a1"), "a8", true},
        {"bishop onto a free diagonal", "k7/8/8/8/8/8/8/2B4K", Mv("c1", "g5"), "d8", true},
        {"bishop's diagonal shut on e7", "k7/4p3/8/8/8/8/8/2B4K", Mv("c1", "g5"), "d8", false},
        {"knight move opens the rook's file", "k7/8/8/8/8/8/3N4/3R3K", Mv("d2", "b3"), "d8", true},
        {"queen move never counts an opened line", "k7/8/8/8/8/8/3Q4/3R3K", Mv("d2", "c3"), "d8", false},
        {"king step opens the bishop's diagonal", "k7/8/8/8/8/8/3K4/2B5", Mv("d2", "d3"), "f4", true},
        {"king step that stays on the diagonal", "k7/8/8/8/8/8/3K4/2B5", Mv("d2", "e3"), "f4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 5);
        const TChessboard before = *p;
        EXPECT_EQ(p->DoesMovedPieceAttackSquare(c.move, Sq(c.square)), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

} // namespace
