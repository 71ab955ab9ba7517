// Rules of the light reply ordering that no other table pins. Each row
// scores one reply with its setting and with a twin setting that lacks the
// one flag, heuristic or last move the rule decides on; the difference is
// the rule's share. Both instances score the rows alike unless a row names
// the reduced one.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "heuristics/special_heuristics.h"
#include "search/light_reply_scoring.h"
#include "support/plain_cut_off_scope.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TSetting {
    uint16_t flags;
    uint32_t heuristics;
    const char* lastMove; // White's last move ("d1e1"), or nullptr
};

struct TCase {
    const char* name;
    const char* fen; // Black to move, 14 plies left
    TSetting row;
    TSetting twin;
    const char* from;
    const char* to;
    uint8_t promotion;
    bool reducedOnly; // the full cut-off test ends the row's node
    int score;        // in the row's setting
    int share;        // score minus the twin's score
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

int LightScore(const TCase& c, const TSetting& s, bool fullCutOff) {
    reply_fixture::LightNode node(c.fen, 14, s.heuristics);
    if (s.lastMove) {
        const std::string m(s.lastMove);
        node.SetLastMove(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
    }
    node->m_shSearchFlags = s.flags;
    return reply_fixture::ScoreOf(node, Mv(c.from, c.to, c.promotion), fullCutOff);
}

constexpr uint32_t kSavePromoted = SH_SAVEQUEEN_ROOK | SH_DONTLETPROMOTEDFIGUREMOVE;

const TCase kCases[] = {
    // Flag 0x400, White's lone pawn and two minors: the king that takes the
    // pawn gets A -= 1 (with the capture's A -= 1, B += 3); any other king
    // step B += D(to) - D(from), D(s) = 2 x max(df, dr) + min(df, dr) from
    // d3 in front of the pawn, and no edge term.
    {"lone pawn taken", "8/8/8/8/8/3k4/3P4/K5NB", {0x400, 0, nullptr}, {0, 0, nullptr}, "d3", "d2", 0, false, -5, -5},
    {"lone pawn, king up the file", "8/8/8/8/8/3k4/3P4/K5NB", {0x400, 0, nullptr}, {0, 0, nullptr}, "d3", "d4", 0,
     false, 2, 3},
    {"lone pawn, king diagonally", "8/8/8/8/8/3k4/3P4/K5NB", {0x400, 0, nullptr}, {0, 0, nullptr}, "d3", "c4", 0,
     false, 3, 3},
    // Flag 2: a king step along the edge keeps the edge weight (d = 0):
    // A -= 2 with fewer than two white rooks and queens; a step off the edge
    // gives d = 0 - 12, moved 8 further from 0.
    {"flag 2, along the edge", "8/8/8/k7/8/8/8/4K2R", {2, 0, nullptr}, {0, 0, nullptr}, "a5", "a4", 0, false, -8, -8},
    {"flag 2, off the edge", "8/8/8/k7/8/8/8/4K2R", {2, 0, nullptr}, {0, 0, nullptr}, "a5", "b5", 0, false, -20, -16},
    // Edge rule: the b7 rook beside the a8 king, on the square one in from
    // both edges, moves: A -= 1.
    {"edge neighbour leaves", "k7/1r6/8/8/8/8/8/4K2R", {0, SH_KEEPKINGONTHEEDGE, nullptr}, {0, 0, nullptr}, "b7",
     "b4", 0, true, -4, -4},
    // Promotions under saving the queen or rook and the promoted-figure
    // rule: a queen A -= 7 and A -= 1 + 2; another piece B -= 2.
    {"queen promotion", "k7/8/8/8/8/7K/1p5R/8", {0, kSavePromoted, nullptr}, {0, 0, nullptr}, "b2", "b1", PK_QUEEN,
     false, -66, -40},
    {"knight promotion", "k7/8/8/8/8/7K/1p5R/8", {0, kSavePromoted, nullptr}, {0, 0, nullptr}, "b2", "b1", PK_KNIGHT,
     false, -12, -2},
    // Flag 8: the leading pawn on b7 taken while White keeps another pawn:
    // A -= 5.
    {"leading pawn taken on the 7th rank", "1r5k/1P6/8/8/8/8/P7/7K", {8, 0, nullptr}, {0, 0, nullptr}, "b8", "b7", 0,
     false, -29, -20},
    // Rb6 takes White's safe promotion: under saving the queen or rook the
    // lost promotion costs A -= 7 more.
    {"lost promotion, save queen or rook", "7k/1P6/2r5/8/8/8/8/7K", {0, SH_SAVEQUEEN_ROOK, nullptr}, {0, 0, nullptr},
     "c6", "b6", 0, false, -60, -28},
    // A pawn move right after a white king move, both sides with three
    // officers: B += 1 (the twin's last move is a knight's).
    {"pawn move after a white king move", "rnb4k/p7/8/8/8/8/8/RNB1K3", {0, 0, "d1e1"}, {0, 0, "b3b1"}, "a7", "a6", 0,
     false, 1, 1},
};

class LightScoreTest : public ::testing::TestWithParam<TCase> {};

TEST_P(LightScoreTest, ScoreAndShare) {
    const TCase& c = GetParam();
    for (const bool full : {false, true}) {
        if (full && c.reducedOnly) continue;
        SCOPED_TRACE(full ? "full cut-off instance" : "reduced instance");
        const int score = LightScore(c, c.row, full);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(score - LightScore(c, c.twin, full), c.share);
    }
}

INSTANTIATE_TEST_SUITE_P(LightRules, LightScoreTest, ::testing::ValuesIn(kCases));

// Checks, captures and heuristic rules: a row and its twin may differ in
// the reply as well (the twin's reply without the check or the capture).
struct TReplyCase {
    const char* name;
    const char* fen; // Black to move, 14 plies left
    uint16_t flags;
    uint32_t heuristics;
    const char* reply;     // "b2b1", "e2e1n"
    uint16_t twinFlags;
    uint32_t twinHeuristics;
    const char* twinReply;
    bool reducedOnly; // the full cut-off test ends the row's node
    int score;
    int share;
};

void PrintTo(const TReplyCase& c, std::ostream* os) { *os << c.name; }

TChessMove ParseReply(const std::string& m) {
    uint8_t promotion = 0;
    if (m.size() > 4) promotion = m[4] == 'q' ? PK_QUEEN : m[4] == 'r' ? PK_ROOK : m[4] == 'b' ? PK_BISHOP : PK_KNIGHT;
    return Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str(), promotion);
}

int ReplyScore(const char* fen, uint16_t flags, uint32_t heuristics, const char* reply, bool fullCutOff) {
    reply_fixture::LightNode node(fen, 14, heuristics);
    node->m_shSearchFlags = flags;
    return reply_fixture::ScoreOf(node, ParseReply(reply), fullCutOff);
}

constexpr uint32_t kSurroundAndKeep = SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLOSEANYFIGURES;

const TReplyCase kReplyCases[] = {
    // A check under flag 2: A -= 3 in place of the B -= 6 of a check with
    // 19 plies or fewer left.
    {"check under flag 2", "k7/8/8/8/8/8/1r6/4K3", 2, 0, "b2b1", 0, 0, "b2b1", false, -12, -5},
    // A checking knight promotion: B -= 2 and none of the other check
    // terms; its twin, the bishop promotion, gives no check. Both count the
    // minor as 3 with no rook or queen on the board.
    {"checking knight promotion", "k7/8/8/8/8/3K4/4p3/8", 0, 0, "e2e1n", 0, 0, "e2e1b", false, -16, -2},
    // Bxe2 uncovers the a1 rook's check and takes a pawn while White has one
    // officer: B -= 1 for the pawn on top of the capture terms; Bc2 uncovers
    // the same check and takes nothing.
    {"discovered check taking a pawn", "k7/8/8/8/8/6N1/4P3/r2b3K", 0, 0, "d1e2", 0, 0, "d1c2", false, -8, -2},
    // Sweeping rook: a rook that lands on the black king's file with the
    // squares between empty: A += 3.
    {"rook onto the king's file", "k7/8/8/8/8/8/1r6/4K2R", 0, SH_SWEEPINGWHITEROOK, "b2a2", 0, 0, "b2a2", false, 12, 12},
    // Sea snake: taking a knight A -= 20.
    {"sea snake, knight taken", "k7/8/8/8/8/8/r6N/4K2R", 0, SH_SEASNAKE, "a2h2", 0, 0, "a2h2", false, -88, -80},
    // Surrounding the king while losing nothing: a king move that gains
    // flights B -= 2; a knight that hits the c1 bishop B -= 2.
    {"surround, the king gains flights", "k7/8/8/8/8/8/1n6/2B1K2R", 0, kSurroundAndKeep, "a8b7", 0, 0, "a8b7", true,
     -10, -2},
    {"surround, the knight hits an officer", "k7/8/8/8/8/8/1n6/2B1K2R", 0, kSurroundAndKeep, "b2d3", 0, 0, "b2d3",
     true, -8, -2},
};

class LightReplyScoreTest : public ::testing::TestWithParam<TReplyCase> {};

TEST_P(LightReplyScoreTest, ScoreAndShare) {
    const TReplyCase& c = GetParam();
    for (const bool full : {false, true}) {
        if (full && c.reducedOnly) continue;
        SCOPED_TRACE(full ? "full cut-off instance" : "reduced instance");
        const int score = ReplyScore(c.fen, c.flags, c.heuristics, c.reply, full);
        EXPECT_EQ(score, c.score);
        EXPECT_EQ(score - ReplyScore(c.fen, c.twinFlags, c.twinHeuristics, c.twinReply, full), c.share);
    }
}

INSTANTIATE_TEST_SUITE_P(LightRules, LightReplyScoreTest, ::testing::ValuesIn(kReplyCases));

// 127 marks a refused reply: a score never reaches it. The rules' own terms
// stay far below (a sweep of random positions under every setting above
// scored no reply above 38), so the start value of both terms drives the
// sum past the clamp here.
TEST(LightReplyScoreClamp, ScoreStopsBelowTheRefusedMark) {
    const struct {
        int start;
        int score;
    } cases[] = {{40, 126}, {-40, -128}};
    for (const auto& c : cases) {
        reply_fixture::LightNode node("k7/8/8/8/8/8/8/K6R", 14);
        TChessboard* child = node.Play(*node, Mv("a8", "b8"));
        ASSERT_NE(child, nullptr);
        light_reply::TPassFacts facts;
        light_reply::ComputePassFacts(*node, facts);
        int8_t score = 99;
        ASSERT_EQ(light_reply::ScoreReply(*node, *child, Mv("a8", "b8"), facts, c.start, &score), 0);
        EXPECT_EQ(score, c.score) << "start " << c.start;
    }
}

} // namespace
