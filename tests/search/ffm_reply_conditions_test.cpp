// Forced-mate rules that whole searches reach but no single test showed:
// when the reduced orderings run their one cut-off rule, the closing rules
// of a reply's score (a mate in one left to White, no candidate left, a
// square White can neither check around nor reach), and the candidate
// generators' follow-up after White has just taken the black queen. Each
// row has a twin in which the condition turns.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

#include "support/brute_force_solver.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::ScoreOf;
using reply_fixture::TOrdered;

namespace {

struct TSettings {
    uint32_t heuristics = SH_FINDFORCEDMATE;
    int kind = 9;
    int verify = -1;
    bool twice = false;
    int rootKind = 0;
};

void Prepare(TestPosition& pos, const TSettings& s) {
    pos->m_shSearchFlags = 0;
    pos->m_nSpecialHeuristics = s.heuristics;
    pos->m_nRootKind = uint8_t(s.rootKind);
    TSearchContext& ctx = *pos->m_pContext;
    ctx.m_nFFMKind = uint8_t(s.kind);
    ctx.m_nVerifyHeuristics = int8_t(s.verify);
    ctx.m_bFFMCycleTwice = s.twice;
    pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
}

TOrdered OrderReduced(TestPosition& pos) {
    TOrdered o;
    const int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
    o.result = SortBlackReplies<0, 0, 0>(&*pos, uint8_t(count), o.moves);
    return o;
}

int OrderReducedLight(TestPosition& pos) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = pos->GenerateLegalBlackMoves(moves);
    return SortBlackRepliesLight<0, 0>(&*pos, n, moves);
}

// The reduced cut-off rule (the surrounded-king rule) cuts the first king
// reply off here: the black king keeps five flights and more before and
// after, and a lone rook has no mate in two by checks. It runs only in a
// forced-mate node of root kind 0 or 1, in the partly verified search, with
// the whole cycle run once.
constexpr const char* kOpenKing = "8/8/8/4k3/8/8/8/K6R";
constexpr uint32_t kSurrounded = SH_ASSERTBLACKKINGSURROUNDED;

struct TCutOffCase {
    const char* name;
    TSettings settings;
    bool cut;
};

void PrintTo(const TCutOffCase& c, std::ostream* os) { *os << c.name; }

const TCutOffCase kCutOffCases[] = {
    {"every condition holds", {SH_FINDFORCEDMATE | kSurrounded, 9, -1, false, 0}, true},
    {"root kind 1", {SH_FINDFORCEDMATE | kSurrounded, 9, -1, false, 1}, true},
    {"root kind 2", {SH_FINDFORCEDMATE | kSurrounded, 9, -1, false, 2}, false},
    {"verification 0", {SH_FINDFORCEDMATE | kSurrounded, 9, 0, false, 0}, false},
    {"verification 1", {SH_FINDFORCEDMATE | kSurrounded, 9, 1, false, 0}, false},
    {"whole cycle twice", {SH_FINDFORCEDMATE | kSurrounded, 9, -1, true, 0}, false},
    {"node without the forced-mate heuristic", {kSurrounded, 9, -1, false, 0}, false},
    {"rule not in the node's set", {SH_FINDFORCEDMATE, 9, -1, false, 0}, false},
};

class FfmReducedCutOffTest : public ::testing::TestWithParam<TCutOffCase> {};

