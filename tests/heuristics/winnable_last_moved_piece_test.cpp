// Can White simply win the black piece that has just moved?
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "support/test_position.h"

using testing_support::TestPosition;

// In the last row the rook could take on c6, but the b7 pawn would take back, giving up a rook for
// a knight.
TEST(WinnableLastMovedPiece, AttackersAgainstDefenders) {
    const struct {
        const char* fen; // after Black's move b8-c6, White to move
        // What the move to c6 captured, 0 for nothing. The first and third rows share one
        // position, and this value alone turns the answer from true to false.
        uint8_t captured;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/2n5/1P6/8/8/8/4K3", 0, true, "a pawn attacks the knight"},
        {"4k3/8/2n5/8/1P6/8/8/4K3", 0, false, "nothing attacks it"},
        {"4k3/8/2n5/1P6/8/8/8/4K3", WR, false, "it took a rook, worth more than itself"},
        {"4k3/8/2n5/8/8/8/8/2R1K3", 0, true, "a rook attacks it and nothing defends it"},
        {"4k3/1p6/2n5/8/8/8/8/2R1K3", 0, false, "one defender against one dearer attacker"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        tp.SetLastMove("b8", "c6", c.captured);
        EXPECT_EQ(tp->IsLastMovedPieceWinnable(), c.expected) << c.fen << ": " << c.why;
    }
}
