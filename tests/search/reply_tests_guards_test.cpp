// Can White bring a guard to a square with one move of a piece other than
// the king: the piece comes to attack the square itself, or steps off a line
// and uncovers a white slider behind it. One row per rule and its twin.
#include <gtest/gtest.h>

#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(CanWhiteBringGuardToSquare, RulesByPiece) {
    struct TRow {
        const char* name;
        const char* fen; // White to move
        const char* target;
        bool expected;
    };
    const TRow rows[] = {
        // A rook that already attacks the square along an open file does not
        // count, nor do its moves along that file.
        {"rook already on the open file", "7k/8/8/8/8/8/8/R6K", "a5", false},
        {"bishop slides to a square beside it", "7k/8/8/8/8/8/8/2B4K", "e5", true},
        {"knight beside the square's own jump", "7k/8/8/8/8/8/8/N6K", "b3", false},
        {"knight jumps to a square a jump from it", "7k/8/8/8/8/8/8/6NK", "e5", true},
        // Pawn rules (the square on the 4th rank or higher).
        {"pawn push, then guard", "7k/8/8/1P6/8/8/8/7K", "c7", true},
        {"pawn push blocked", "7k/8/1p6/1P6/8/8/8/7K", "c7", false},
        {"pawn double step, then guard", "7k/8/8/8/8/8/3P4/7K", "e5", true},
        {"pawn double step blocked", "7k/8/8/8/3p4/8/3P4/7K", "e5", false},
        {"pawn takes onto the square's diagonal", "7k/8/8/3n4/4P3/8/8/7K", "e6", true},
        {"pawn takes towards a square two files aside", "7k/8/8/4n3/3P4/8/8/7K", "f6", true},
        {"pawn promotes onto the square's file", "7k/2P5/8/8/8/8/8/K7", "c4", true},
        {"pawn rule below the 4th rank", "7k/2P5/8/8/8/8/8/K7", "c3", false},
        // Rook rules.
        {"rook takes the one black blocker", "7k/8/8/8/p7/8/8/R6K", "a6", true},
        {"rook behind two blockers", "7k/8/8/p7/p7/8/8/R6K", "a6", false},
        {"rook round the corner", "7k/8/8/8/8/8/8/R6K", "e6", true},
        {"rook with both corners blocked", "7k/8/2p5/8/8/4p3/8/R6K", "e6", false},
        // The e3 rook, pinned on the e-file, may take only the e6 corner,
        // from which the f6 pawn blocks the rank.
        {"pinned rook keeps to its file", "4r2k/8/5p2/8/8/4R3/8/4K3", "h6", false},
        {"the same rook unpinned", "r6k/8/5p2/8/8/4R3/8/4K3", "h6", true},
        // Uncovering: the bishop steps off the e-file and the e1 rook sees e7.
        {"bishop uncovers the rook", "7k/8/8/8/4B3/8/8/4R1K1", "e7", true},
        {"bishop with no rook behind", "7k/8/8/8/4B3/8/8/6K1", "e7", false},
        // In check only legal moves count: Nc3 no longer answers the check.
        {"knight in check", "4r2k/8/8/8/8/8/8/1N2K3", "e4", false},
        {"knight out of check", "7r/7k/8/8/8/8/8/1N2K3", "e4", true},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        TestPosition pos(r.fen, 3);
        const uint8_t t = Sq(r.target);
        EXPECT_EQ(pos->CanWhiteBringGuardToSquare(int8_t(FileOf(t)), int8_t(RankOf(t)), nullptr), r.expected);
    }
}

} // namespace
