/*
 * Asks, for one white piece at a time, whether some move of it can give check, be it directly, by
 * uncovering a piece behind it or by letting a piece in front step aside. Each row sets up a
 * position, plays in a last move if it has one, and compares the answer with the expected one. The
 * query must also leave the position byte for byte as it found it.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_position.h"

using namespace testing_support;

// With the rook on e1, a pawn on e5 and the king on e8, pushing to e6 keeps the file shut, so the
// answer is false. A black pawn on d6 lets the white pawn capture off the file, which opens it,
// unless the pawn is pinned to its own king.
TEST(WhitePieceCheck, Table) {
    const struct {
        const char* name;
        const char* fen;
        // The rows with White to move use 1. Those with Black to move use 2, and are judged as if
        // Black had passed.
        int plies;
        const char* piece;
        bool checks;
        // Only the en passant row fills these two; the others leave them null and the loop then
        // sets no last move.
        const char* lastFrom = nullptr;
        const char* lastTo = nullptr;
    } cases[] = {
        {"knight a jump from a square next to the king", "7k/8/8/4N3/8/8/8/K7", 1, "e5", true},
        {"knight far away", "7k/8/8/8/8/8/N7/K7", 1, "a2", false},
        {"rook behind a knight on the king's file", "4k3/8/8/8/4N3/8/8/K3R3", 1, "e1", true},
        {"rook behind a pawn that can take", "4k3/8/3p4/4P3/8/8/8/K3R3", 1, "e1", true},
        {"rook behind a pawn that can take toward the h-file", "4k3/8/5p2/4P3/8/8/8/K3R3", 1, "e1", true},
        {"rook behind a pawn with nothing to take", "4k3/8/8/4P3/8/8/8/K3R3", 1, "e1", false},
        {"rook behind a pawn off the white king's lines", "4k3/8/3p4/4P3/8/2b5/8/4R2K", 1, "e1", true},
        {"rook behind a pawn on the white king's free diagonal", "4k3/8/3p4/4P3/8/8/1K6/r3R3", 1, "e1", true},
        {"rook behind a pawn pinned on the white king's diagonal", "4k2b/8/3p4/4P3/8/8/1K6/4R3", 1, "e1", false},
        {"bishop with a checking move", "6k1/8/8/8/8/8/8/KB6", 1, "b1", true},
        {"bishop on the other colour", "7k/8/8/8/8/8/8/KB6", 1, "b1", false},
        {"black to move: after a black pass", "7k/8/8/4N3/8/8/8/K7", 2, "e5", true},
        {"knight shielding a bishop's diagonal: any jump checks", "7k/8/8/8/3N4/8/1B6/K7", 1, "d4", true},
        {"black to move: the pawn in the bishop's way stays after the pass", "6k1/8/8/3p4/8/8/B7/K7", 2, "a2", false},
        {"rook behind two pieces", "4k3/4n3/8/4N3/8/8/8/K3R3", 1, "e1", false},
        // The front piece of a battery needs a legal move: in check, one that meets the check.
        {"rook behind a knight while White is in check", "4k2r/8/8/8/4N3/8/7K/4R3", 1, "e1", false},
        {"rook behind a knight that can block the check", "4k3/8/8/8/4N3/8/r6K/4R3", 1, "e1", true},
        {"bishop behind a pawn whose only move is en passant", "7k/8/4p3/3pP3/8/8/1B6/7K", 1, "b2", true, "d7", "d5"},
        {"castling whose rook checks on the f-file", "5k2/8/8/8/8/8/8/4K2R", 1, "e1", true},
        {"castling whose rook checks along the first rank, king steps all guarded", "8/8/8/8/8/2n1p3/8/1k2K2R", 1, "e1", false},
        {"king masking the rook on the first rank steps off it", "8/8/8/8/8/8/8/1k2K2R", 1, "e1", true},
        {"king stepping off a rook's line to the king", "8/8/8/8/k2K3R/8/8/8", 1, "d4", true},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, c.plies);
        if (c.lastFrom) p.SetLastMove(c.lastFrom, c.lastTo);
        // Copied after SetLastMove, so that the comparison below sees only what the query itself
        // changed.
        const TChessboard before = *p;
        EXPECT_EQ(p->CanWhitePieceGiveCheck(Sq(c.piece)), c.checks) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard))) << c.name;
    }
}
