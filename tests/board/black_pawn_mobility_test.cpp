// Whether a black pawn can move (pins by the pin rule, en passant), whether
// such a move frees a blocked black figure, and the watched-list lookups.
#include <gtest/gtest.h>

#include <string>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(BlackPawnMove, PinsAllowOnlyMovesAlongThePinLine) {
    struct Row {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    } rows[] = {
        {"free push", "4k3/8/8/4p3/8/8/8/4K3", "e5", true},
        {"pinned on the file: the push stays", "4k3/8/8/4p3/8/8/8/4RK2", "e5", true},
        {"pinned on the rank: neither push nor capture", "8/8/8/R3p2k/3N4/8/8/K7", "e5", false},
        {"unpinned on the rank", "8/8/8/4p2k/3N4/8/8/K7", "e5", true},
        {"pinned on the diagonal: takes the pinner", "7k/8/5p2/4B1N1/8/8/8/K7", "f6", true},
        {"pinned on the diagonal: nothing else", "7k/8/5p2/6N1/3B4/8/8/K7", "f6", false},
        {"edge file: the king on the edge decides", "8/8/k7/8/p7/1N6/8/R6K", "a4", true},
        {"blocked", "4k3/8/8/4p3/4P3/8/8/4K3", "e5", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.fen);
        TestPosition tp(r.fen, 2);
        EXPECT_EQ(tp->CanBlackPawnMove(Sq(r.pawn)), r.expected);
    }
    // A pawn marked as blocked may take but not push.
    TestPosition marked("4k3/8/8/4p3/8/8/8/4K3", 2);
    marked->m_aSquares[Sq("e5")] = BP | 0x20;
    EXPECT_FALSE(marked->CanBlackPawnMove(Sq("e5")));
    TestPosition markedTakes("4k3/8/8/4p3/3N4/8/8/4K3", 2);
    markedTakes->m_aSquares[Sq("e5")] = BP | 0x20;
    EXPECT_TRUE(markedTakes->CanBlackPawnMove(Sq("e5")));
    // On the a-file under the rook's pin the capture to b3 is refused.
    TestPosition blocked("8/8/k7/8/p7/RN6/8/7K", 2);
    EXPECT_FALSE(blocked->CanBlackPawnMove(Sq("a4")));
    TestPosition free("8/8/k7/8/p7/PN6/8/7K", 2);
    EXPECT_TRUE(free->CanBlackPawnMove(Sq("a4")));
}

TEST(BlackPawnMove, EnPassantAfterTheDoubleStep) {
    TestPosition tp("4k3/8/8/8/3pP3/3N4/8/4K3", 2);
    EXPECT_FALSE(tp->CanBlackPawnMove(Sq("d4"))); // no double step seen
    tp.SetLastMove("e2", "e4");
    EXPECT_TRUE(tp->CanBlackPawnMove(Sq("d4")));
    // A marked pawn beside its king on the rank takes en passant and keeps
    // its mark through the rank test.
    TestPosition marked("8/8/8/8/k2pP3/8/8/4K3", 2);
    marked.SetLastMove("e2", "e4");
    marked->m_aSquares[Sq("d4")] = BP | MARK;
    EXPECT_TRUE(marked->CanBlackPawnMove(Sq("d4")));
    EXPECT_EQ(marked->m_aSquares[Sq("d4")], BP | MARK);
}

TEST(BlackPawnMove, UnblockingAFigureNeedsAFittingNeighbour) {
    struct Row {
        const char* name;
        const char* fen;
        const char* figure;
        bool expected;
    } rows[] = {
        {"bishop, diagonal pawn", "4k3/8/8/8/8/2p5/1b6/K7", "b2", true},
        {"bishop, pawn on its file", "4k3/8/8/8/8/1p6/1b6/K7", "b2", false},
        {"rook, pawn on its file", "4k3/8/8/8/1r6/1p6/8/K7", "b4", true},
        {"knight, pawn a jump away", "4k3/8/8/8/8/2p5/8/Kn6", "b1", true},
        {"bishop, the pawn cannot move", "4k3/8/8/8/8/2p5/1bP5/K7", "b2", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + " " + r.fen);
        TestPosition tp(r.fen, 2);
        TSearchContext& ctx = *tp->m_pContext;
        ctx.m_nWatchedFigureCount = 1;
        ctx.m_nBlockedFigureCount = 1;
        ctx.m_aBlockedFigureSquares[0] = Sq(r.figure);
        EXPECT_EQ(tp->CanBlackPawnMoveUnblockFigure(), r.expected);
        ctx.m_nWatchedFigureCount = 0;
        EXPECT_FALSE(tp->CanBlackPawnMoveUnblockFigure()); // nothing watched
    }
}

TEST(WatchedFigureLookups, IndexAndHeavyPieceCount) {
    TestPosition tp("r3k3/8/8/8/8/2q5/1b6/K7", 3);
    TSearchContext& ctx = *tp->m_pContext;
    ctx.m_nWatchedFigureCount = 3;
    tp->m_aWatchedFigures[0] = Sq("b2");
    tp->m_aWatchedFigures[1] = kNoSquare; // captured
    tp->m_aWatchedFigures[2] = Sq("c3");
    tp->m_aWatchedFigures[5] = Sq("a8"); // beyond the count
    EXPECT_EQ(tp->FindWatchedFigureIndex(Sq("c3")), 2);
    EXPECT_EQ(tp->FindWatchedFigureIndex(Sq("a8")), 5);
    EXPECT_EQ(tp->FindWatchedFigureIndex(Sq("e8")), kNoSquare);
    EXPECT_EQ(tp->CountWatchedBlackRooksAndQueens(), 1);
    ctx.m_nWatchedHeavyAside = 2;
    EXPECT_EQ(tp->CountWatchedBlackRooksAndQueens(), 3);
}

} // namespace
