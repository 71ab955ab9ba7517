// Checking replies, pins and the defence root's check rule in the full reply
// ordering. Each row compares a reply's score with its score in a twin (another
// placement, depth, root kind or set of search flags) that lacks the one
// condition the rule decides on, so the difference is the rule's own share
// (4 per primary point).
#include <gtest/gtest.h>

#include <ostream>

#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::Order;
using reply_fixture::ScoreOf;

namespace {

struct TSetting {
    const char* fen; // Black to move; nullptr: the row's placement
    int plies;
    uint16_t flags; // search flags
    uint8_t rootKind = 0;
};

struct TCheckCase {
    const char* name;
    TSetting row;
    TSetting twin;
    const char* from;
    const char* to;
    uint8_t promotion;
    int share; // score in the row minus score in the twin
};

void PrintTo(const TCheckCase& c, std::ostream* os) { *os << c.name; }

int ScoreIn(const TSetting& s, const char* fen, const TCheckCase& c) {
    TestPosition pos(s.fen ? s.fen : fen, s.plies);
    pos->m_shSearchFlags = s.flags;
    pos->m_nRootKind = s.rootKind;
    const int score = ScoreOf(Order<0>(pos), Mv(c.from, c.to, c.promotion));
    EXPECT_NE(score, 1000) << "reply not kept";
    return score;
}

const TCheckCase kCases[] = {
    // Without search flag 2 a check in a shallow node costs S -= 6; with it
    // P -= 3, and a queen's check S -= 1 more.
    {"queen check, search flag 2", {"7k/8/8/8/8/8/6K1/q7", 2, 0}, {nullptr, 2, 0x2}, "a1", "a2", 0, -6 + 13},
    // A knight promotion with check costs S -= 2 whatever the flags say.
    {"knight promotion check, search flag 2", {"7k/8/8/8/8/8/1p6/3K4", 2, 0}, {nullptr, 2, 0x2}, "b2", "b1",
     PK_KNIGHT, 0},
    // Deep enough, a check White wins (the knight takes on b1) costs
    // class(rook) - 5 + 1 instead of 6.
    {"check White wins, deep", {"1r5k/8/8/8/8/8/3N4/6K1", 20, 0}, {nullptr, 18, 0}, "b8", "b1", 0, -1 + 6},
    // A discovered check that takes a knight while White has at most two
    // officers: S -= class(knight); the twin's two knights more lift White
    // to three officers.
    {"discovered check takes an officer", {"7k/8/8/8/8/4N3/8/r1b3K1", 2, 0}, {"N6k/8/N7/8/8/4N3/8/r1b3K1", 2, 0},
     "c1", "e3", 0, -2},
    // ... and White's queen bears on the square: P -= class(queen). The
    // twin's queen on h5 does not.
    {"discovered check, the queen bears on the piece", {"7k/4Q3/8/8/8/4N3/8/r1b3K1", 2, 0},
     {"7k/1Q6/8/8/8/4N3/8/r1b3K1", 2, 0}, "c1", "e3", 0, -16},
    // Far ahead in material, a rook pins the knight to the white king on a
    // square White cannot take. The knight two squares from its king, with
    // the king free to move, is the lesser pin: P -= 2. The twin's pawn on
    // a2 leaves Black less than twice White's material less 2.
    {"strong Black pins an officer", {"r6k/8/8/8/8/6N1/8/6K1", 2, 0}, {"r6k/8/8/8/8/6N1/P7/6K1", 2, 0}, "a8", "g8", 0,
     -8},
    // A queen promotion with two white officers costs P -= 4; the twin's
    // search flag 2 makes it P -= 6.
    {"queen promotion, two white officers", {"7k/8/8/8/8/8/1p6/5NKN", 2, 0}, {nullptr, 2, 0x2}, "b2", "b1",
     PK_QUEEN, 8},
    // A check that skewers the white king against his rook, cannot be
    // blocked and stands on a square White does not attack: P -= 2 with
    // White's one officer. The twin, one ply shallower, skips the rule.
    {"skewer from afar", {"q6k/8/8/8/4K3/8/8/4R3", 8, 0}, {nullptr, 7, 0}, "a8", "e8", 0, -8},
    // At the defence root, with more than five pieces besides the kings, a
    // check White cannot answer by taking the checker costs S -= 6 more.
    {"defence root, check", {"7k/6pp/8/8/1PPP4/8/6K1/q7", 2, 0, 2}, {nullptr, 2, 0, 0}, "a1", "a2", 0, -6},
    {"defence root, check, five pieces", {"7k/6pp/8/8/1PP5/8/6K1/q7", 2, 0, 2}, {nullptr, 2, 0, 0}, "a1", "a2", 0,
     0},
    {"defence root, check on a square White takes", {"7k/6pp/8/8/1PPP4/2N5/6K1/q7", 2, 0, 2}, {nullptr, 2, 0, 0},
     "a1", "a2", 0, 0},
};

class ReplyCheckRuleTest : public ::testing::TestWithParam<TCheckCase> {};

TEST_P(ReplyCheckRuleTest, ShareOfTheRule) {
    const TCheckCase& c = GetParam();
    const int row = ScoreIn(c.row, nullptr, c);
    const int twin = ScoreIn(c.twin, c.row.fen, c);
    EXPECT_EQ(row - twin, c.share) << "row " << row << ", twin " << twin;
}

INSTANTIATE_TEST_SUITE_P(CheckRules, ReplyCheckRuleTest, ::testing::ValuesIn(kCases));

} // namespace
