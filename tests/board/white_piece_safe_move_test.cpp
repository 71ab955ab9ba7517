// Safe move of a white piece: a legal move that does not simply lose it,
// judged without playing anything. Each row has a twin that differs in the
// one thing the answer turns on.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

namespace {

struct TSafeMoveCase {
    const char* fen; // White to move
    const char* square;
    bool expected;
    const char* why;
};

void ExpectSafeMove(const TSafeMoveCase& c, TestPosition& tp) {
    const TChessboard before = *tp;
    EXPECT_EQ(tp->HasWhitePieceSafeMove(Sq(c.square)), c.expected) << c.fen << " " << c.square << ": " << c.why;
    EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0) << c.fen;
    EXPECT_EQ(std::memcmp(before.m_aPieceCounts, tp->m_aPieceCounts, sizeof before.m_aPieceCounts), 0) << c.fen;
    EXPECT_EQ(before.m_nWhiteChecker, tp->m_nWhiteChecker) << c.fen;
}

} // namespace

TEST(WhitePieceSafeMove, NotInCheck) {
    const TSafeMoveCase cases[] = {
        {"4k3/8/8/8/8/1p6/n7/RB2K3", "a1", true, "the rook takes a knight at once, guarded or not"},
        {"4k3/8/8/8/8/1p6/b7/RB2K3", "a1", false, "a guarded bishop is no gain for the rook; nothing else"},
        {"4k3/8/8/8/8/p7/8/B3K3", "a1", false, "the pawn guards b2: the diagonal is given up at once"},
        {"4k3/8/8/8/8/8/8/B3K3", "a1", true, "the same diagonal unguarded"},
        {"4k3/8/8/8/8/2n5/1K6/R7", "a1", true, "a2 only the king defends: the walk goes on to a3"},
        {"4k3/8/8/8/8/2n5/8/R3K3", "a1", false, "a2 and b1 undefended: both lines end there"},
        {"4k3/8/8/8/2p5/pn6/P7/4K3", "a2", true, "a pawn takes even a guarded piece"},
        {"4k3/8/8/8/2p5/p7/P7/4K3", "a2", false, "a blocked pawn with nothing to take"},
        {"4k3/8/2p1p3/8/3P1N2/8/8/4K3", "d4", false, "two pawns against a knight's defence: 3 + 1 is not below 1"},
        {"4k3/8/2p5/8/3P1N2/8/8/4K3", "d4", true, "one attacker of the push square, defended"},
        {"4k3/4r3/8/8/8/8/4N3/4K3", "e2", false, "a pinned knight"},
        {"4k3/8/8/8/8/8/4N3/4K3", "e2", true, "a free knight"},
        {"4k3/8/8/8/8/8/8/4K3", "e1", false, "the king never counts"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        ExpectSafeMove(c, tp);
    }
}

TEST(WhitePieceSafeMove, EnPassantAfterTheDoubleStep) {
    const TSafeMoveCase c{"4k3/8/4n3/3pP3/8/8/8/4K3", "e5", true, "the only move takes en passant"};
    TestPosition tp(c.fen, 1);
    tp.SetLastMove("d7", "d5");
    ExpectSafeMove(c, tp);
    TestPosition twin(c.fen, 1);
    ExpectSafeMove({c.fen, "e5", false, "no double step: the pawn is stuck"}, twin);
}

TEST(WhitePieceSafeMove, InCheck) {
    const TSafeMoveCase cases[] = {
        {"4k3/8/8/8/8/3n4/8/4KB2", "f1", true, "the bishop takes the checking knight"},
        {"4k3/8/8/8/8/3n4/8/4K1B1", "g1", false, "no interposing against a knight"},
        {"4r2k/8/8/8/8/8/3Q4/4K3", "d2", false, "the queen does not interpose against a rook"},
        {"4r2k/8/8/1Q6/8/8/8/4K3", "b5", true, "the queen takes the checking rook"},
        {"4q2k/8/8/8/8/8/3Q4/4K3", "d2", true, "against the queen she interposes; the king takes back"},
        {"4r2k/8/8/8/Rb6/8/8/4K3", "a4", false, "double check"},
        {"7k/8/8/8/Rb6/8/8/4K3", "a4", true, "a single check: the rook takes the bishop"},
        {"4r2k/8/8/8/8/8/8/3BK3", "d1", true, "the bishop interposes and the king takes back"},
        {"4r2k/8/8/8/8/5p2/8/3BK3", "d1", false, "a pawn wins the interposed bishop at once"},
        {"4r2k/8/8/8/8/8/3R4/4K3", "d2", true, "the rook interposes and the king takes back"},
        {"4r2k/8/8/8/8/2n5/3R4/4K3", "d2", false, "a knight wins the interposed rook at once"},
        {"k7/8/8/8/1b6/8/2P5/1N2K3", "c2", true, "the pawn interposes; the knight takes back"},
        {"k7/8/8/8/1b6/8/2P5/4K3", "c2", false, "the bishop takes the interposed pawn for nothing"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        ExpectSafeMove(c, tp);
    }
}

// Discovered check: only the black king may take the moved piece.
TEST(WhitePieceSafeMove, WinTestsSeeTheDiscoveredCheck) {
    // The bishop leaves the b-file between the rook and the king: the knight
    // on a4 cannot take on c3, the king is too far.
    TestPosition tp("1k6/8/8/8/n7/8/1B6/1R2K3", 1);
    EXPECT_FALSE(tp->CanBlackWinMinorPieceMove(1, 1, 2, 2));
    TestPosition twin("1k6/8/8/8/n7/8/1B6/4K3", 1);
    EXPECT_TRUE(twin->CanBlackWinMinorPieceMove(1, 1, 2, 2));
    // The rook's test lets a knight win at once.
    EXPECT_TRUE(twin->CanBlackWinRookMove(1, 1, 2, 2));
}

TEST(WhitePieceSafeMove, TakeBackWithTwoLiftedIgnoresTheCheck) {
    // White is in check from e8; with d2 and c3 lifted the rook on a2
    // reaches e2 (the king may not: e8 covers it). The check byte is kept.
    TestPosition tp("4r2k/8/8/8/8/2n5/R2Q4/4K3", 1);
    const uint8_t checker = tp->m_nWhiteChecker;
    EXPECT_TRUE(tp->CanWhiteTakeOnSquareWithTwoLifted(4, 1, Sq("d2"), Sq("c3")));
    EXPECT_EQ(tp->m_nWhiteChecker, checker);
    TestPosition twin("4r2k/8/8/8/8/2n5/3Q4/4K3", 1);
    EXPECT_FALSE(twin->CanWhiteTakeOnSquareWithTwoLifted(4, 1, Sq("d2"), Sq("c3")));
}
