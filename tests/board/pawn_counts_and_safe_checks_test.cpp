// Black pawn move counts and the static safe check of one white piece.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

void ExpectUnchanged(const TChessboard& before, const TChessboard& after) {
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)));
}

TEST(BlackPawnMoveCounts, AllPawns) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"4k3/4p3/8/8/8/8/8/4K3", 2},     // single and double push
        {"4k3/4p3/4N3/8/8/8/8/K7", 0},    // blocked
        {"4k3/8/8/8/8/8/1p6/R3K3", 8},    // push and capture onto the 1st rank, four kinds each
        {"4k3/3p4/2B5/8/8/8/8/4K3", 1},   // pinned on the diagonal: only the capture along it
        {"4k3/4p3/3B4/8/8/8/8/K3R3", 2},  // pinned on the file: pushes only
        {"4k3/2p5/8/1B6/8/8/8/4K3", 1},   // in check: only c7-c6 blocks
        {"4k3/2p5/8/1B6/8/8/8/4RK2", 0},  // double check
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CountBlackPawnMoves(), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

TEST(BlackPawnMoveCounts, OnePawn) {
    TestPosition tp("4k3/4p2p/7P/4P3/8/8/8/K7", 8);
    EXPECT_EQ(tp->CountBlackPawnMovesFrom(4, 6), 1); // e5 taken: e6 only
    EXPECT_EQ(tp->CountBlackPawnMovesFrom(7, 6), 0); // h7 blocked by h6
}

TEST(WhitePieceSafeCheck, StaticJudgement) {
    const struct {
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"4k3/4p3/8/8/4N3/8/8/K7", "e4", false},   // both knight checks land on squares the pawn covers
        {"4k3/2p5/8/8/4N3/8/8/K7", "e4", true},    // Nf6+ is not covered
        {"8/7k/8/8/3b4/8/1R6/K7", "b2", false},    // the rook is pinned: its checks are illegal
        {"8/7k/8/8/8/8/1R6/K7", "b2", true},
        {"8/8/8/8/R1K4k/8/8/8", "c4", true},       // the king steps off the rank and unmasks the rook
        {"8/8/8/8/N1K4k/8/8/8", "c4", false},      // nothing behind the king
        {"7k/8/8/8/3N4/8/1B6/K7", "d4", true},     // the knight unmasks the bishop
        {"7k/8/8/8/8/8/8/K7", "e4", false},        // empty square
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition white(c.fen, 3);
        const TChessboard before = *white;
        EXPECT_EQ(white->HasWhitePieceSafeCheckStatic(Sq(c.square)), c.expected);
        ExpectUnchanged(before, *white);
        // With Black to move (not in check) the answer is the one after a pass.
        TestPosition black(c.fen, 4);
        EXPECT_EQ(black->HasWhitePieceSafeCheckStatic(Sq(c.square)), c.expected);
    }
}

TEST(WhitePieceSafeCheck, BlackInCheckToMoveGivesNoAnswer) {
    TestPosition tp("R3k3/8/8/8/4N3/8/8/K7", 4);
    ASSERT_NE(tp->m_nBlackChecker, kNoSquare);
    EXPECT_FALSE(tp->HasWhitePieceSafeCheckStatic(Sq("e4")));
}

} // namespace
