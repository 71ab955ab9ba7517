// Tests that run at every node of the mate search must not touch the heap.
#include <gtest/gtest.h>

#include <cstddef>

#include "board/chessboard.h"
#include "heuristics/king_routes.h"
#include "support/counted_allocation.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(PerNodeAllocation, TheCounterSeesAnAllocation) {
    volatile std::size_t size = 16;
    EXPECT_EQ(AllocationsDuring([&] { ::operator delete(::operator new(size)); }), 1);
}

TEST(PerNodeAllocation, ReplyScoringAllocatesNothing) {
    // Several accepted replies, none dangerous, so the list is sorted.
    const char* fens[] = {"7k/6pp/8/8/8/8/8/K1Q5", "4k3/pppp4/8/8/8/8/8/K1Q5", "7k/8/8/8/8/8/8/K1Q5"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 2);
        TChessMove replies[kMaxMoves];
        uint8_t n = 0;
        for (uint8_t s = 0; s < 64; ++s)
            if (IsBlackPiece(tp->m_aSquares[s])) n += tp->GenerateBlackPieceMoves(s, replies + n);
        ASSERT_GT(n, 1);
        uint8_t accepted = 0;
        EXPECT_EQ(AllocationsDuring([&] { accepted = tp->ScoreBlackRepliesForEscape(n, replies); }), 0);
        ASSERT_NE(accepted, 255);
        for (uint8_t i = 1; i < n; ++i) EXPECT_LE(replies[i - 1].m_nScore, replies[i].m_nScore);
    }
}

TEST(PerNodeAllocation, SquareSortByDistanceAllocatesNothingAndKeepsTies) {
    TSquareList list{};
    for (const char* s : {"h8", "a1", "e5", "d4", "e3", "c5", "g2"}) list.m_aSquares[list.m_nCount++] = Sq(s);
    EXPECT_EQ(AllocationsDuring([&] { SortSquaresByDistance(list, Sq("d5")); }), 0);
    // Nearest first; equal keys (e5, d4, c5; h8, a1) keep their list order.
    const char* expected[] = {"e5", "d4", "c5", "e3", "g2", "h8", "a1"};
    for (int i = 0; i < 7; ++i) EXPECT_EQ(list.m_aSquares[i], Sq(expected[i])) << i;
}

} // namespace
