// The mate test of up to nine plies in front of the decisive-move ladder:
// the register-backed searches answer from four plies on, a deeper position
// is searched on a copy with nine plies, and every mate it reports is real.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(NinePlyMateTest, ShortSearchesByPliesLeft) {
    struct Row {
        const char* what;
        const char* fen; // White to move
        uint16_t plies;
        bool expected;
    } rows[] = {
        {"mate in one", "k7/8/1K6/8/8/8/8/2R5", 1, true},
        {"mate in two, three plies", "k7/8/3K4/8/8/8/8/7R", 3, true},
        {"mate in two, one ply", "k7/8/3K4/8/8/8/8/7R", 1, false},
        {"mate in two, five plies", "k7/8/3K4/8/8/8/8/7R", 5, true},
        {"mate in two, seven plies", "k7/8/3K4/8/8/8/8/7R", 7, true},
        {"mate in two, nine plies", "k7/8/3K4/8/8/8/8/7R", 9, true},
        {"mate in two, thirteen plies", "k7/8/3K4/8/8/8/8/7R", 13, true},
        {"no mate in three", "k7/8/8/3K4/8/8/8/1R6", 5, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TestPosition tp(row.fen, row.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsMateWithinNinePlies(), row.expected);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)), 0);
        if (row.expected) {
            EXPECT_TRUE(brute_force::MatesWithin(row.fen, std::min(9, int(row.plies) + 1) / 2));
        }
    }
}

} // namespace
