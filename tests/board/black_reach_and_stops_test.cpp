// Reach of a black piece in one move, and White's take on a promotion square.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

void ExpectUnchanged(const TChessboard& before, const TChessboard& after) {
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)));
}

TEST(BlackReachTests, PieceAttacksSquareAfterMove) {
    const struct {
        const char* fen;
        const char* from;
        const char* target;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/N7/7K/8/r7", "a1", "a8", true},   // the rook takes on a4 and sees a8
        {"7k/8/8/8/n7/7K/8/r7", "a1", "a8", false},  // its own knight blocks the file
        {"4k2r/8/8/8/8/8/8/K7", "e8", "f3", true},   // castling puts the rook on f8
        {"4k2r/8/8/8/8/8/8/K4R2", "e8", "f3", false}, // f8 is attacked: no castling
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackPieceAttackSquareAfterMove(Sq(c.from), Sq(c.target)), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

TEST(BlackReachTests, AnyPieceReachesSquare) {
    const struct {
        const char* fen;
        const char* target;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/N7/7K/8/r7", "a8", true},
        {"7k/8/8/8/8/7K/8/8", "a8", false}, // the king alone is too far
        {"k7/8/8/8/8/8/8/K7", "c7", true},   // a king two steps away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(tp->CanBlackReachSquareLegally(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

TEST(PromotionStops, WhiteTakesOnPromotionSquare) {
    const struct {
        const char* fen;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"k7/8/8/8/8/8/3p4/4K3", "d2", true},   // the king steps onto d1
        {"k7/8/8/8/8/8/3p4/6K1", "d2", false},  // too far
        {"k7/8/8/8/8/8/3p4/R5K1", "d2", true},  // the rook on the 1st rank
        {"k7/8/8/8/8/3r4/3p4/4K3", "d2", false}, // the rook behind guards d1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 9);
        const TChessboard before = *tp;
        const uint8_t p = Sq(c.pawn);
        EXPECT_EQ(tp->CanWhiteTakeOnFirstRankSquare(int8_t(FileOf(p)), p), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

} // namespace
