// What Black wins at once after White's move.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(ImmediateCapture, ValueAfterWhiteMove) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t evenTrade;
        int expected;
    } cases[] = {
        {"4k3/8/8/1B6/8/8/8/4R1K1", "a4", "b5", 0, 0},      // double check
        {"4k3/3N4/8/8/8/8/8/4R1K1", "e5", "d7", 0, 2},      // discovered check, the king takes the knight
        {"4k3/4N3/8/8/B7/8/8/6K1", "c6", "e7", 0, 3},       // the same without queens and rooks
        {"4k3/8/8/8/4Pp2/8/8/4K3", "e2", "e4", 0, 1},       // en passant wins the pawn
        {"4k3/8/8/8/4Pp2/8/8/2B1K3", "e2", "e4", 0, 0},     // e3 guarded
        {"7k/8/8/3n4/8/4Q3/8/4K3", "a3", "e3", 0, 9},       // a free knight takes the queen
        {"7k/8/8/8/4r3/8/4Q3/4K3", "d3", "e2", 0, 4},       // rook for queen
        {"7R/6k1/5b2/3N4/8/8/8/KQ6", "h1", "h8", 0, 2},     // Kxh8 leaves the bishop hanging: 5 - 3
        {"6k1/b7/8/8/3B4/2P5/8/K7", "f2", "d4", 1, 2},      // even trade counted one below
        {"6k1/b7/8/8/3B4/2P5/8/K7", "f2", "d4", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        tp.SetLastMove(c.from, c.to);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->EvaluateBlackImmediateCapture(c.evenTrade), c.expected);
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)));
    }
}

// The black king steps from g7 to h8: a hanging piece it left behind counts,
// one next to h8 stays guarded by the king.
TEST(ImmediateCapture, KingStepLeavesAPieceHanging) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"8/6k1/5b2/3N4/8/8/8/K7", 3},   // f6 hangs to the knight
        {"8/6k1/5b2/3N3n/8/8/8/K7", 0},  // f6 guarded by the h5 knight
        {"R5b1/6k1/8/8/8/8/8/K7", 0},    // g8 is attacked but next to h8
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->TestBlackKingStepTo(7, 7), c.expected);
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(TChessboard)));
    }
}

TEST(ImmediateCapture, LoneHeavyPieceIsRemembered) {
    TestPosition tp("4k3/3Q4/8/8/8/8/8/K7", 8);
    tp.SetLastMove("a2", "a1");
    EXPECT_EQ(tp->CanBlackWinLoneWhiteHeavyPiece(), 9);
    EXPECT_EQ(tp.m_pContext->m_nCapturableHeavyPieceSquare, Sq("d7"));

    // A knight move that hangs nothing: the lone rook's value stands.
    TestPosition knight("4k3/3R4/8/8/8/8/8/K5N1", 8);
    knight.SetLastMove("e2", "g1");
    EXPECT_EQ(knight->EvaluateBlackImmediateCapture(0), 5);
    EXPECT_EQ(knight.m_pContext->m_nCapturableHeavyPieceSquare, Sq("d7"));

    // Guarded: nothing to win, and nothing remembered.
    TestPosition guarded("4k3/3R4/8/1B6/8/8/8/K7", 8);
    guarded.SetLastMove("a2", "a1");
    EXPECT_EQ(guarded->EvaluateBlackImmediateCapture(0), 0);
    EXPECT_EQ(guarded.m_pContext->m_nCapturableHeavyPieceSquare, kNoSquare);
}

} // namespace
