// The full reply ordering's charge for a reply that stops White's safe
// promotion, and the two cases where the promotion still holds. Each row
// compares a reply's score with its score in a twin placement that lacks the
// one condition the rule decides on.
#include <gtest/gtest.h>

#include <ostream>

#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::Order;
using reply_fixture::ScoreOf;

namespace {

struct TStopCase {
    const char* name;
    const char* fen;  // Black to move, White's b7 pawn promotes safely
    const char* twin; // the same reply in another placement
    const char* from;
    const char* to;
    int score; // in the row's placement
    int share; // score minus the twin's score
};

void PrintTo(const TStopCase& c, std::ostream* os) { *os << c.name; }

int ScoreIn(const char* fen, const char* from, const char* to) {
    TestPosition pos(fen, 14);
    pos->m_shSearchFlags = 0;
    pos->m_nSpecialHeuristics = 0;
    pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
    return ScoreOf(Order<0>(pos), Mv(from, to));
}

const TStopCase kStopCases[] = {
    // Re1+ leaves White in check, so b8 is no safe promotion at once; the
    // knight takes the checker and the pawn goes on: no charge. In the twin
    // the black king on d6 stands close to the pawn, which then passes only
    // by taking the checker: the reply is charged P -= 8.
    {"check White answers before promoting", "8/1P6/8/7k/4r3/3N4/8/6K1", "8/1P6/3k4/8/4r3/3N4/8/6K1", "e4", "e1", 18, 32},
    // Re8 guards b8 alone, and the white rook can take it there: no charge.
    // The twin's rook on d1 cannot reach e8: P -= 8, and 12 more because in
    // the row White can take the rook it moved.
    {"lone guard White can reach", "8/1P6/8/7k/4r3/8/8/4R1K1", "8/1P6/8/7k/4r3/8/8/3R2K1", "e4", "e8", 12, 44},
};

class PromotionStopTest : public ::testing::TestWithParam<TStopCase> {};

TEST_P(PromotionStopTest, ScoreAndShare) {
    const TStopCase& c = GetParam();
    const int score = ScoreIn(c.fen, c.from, c.to);
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(score - ScoreIn(c.twin, c.from, c.to), c.share);
}

INSTANTIATE_TEST_SUITE_P(Rows, PromotionStopTest, ::testing::ValuesIn(kStopCases));

} // namespace
