// The bishop shut in by pawns, the white king's route step and the loss of a
// promotion square.
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBoard(const TChessboard& a, const TChessboard& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

TEST(BishopTrappedByPawns, ShutInOnlyWhenEveryDiagonalStaysClosed) {
    const struct {
        const char* fen;
        const char* bishop;
        bool expected;
        const char* why;
    } cases[] = {
        {"7k/8/8/8/8/6p1/6P1/K6B", "h1", true, "g2 pawn blocked by g3 and with nothing to take"},
        {"7k/8/8/8/8/5np1/6P1/K6B", "h1", false, "the g2 pawn can take on f3"},
        {"7k/8/8/8/3B4/8/8/K7", "d4", false, "a free neighbour off the edges"},
        // b2: a3 and c3 blocked pawns, a1 a corner, c1 leads to d2 only.
        {"7k/8/8/8/p1p5/P1Pp4/1B1P4/7K", "b2", true, "the corner and the edge square lead nowhere"},
        {"7k/8/8/8/p1p5/P1P5/1B1P4/7K", "b2", false, "from c1 the bishop reaches d2"},
        // Past the empty neighbour g2 that the h3 pawn guards: f3 and e4 are
        // guarded as well, and the white pawn on d5 cannot get out of the way.
        {"7k/8/3p4/3P1p2/6p1/7p/8/K6B", "h1", true, "every square of the walk stays shut"},
        {"7k/8/3p4/3P4/6p1/7p/8/K6B", "h1", false, "e4 is free"},
        // A white knight on the walk is held by the d6 pawn while the knight
        // on e8 that guards d6 can move: it stays in the way.
        {"4n2k/1p6/3p4/3N1p2/6p1/7p/8/K6B", "h1", true, "the d5 knight stays in the way"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 21);
        const TChessboard before = *pos;
        EXPECT_EQ(pos->IsWhiteBishopTrappedByPawns(Sq(c.bishop)), c.expected);
        EXPECT_TRUE(SameBoard(before, *pos));
    }
}

TEST(BishopTrappedByPawns, EdgeWalkRestoresThePosition) {
    // From c2 the bishop can walk b1-a2; asking from b1 lifts it and puts it
    // back, the piece-square table included.
    TestPosition pos("7k/8/8/1p1p4/1P1P4/4p3/2B1P3/K7", 21);
    const TChessboard before = *pos;
    (void)pos->IsWhiteBishopTrappedByPawns(Sq("c2"));
    EXPECT_TRUE(SameBoard(before, *pos));
}

TEST(WhiteKingRoute, StrictStepFirstThenPromotionAnsweredThreats) {
    const struct {
        const char* fen;
        const char* expected; // nullptr: no route
        const char* why;
    } cases[] = {
        {"6k1/8/8/8/8/8/8/K7", "b2", "the strict route"},
        // The knight's jumps toward g6 close the last way round the black
        // king's lines, but each of them gives up b8 to the pawn.
        {"7k/1P1n4/8/8/8/8/8/7K", "g2", "threats answered by b7-b8"},
        // The rook's steps along the eighth rank keep b8 guarded.
        {"r6k/1P6/8/8/8/8/8/7K", nullptr, "threats that keep the guard"},
        {"r6k/8/8/8/8/8/8/7K", nullptr, "no pawn on the seventh rank"},
        // Only the e6 knight attacks f8 (and d8), and only the king could
        // cover the promotion there: the king may enter it. g8 opens on the
        // relaxed map alone, the knight's jumps next to it giving up d8.
        {"4K2k/3PNP2/4n3/8/8/8/8/8", "f8", "a promotion square the knight alone guards"},
        {"6Nk/6RB/8/8/8/8/8/K7", nullptr, "the black king walled in by white pieces"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 21);
        const uint8_t strict = pos->GetWhiteKingRouteStepOverSafeSquares();
        const uint8_t step = pos->GetWhiteKingRouteStepToBlackKing();
        EXPECT_EQ(step, c.expected ? Sq(c.expected) : kNoSquare);
        if (strict < 64) {
            EXPECT_EQ(step, strict);
        }
    }
}

TEST(PromotionSquareLostToBlack, OneBlackAttackerAndNoOtherWhiteCover) {
    const struct {
        const char* fen;
        const char* square;
        bool expected;
        const char* why;
    } cases[] = {
        {"r6k/4P3/8/8/8/8/8/K7", "e8", true, "the rook alone takes the new queen"},
        {"r6k/4P3/8/8/8/8/8/K7", "e7", false, "below the eighth rank"},
        {"r3n2k/4P3/8/8/8/8/8/K7", "e8", false, "the promotion square is occupied"},
        {"r6k/8/8/8/8/8/8/K7", "e8", false, "no pawn below"},
        {"r6k/4P3/3n4/8/8/8/8/K7", "e8", false, "two black attackers"},
        {"qr5k/4P3/8/8/8/8/8/K7", "e8", false, "a queen behind the rook counts"},
        {"r6k/4P3/8/8/8/8/8/K3R3", "e8", false, "the rook behind the lifted pawn covers e8"},
        {"r6k/4PK2/8/8/8/8/8/8", "e8", true, "the white king does not count as cover"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen, 21);
        const TChessboard before = *pos;
        EXPECT_EQ(pos->IsPromotionSquareLostToBlack(Sq(c.square)), c.expected);
        EXPECT_TRUE(SameBoard(before, *pos));
    }
}

} // namespace
