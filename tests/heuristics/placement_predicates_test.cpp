// Placement, material and last-move predicates of the heuristics. Every case
// also checks that the position is left byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "search/search_context.h"
#include "support/position_cases.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using TCase = TPositionCase;

// These wrappers give each predicate the one shape a case row can hold, an int from a board, so
// yes/no answers and counts are compared with the expected value in the same way.
int Bishops(TChessboard& b) { return b.CountWhiteBishopsReachingBlackKingZone(); }
int Heavy(TChessboard& b) { return b.CountWhiteQueensReachingBlackKingZone(); }
// Binds a square name to the predicate as zero-based file and rank: "d7" becomes file 3, rank 6.
// The lambda keeps the bare pointer, which holds for the string literals used in the rows; text
// that dies before the case runs must not be passed.
std::function<int(TChessboard&)> OnLine(const char* sq) {
    return [sq](TChessboard& b) { return int(b.IsSquareOnWhiteRookOrQueenLine(int8_t(sq[0] - 'a'), int8_t(sq[1] - '1'))); };
}
// Same binding as OnLine. "a1" becomes file 0, rank 0, a corner where three of the four diagonal
// neighbours lie off the board.
std::function<int(TChessboard&)> BishopBeside(const char* sq) {
    return [sq](TChessboard& b) { return int(b.IsBlackBishopDiagonallyAdjacent(int8_t(sq[0] - 'a'), int8_t(sq[1] - '1'))); };
}
int ContactCheck(TChessboard& b) { return b.HasWhiteQueenSafeContactCheck(); }
int LoneQueen(TChessboard& b) { return b.IsLoneQueenMatePlausible(); }
int RookPlacement(TChessboard& b) { return b.TestBlackRookPlacement(); }
int Feasible(TChessboard& b) { return b.IsMatingSetupFeasible(); }

// Neighbouring rows differ in one feature, so a changed answer points at that feature. The bishop
// on e4 runs over f5 and g6 to h7 beside the king on h8, and a pawn on f5 alone turns 1 into 0. In
// the guarded contact check the queen goes from h1 to b7, where the king on b6 protects her.
TEST(PlacementPredicates, KingZoneLinesAndChecks) {
    RunPositionCases({
        {"bishop on a free diagonal three away", "7k/8/8/8/4B3/8/8/K7", 1, Bishops, 1},
        {"bishop with a piece on the diagonal", "7k/8/8/5P2/4B3/8/8/K7", 1, Bishops, 0},
        {"knight three and two away", "7k/8/4N3/8/8/8/8/K7", 1, Bishops, 1},
        {"knight three and three away", "7k/8/8/4N3/8/8/8/K7", 1, Bishops, 0},
        {"rook two files and three ranks away", "7k/8/8/8/5R2/8/8/K7", 1, Heavy, 0},
        {"rook one file away walks up", "7k/8/8/8/6R1/8/8/K7", 1, Heavy, 1},
        {"rook walk blocked", "7k/8/6p1/8/6R1/8/8/K7", 1, Heavy, 0},
        {"rook line through one piece", "k7/8/8/3p4/8/8/8/K2R4", 1, OnLine("d7"), 1},
        {"rook line through two pieces", "k7/3p4/8/3p4/8/8/8/K2R4", 1, OnLine("d8"), 0},
        {"queen on the rank", "k7/8/8/8/8/8/8/K1Q3n1", 1, OnLine("h1"), 1},
        {"not on a rook line", "k7/8/8/8/8/8/8/K2R4", 1, OnLine("e5"), 0},
        {"guarded contact check", "k7/8/1K6/8/8/8/8/7Q", 1, ContactCheck, 1},
        {"unguarded contact check is taken", "k7/8/8/8/8/8/8/1Q4K1", 1, ContactCheck, 0},
        {"check from two away never counts", "k7/8/2K5/8/8/8/8/2Q5", 1, ContactCheck, 0},
    });
}

