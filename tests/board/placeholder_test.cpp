/*
 * Pins the size of the board structure at 144 bytes.
 */
#include <gtest/gtest.h>
#include "board/chessboard.h"
TEST(Placeholder, Layout) { EXPECT_EQ(sizeof(TChessboard), 144u); }
