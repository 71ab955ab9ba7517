// Rules of the full reply ordering that name squares: the exits of a
// cornered white knight, the long diagonal, new diagonal contact of a
// bishop, and the safe-promotion test of a white pawn.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

#include "search/reply_scoring.h"
#include "support/brute_force_solver.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::Order;
using reply_fixture::ScoreOf;

namespace {

struct TRuleCase {
    const char* name;
    const char* fen; // Black to move
    const char* from;
    const char* to;
    uint16_t flags; // search flags the rule needs
    int score;      // with those flags
    int share;      // the flags' share of it: the rule's own term
    int plies = 2;
};

void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.name; }

int ScoreWith(const TRuleCase& c, uint16_t flags) {
    TestPosition pos(c.fen, c.plies);
    pos->m_shSearchFlags = flags;
    return ScoreOf(Order<0>(pos), Mv(c.from, c.to));
}

// Shallow nodes (2 plies) keep the costly rules off.
const TRuleCase kRuleCases[] = {
    // A white knight in a corner: the two bishop squares covering its exits.
    {"knight h1, bishop onto e1", "k7/8/8/8/8/8/3b4/K6N", "d2", "e1", 0, -8, 0},
    {"knight h1, bishop elsewhere", "k7/8/8/8/8/8/3b4/K6N", "d2", "e3", 0, 0, 0},
    {"knight h1, bishop leaves h4", "k7/8/8/8/7b/8/8/K6N", "h4", "g5", 0, 8, 0},
    {"knight h1, bishop from h4 to e1", "k7/8/8/8/7b/8/8/K6N", "h4", "e1", 0, 0, 0},
    {"knight a8, bishop onto a5", "N6k/8/8/8/1b6/8/8/6K1", "b4", "a5", 0, -8, 0},
        {"knight h8, bishop onto h5", "k6N/8/8/8/8/8/4b3/6K1", "e2", "h5", 0, -8, 0},
    {"knight h8, bishop onto e8", "k6N/8/8/1b6/8/8/8/6K1", "b5", "e8", 0, -8, 0},
    // A pawn reaching the a1-h8 diagonal under search flag 0x200.
    {"pawn onto d4", "k7/8/8/2pp4/8/8/8/7K", "d5", "d4", 0x200, -4, -4},
    {"pawn onto c4", "k7/8/8/2pp4/8/8/8/7K", "c5", "c4", 0x200, 0, 0},
    // Search flag 0x10: a bishop capture, and a bishop newly in diagonal
    // contact with a white piece (more when that is a blocked pawn).
    {"bishop capture", "k7/8/8/8/b7/8/2P5/7K", "a4", "c2", 0x10, -53, -8},
    {"contact with a blocked pawn", "k7/8/8/4p3/b3P3/8/8/7K", "a4", "c2", 0x10, -16, -12},
    {"no contact", "k7/8/8/4p3/b3P3/8/8/7K", "a4", "b3", 0x10, 0, 0},
    {"contact past a black pawn", "k7/8/8/8/b3P3/3p4/8/7K", "a4", "c2", 0x10, -4, -4},
    {"contact already there", "k7/8/8/8/4P3/8/8/1b5K", "b1", "c2", 0x10, 0, 0},
    // Search flag 0x2: a pawn pushed onto the 2nd rank with its promotion
    // square empty, Black covering both: P -= 4 (a deep node, 14 plies).
    {"flag 2, push onto the 2nd rank", "8/8/8/7K/8/1p6/2k5/7R", "b3", "b2", 0x2, -22, -15, 14},
};

class ReplyRuleTest : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(ReplyRuleTest, ScoreOfTheReply) {
    const TRuleCase& c = GetParam();
    const int score = ScoreWith(c, c.flags);
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(score - ScoreWith(c, 0), c.share);
}

INSTANTIATE_TEST_SUITE_P(SquareRules, ReplyRuleTest, ::testing::ValuesIn(kRuleCases));

// A black pawn on the 3rd rank counts when its step leaves White no move.
TEST(ReplyScoringPromotion, BlackPawnStepThatLeavesWhiteNoMove) {
    brute_force::Position after = brute_force::ParsePlacement("7k/8/8/8/8/p7/P1p5/K7");
    ASSERT_TRUE(brute_force::LegalMoves(after).empty()) << "c3-c2 must stalemate White";
    const struct {
        const char* name;
        const char* fen; // Black to move
        uint8_t expected;
        bool instanceRules = false;
    } cases[] = {
        {"c3-c2 stalemates the cornered king", "7k/8/8/8/8/p1p5/P7/K7", Sq("c3")},
        {"the knight keeps White a move", "7k/8/8/8/8/p1p4N/P7/K7", kNoSquare},
        // The king covers both squares below f3 beside the white king; the
        // rook behind the pawn watches them once the pawn is lifted, which
        // only the instances with their own rules do.
        {"rook behind the pawn, common rules", "5R2/8/8/8/8/5p2/4k3/6K1", Sq("f3")},
        {"rook behind the pawn, own rules", "5R2/8/8/8/8/5p2/4k3/6K1", kNoSquare, true},
        {"no rook behind the pawn, own rules", "8/8/8/8/8/5p2/4k3/6K1", Sq("f3"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, 4);
        const TChessboard before = *pos;
        reply_scoring::TNodeFacts facts;
        facts.m_bInstanceRules = c.instanceRules;
        reply_scoring::ComputeNodeFacts(*pos, facts);
        EXPECT_EQ(facts.m_nPromotableBlackPawn, c.expected);
        EXPECT_EQ(std::memcmp(&before, &*pos, sizeof(TChessboard)), 0) << "position changed";
    }
}

} // namespace
