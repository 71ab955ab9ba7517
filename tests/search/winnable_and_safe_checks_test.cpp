// Safe checks of either side and the black pieces White can win: facts the
// reply ordering reads at every node.
#include <gtest/gtest.h>

#include <ostream>

#include "heuristics/special_heuristics.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The heuristics field holds the rule bits switched on for the row, 0 for none; a null expected
// square means that nothing is winnable.
struct TSquareCase {
    const char* name;
    const char* fen; // Black to move
    uint32_t heuristics;
    const char* expected; // nullptr: none
};
// GoogleTest finds this overload through the type's namespace and prints the row's name for a
// failing parameter instead of its raw bytes.
void PrintTo(const TSquareCase& c, std::ostream* os) { *os << c.name; }

// Neighbouring rows change one fact. The bishop on a2 hits the d5 knight in both knight rows, but
// a king on e6 defends it and one on f7 does not. In the row with two targets both the d5 queen
// and the h4 rook are hit, and the queen must be the one returned.
const TSquareCase kWinnableOfficer[] = {
    {"rook hit by a pawn although defended", "k7/8/4p3/3r4/2P5/8/8/K7", 0, "d5"},
    {"knight held by its king next to it", "8/8/4k3/3n4/8/8/B7/K7", 0, nullptr},
    {"knight with its king two squares away", "8/5k2/8/3n4/8/8/B7/K7", 0, "d5"},
    {"queen hit by a bishop", "7k/8/8/3q4/8/8/B7/K7", 0, "d5"},
    {"sweeping rook ignores the bishop", "7k/8/8/3q4/8/8/B7/K7", SH_SWEEPINGWHITEROOK, nullptr},
    {"queen before rook", "7k/8/8/3q4/7r/8/B7/K6R", 0, "d5"},
    {"undefended rook", "7k/8/8/8/7r/8/8/K6R", 0, "h4"},
};

class WinnableOfficerTest : public ::testing::TestWithParam<TSquareCase> {};

TEST_P(WinnableOfficerTest, Square) {
    const TSquareCase& c = GetParam();
    TestPosition pos(c.fen, 2);
    // The rule bits are not part of the FEN, so they are set on the finished position before the
    // query reads them.
    pos->m_nSpecialHeuristics = c.heuristics;
    EXPECT_EQ(pos->FindWinnableBlackOfficer(), c.expected ? Sq(c.expected) : kNoSquare);
}
INSTANTIATE_TEST_SUITE_P(Cases, WinnableOfficerTest, ::testing::ValuesIn(kWinnableOfficer));

TEST(WinnablePiecesTest, ListsWithGain) {
    // The gain tells apart pieces that are all listed: an undefended rook on d5 gives 0 when only
    // the queen hits it, but 1 when a knight does.
    struct {
        const char* fen;
        int count;
        const char* square;
        uint8_t gain;
        const char* marked = nullptr; // a black pawn given the set-up's mark (0xA2)
    } const rows[] = {
        {"7k/8/8/3r4/8/8/8/K2Q4", 1, "d5", 0}, // undefended, only the queen hits it
        {"7k/8/8/3r4/8/2N5/8/K7", 1, "d5", 1}, // undefended, hit by a knight
        {"7k/8/4p3/3r4/8/2N5/8/K7", 0, nullptr, 0}, // defended, no pawn hits it
        {"7k/8/4p3/3r4/2P5/8/8/K7", 1, "d5", 1}, // defended, a pawn hits it
        {"7k/8/4p3/3q4/8/2N5/8/K7", 1, "d5", 1}, // defended queen hit by a knight
        {"7k/8/8/3p4/8/2N5/8/K7", 1, "d5", 0, "d5"}, // marked pawn: listed by its code
        {"7k/8/8/3p4/8/8/8/K7", 0, nullptr, 0, "d5"}, // marked pawn nobody hits
    };
    for (const auto& r : rows) {
        TestPosition pos(r.fen, 2);
        // No FEN letter stands for a marked pawn, so its code is written over the plain pawn once
        // the board is set up.
        if (r.marked) pos->m_aSquares[Sq(r.marked)] = uint8_t(BP | MARK);
        // Sixteen entries have room for every piece one side can own.
        uint8_t squares[16], gains[16];
        const uint8_t n = pos->ListWinnableBlackPieces(squares, gains);
        ASSERT_EQ(n, r.count) << r.fen;
        // With a count of 0 the arrays may still be uninitialised, so the first entry is read only
        // when one piece was listed.
        if (n == 1) {
            EXPECT_EQ(squares[0], Sq(r.square)) << r.fen;
            EXPECT_EQ(gains[0], r.gain) << r.fen;
        }
    }
}

struct TCheckCase {
    const char* name;
    const char* fen;
    int plies; // odd: White to move
    bool expected;
};
void PrintTo(const TCheckCase& c, std::ostream* os) { *os << c.name; }

// The pawn rows differ in the black king: after f3-f2+ a king on g3 guards f2, while from h4 it
// does not and White's king can take the pawn.
const TCheckCase kBlackSafeCheck[] = {
    {"White in check", "r6k/8/8/8/8/8/8/K7", 3, true},
    {"after a white pass", "1r5k/8/8/8/8/8/8/K7", 3, true},
    {"pawn check held by the king", "8/8/8/8/8/5pk1/8/4K3", 2, true},
    {"pawn check the king takes", "8/8/8/8/7k/5p2/8/4K3", 2, false},
    {"no check at all", "7k/8/8/8/8/8/8/K7", 2, false},
};
class BlackSafeCheckTest : public ::testing::TestWithParam<TCheckCase> {};
TEST_P(BlackSafeCheckTest, Answer) {
    const TCheckCase& c = GetParam();
    TestPosition pos(c.fen, c.plies);
    EXPECT_EQ(pos->HasBlackSafeCheck(), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, BlackSafeCheckTest, ::testing::ValuesIn(kBlackSafeCheck));

// With a black rook on b8, Ra8+ can be captured, which leaves Rh7+ as the check to judge; it holds
// only when the king on g6 guards h7. In the last row Ra8+ clears a7, so the a1 rook can run up
// the file and take on a8.
const TCheckCase kWhiteSafeCheckStatic[] = {
    {"rook check along the back rank", "7k/R7/8/8/8/8/8/K7", 3, true},
    {"only check next to the king, undefended", "1r5k/R7/8/8/8/8/8/K7", 3, false},
    {"only check next to the king, guarded", "1r5k/R7/6K1/8/8/8/8/8", 3, true},
    {"Black to move: after a black pass", "1r5k/R7/6K1/8/8/8/8/8", 2, true},
    {"lifted checker opens the file for Black", "7k/R7/8/8/8/2K5/8/r7", 3, false},
};
class WhiteSafeCheckStaticTest : public ::testing::TestWithParam<TCheckCase> {};
TEST_P(WhiteSafeCheckStaticTest, Answer) {
    const TCheckCase& c = GetParam();
    // The ply count picks the side to move, which lets the same board appear with 3 and with 2
    // plies.
    TestPosition pos(c.fen, c.plies);
    EXPECT_EQ(pos->HasWhiteSafeCheckStatic(), c.expected);
}
INSTANTIATE_TEST_SUITE_P(Cases, WhiteSafeCheckStaticTest, ::testing::ValuesIn(kWhiteSafeCheckStatic));

} // namespace