TEST_P(FfmReducedCutOffTest, RunsOnlyUnderItsConditions) {
    const TCutOffCase& c = GetParam();
    {
        TestPosition pos(kOpenKing, 14);
        Prepare(pos, c.settings);
        const uint32_t word = pos->m_nHeuristicStateWord;
        const int result = OrderReduced(pos).result;
        EXPECT_EQ(result == -1, c.cut) << result;
        EXPECT_GT(result, c.cut ? -2 : 0);
        EXPECT_EQ(pos->m_nSpecialHeuristics, c.settings.heuristics);
        EXPECT_EQ(pos->m_nHeuristicStateWord, word);
    }
    {
        TestPosition pos(kOpenKing, 14);
        Prepare(pos, c.settings);
        const int result = OrderReducedLight(pos);
        EXPECT_EQ(result == -1, c.cut) << "light ordering: " << result;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, FfmReducedCutOffTest, ::testing::ValuesIn(kCutOffCases));

// Score of one reply in the reduced ordering of a forced-mate node.
int ReplyScore(const char* fen, int plies, int kind, const TChessMove& reply) {
    TestPosition pos(fen, plies);
    TSettings s;
    s.kind = kind;
    Prepare(pos, s);
    const TOrdered o = OrderReduced(pos);
    EXPECT_GT(o.result, 0) << fen;
    const int score = ScoreOf(o, reply);
    EXPECT_NE(score, 1000) << "reply not kept: " << MoveText(reply);
    return score;
}

struct TScoreSetting {
    int plies;
    int kind;
};

struct TClosingCase {
    const char* name;
    const char* fen;   // Black to move
    const char* after; // the position after the reply, White to move
    const char* from;
    const char* to;
    TScoreSetting rule; // the rule may act
    TScoreSetting twin; // one condition turned
    int shift;          // score under `rule` minus score under `twin`
    bool mateInOne;     // White mates in one after the reply
};

void PrintTo(const TClosingCase& c, std::ostream* os) { *os << c.name; }

const TClosingCase kClosingCases[] = {
    // Rh8 mates after the pawn step: +6 on the coarse score (weight 4), only
    // with more than 15 plies left.
    {"mate in one left", "k7/8/1K6/8/8/4p3/8/7R", "k7/8/1K6/8/8/8/4p3/7R", "e3", "e2", {16, 9}, {15, 9}, 24, true},
    // No mate in one, but Kb6 threatens one: neither rule acts.
    {"mate threat left", "k7/8/2K5/8/8/4p3/8/7R", "k7/8/2K5/8/8/8/4p3/7R", "e3", "e2", {16, 9}, {15, 9}, 0, false},
    // No mate, no threat: checks only (kind 0) leave White no candidate, -3;
    // kind 1 keeps the promotion, and with 15 plies the rule is off.
    {"no candidate of the checks-only kind", "8/1P6/8/7k/8/7p/8/K7", "8/1P6/8/7k/8/8/7p/K7", "h3", "h2", {16, 0},
     {16, 1}, -12, false},
    {"no candidate, 15 plies", "8/1P6/8/7k/8/7p/8/K7", "8/1P6/8/7k/8/8/7p/K7", "h3", "h2", {15, 0}, {15, 1}, 0,
     false},
    // a6 is out of White's reach and White has no check: -14 on the fine
    // score for the narrow kinds below 3 with more than 19 plies left.
    {"unreachable square", "4k3/p7/8/8/8/8/7P/7K", "4k3/8/p7/8/8/8/7P/7K", "a7", "a6", {20, 2}, {20, 3}, -14,
     false},
    {"unreachable square, 19 plies", "4k3/p7/8/8/8/8/7P/7K", "4k3/8/p7/8/8/8/7P/7K", "a7", "a6", {19, 2}, {19, 3},
     0, false},
    // The same with a white candidate left (the h-pawn's promotion, no check).
    {"unreachable square, White keeps a candidate", "8/p6P/4k3/8/8/8/8/7K", "8/7P/p3k3/8/8/8/8/7K", "a7", "a6",
     {20, 2}, {20, 3}, -14, false},
    {"square the knight reaches", "4k3/p7/8/8/1N6/8/7P/7K", "4k3/8/p7/8/1N6/8/7P/7K", "a7", "a6", {20, 2},
     {20, 3}, 0, false},
    {"king move", "4k3/p7/8/8/8/8/7P/7K", "3k4/p7/8/8/8/8/7P/7K", "e8", "d8", {20, 2}, {20, 3}, 0, false},
};

class FfmClosingRuleTest : public ::testing::TestWithParam<TClosingCase> {};

TEST_P(FfmClosingRuleTest, ShiftsTheReplyScore) {
    const TClosingCase& c = GetParam();
    EXPECT_EQ(brute_force::MatesWithin(c.after, 1), c.mateInOne);
    const TChessMove reply = Mv(c.from, c.to);
    const int withRule = ReplyScore(c.fen, c.rule.plies, c.rule.kind, reply);
    const int twin = ReplyScore(c.fen, c.twin.plies, c.twin.kind, reply);
    EXPECT_EQ(withRule - twin, c.shift);
}

INSTANTIATE_TEST_SUITE_P(Rows, FfmClosingRuleTest, ::testing::ValuesIn(kClosingCases));

// Why both unreachable-square rows shift by the same amount: the no-candidate
// rule acts alike under kinds 2 and 3, in the first row for both (nothing
// listed), in the second for neither (the promotion is listed).
TEST(FfmClosingRuleCandidates, LeftAfterTheUnreachableReplies) {
    for (int kind : {2, 3}) {
        TChessMove moves[kMaxMoves];
        TestPosition bare("4k3/8/p7/8/8/8/7P/7K", 19);
        EXPECT_EQ(bare->GenerateFFMCandidatesByKind(uint8_t(kind), moves, false), 0) << kind;
        TestPosition pawn("8/7P/p3k3/8/8/8/8/7K", 19);
        EXPECT_GT(pawn->GenerateFFMCandidatesByKind(uint8_t(kind), moves, false), 0) << kind;
    }
}

// White's queen takes on d5 and the black king steps to g6. With the black
// queen taken, the a6 pawn's push joins the kind-4 list: whatever Black
// replies, White renews a mate threat. A rook taken there, or the same
// position reached without that history, does not call the follow-up.
struct TQueenTakenCase {
    const char* name;
    const char* fen; // White to move; empty `capture` uses it as it stands
    const char* capture;
    bool listed;
};

void PrintTo(const TQueenTakenCase& c, std::ostream* os) { *os << c.name; }

const TQueenTakenCase kQueenTakenCases[] = {
    {"queen just taken", "8/8/P4k2/3q4/8/8/8/RRBQ2K1", "d1d5", true},
    {"rook just taken", "8/8/P4k2/3r4/8/8/8/RRBQ2K1", "d1d5", false},
    {"no history", "8/8/P5k1/3Q4/8/8/8/RRB3K1", "", false},
};

class FfmQueenTakenTest : public ::testing::TestWithParam<TQueenTakenCase> {};

TEST_P(FfmQueenTakenTest, FollowUpAfterTheQueenIsTaken) {
    const TQueenTakenCase& c = GetParam();
    const std::string capture = c.capture;
    TestPosition tp(c.fen, capture.empty() ? 7 : 9);
    TChessboard* w = &*tp;
    if (!capture.empty()) {
        TChessboard* taken = tp.Play(*tp, Mv(capture.substr(0, 2).c_str(), capture.substr(2, 2).c_str()));
        ASSERT_NE(taken, nullptr);
        w = tp.Play(*taken, Mv("f6", "g6"));
        ASSERT_NE(w, nullptr);
    }
    TChessMove moves[kMaxMoves];
    const uint8_t n = w->GenerateFFMCandidatesByKind(4, moves, false);
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) texts.push_back(MoveText(moves[i]));
    EXPECT_EQ(std::find(texts.begin(), texts.end(), "a6a7") != texts.end(), c.listed);
}

