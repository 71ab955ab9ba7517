// The king march's question whether the pendulum piece could turn round and
// check the white king.
#include <gtest/gtest.h>

#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(CanPendulumPieceCheckWhiteKing, MeetingSquareMayHoldAWhitePieceButNoBlackOne) {
    struct Row {
        const char* fen;
        const char* piece;
        bool expected;
    } rows[] = {
        // Ra8 down the a-file to a1, then along the first rank to the king.
        {"r5k1/8/8/8/8/8/8/6K1", "a8", true},
        {"r5k1/8/8/8/8/8/8/N5K1", "a8", true},  // takes the knight on a1
        {"r5k1/8/8/8/8/8/8/n5K1", "a8", false}, // its own knight stands there
        {"r5k1/8/8/8/8/8/8/1N4K1", "a8", false}, // the way along the rank is shut
        // Bb8 via h2 (the route via a7 is shut by the knight on e3).
        {"1b5k/8/8/8/8/4N3/7P/6K1", "b8", true},
        {"1b5k/8/8/8/8/4N3/7n/6K1", "b8", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        TestPosition tp(row.fen, 21);
        EXPECT_EQ(tp->CanPendulumPieceCheckWhiteKing(Sq(row.piece)), row.expected);
    }
}

} // namespace
