// Can White move a piece onto a square: pins, checks, pawn moves and
// promotions decide.
#include <gtest/gtest.h>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Each row asks about one square of one board; the square is kept as text such as "d5" and goes
// through Sq only when the row is tested.
struct TPlayCase {
    const char* name;
    const char* fen; // White to move
    const char* square;
    bool expected;
};

TEST(WhitePlayToSquare, LegalMoveOntoTheSquare) {
    // Most rows have a near twin with the opposite answer. The rook on e2 shields e1 from the rook
    // on e4, so a2 is refused while e4, still on the file, is allowed. In the double check Qxd3
    // would remove the knight but leave the e8 rook's check standing.
    const TPlayCase cases[] = {
        {"rook takes", "4k3/8/8/3n4/8/8/8/3RK3", "d5", true},
        {"knight jumps in", "4k3/8/8/3b4/8/4N3/8/4K3", "d5", true},
        {"pinned rook may not leave the line", "4k3/8/8/8/4r3/8/n3R3/4K3", "a2", false},
        {"pinned rook takes the pinner", "4k3/8/8/8/4r3/8/n3R3/4K3", "e4", true},
        {"king takes an unguarded piece", "4k3/8/8/8/8/8/3n4/4K3", "d2", true},
        {"king may not take a guarded piece", "4k3/8/8/8/1b6/8/3n4/4K3", "d2", false},
        {"double check: only the king moves", "k3r3/8/8/8/8/3n4/8/3QK3", "d3", false},
        {"single check: a block counts", "k3r3/8/8/8/8/8/8/3QK3", "e2", true},
        {"single check: a move that ignores it does not", "k3r3/8/8/8/8/8/8/3QK3", "c2", false},
        {"pawn double step", "4k3/8/8/8/8/8/4P3/4K3", "e4", true},
        {"pawn single step", "4k3/8/8/8/8/8/4P3/4K3", "e3", true},
        {"blocked pawn", "4k3/8/8/8/8/4p3/4P3/4K3", "e4", false},
        {"a pawn does not step onto a piece", "4k3/8/8/8/8/4n3/4P3/4K3", "e3", false},
        {"promotion by capture", "3rk3/2P5/8/8/8/8/8/4K3", "d8", true},
        {"promotion by push", "3rk3/2P5/8/8/8/8/8/4K3", "c8", true},
        {"own piece on the square", "4k3/8/8/8/8/8/4P3/3RK3", "e2", false},
        {"nothing reaches", "4k3/8/8/3n4/8/8/8/4K3", "d5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The FEN has no side-to-move field; the odd ply count 9 gives White the move.
        TestPosition pos(c.fen, 9);
        EXPECT_EQ(pos->CanWhitePlayToSquare(Sq(c.square), 0), c.expected);
    }
}

TEST(WhitePlayToSquare, EnPassantLandsBehindThePawn) {
    TestPosition pos("4k3/8/8/3pP3/8/8/8/4K3", 9);
    // The board alone cannot show a double step, so the last move is set by hand. The e5 pawn then
    // captures onto d6, while the taken pawn's own square d5 stays out of reach.
    pos.SetLastMove("d7", "d5");
    EXPECT_TRUE(pos->CanWhitePlayToSquare(Sq("d6"), 0));
    EXPECT_FALSE(pos->CanWhitePlayToSquare(Sq("d5"), 0));
    // Without the double step the square behind stays out of reach.
    TestPosition stale("4k3/8/8/3pP3/8/8/8/4K3", 9);
    EXPECT_FALSE(stale->CanWhitePlayToSquare(Sq("d6"), 0));
}

} // namespace
