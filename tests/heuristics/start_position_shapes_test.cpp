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

TEST(StartPositionShapes, LooseBlackOfficerBesideWhiteKing) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/3n4/4K3", 1},   // knight on d2, undefended
        {"4k3/8/8/8/8/2b5/3n4/4K3", 0}, // the bishop covers it
        {"4k3/8/8/8/8/8/3p4/4K3", 0},   // a pawn is no officer
        {"4k3/8/8/8/8/3n4/8/4K3", 0},   // not beside the king
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->HasLooseBlackOfficer(0), c.expected) << c.fen;
    }
}

TEST(StartPositionShapes, QueenAgainstPawnShieldAndFortifiedKing) {
    const struct {
        const char* fen;
        int shield;
    } shields[] = {
        {"6k1/5ppp/8/8/8/8/8/Q3K3", 1},   // lone queen, three pawns beside the king
        {"6k1/5pp1/7p/8/8/8/8/Q3K3", 0},  // one pawn stepped away
        {"6k1/5ppp/8/8/8/8/8/QR2K3", 0},  // a second officer
    };
    for (const auto& c : shields) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->DetectQueenAgainstPawnShield(), c.shield) << c.fen;
    }
    // Nine black men; every one near the king covered by another one.
    TestPosition crowded("5rrk/6pp/pppp1n2/8/8/8/8/Q3K3", 1);
    EXPECT_TRUE(crowded->IsBlackKingFortified(1));
    TestPosition eight("5rrk/6pp/ppp2n2/8/8/8/8/Q3K3", 1);
    EXPECT_FALSE(eight->IsBlackKingFortified(1)) << "eight men only";
    TestPosition gap("5rrk/6pp/pppp4/4n3/8/8/8/Q3K3", 1);
    EXPECT_FALSE(gap->IsBlackKingFortified(1)) << "h7 held by the king alone";
}

TEST(StartPositionShapes, PromotedQueenPawnCase) {
    TestPosition far("7k/8/8/8/8/8/p7/4K2Q", 15);
    EXPECT_TRUE(far->TestPromotedQueenPawnCase());
    TestPosition shortLine("7k/8/8/8/8/8/p7/4K2Q", 13);
    EXPECT_FALSE(shortLine->TestPromotedQueenPawnCase());
    TestPosition nearKing("8/8/8/8/8/1k6/p7/4K2Q", 15);
    EXPECT_FALSE(nearKing->TestPromotedQueenPawnCase());
}
