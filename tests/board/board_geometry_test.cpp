/*
 * Checks the king and knight step tables from board_geometry.h, each row of kTables pairing a
 * table with its piece and the order it should keep. One test walks the rows and proves that a
 * table holds the full step set, then compares neighbouring entries under its order rule. A last
 * loop ties the two diagonal-first king tables to each other, entry by entry.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <set>
#include <utility>

#include "board/board_geometry.h"

namespace {

using TSteps = const int (*)[2];

// The order rule a table's comment names, where it has one.
enum class Order { None, Clockwise, AscendingOffset, ByFileThenRank };

struct TStepTable {
    const char* name;
    TSteps steps;
    bool knight;
    Order order;
};

const TStepTable kTables[] = {
    {"kKnightJumpsClockwise", kKnightJumpsClockwise, true, Order::Clockwise},
    {"kKnightJumpsAscending", kKnightJumpsAscending, true, Order::AscendingOffset},
    {"kKingStepsClockwise", kKingStepsClockwise, false, Order::Clockwise},
    {"kKingStepsByFile", kKingStepsByFile, false, Order::ByFileThenRank},
    {"kKingStepsBelowAbove", kKingStepsBelowAbove, false, Order::None},
    {"kKingStepsStraightFirst", kKingStepsStraightFirst, false, Order::None},
    {"kKingStepsStraightFirstPlus", kKingStepsStraightFirstPlus, false, Order::None},
    {"kKingStepsDiagonalFirst", kKingStepsDiagonalFirst, false, Order::None},
    {"kKingStepsDiagonalFirstPlus", kKingStepsDiagonalFirstPlus, false, Order::None},
};

// For whole numbers a product of 2 or -2 leaves only one step of 1 and one of 2, so (2,-1) passes
// and (1,1) or (2,0) fails.
bool IsKnightOffset(int df, int dr) { return std::abs(df * dr) == 2; }
bool IsKingOffset(int df, int dr) { return std::max(std::abs(df), std::abs(dr)) == 1; }

// Angle measured clockwise from the first entry, in [0, 2 pi).
double ClockwiseTurn(const int (&from)[2], const int (&to)[2]) {
    // atan2 grows counter-clockwise, so start minus end is the clockwise turn. From (0,1) to
    // (-1,0) it gives pi/2 - pi = -pi/2, which the next line lifts to 3 pi/2.
    const double turn = std::atan2(from[1], from[0]) - std::atan2(to[1], to[0]);
    return turn < 0 ? turn + 2 * M_PI : turn;
}

} // namespace

TEST(StepTables, HoldTheEightStepsOfTheirPieceInTheNamedOrder) {
    for (const TStepTable& t : kTables) {
        SCOPED_TRACE(t.name);
        std::set<std::pair<int, int>> seen;
        for (int i = 0; i < 8; ++i) {
            const int df = t.steps[i][0], dr = t.steps[i][1];
            EXPECT_TRUE(t.knight ? IsKnightOffset(df, dr) : IsKingOffset(df, dr)) << df << "," << dr;
            seen.insert({df, dr});
        }
        // Eight different offsets, each valid for the piece, are the complete set, because a king
        // and a knight have exactly eight.
        EXPECT_EQ(seen.size(), 8u) << "a step repeated";
        for (int i = 1; i < 8; ++i) {
            const int* a = t.steps[i - 1];
            const int* b = t.steps[i];
            switch (t.order) {
            case Order::Clockwise:
                EXPECT_LT(ClockwiseTurn(t.steps[0], t.steps[i - 1]), ClockwiseTurn(t.steps[0], t.steps[i])) << i;
                break;
            case Order::AscendingOffset: EXPECT_LT(8 * a[1] + a[0], 8 * b[1] + b[0]) << i; break;
            case Order::ByFileThenRank: EXPECT_LT(std::make_pair(a[0], a[1]), std::make_pair(b[0], b[1])) << i; break;
            case Order::None: break;
            }
        }
    }
    // The reversed table is the other one read with every step negated.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(kKingStepsDiagonalFirstPlus[i][0], -kKingStepsDiagonalFirst[i][0]) << i;
        EXPECT_EQ(kKingStepsDiagonalFirstPlus[i][1], -kKingStepsDiagonalFirst[i][1]) << i;
    }
}