INSTANTIATE_TEST_SUITE_P(Rows, FfmQueenTakenTest, ::testing::ValuesIn(kQueenTakenCases));

} // namespace

// The wider short-mate probe of the full ordering under the forced-mate
// heuristic: Kxf2, Black's only reply, takes the rook; White's only move
// hxg3 is met by fxg3, stalemate, so the probe ends the node with the
// refutation. Under the
// forced-mate heuristic only the preliminary pass, the verifying search and
// the doubled cycle probe here; an excluded heuristic beside it or a
// shallow node keeps the probe off.
// Without the forced-mate heuristic (another heuristic keeps the tail
// probes on), Kxf2 from e3 sorts first and again stalemates White. The
// first probe leaves the first reply out; the second reaches it only when
// its bounds span more than one depth, from 22 plies on.
namespace {

constexpr const char* kStalemateCapture = "8/8/8/8/4ppp1/4nkrp/5R1P/7K";
constexpr const char* kKingTakesRook = "8/8/8/8/8/4k2p/5R1P/7K";
constexpr TSettings kNoForcedMate = {SH_SINGLEQUEENMATE, 9, -1, false, 0};

struct TSecondProbeCase {
    const char* name;
    TSettings settings;
    bool preliminary;
    int plies;
    bool probes;
    const char* fen = kStalemateCapture;
    int kept = 1; // the result when no probe ends the node
};

void PrintTo(const TSecondProbeCase& c, std::ostream* os) { *os << c.name; }

const TSecondProbeCase kSecondProbeCases[] = {
    {"forced mate, partly verified search", {SH_FINDFORCEDMATE, 9, -1, false, 0}, false, 14, false},
    {"forced mate, verification 0", {SH_FINDFORCEDMATE, 9, 0, false, 0}, false, 14, false},
    {"forced mate, verifying search", {SH_FINDFORCEDMATE, 9, 1, false, 0}, false, 14, true},
    {"forced mate, whole cycle twice", {SH_FINDFORCEDMATE, 9, -1, true, 0}, false, 14, true},
    {"forced mate, preliminary pass", {SH_FINDFORCEDMATE, 9, -1, false, 0}, true, 14, true},
    {"verifying search, sea snake beside it", {SH_FINDFORCEDMATE | SH_SEASNAKE, 9, 1, false, 0}, false, 14, false},
    {"verifying search, one colour's play beside it", {SH_FINDFORCEDMATE | SH_ONECOLORPLAYPOSSIBLE, 9, 1, false, 0},
     false, 14, false},
    {"too few plies left", {SH_FINDFORCEDMATE, 9, 1, false, 0}, false, 12, false},
    {"no forced mate, 20 plies: one bound, first reply left out", kNoForcedMate, false, 20, false, kKingTakesRook, 4},
    {"no forced mate, 22 plies: two bounds from the first reply", kNoForcedMate, false, 22, true, kKingTakesRook, 4},
};

class SecondShortMateProbeTest : public ::testing::TestWithParam<TSecondProbeCase> {};

TEST_P(SecondShortMateProbeTest, RunsOnlyWhereItMay) {
    const TSecondProbeCase& c = GetParam();
    TestPosition pos(c.fen, c.plies);
    Prepare(pos, c.settings);
    pos->m_pContext->m_bFFMPreliminaryPass = c.preliminary;
    TChessMove moves[kMaxMoves];
    const uint8_t legal = pos->GenerateLegalBlackMoves(moves);
    ASSERT_EQ(legal, c.kept);
    const int count = black_node::GenerateAllBlackReplies(*pos, moves);
    testing_support::TPlainCutOffScope plain;
    const int result = SortBlackReplies<0, 1, 0>(&*pos, uint8_t(count), moves);
    EXPECT_EQ(result, c.probes ? -2 : c.kept);
    EXPECT_EQ(MoveText(moves[0]), std::string(c.fen) == kStalemateCapture ? "f3f2" : "e3f2");
}

TEST(SecondShortMateProbe, KingTakingTheRookStalematesWhite) {
    brute_force::Position p = brute_force::ParsePlacement(kKingTakesRook);
    p.whiteToMove = false;
    std::vector<std::string> replies;
    for (const brute_force::Move& m : brute_force::LegalMoves(p)) replies.push_back(brute_force::MoveText(m));
    std::sort(replies.begin(), replies.end());
    EXPECT_EQ(replies, (std::vector<std::string>{"e3d3", "e3d4", "e3e4", "e3f2"}));
    const brute_force::Position after = brute_force::MakeMove(p, {Sq("e3"), Sq("f2")});
    EXPECT_TRUE(brute_force::LegalMoves(after).empty());
    EXPECT_FALSE(brute_force::InCheck(after, true));
}

INSTANTIATE_TEST_SUITE_P(Rows, SecondShortMateProbeTest, ::testing::ValuesIn(kSecondProbeCases));

} // namespace

