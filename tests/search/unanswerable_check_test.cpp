// A white check Black can neither take with the king nor block.
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

TEST(CheckAnswer, UnanswerableCheckFromSquare) {
    const struct {
        const char* fen; // Black to move, in check
        const char* checker;
        bool expected;
        const char* why;
    } cases[] = {
        {"R6k/6pp/8/8/8/8/8/4K3", "a8", true, "nothing reaches the back rank"},
        {"R6k/6pp/2n5/8/8/8/8/4K3", "a8", false, "the knight steps in on b8 or d8"},
        {"6Rk/6pp/8/8/8/8/8/4K3", "g8", false, "the king takes the rook"},
        {"6Rk/6pp/8/3B4/8/8/8/4K3", "g8", true, "the bishop guards the rook"},
        {"R3k3/3p1p2/4n3/8/8/8/8/4RK2", "a8", true, "the knight is pinned on the e-file"},
        {"R3k3/3p1p2/4n3/8/8/8/8/R4K2", "a8", false, "the free knight steps in on d8"},
        {"4k3/1p6/8/8/B7/8/8/4K3", "a4", false, "the pawn's double step blocks on b5"},
        {"4k3/1p6/1P6/8/B7/8/8/4K3", "a4", true, "the pawn cannot step"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 2);
        EXPECT_EQ(tp->IsCheckFromSquareUnanswerable(Sq(c.checker)), c.expected) << c.fen << ": " << c.why;
    }
}

// After White's double step c2-c4 the pawn on b4 takes en passant onto c3,
// into the bishop's line.
TEST(CheckAnswer, EnPassantStepsIntoTheLine) {
    TestPosition tp("7K/8/8/4B3/1pP5/8/8/k7", 2);
    tp.SetLastMove("c2", "c4");
    EXPECT_FALSE(tp->IsCheckFromSquareUnanswerable(Sq("e5")));
    TestPosition twin("7K/8/8/4B3/1pP5/8/8/k7", 2);
    EXPECT_TRUE(twin->IsCheckFromSquareUnanswerable(Sq("e5")));
}
