// Capture tests with pieces lifted, the check set aside, or a move played on
// the squares alone; each leaves the position byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/test_position.h"

using namespace testing_support;

namespace {

bool Same(const TChessboard& a, const TChessboard& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

TEST(ChangedBoardCaptures, TwoLiftedIgnoresTheCheck) {
    // The bishop h4 checks; with the check set aside the bishop b3 takes on d5.
    TestPosition tp("4k3/8/4p3/8/5N1b/1B6/8/4K3", 1);
    ASSERT_EQ(tp->m_nWhiteChecker, Sq("h4"));
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->CanWhiteTakeOnSquareWithTwoLifted(3, 4, Sq("f4"), Sq("e6")));
    EXPECT_TRUE(Same(before, *tp));
    EXPECT_FALSE(tp->CanWhiteTakeArrivingBlackPiece(3, 4, Sq("f4")));
    EXPECT_TRUE(Same(before, *tp));
}

TEST(ChangedBoardCaptures, FirstRankSquare) {
    struct Case {
        const char* fen;
        bool takes;
    };
    const Case cases[] = {
        // The king on a2 cannot take on a1, which the rook h1 guards.
        {"4k3/8/8/8/8/8/Kp6/7r", false},
        {"4k3/8/8/8/8/8/KpN5/7r", true},
        {"4k3/8/8/8/8/8/Kp6/8", true},
        // The lifted pawn opens the rook's rank.
        {"4k3/8/8/8/8/8/1p6/1R5K", true},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteTakeOnFirstRankSquare(0, Sq("b2")), c.takes) << c.fen;
        EXPECT_TRUE(Same(before, *tp)) << c.fen;
    }
}

TEST(ChangedBoardCaptures, SquareAttackedAfterMove) {
    struct Case {
        const char* fen;
        const char* move;
        const char* square;
        bool before, after;
    };
    const Case cases[] = {
        // Castling short: the rook stands on f8 for the test.
        {"4k2r/8/8/8/8/8/8/K7", "e8g8", "f1", false, true},
        // En passant takes both pawns off the rank.
        {"4k3/8/8/r2pP3/8/8/8/K7", "e5d6", "f5", false, true},
        // A promotion puts the new piece there.
        {"4k3/8/8/8/8/8/1p5K/8", "b2b1q", "g1", false, true},
        {"4k3/8/8/8/8/8/1p5K/8", "b2b1", "g1", false, false},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        const std::string m = c.move;
        uint8_t promotion = 0;
        if (m.size() == 5 && m[4] == 'q') promotion = PK_QUEEN;
        const TChessMove move = Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str(), promotion);
        const int8_t f = int8_t(FileOf(Sq(c.square))), r = int8_t(RankOf(Sq(c.square)));
        EXPECT_EQ(tp->IsSquareAttackedByBlack(f, r), c.before) << c.fen;
        EXPECT_EQ(tp->IsSquareAttackedByBlackAfterMove(f, r, move), c.after) << c.fen;
        EXPECT_TRUE(Same(before, *tp)) << c.fen;
    }
}