// Here too rows are built as contrasts. With the king free on e5 the lone queen gives 0, and an
// added white rook on e1 gives 1 with nothing else changed. The black rook on e3 is well placed
// until a white knight stands on g1. Queen and knight pass only against the cornered king.
TEST(PlacementPredicates, MaterialRookAndSetUp) {
    RunPositionCases({
        {"lone queen against queen and pawn, king boxed", "k7/7p/1K6/8/8/8/8/3Q3q", 1, LoneQueen, 1},
        {"lone queen against queen and pawn, king free", "8/7p/8/4k3/8/8/8/K2Q3q", 1, LoneQueen, 0},
        {"more white material: always plausible", "8/7p/8/4k3/8/8/8/K2QR2q", 1, LoneQueen, 1},
        {"rook next to its king", "8/8/8/3rk3/8/8/8/K7", 1, RookPlacement, 0},
        {"rook on the king's diagonal", "8/8/8/4k3/8/2r5/8/K7", 1, RookPlacement, 0},
        {"rook attacked by White", "8/8/8/4k3/8/8/8/K3r2R", 1, RookPlacement, 0},
        {"rook two ranks off with a white knight", "8/8/8/4k3/8/4r3/8/K5N1", 1, RookPlacement, 0},
        {"rook well placed", "8/8/8/4k3/8/4r3/8/K7", 1, RookPlacement, 1},
        {"black bishop diagonally beside", "8/8/8/4k3/8/8/1b6/K7", 1, BishopBeside("a1"), 1},
        {"black bishop straight beside", "8/8/8/4k3/8/8/b7/K7", 1, BishopBeside("a1"), 0},
        {"white bishop diagonally beside", "8/8/8/4k3/8/8/1B6/K7", 1, BishopBeside("a1"), 0},
        {"black bishop on h8 beside g7", "7b/8/8/4k3/8/8/8/K7", 1, BishopBeside("g7"), 1},
        {"queen and knight, king with flights", "8/8/8/4k3/8/8/8/KQN5", 1, Feasible, 0},
        {"queen and knight, king boxed", "k7/8/1K6/8/8/8/8/1QN5", 1, Feasible, 1},
        {"no minor piece with two officers", "k7/8/1K6/8/8/8/8/1QR5", 1, Feasible, 0},
        {"two heavy pieces and more material", "k7/8/1K6/8/8/8/8/QRRN4", 1, Feasible, 0},
    });
}

TEST(PlacementPredicates, FreshPromotionAndLastMoves) {
    {
        // The last move is written into the board by hand instead of being played, so the
        // promotion kind and the root's plies can be varied while the squares stay the same.
        TestPosition p("k7/8/8/8/8/8/8/1r5K", 3);
        p->m_move = Mv("b2", "b1", PK_ROOK);
        p->m_shPliesAtRoot = 5;
        EXPECT_EQ(p->HasBlackOfficersWithoutFreshPromotion(), 0);
        // With the root at 3, the number of plies the position was built with, the same promotion
        // no longer discounts the rook and the answer turns to 1.
        p->m_shPliesAtRoot = 3;
        EXPECT_EQ(p->HasBlackOfficersWithoutFreshPromotion(), 1);
        p->m_shPliesAtRoot = 5;
        // The root is back at 5, so only the absent promotion kind can explain why the rook counts
        // here.
        p->m_move = Mv("b2", "b1");
        EXPECT_EQ(p->HasBlackOfficersWithoutFreshPromotion(), 1);
    }
    {
        // A line: black pawn b2-b1=R, white pass, the rook leaves b1, the
        // white king steps back and forth.
        TestPosition p("k7/8/8/8/8/6K1/1p6/8", 6);
        // Each Play starts from the board the previous one returned, which gives the later
        // predicates a chain of earlier moves to look back on. The ASSERT after each step stops
        // the test before a null board is used.
        TChessboard* a = p.Play(*p, Mv("b2", "b1", PK_ROOK));
        ASSERT_NE(a, nullptr);
        TChessboard* b = p.Play(*a, Mv("g3", "h3"));
        ASSERT_NE(b, nullptr);
        TChessboard* c = p.Play(*b, Mv("b1", "b5"));
        ASSERT_NE(c, nullptr);
        // In c the rook that just went b1-b5 is the piece that appeared on b1 two plies earlier.
        // In b the last mover is the white king, so the answer must be no.
        EXPECT_TRUE(c->IsLastMovedPieceBlackPromotedPiece());
        EXPECT_FALSE(b->IsLastMovedPieceBlackPromotedPiece());
        TChessboard* d = p.Play(*c, Mv("h3", "g3"));
        ASSERT_NE(d, nullptr);
        // h3-g3 undoes the g3-h3 of two plies before. The rook's b1-b5 in c does not undo b2-b1.
        EXPECT_TRUE(d->IsMoveBackToPreviousSquare());
        EXPECT_FALSE(c->IsMoveBackToPreviousSquare());
        // A pass two plies after the same pass goes back too (one-colour
        // play passes with the king standing).
        TChessboard passes[3] = {*p, *p, *p};
        // The three copies are linked by hand through m_pParent, so passes[2] finds passes[0] two
        // plies up. A pass is a move whose start and target are the same square.
        passes[0].m_move = TChessMove{Sq("g3"), Sq("g3"), 0, 0};
        passes[1].m_pParent = &passes[0];
        passes[2].m_pParent = &passes[1];
        passes[2].m_move = TChessMove{Sq("g3"), Sq("g3"), 0, 0};
        EXPECT_TRUE(passes[2].IsMoveBackToPreviousSquare());
        passes[2].m_move = TChessMove{Sq("g3"), Sq("h3"), 0, 0};
        EXPECT_FALSE(passes[2].IsMoveBackToPreviousSquare());
        // The root is the start board, where the black king stands on a8. The white king's h3-g3
        // leaves that square alone, while a8-a7 starts from it.
        p.m_pContext->m_pRootBoard = &*p;
        EXPECT_FALSE(d->DoesMoveTouchRootBlackKingSquare());
        TChessboard* e = p.Play(*d, Mv("a8", "a7"));
        ASSERT_NE(e, nullptr);
        EXPECT_TRUE(e->DoesMoveTouchRootBlackKingSquare());
    }
}

} // namespace
