// Reply-ordering rules that act only under the forced-mate heuristic: the
// reduced instances narrow the node's set to that heuristic alone and give
// it back on every way out; the king-move rule scores a king reply by the
// safe checks White keeps; a threat's relief is weighed by kind and distance.
// Twins without the heuristic show the plain ordering untouched.
#include <gtest/gtest.h>

#include <ostream>

#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::ScoreOf;
using reply_fixture::TOrdered;

namespace {

template <int Mode, int FullCutOff, int LogMoves>
TOrdered OrderWith(TestPosition& pos) {
    TOrdered o;
    const int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
    o.result = SortBlackReplies<Mode, FullCutOff, LogMoves>(&*pos, uint8_t(count), o.moves);
    return o;
}

struct TNode {
    TNode(const char* fen, int plies, uint32_t heuristics) : pos(fen, plies) {
        pos->m_shSearchFlags = 0;
        pos->m_nSpecialHeuristics = heuristics;
        if (heuristics & SH_FINDFORCEDMATE) pos->m_pContext->m_nFFMKind = 9;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
    }
    TestPosition pos;
};

// Runs `order` on a fresh node and checks that the node's set and state
// word come back as they were.
template <typename Order>
int ScoreKeepingSet(const char* fen, int plies, uint32_t heuristics, const TChessMove& reply, Order order) {
    TNode n(fen, plies, heuristics);
    const uint32_t word = n.pos->m_nHeuristicStateWord;
    const int s = ScoreOf(order(n.pos), reply);
    EXPECT_EQ(n.pos->m_nSpecialHeuristics, heuristics);
    EXPECT_EQ(n.pos->m_nHeuristicStateWord, word);
    return s;
}

struct TRuleCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    const char* from;
    const char* to;
    uint32_t heuristics; // besides the forced-mate heuristic
    int ffmShift;        // plain instance: score under it minus score without it
    bool narrowed;       // the reduced instance drops the other heuristics' rules
};

void PrintTo(const TRuleCase& c, std::ostream* os) { *os << c.name; }

const TRuleCase kCases[] = {
    // The h1 rook, covered by the f3 bishop, guards c1 while c2 stands safe:
    // the queen-saving rule charges c2 in the log-on and reduced instances.
    // Under the forced-mate heuristic the reduced instance sees that
    // heuristic alone and drops the charge; the pawn move itself is scored
    // alike with and without it.
    {"pawn step, queen saving", "6QK/8/8/8/8/2pk1b2/8/7r", 14, "c3", "c2", SH_SAVEQUEEN_ROOK, 0, true},
    // Without the bishop no charge arises: nothing to narrow away.
    {"pawn step, queen saving, guard uncovered", "6QK/8/8/8/8/2pk4/8/7r", 14, "c3", "c2", SH_SAVEQUEEN_ROOK, 0,
     false},
    // A king move is scored by the safe checks White keeps after it, and
    // only under the forced-mate heuristic.
    {"king move", "6QK/8/8/8/8/2pk1b2/8/7r", 14, "d3", "d2", SH_SAVEQUEEN_ROOK, 14, false},
};

class FfmReplyRuleTest : public ::testing::TestWithParam<TRuleCase> {};

TEST_P(FfmReplyRuleTest, ForcedMateAgainstPlain) {
    const TRuleCase& c = GetParam();
    const TChessMove reply = Mv(c.from, c.to);
    const uint32_t with = c.heuristics | SH_FINDFORCEDMATE;
    const int plain = ScoreKeepingSet(c.fen, c.plies, c.heuristics, reply, OrderWith<0, 1, 0>);
    const int plainFfm = ScoreKeepingSet(c.fen, c.plies, with, reply, OrderWith<0, 1, 0>);
    EXPECT_NE(plain, 1000);
    EXPECT_EQ(plainFfm - plain, c.ffmShift);

    // The log-on instance keeps the whole set; the reduced one with the
    // forced-mate heuristic scores as if it stood alone.
    const int logOn = ScoreKeepingSet(c.fen, c.plies, with, reply, OrderWith<0, 1, 1>);
    const int reduced = ScoreKeepingSet(c.fen, c.plies, with, reply, OrderWith<0, 0, 0>);
    const int reducedAlone = ScoreKeepingSet(c.fen, c.plies, SH_FINDFORCEDMATE, reply, OrderWith<0, 0, 0>);
    EXPECT_EQ(reduced, reducedAlone);
    EXPECT_EQ(logOn != reduced, c.narrowed);

    // Without the forced-mate heuristic the reduced instance keeps the set.
    const int reducedPlain = ScoreKeepingSet(c.fen, c.plies, c.heuristics, reply, OrderWith<0, 0, 0>);
    const int logOnPlain = ScoreKeepingSet(c.fen, c.plies, c.heuristics, reply, OrderWith<0, 1, 1>);
    EXPECT_EQ(reducedPlain, logOnPlain);
}

