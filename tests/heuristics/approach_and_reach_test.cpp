// A white knight's jump onto a square and the attack of the piece a white move brings. Every case also checks
// that the position is left exactly as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TKnightCase {
    const char* label;
    const char* fen;
    const char* target;
    bool expected;
};

// The question is whether some white knight can legally jump there, whatever stands on the target.
// The d2 knight is pinned on the diagonal a5-e1 and may not leave it, but that must not end the
// search: the g1 knight still reaches f3.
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
        // The snapshot covers the whole board object, not just its squares, so whatever the query
        // changes for a trial has to be put back before it returns.
        const TChessboard before = *p;
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(p->CanWhiteKnightReachSquare(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

struct TMovedCase {
    const char* label;
    const char* fen; // White to move, the move not made yet
    // The move is handed over unmade, so the answer must allow for the emptied origin square and
    // the filled target square.
    TChessMove move;
    const char* square;
    bool expected;
};

// Besides the moved piece's own attack, a line opened behind a pawn, knight or king counts: e2xf3
// frees the e1 rook towards e8, while e2-e3 keeps the file shut. A queen move is judged by the
// queen alone. Castling is judged by the rook: after e1-g1 it stands on f1 and sees f8, but the
// king on g1 hides h1. The retreat a2-a1 needs the vacated a2 to be treated as empty.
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
