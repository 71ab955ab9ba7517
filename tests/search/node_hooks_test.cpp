// Per-node hooks of the search nodes and the board services behind them.
#include <gtest/gtest.h>

#include "search/node_hooks.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(NodeHooks, RepetitionApartFromACapturedPawnSquare) {
    const struct {
        const char* rootFen;
        uint8_t restriction;
        uint8_t captured;
        const char* square;
        bool expected;
    } cases[] = {
        {"4k3/3p4/8/8/8/8/8/4K3", 0x10, BP, "d7", true},
        {"4k3/3p4/8/8/8/8/8/4K3", 0x20, BP, "d7", false}, // two captures
        {"4k3/3p4/8/8/8/8/8/4K3", 0x10, BN, "d7", false}, // not a pawn
        {"4k3/3p4/8/8/8/8/8/4K3", 0x10, uint8_t(BP | MARK), "d7", false}, // a blocked-marked pawn
        {"4k3/3p4/8/8/8/8/8/4K3", 0x14, BP, "d7", false}, // further restriction count
        {"4k3/8/8/8/8/8/1p6/4K3", 0x10, BP, "b2", true},  // far, but on the first two ranks
        {"4k3/8/8/8/8/1p6/8/4K3", 0x10, BP, "b3", false}, // far from the king
    };
    for (const auto& c : cases) {
        TestPosition root(c.rootFen, 5);
        TestPosition x("4k3/8/8/8/8/8/8/4K3", 5);
        x->m_nMoveRestriction = c.restriction;
        x.m_pContext->m_pRootBoard = &*root;
        x.m_pContext->m_aCapturedPieces[0] = c.captured;
        x.m_pContext->m_aCaptureSquares[0] = Sq(c.square);
        EXPECT_EQ(x->IsRepetitionApartFromSquare(), c.expected) << c.rootFen << " " << int(c.restriction);
    }
}

TEST(NodeHooks, RepetitionFoundOnTheStack) {
    TestPosition root("4k3/3p4/8/8/8/8/8/R3K3", 9);
    TestPosition x("4k3/8/8/8/8/8/8/4K3", 9);
    TSearchContext& ctx = *x.m_pContext;
    ctx.m_pRootBoard = &*root;
    ctx.m_aCapturedPieces[0] = BP;
    ctx.m_aCaptureSquares[0] = Sq("d7");
    x->m_nMoveRestriction = 0x10;
    TChessboard earlier = *root;
    earlier.m_aSquares[Sq("a1")] = 0;
    earlier.m_nMoveRestriction = 0;

    // Entry 6 holds the position two plies below the root (k = 4 here).
    x->m_shPliesLeft = 5;
    ctx.m_aBoardStack[6] = earlier;
    EXPECT_TRUE(x->IsRepetitionApartFromSquare());
    ctx.m_aBoardStack[6].m_nMoveRestriction = 0x10;
    EXPECT_FALSE(x->IsRepetitionApartFromSquare()) << "a restricted earlier position does not count";
    ctx.m_aBoardStack[6].m_nMoveRestriction = 0;
    x->m_shPliesLeft = 8; // k = 1: no earlier White-to-move position
    EXPECT_FALSE(x->IsRepetitionApartFromSquare());
}

TEST(NodeHooks, CountUnwatchedBlackOfficers) {
    TestPosition tp("r6k/8/2n5/8/4b3/8/8/K6q", 4);
    EXPECT_EQ(tp->CountUnwatchedBlackOfficers(), 2); // edge rook and queen do not count
    tp->m_aWatchedFigures[0] = Sq("c6");
    EXPECT_EQ(tp->CountUnwatchedBlackOfficers(), 2) << "entry beyond the watched count";
    tp.m_pContext->m_nWatchedFigureCount = 1;
    EXPECT_EQ(tp->CountUnwatchedBlackOfficers(), 1);
}

TEST(NodeHooks, OfficersBlockedAfterCapture) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/8/8/p7/R3K3", false},  // a pawn taken, no officers at all
        {"7k/8/8/8/8/8/n7/R3K3", true},   // the last officer taken
        {"7k/8/8/8/8/8/n6b/R3K3", false}, // an officer remains and may move
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 5);
        TChessboard* child = tp.Play(*tp, Mv("a1", "a2"));
        ASSERT_NE(child, nullptr) << c.fen;
        EXPECT_EQ(child->AreBlackOfficersBlockedAfterCapture(), c.expected) << c.fen;
    }
}

TEST(NodeHooks, CanAnyBlackOfficerMove) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"7k/6pp/8/8/8/8/8/K7", false}, // king and pawns only
        {"6kr/7p/8/8/8/8/8/K7", false}, // rook walled in by its own men
        {"7k/8/8/8/8/8/8/K6r", true},
        {"6kn/5p1p/6p1/8/8/8/8/K7", false}, // knight without a free jump
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        EXPECT_EQ(tp->CanAnyBlackOfficerMove(), c.expected) << c.fen;
    }
}

TEST(NodeHooks, BlackPawnMovesOnlyEnPassantAfterADoubleStep) {
    TestPosition tp("7k/8/8/8/3pP3/3P4/8/4K3", 4);
    EXPECT_FALSE(tp->CanBlackPieceMove(3, 3));
    tp.SetLastMove("e2", "e4");
    EXPECT_TRUE(tp->CanBlackPieceMove(3, 3));
}

TEST(NodeHooks, PinnedBlackPieceOnRank) {
    TestPosition pinned("4k3/8/2n5/8/B7/8/8/4K3", 3);
    EXPECT_EQ(pinned->FindPinnedBlackPieceOnRank(Sq("a6")), Sq("c6"));
    EXPECT_EQ(pinned->FindPinnedBlackPieceOnRank(Sq("e6")), 0) << "on the king's file";
    TestPosition free("4k3/8/2n5/8/8/8/8/4K3", 3);
    EXPECT_EQ(free->FindPinnedBlackPieceOnRank(Sq("a6")), 0);
    TestPosition alongRank("R1r1k3/8/8/8/8/8/8/4K3", 3);
    EXPECT_EQ(alongRank->FindPinnedBlackPieceOnRank(Sq("b8")), 0);
}

TEST(NodeHooks, CanBlackRecapture) {
    const struct {
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"8/8/8/3k4/3N4/8/8/4K3", "d4", true},        // the king takes
        {"8/8/8/3k4/3N4/2P5/8/4K3", "d4", false},     // defended: not by the king
        {"8/8/8/3k1n2/3N4/2P5/8/4K3", "d4", true},    // the knight takes
        {"8/8/8/R3kn2/3N4/8/8/4K3", "d4", true},      // in check: the king takes
        {"8/8/8/R3kn2/3N4/2P5/8/4K3", "d4", false},   // in check: only the king may take
        {"8/8/8/R3kN2/8/8/8/4K3", "f5", false},       // the rook's line runs through the king
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        EXPECT_EQ(tp->CanBlackRecapture(Sq(c.square)), c.expected) << c.fen;
        EXPECT_EQ(tp->m_aSquares[tp->BlackKingSquare()], BK);
    }
}

} // namespace
