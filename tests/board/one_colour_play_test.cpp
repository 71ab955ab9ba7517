// Tests that allow play on squares of one colour.
#include <gtest/gtest.h>

#include <string>

#include "board/chessboard.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::SquareName;
using testing_support::TestPosition;

namespace {

// Turns a result into text that can be compared whole: squares keep the order in which the table
// holds them, duplicates stay, and each name ends with a space, so a count of 0 gives an empty
// string.
std::string Names(const TKnightSquares& k) {
    std::string t;
    // Files and ranks lie in parallel arrays, and only the first m_nCount entries of each are
    // read.
    for (int i = 0; i < k.m_nCount; ++i) t += SquareName(SquareOf(k.m_aFiles[i], k.m_aRanks[i])) + " ";
    return t;
}

} // namespace

// The call takes two squares and no position, so pieces standing on the result squares play no
// part. From d4 a knight reaches f3 and f5, both touching a king on e4.
TEST(OneColourPlay, KnightSquaresNextToKing) {
    const struct {
        const char* knight;
        const char* king;
        const char* expected;
    } cases[] = {
        {"d4", "e4", "f3 f5 "}, // beside the king: the far side
        {"c4", "e4", "e3 e5 "}, // two files away: above and below the king
        {"b3", "e5", "d4 "},    // a (3, 2) step: the neighbour toward the knight
        {"e2", "e4", "d4 f4 "},
        {"e1", "e4", "d3 f3 "},
        {"c2", "e4", "e3 d4 "}, // (2, 2)
        {"f5", "e4", "e4 e4 "}, // diagonal neighbour up-right: as the table writes it
        {"a1", "e5", ""},       // too far
        {"b1", "a1", ""},       // corner: both off the board
        {"c1", "a1", "a2 "},    // corner: one left
    };
    // The comparison depends on order: "d4 e3 " would fail where "e3 d4 " is expected.
    for (const auto& c : cases)
        EXPECT_EQ(Names(GetKnightSquaresNextToKing(Sq(c.knight), Sq(c.king))), c.expected)
            << c.knight << " " << c.king;
}

// A knight on e6 reaches d8 and f8, both next to the king on e8. The last three rows keep that
// pair and change only who guards or occupies the two squares.
TEST(OneColourPlay, AllWhiteKnightsNeeded) {
    const struct {
        const char* fen;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K7", true, "no knight"},
        {"4k3/8/8/8/8/8/8/K5N1", false, "a knight far away"},
        {"4k3/8/4N3/8/8/8/8/K7", true, "the knight alone bears on d8 and f8"},
        {"4k3/8/4N3/8/8/8/8/K2R1R2", false, "both of its squares are also guarded by rooks"},
        {"3nkn2/8/4N3/8/8/8/8/K7", false, "both of its squares hold black knights"},
        {"3bkn2/8/4N3/8/8/8/8/K7", true, "a black bishop does not cover its square"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->AreAllWhiteKnightsNeededAtBlackKing(), c.expected) << c.fen << ": " << c.why;
    }
    // Same position as the first row, which expects true, so the false here can come only from the
    // cleared flag. It is cleared after the fixture is built, on a position of its own.
    TestPosition tp("4k3/8/8/8/8/8/8/K7", 1);
    tp->m_bPieceSquaresValid = 0;
    EXPECT_FALSE(tp->AreAllWhiteKnightsNeededAtBlackKing()) << "an invalid piece-square table";
}

TEST(OneColourPlay, PawnsFit) {
    const struct {
        const char* fen;
        // Squares whose zero-based file plus rank is even belong to colour 0, odd ones to colour
        // 1: a3 gives 0 + 2 = 2, colour 0, and a6 gives 0 + 5 = 5, colour 1.
        int colour;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", 0, true, "no pawns"},
        {"4k3/8/8/8/8/8/8/4K3", 1, true, "no pawns"},
        {"4k3/8/8/8/8/8/P7/4K3", 0, false, "a white pawn on the 2nd rank"},
        {"4k3/8/8/8/8/P7/8/4K3", 1, false, "a white pawn on the other colour"},
        {"4k3/8/8/8/8/P7/8/4K3", 0, true, "a white pawn on the 3rd rank, right colour"},
        {"4k3/8/p7/8/8/8/8/4K3", 1, false, "the black pawn stands on the colour"},
        {"4k3/8/1p6/1P6/8/8/8/4K3", 1, true, "a blocked pair, the white pawn on the colour"},
        {"4k3/8/8/1p6/1P6/8/8/4K3", 1, false, "the black pawn b5 stands on the colour"},
        {"4k3/8/8/1p6/8/8/8/4K3", 0, false, "a free black pawn push nobody stops"},
        {"4k3/8/8/1p6/2P5/8/8/4K3", 0, false, "the black pawn can take"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->ArePawnsFitForOneColorPlay(c.colour), c.expected) << c.fen << ": " << c.why;
    }
}

// The two f8 rows differ only in the rook on f1, whose attack turns the answer to true. On e7 an
// attack is not enough, because e7 and the king's d8 share a colour.
TEST(OneColourPlay, BlackBishopOutOfPlay) {
    const struct {
        const char* fen;
        // Must name the square where the FEN puts the bishop, since it is passed separately from
        // the position.
        const char* bishop;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/1b6/8/8/4K3", "b4", true, "far from its king"},
        {"4kb2/8/8/8/8/8/8/4K3", "f8", false, "next to the king, not attacked"},
        {"4kb2/8/8/8/8/8/8/4KR2", "f8", true, "attacked, on the other colour than the king"},
        {"3k4/4b3/8/8/8/8/8/4K2R", "e7", false, "the rook does not reach it"},
        {"3k4/4b3/8/8/8/8/8/4R1K1", "e7", false, "attacked, on the king's colour"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->IsBlackBishopOutOfPlay(Sq(c.bishop)), c.expected) << c.fen << ": " << c.why;
    }
}
