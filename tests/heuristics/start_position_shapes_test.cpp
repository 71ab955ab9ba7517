// Shapes the start-position analysis looks for: a shut-in white minor piece,
// a black king walled in on one side, a barrier of blocked black pawn chains.
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "support/test_position.h"

using testing_support::TestPosition;

TEST(StartPositionShapes, WhiteMinorPieceShutIn) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/1p1p4/2B1K3", 1},   // bishop between two second-rank pawns
        {"4k3/8/8/8/8/8/1p6/2B1K3", 0},     // one diagonal open
        {"4k3/8/8/8/8/8/1p1P4/2B1K3", 1},   // its own pawn closes the other
        {"4k3/8/8/8/8/8/1P1P4/2B1K3", 0},   // no black pawn shuts it in
        {"4k3/8/8/8/8/1P6/2p5/N3K3", 1},    // knight: b3 own pawn, c2 black pawn
        {"4k3/8/8/8/8/8/2p5/N3K3", 0},      // knight reaches b3
        {"4k3/8/8/8/8/8/1pBp4/4K3", 0},     // not on the first rank
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->HasWhiteMinorPieceShutIn(), c.expected) << c.fen;
    }
}

TEST(StartPositionShapes, BlackKingBoxedOnOneSide) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"8/8/8/3ppp2/4k3/R7/8/4K3", true},     // upper side own pawns, lower side swept by the rook
        {"8/8/8/3ppp2/4k3/8/8/4K3", false},     // only three squares closed
        {"8/8/8/3pp3/3pkp2/4p3/8/4K3", false},  // five closed, no whole side
        {"4k3/3ppp2/8/8/8/8/8/R3K3", false},    // on the edge
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->IsBlackKingBoxedOnOneSide(), c.expected) << c.fen;
    }
}

TEST(StartPositionShapes, BlackPawnBarrier) {
    const struct {
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        {"4k3/8/3p4/2pP4/1pP5/1P6/8/4KB2", 17, true},   // three blocked pawns in one chain
        {"4k3/8/3p4/2pP4/1pP5/1P6/8/4KB2", 15, false},  // too short
        {"4k3/8/3p4/2pP4/1pP5/1P6/8/4KN2", 17, false},  // no white bishop
        {"4k3/8/3p4/2p5/1pP5/1P6/8/4KB2", 17, false},   // the head of the chain can advance
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(tp->DetectBlackPawnBarrier(), c.expected) << c.fen;
    }
}
