// King-move and pawn-move rules of the full reply ordering that no other
// table pins: each row scores one reply in its setting and in a twin that
// lacks the one condition the rule decides on (the flag, the heuristic, the
// root kind or White's last move).
#include <gtest/gtest.h>

#include <ostream>

#include "heuristics/special_heuristics.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::Order;
using reply_fixture::ScoreOf;

namespace {

using reply_fixture::ScoreIn;
using reply_fixture::TSetting;
using TCase = reply_fixture::TRuleCase;

// Every row and twin of the table below is a node with 14 plies left.
constexpr int kPlies = 14;

const TCase kCases[] = {
    // Search flag 0x400 with White's lone pawn and two minors: the king that
    // takes the pawn gets P -= 1 (besides the capture's P -= 1, S += 3); any
    // other king step S += D(to) - D(from), D(s) = 2 x max(df, dr) +
    // min(df, dr) from d3, the square in front of the pawn. The flag also
    // keeps the edge-weight and neighbourhood rules out.
    {"lone pawn taken",
     {"8/8/8/8/8/3k4/3P4/K5NB", kPlies, 0x400, 0, 0, nullptr},
     {nullptr, kPlies, 0, 0, 0, nullptr},
     "d3",
     "d2",
     -5,
     -5},
    {"lone pawn, king steps up the file",
     {"8/8/8/8/8/3k4/3P4/K5NB", kPlies, 0x400, 0, 0, nullptr},
     {nullptr, kPlies, 0, 0, 0, nullptr},
     "d3",
     "d4",
     2,
     3},
    {"lone pawn, king steps diagonally",
     {"8/8/8/8/8/3k4/3P4/K5NB", kPlies, 0x400, 0, 0, nullptr},
     {nullptr, kPlies, 0, 0, 0, nullptr},
     "d3",
     "c4",
     3,
     3},
    // Saving the queen or rook: a king move after which White has no safe
    // check costs S -= 3 while Black has no queen.
    {"save queen or rook, no safe check",
     {"7k/8/8/8/8/8/6PP/6K1", kPlies, 0, SH_SAVEQUEEN_ROOK, 0, nullptr},
     {nullptr, kPlies, 0, 0, 0, nullptr},
     "h8",
     "g8",
     -7,
     -3},
    // Root kind 2: S += (child flights - node flights) / -2, the king lifted
    // (a8: 3 flights; b7: 8; a7: 5).
    {"defence root, five more flights",
     {"k7/8/8/8/8/8/8/4K2R", kPlies, 0, 0, 2, nullptr},
     {nullptr, kPlies, 0, 0, 0, nullptr},
     "a8",
     "b7",
     -10,
     -2},
    {"defence root, two more flights",
     {"k7/8/8/8/8/8/8/4K2R", kPlies, 0, 0, 2, nullptr},
     {nullptr, kPlies, 0, 0, 0, nullptr},
     "a8",
     "a7",
     -5,
     -1},
    // A pawn move while White's last move was a king move and both sides
    // have more than two officers: S += 1 (the twin's last move is a knight's).
    {"after a white king move",
     {"rnb4k/p7/8/8/8/8/8/RNB1K3", kPlies, 0, 0, 0, "d1e1"},
     {nullptr, kPlies, 0, 0, 0, "b3b1"},
     "a7",
     "a6",
     1,
     1},
};

class KingRuleTest : public ::testing::TestWithParam<TCase> {};

TEST_P(KingRuleTest, ScoreAndShare) {
    reply_fixture::ExpectScoreAndShare(GetParam());
}

INSTANTIATE_TEST_SUITE_P(KingRules, KingRuleTest, ::testing::ValuesIn(kCases));

// Rb6 takes White's safe b7 promotion. With more than 18 plies left the
// lost promotion costs S -= 2 more (the other parts of the rule alike).
TEST(LostWhitePromotion, LongerLineCostsTwoMore) {
    const auto score = [](int plies) {
        TestPosition pos("7k/1P6/2r5/8/8/8/8/7K", plies);
        pos->m_shSearchFlags = 0;
        return ScoreOf(Order<0>(pos), Mv("c6", "b6"));
    };
    EXPECT_EQ(score(18), -44);
    EXPECT_EQ(score(20), -46);
}

// Rb4 lands where the a3 pawn takes it and the d5 knight takes back: as
// many black defenders as white attackers, the cheapest a pawn: P += 3 and
// no line rules. In the twin the pawn on a2 does not reach b4.
TEST(RookMoveRule, ArrivalSquareTakenByAPawn) {
    const auto score = [](const char* fen) {
        TestPosition pos(fen, 14);
        pos->m_shSearchFlags = 0;
        return ScoreOf(Order<0>(pos), Mv("b8", "b4"));
    };
    EXPECT_EQ(score("1r5k/8/8/3n4/8/P7/8/7K"), 12);
    EXPECT_EQ(score("1r5k/8/8/3n4/8/8/P7/7K"), 0);
}

} // namespace