// The same probe trying every reply: White's b7 pawn checks, and Kb8, the
// only way out, stalemates White. A quiet king move is probed only when
// the probe tries every reply, as the instances with their own rules do
// after Black's last move brought a threatening pawn to its 3rd or 2nd
// rank; the plain instance never does here. The twins: the pawn came to
// the 4th rank, or Black's last move was the knight's.
namespace {

struct TArrivalCase {
    const char* name;
    const char* fen; // Black to move, in check
    const char* white; // White's last move
    const char* black; // Black's move before it
    int instance;      // result of the instance with its own rules
};

void PrintTo(const TArrivalCase& c, std::ostream* os) { *os << c.name; }

const TArrivalCase kArrivalCases[] = {
    {"pawn arrived on the 2nd rank", "k7/pP6/P7/8/8/7p/3pn2P/7K", "b6b7", "d3d2", -2},
    {"pawn arrived on the 3rd rank", "k7/pP6/P7/8/8/3p3p/4n2P/7K", "b6b7", "d4d3", -2},
    {"pawn arrived on the 4th rank", "k7/pP6/P7/8/3p4/7p/4n2P/7K", "b6b7", "d5d4", 1},
    {"the knight moved last", "k7/pP6/P7/8/8/7p/3pn2P/7K", "b6b7", "f4e2", 1},
};

class SecondProbeAllRepliesTest : public ::testing::TestWithParam<TArrivalCase> {};

TEST_P(SecondProbeAllRepliesTest, AfterAPawnNearPromotion) {
    const TArrivalCase& c = GetParam();
    TestPosition pos(c.fen, 15);
    // Far from the root, so that the material alone does not ask for every reply.
    pos->m_shPliesAtRoot = 25;
    Prepare(pos, {SH_FINDFORCEDMATE, 9, 1, false, 0});
    // The two positions before the node, each its move undone.
    const auto before = [](const TChessboard& after, const TChessMove& move) {
        TChessboard b = after;
        b.m_aSquares[move.m_nFrom] = after.m_aSquares[move.m_nTo];
        b.m_aSquares[move.m_nTo] = 0;
        b.m_shPliesLeft = uint16_t(after.m_shPliesLeft + 1);
        b.m_pParent = nullptr;
        return b;
    };
    const TChessMove white = Mv(c.white), black = Mv(c.black);
    TChessboard p1 = before(*pos, white);
    const TChessboard p2 = before(p1, black);
    p1.m_pParent = &p2;
    p1.m_move = black;
    pos->m_pParent = &p1;
    pos->m_move = white;
    TChessMove moves[kMaxMoves];
    ASSERT_EQ(pos->GenerateLegalBlackMoves(moves), 1);
    ASSERT_EQ(MoveText(moves[0]), "a8b8");
    testing_support::TPlainCutOffScope plain;
    const auto result = [&](auto sort) {
        const int count = black_node::GenerateAllBlackReplies(*pos, moves);
        return sort(&*pos, uint8_t(count), moves);
    };
    EXPECT_EQ(result(SortBlackReplies<0, 1, 1>), c.instance);
    EXPECT_EQ(result(SortBlackReplies<0, 1, 0>), 1);
}

INSTANTIATE_TEST_SUITE_P(Rows, SecondProbeAllRepliesTest, ::testing::ValuesIn(kArrivalCases));

} // namespace
