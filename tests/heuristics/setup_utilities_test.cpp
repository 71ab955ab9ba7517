// Small services of the start-position analysis and the root drivers.
#include <gtest/gtest.h>

#include <vector>

#include "heuristics/heuristic_setup.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::Sq;
using testing_support::TestPosition;

namespace {

// The zeroed list makes m_nCount start at 0 and serve as the write index. Order and repeats are
// kept, which the filter test needs.
TSquareList ListOf(std::initializer_list<const char*> squares) {
    TSquareList list{};
    for (const char* s : squares) list.m_aSquares[list.m_nCount++] = Sq(s);
    return list;
}

std::vector<uint8_t> Squares(const TSquareList& list) {
    return std::vector<uint8_t>(list.m_aSquares, list.m_aSquares + list.m_nCount);
}

} // namespace

TEST(SetupUtilities, RemoveMovesInVectorComparesSquaresAndPromotionOnly) {
    TChessMove moves[] = {Mv("e2", "e4"), Mv("e2", "e4"), Mv("d2", "d4"), Mv("e7", "e8", PK_QUEEN),
                          Mv("e7", "e8", PK_KNIGHT)};
    // The listed move scores 5 and the known one -3, yet both copies of e2-e4 must go: the score
    // takes no part in the match.
    moves[0].m_nScore = 5;
    TChessMove known = Mv("e2", "e4");
    known.m_nScore = -3;
    const std::vector<TChessMove> vector = {known, Mv("e7", "e8", PK_QUEEN)};
    // Both e2-e4 and the queen promotion go; d2-d4 and the knight promotion close up to indexes 0
    // and 1 in their old order.
    const uint8_t count = RemoveMovesInVector(nullptr, 5, moves, vector);
    ASSERT_EQ(count, 2);
    EXPECT_TRUE(moves[0].m_nFrom == Sq("d2") && moves[0].m_nTo == Sq("d4"));
    EXPECT_TRUE(moves[1].m_nTo == Sq("e8") && moves[1].PromotionKind() == PK_KNIGHT);
    EXPECT_EQ(RemoveMovesInVector(nullptr, 2, moves, {}), 2);
}

// Half the plies, rounded down, must reach the pawn's steps plus one. From a7 that is 12 / 2 = 6
// >= 5 + 1, while 11 / 2 = 5 falls short.
TEST(SetupUtilities, LeadingBlackPawnPromotesInTime) {
    const struct {
        const char* fen;
        int plies;
        bool inTime;
    } cases[] = {
        {"4k3/8/8/8/8/8/p7/4K3", 4, true},  // 2 >= 1 + 1
        {"4k3/8/8/8/8/8/p7/4K3", 3, false},
        {"4k3/p7/8/8/8/8/8/4K3", 12, true}, // the start rank counts 5
        {"4k3/p7/8/8/8/8/8/4K3", 11, false},
        {"4k3/7p/8/8/8/8/p7/4K3", 4, true}, // the pawn nearest its goal decides
        {"4k3/8/8/8/8/8/8/4K3", 99, false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, c.plies);
        EXPECT_EQ(p->CanLeadingBlackPawnPromoteInTime(), c.inTime) << c.fen << " " << c.plies;
    }
}

// The open line counts, not how the piece moves: the bishop on a3 reaches d3 along the rank, while
// the knight on e1 fails behind the e2 pawn although it could jump to d3.
TEST(SetupUtilities, ReachingTheBlackKingZoneAlongALine) {
    const struct {
        const char* fen;
        const char* square;
        bool reaches;
    } cases[] = {
        {"8/8/8/8/R3k3/8/8/4K3", "a4", true},
        {"8/8/8/8/4k3/RN6/8/4K3", "a3", true},   // a rook passes the b3 knight
        {"8/8/8/8/4k3/RN1P4/8/4K3", "a3", false}, // ... but not onto the d3 pawn
        {"8/8/8/8/4k3/BN6/8/4K3", "a3", false},  // another piece is blocked
        {"8/8/8/8/4k3/B7/8/4K3", "a3", true},
        {"8/8/8/8/4k3/8/8/4R1K1", "e1", true},   // along the file up to e3
        {"8/8/8/8/4k3/8/4P3/4N1K1", "e1", false},
        {"8/8/8/8/4k3/8/8/3R2K1", "d1", true},   // one file off the king
        {"8/8/8/8/4k3/8/8/R5K1", "a1", false},   // far on both axes
        {"8/8/8/8/4k3/5N2/8/6K1", "f3", true},   // next to the king
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 9);
        EXPECT_EQ(p->CanReachBlackKingZoneAlongLine(Sq(c.square)), c.reaches) << c.fen << " " << c.square;
    }
}

TEST(SetupUtilities, SquareFiltersKeepOrderAndListNoSquareTwice) {
    TestPosition p("8/8/8/3q4/R3k3/8/8/B3K2R", 9);
    TSquareList out{};
    const TSquareList in = ListOf({"a4", "b2", "a4", "d5", "a1", "h1"});
    // b2 is empty and a1 holds a bishop, so both drop out. The black queen on d5 counts like the
    // white rooks, and the second a4 is skipped.
    FilterSquaresWithRookOrQueen(p->m_aSquares, out, in);
    EXPECT_EQ(Squares(out), (std::vector<uint8_t>{Sq("a4"), Sq("d5"), Sq("h1")}));
    TSquareList near{};
    // a4 shares the king's rank and passes from four files away; h1, three files and three ranks
    // off, does not.
    p->FilterSquaresNearBlackKing(near, ListOf({"a4", "h1", "a4", "d5"}));
    EXPECT_EQ(Squares(near), (std::vector<uint8_t>{Sq("a4"), Sq("d5")}));
}