INSTANTIATE_TEST_SUITE_P(Rules, FfmReplyRuleTest, ::testing::ValuesIn(kCases));

// A node that ends at once (Ra1 mates, White cannot parry) still gets its
// whole set back from the reduced instance.
TEST(FfmReplyNarrowing, SetRestoredWhenTheNodeEndsEarly) {
    const uint32_t set = SH_FINDFORCEDMATE | SH_SAVEQUEEN_ROOK;
    TNode n("k7/8/8/8/8/8/r5PP/7K", 16, set);
    const uint32_t word = n.pos->m_nHeuristicStateWord;
    EXPECT_EQ((OrderWith<0, 0, 0>(n.pos).result), -2);
    EXPECT_EQ(n.pos->m_nSpecialHeuristics, set);
    EXPECT_EQ(n.pos->m_nHeuristicStateWord, word);
}

// A pawn takes the knight that threatened a black rook: the plain ordering
// weighs the rook's relief (a rook's class, 12 in the score). Under the
// forced-mate heuristic the relief is weighed only by the kinds from 5 on,
// or by the narrower kinds that add captures near the black king and then
// for a rook within three squares of it; never in the preliminary pass or
// when the whole cycle runs twice.
struct TReliefCase {
    const char* name;
    const char* fen; // Black to move
    const char* from;
    const char* to;
    int kind;
    bool nearKing;
    bool preliminary;
    bool twice;
    bool relief;
};

void PrintTo(const TReliefCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kFarRook = "r6k/p7/1N6/8/8/8/6P1/K2R4";   // a8: 7 squares from the king
constexpr const char* kNearRook = "5r1k/5p2/4N3/8/8/8/6PP/K1QR4"; // f8: 2 squares

const TReliefCase kReliefCases[] = {
    {"far rook, wide kind", kFarRook, "a7", "b6", 9, false, false, false, true},
    {"far rook, kind 5", kFarRook, "a7", "b6", 5, false, false, false, true},
    {"far rook, narrow kind with captures near the king", kFarRook, "a7", "b6", 4, true, false, false, false},
    {"far rook, narrow kind", kFarRook, "a7", "b6", 4, false, false, false, false},
    {"far rook, preliminary pass", kFarRook, "a7", "b6", 9, false, true, false, false},
    {"far rook, whole cycle twice", kFarRook, "a7", "b6", 9, false, false, true, false},
    {"near rook, narrow kind with captures near the king", kNearRook, "f7", "e6", 4, true, false, false, true},
    {"near rook, narrow kind", kNearRook, "f7", "e6", 4, false, false, false, false},
    {"near rook, wide kind", kNearRook, "f7", "e6", 9, false, false, false, true},
};

class FfmThreatReliefTest : public ::testing::TestWithParam<TReliefCase> {};

TEST_P(FfmThreatReliefTest, ReliefUnderForcedMate) {
    const TReliefCase& c = GetParam();
    const TChessMove reply = Mv(c.from, c.to);
    auto score = [&](uint32_t heuristics) {
        TNode n(c.fen, 14, heuristics);
        TSearchContext& ctx = *n.pos->m_pContext;
        ctx.m_nFFMKind = uint8_t(c.kind);
        ctx.m_bFFMAddCapturesNearKing = c.nearKing;
        ctx.m_bFFMPreliminaryPass = c.preliminary;
        ctx.m_bFFMCycleTwice = c.twice;
        const int s = ScoreOf(OrderWith<0, 1, 0>(n.pos), reply);
        EXPECT_NE(s, 1000);
        return s;
    };
    const int plain = score(0); // the plain ordering ignores the settings
    EXPECT_EQ(score(SH_FINDFORCEDMATE) - plain, c.relief ? 0 : 12);
}

INSTANTIATE_TEST_SUITE_P(Rows, FfmThreatReliefTest, ::testing::ValuesIn(kReliefCases));

} // namespace
