// Does the black king walk round a pin of its pawn? A rook pins the d2 pawn
// against the king on e2; after Ke1 White's only stops may lose the rook.
// The asked position comes back byte for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

bool ListsMove(const TChessMove* moves, int n, const TChessMove& m) {
    for (int i = 0; i < n; ++i)
        if (moves[i].m_nFrom == m.m_nFrom && moves[i].m_nTo == m.m_nTo) return true;
    return false;
}

} // namespace

TEST(PawnPinBreak, HandPositions) {
    const struct {
        const char* fen;
        int plies;
        const char* from;
        const char* to;
        bool broken;
    } cases[] = {
        // Ke1 steps off the pin; Rxd2 and Ra1+ (h8 bishop) both lose the rook.
        {"7b/R7/7K/8/8/8/3pk3/8", 15, "a7", "a2", true},
        // Too few plies left to ask.
        {"7b/R7/7K/8/8/8/3pk3/8", 13, "a7", "a2", false},
        // Without the bishop Ra1+ guards d1 alone, next to the king: d1=Q
        // Rxd1 Kxd1 still costs the rook, so that stop counts as undone too.
        {"8/R7/7K/8/8/8/3pk3/8", 15, "a7", "a2", true},
        // The king stands two files from the pawn.
        {"7b/R7/7K/8/8/8/3p1k2/8", 15, "a7", "a2", false},
        // Na5 leaves the b5-e2 diagonal although its jump points back along
        // it: the bishop's check is uncovered, so the pin is never asked
        // (the knight is pinned on the 4th rank and could not move at all).
        {"8/8/8/1B6/K1N4r/8/3pk3/8", 15, "c4", "a5", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->DoesBlackBreakPinOfPawn(Mv(c.from, c.to), Sq("d2"), Sq("d1")), c.broken)
            << c.fen << " plies " << c.plies;
        EXPECT_TRUE(SameBytes(before, *tp)) << c.fen << " plies " << c.plies;
    }
}

TEST(PawnPinBreak, DecidesWhetherThePinStopsThePawn) {
    const struct {
        int plies;
        bool listed;
    } cases[] = {{13, true}, {15, false}};
    for (const auto& c : cases) {
        TestPosition tp("7b/R7/7K/8/8/8/3pk3/8", c.plies);
        const TChessboard before = *tp;
        TChessMove moves[kMaxMoves];
        const int n = tp->ListWhiteMovesStoppingBlackMove(3, 1, 3, 0, moves);
        EXPECT_EQ(ListsMove(moves, n, Mv("a7", "a2")), c.listed) << "plies " << c.plies;
        EXPECT_TRUE(SameBytes(before, *tp)) << "plies " << c.plies;
    }
}
