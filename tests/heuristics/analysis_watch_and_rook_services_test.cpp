// Services of the start-position analysis: the watched list set from a
// square list, the watched black pawns, and the king's neighbours that a
// white rook sees.
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(WatchedListSetting, StoresSquaresAndSwitchesTheWatchOn) {
    TestPosition tp("k7/pn6/8/8/8/8/8/6K1", 3);
    const uint8_t squares[] = {Sq("a7"), Sq("b7")};
    tp->SetDontLetFigureUnblockList(2, squares);
    EXPECT_TRUE(tp->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(tp.m_pContext->m_nWatchedFigureCount, 2);
    EXPECT_EQ(tp->m_aWatchedFigures[0], Sq("a7"));
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("b7"));
    // 255 marks an unused entry, so the slot after the second square shows where the list ends.
    EXPECT_EQ(tp->m_aWatchedFigures[2], 255);
    // b7 holds a knight, so two watched squares give only one watched pawn.
    EXPECT_EQ(tp->CountWatchedBlackPawns(), 1);
}

TEST(WatchedListSetting, LongListIsCutToEightAndRootKindTwoKeepsNoList) {
    TestPosition tp("k7/8/8/8/8/8/8/6K1", 3);
    uint8_t squares[12];
    // Each entry holds its own index, so a 7 in the last kept slot shows that the cut drops the
    // tail, 8 to 11, and not the head.
    for (uint8_t i = 0; i < 12; ++i) squares[i] = i;
    tp->SetDontLetFigureUnblockList(12, squares);
    EXPECT_EQ(tp.m_pContext->m_nWatchedFigureCount, 8);
    EXPECT_EQ(tp->m_aWatchedFigures[7], 7);

    TestPosition other("k7/p7/8/8/8/8/8/6K1", 3);
    // The root kind has to be set before the call, which depends on it: with kind 2 neither the
    // flag nor the count changes, although a7 holds a black pawn.
    other->m_nRootKind = 2;
    const uint8_t pawn[] = {Sq("a7")};
    other->SetDontLetFigureUnblockList(1, pawn);
    EXPECT_FALSE(other->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(other.m_pContext->m_nWatchedFigureCount, 0);
}

TEST(WatchedBlackPawns, BelowTheRootTheStartingSquaresCount) {
    // The watched pawn moved a7-a6 after the list was set: below the root it
    // still counts, by the root position.
    TestPosition tp("k7/8/p7/8/8/8/8/6K1", 3);
    tp.SetLastMove("a7", "a6");
    // One ply more at the root than plies left puts this position one ply below the root, where
    // the root squares decide.
    tp->m_shPliesAtRoot = uint16_t(tp->m_shPliesLeft + 1);
    tp.m_pContext->m_nWatchedFigureCount = 1;
    tp.m_pContext->m_aWatchedFigureSquares[0] = Sq("a6");
    tp.m_pContext->m_aWatchedFigureRootSquares[0] = Sq("a7");
    tp->m_aWatchedFigures[0] = Sq("a6");
    EXPECT_EQ(tp->CountWatchedBlackPawns(), 1);
    // Only the root square changes. The pawn still stands on a6 and is still listed there, yet the
    // count drops to 0.
    tp.m_pContext->m_aWatchedFigureRootSquares[0] = Sq("b7");
    EXPECT_EQ(tp->CountWatchedBlackPawns(), 0);
}

// A blocker's own square still counts, so the knight on d6 leaves 1 and not 0. With two rooks, a6
// gives d6, e6, f6 and d1 gives d4, d5, d6; the shared d6 counts once, so 3 + 3 - 1 = 5.
TEST(KingNeighboursOnWhiteRookLines, CountsSquaresARookSeesFirst) {
    const struct {
        const char* name;
        const char* fen;
        int expected;
    } cases[] = {
        {"no rook", "8/8/8/4k3/8/8/8/6K1", 0},
        {"rook on the a-file row of d6..f6: the three squares of rank 6", "8/8/R7/4k3/8/8/8/6K1", 3},
        {"a queen does not count", "8/8/Q7/4k3/8/8/8/6K1", 0},
        {"a knight on d6 hides the rook from e6 and f6", "8/8/R2n4/4k3/8/8/8/6K1", 1},
        {"rook on the d-file sees d4, d5 and d6", "8/8/8/4k3/8/8/8/3R2K1", 3},
        {"corner king: rook on b1 sees b7 and b8", "k7/8/8/8/8/8/8/1R4K1", 2},
        {"two rooks crossing count each square once", "8/8/R7/4k3/8/8/8/3R2K1", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 3);
        EXPECT_EQ(tp->CountKingNeighboursOnWhiteRookLines(), c.expected);
    }
}

// The count stops at 2, so three mobile pieces and two mobile pieces both give 2. Only the second
// list, which leaves the king alone, makes the effect of the watch visible.
TEST(BlackPiecesWithSafeMoveDLFU, WatchedFiguresAreLeftOutTheKingStays) {
    TestPosition tp("k7/8/3r4/8/8/5n2/8/7K", 3);
    EXPECT_EQ(tp->CountBlackPiecesWithSafeMoveDLFU(), 2); // no watch: as the plain count
    const uint8_t rook[] = {Sq("d6")};
    tp->SetDontLetFigureUnblockList(1, rook);
    EXPECT_EQ(tp->CountBlackPiecesWithSafeMoveDLFU(), 2); // king and knight
    const uint8_t both[] = {Sq("d6"), Sq("f3")};
    tp->SetDontLetFigureUnblockList(2, both);
    EXPECT_EQ(tp->CountBlackPiecesWithSafeMoveDLFU(), 1); // the king alone
    EXPECT_EQ(tp->CountBlackPiecesWithSafeMove(), 2);
}

// On the seventh rank the pawn has two ways to win: an uncovered promotion square, or a capture
// onto the last rank. The d8 rook covers e8, but exd8 works unless a king on c8 can recapture.
TEST(WhitePawnRace, SafePromotionOrRace) {
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"free promotion square nobody covers", "k7/4P3/8/8/8/8/8/6K1", "e7", true},
        {"not on the seventh rank", "k7/8/4P3/8/8/8/8/6K1", "e6", false},
        {"black king next to the promotion square", "5k2/4P3/8/8/8/8/8/6K1", "e7", false},
        {"blocked, and the blocking rook attacks the pawn", "4r3/k3P3/8/8/8/8/8/6K1", "e7", false},
        {"e8 covered, the unguarded d8 rook can be taken", "3r4/k3P3/8/8/8/8/8/6K1", "e7", true},
        {"e8 covered, the d8 rook guarded by its king", "2kr4/4P3/8/8/8/8/8/6K1", "e7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 3);
        EXPECT_EQ(tp->IsWhitePawnRaceWon(Sq(c.pawn)), c.expected);
    }
}

} // namespace
