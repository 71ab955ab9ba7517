// Special-heuristic rules of the full reply ordering: each row a reply on
// which a rule fires or must stay quiet, scored with and without the
// heuristic; the ordering instances with their own rules side by side.
#include <gtest/gtest.h>

#include <ostream>

#include "heuristics/king_routes.h"
#include "heuristics/reply_ordering.h"
#include "search/black_node_replies.h"
#include "search/reply_ordering_common.h"
#include "search/reply_scoring.h"
#include "support/brute_force_solver.h"
#include "support/plain_cut_off_scope.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kNone = 1000; // the light ordering is not compared

struct THeuristicCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    uint32_t heuristics;
    uint16_t stateFlags;
    const char* track[3]; // tracked pair and the white king's target, or null
    const char* diagonal; // the figure kept on the king's diagonals, or null
    const char* from;
    const char* to;
    int share;         // the share of the heuristics and state flags, common instances
    int instanceShare; // the same in the instances with their own rules
    int lightShare;    // the light ordering's share, kNone when not compared
    uint32_t base = 0; // heuristics of both runs
    const char* region = nullptr; // squares of the white king's region, stored in the cache
};

void PrintTo(const THeuristicCase& c, std::ostream* os) { *os << c.name; }

void Prepare(TestPosition& pos, const THeuristicCase& c, bool on) {
    pos->m_shSearchFlags = 0;
    // Root kind 2 keeps the closing mate probes of deep nodes out of the way.
    pos->m_nRootKind = 2;
    pos->m_nSpecialHeuristics = c.base | (on ? c.heuristics : 0);
    pos->m_shStateFlags = uint16_t(on ? pos->m_shStateFlags | c.stateFlags : pos->m_shStateFlags & ~c.stateFlags);
    pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
    // The sea-snake record as the set-up leaves it; the tracked-piece copy
    // of the king-placement tests stays empty.
    TSeaSnakeParameters& record = pos.m_pContext->m_seaSnakeParams;
    record.m_nPendulumSquare2 = c.track[0] ? Sq(c.track[0]) : kNoSquare;
    record.m_nPendulumSquare1 = c.track[1] ? Sq(c.track[1]) : kNoSquare;
    record.m_nApproachSquare = c.track[2] ? Sq(c.track[2]) : kNoSquare;
    pos.m_pContext->m_nMainDiagonalPieceSquare = c.diagonal ? Sq(c.diagonal) : kNoSquare;
    if (c.region) {
        int8_t table[64] = {};
        for (const char* s = c.region; s[0] && s[1]; s += s[2] ? 3 : 2) table[Sq(s)] = 1;
        TLockedSquareListMap map;
        TChessProblem::StoreKingRegion(pos.m_problem.m_kingRegionCache, *pos, table, record.m_nPendulumSquare2,
                                       record.m_nPendulumSquare1, record.m_nApproachSquare, map);
    }
}

// The score the full ordering gives the reply from-to; kNone when it is not kept.
template <int FullCutOff>
int OrderedScore(TestPosition& pos, const char* from, const char* to) {
    TPlainCutOffScope plain;
    TChessMove moves[kMaxMoves];
    const int count = black_node::GenerateAllBlackReplies(*pos, moves);
    const int kept = SortBlackReplies<0, FullCutOff, 0>(&*pos, uint8_t(count), moves);
    for (int i = 0; i < kept; ++i)
        if (reply_fixture::SameReply(moves[i], Mv(from, to))) return moves[i].m_nScore;
    ADD_FAILURE() << "reply not kept, result " << kept << " of " << count;
    return kNone;
}

template <int FullCutOff>
int FullScore(const THeuristicCase& c, bool on) {
    TestPosition pos(c.fen, c.plies);
    Prepare(pos, c, on);
    return OrderedScore<FullCutOff>(pos, c.from, c.to);
}

int LightScore(const THeuristicCase& c, bool on) {
    reply_fixture::LightNode node(c.fen, c.plies);
    Prepare(node, c, on);
    return reply_fixture::ScoreOf(node, Mv(c.from, c.to));
}

const THeuristicCase kCases[] = {
    // The white king's way to the black king (its diagonal) cut by the reply.
    {"knight cuts the king's way", "7k/8/8/8/8/8/8/K5n1", 14, SH_DONTLETFIGUREUNBLOCK, STF_KEY_SQUARE, {}, nullptr,
     "g1", "f3", -16, -16, kNone},
    {"the king's way stays open", "7k/8/8/8/8/8/8/K5n1", 14, SH_DONTLETFIGUREUNBLOCK, STF_KEY_SQUARE, {}, nullptr,
     "h8", "g8", 0, 0, kNone},
    // The same in a forced-mate node: the reduced instances narrow its set
    // to that heuristic and keep the rule.
    {"forced mate, the king's way cut", "7k/8/8/8/8/8/8/K5n1", 14, SH_DONTLETFIGUREUNBLOCK, STF_KEY_SQUARE, {},
     nullptr, "g1", "f3", -16, -16, kNone, SH_FINDFORCEDMATE},
    {"forced mate, the king's way open", "7k/8/8/8/8/8/8/K5n1", 14, SH_DONTLETFIGUREUNBLOCK, STF_KEY_SQUARE, {},
     nullptr, "h8", "g8", 0, 0, kNone, SH_FINDFORCEDMATE},
    // The sea-snake pendulum swings while the white king is away from its
    // square, and not once it stands there.
    {"pendulum swings", "1b5k/8/8/3K4/8/8/8/8", 4, SH_SEASNAKE, 0, {"b8", "a7", "c6"}, nullptr, "b8", "a7", -40, -40,
     -40},
    {"pendulum, king on its square", "1b5k/8/2K5/8/8/8/8/8", 4, SH_SEASNAKE, 0, {"b8", "a7", "c6"}, nullptr, "b8", "a7",
     0, 0, 0},
    {"piece leaves the pendulum", "1b5k/8/8/3K4/8/8/8/8", 4, SH_SEASNAKE, 0, {"b8", "a7", "c6"}, nullptr, "b8", "c7", 0,
     0, 0},
    // A step straight down from beside the white king, out of its region;
    // the twin's region holds the arrival square too.
    {"step down out of the region", "7k/8/8/8/3pK3/8/8/8", 4, SH_SEASNAKE, 0, {"a8", "b8", "c6"}, nullptr, "d4",
     "d3", -80, -80, -80, 0, "d4 e4 e5"},
    {"step down within the region", "7k/8/8/8/3pK3/8/8/8", 4, SH_SEASNAKE, 0, {"a8", "b8", "c6"}, nullptr, "d4",
     "d3", 0, 0, 0, 0, "d4 d3 e4 e5"},
    // The same step with no pendulum squares in the record: the region
    // stored for that record is looked up all the same.
    {"step down, no pendulum squares", "7k/8/8/8/3pK3/8/8/8", 4, SH_SEASNAKE, 0, {}, nullptr, "d4", "d3", -80, -80,
     -80, 0, "d4 e4 e5"},
    // The figure kept on the black king's diagonals (b2 on the long one).
    {"diagonal figure leaves", "7k/8/8/8/8/8/1b6/4K3", 4, SH_DONTLEAVEMAINDIAGONAL, 0, {}, "b2", "b2", "a3", -80,
     -80, -80},
    {"diagonal figure takes on it", "7k/R7/8/8/3N4/8/1b6/4K3", 4, SH_DONTLEAVEMAINDIAGONAL, 0, {}, "b2", "b2", "d4",
     -8, -8, -8},
    {"diagonal figure stays on it", "7k/8/8/8/8/8/1b6/4K3", 4, SH_DONTLEAVEMAINDIAGONAL, 0, {}, "b2", "b2", "e5", 0,
     0, 0},
    {"another piece", "7k/8/n7/8/8/8/1b6/4K3", 4, SH_DONTLEAVEMAINDIAGONAL, 0, {}, "b2", "a6", "c5", 0, 0, 0},
    // Under the wrong-bishop mark a king move is measured against a white
    // pawn: the first from a1 in the common instances (a2), the last (a5) in
    // the instances with their own rules and in the light ordering.
    {"king nears the first pawn", "8/8/8/P7/2k5/8/P7/7K", 4, 0, STF_WRONG_BISHOP, {}, nullptr, "c4", "b4", -4, 0,
     0},
    {"king leaves both pawns", "8/8/8/P7/2k5/8/P7/7K", 4, 0, STF_WRONG_BISHOP, {}, nullptr, "c4", "d3", 8, 48, 48},
};

class FullOrderingHeuristicTest : public ::testing::TestWithParam<THeuristicCase> {};

TEST_P(FullOrderingHeuristicTest, ShareOfTheRule) {
    const THeuristicCase& c = GetParam();
    EXPECT_EQ(FullScore<1>(c, true) - FullScore<1>(c, false), c.share) << "common instance";
    EXPECT_EQ(FullScore<0>(c, true) - FullScore<0>(c, false), c.instanceShare) << "instance with its own rules";
    if (c.lightShare != kNone) {
        EXPECT_EQ(LightScore(c, true) - LightScore(c, false), c.lightShare) << "light";
    }
}

INSTANTIATE_TEST_SUITE_P(Rules, FullOrderingHeuristicTest, ::testing::ValuesIn(kCases));

// Rules that the instances with their own rules leave out: the score of
// the common instances minus theirs.
struct TInstanceCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    uint16_t searchFlags;
    const char* from;
    const char* to;
    int difference;
};

void PrintTo(const TInstanceCase& c, std::ostream* os) { *os << c.name; }

template <int FullCutOff>
int InstanceScore(const TInstanceCase& c) {
    const THeuristicCase h{c.name, c.fen, c.plies, 0, 0, {}, nullptr, c.from, c.to, 0, 0, kNone};
    TestPosition pos(c.fen, c.plies);
    Prepare(pos, h, false);
    pos->m_shSearchFlags = c.searchFlags;
    return OrderedScore<FullCutOff>(pos, c.from, c.to);
}

const TInstanceCase kInstanceCases[] = {
    // White without officers: the knight covers the square in front of the
    // leading pawn e4; the instances watch that pawn only under flag 8.
    {"knight covers e5", "k7/7p/8/8/4P3/8/1n6/7K", 4, 0, "b2", "c4", -9},
    {"knight covers e5, flag 8", "k7/7p/8/8/4P3/8/1n6/7K", 4, 0x8, "b2", "c4", 0},
    {"pawn far away", "k7/7p/8/8/4P3/8/1n6/7K", 4, 0, "h7", "h6", 0},
    // A king move under a pawn of the first set: the instances with their
    // own rules block it like any other piece's move.
    {"king below the e4 pawn", "7K/8/8/8/4p3/8/3k4/R7", 10, 0, "d2", "e3", -1},
    {"king beside the pawn", "7K/8/8/8/4p3/8/3k4/R7", 10, 0, "d2", "d3", 0},
};

class FullOrderingInstanceTest : public ::testing::TestWithParam<TInstanceCase> {};

TEST_P(FullOrderingInstanceTest, CommonMinusOwnRules) {
    const TInstanceCase& c = GetParam();
    EXPECT_EQ(InstanceScore<1>(c) - InstanceScore<0>(c), c.difference);
}

INSTANTIATE_TEST_SUITE_P(Rules, FullOrderingInstanceTest, ::testing::ValuesIn(kInstanceCases));

// A 3rd-rank black pawn whose step stalemates White: the instances with
// their own rules also want the promotion square unguarded (here by the
// pinned bishop on a3).
TEST(FullOrderingPromotablePawn, StalematingStepOntoAGuardedSquare) {
    brute_force::Position after = brute_force::ParsePlacement("r6k/8/8/8/8/Bp1n4/2p5/K7");
    ASSERT_TRUE(brute_force::LegalMoves(after).empty()) << "c3-c2 must stalemate White";
    for (const bool instanceRules : {false, true}) {
        SCOPED_TRACE(instanceRules ? "own rules" : "common");
        TestPosition pos("r6k/8/8/8/8/Bppn4/8/K7", 4);
        reply_scoring::TNodeFacts facts;
        facts.m_bInstanceRules = instanceRules;
        reply_scoring::ComputeNodeFacts(*pos, facts);
        EXPECT_EQ(facts.m_nPromotableBlackPawn, instanceRules ? kNoSquare : Sq("c3"));
    }
}

} // namespace
namespace {

// The sea-snake step down from beside the white king looks up the king's
// region; extending the region for a new king square routes the king on
// the stack slot that holds the reply position. The reply's later rules
// must still see the reply position: here the d3 pawn hits the lone white
// queen on c2 (S -= 2), on top of the step out of the region (A -= 20).
TEST(LightOrderingSeaSnake, RegionLookupLeavesTheReplyPositionAlone) {
    reply_fixture::LightNode node("7k/8/8/8/3pK3/8/2Q5/8", 4, SH_SEASNAKE);
    TSearchContext& context = *node.m_pContext;
    context.m_seaSnakeParams.m_nPendulumSquare2 = Sq("a8");
    context.m_seaSnakeParams.m_nPendulumSquare1 = Sq("b8");
    context.m_seaSnakeParams.m_nApproachSquare = Sq("e7");
    context.m_trackedPiece = context.m_seaSnakeParams.AsTrackedPiece();
    // The region was stored with the white king elsewhere, so the lookup
    // extends it from e4.
    TestPosition away("7k/8/8/8/3p4/8/2Q5/K7", 4);
    int8_t table[64] = {};
    for (const char* q : {"d4", "e4", "d5", "e5", "f5", "e6", "e7"}) table[Sq(q)] = 1;
    TLockedSquareListMap map;
    TChessProblem::StoreKingRegion(node.m_problem.m_kingRegionCache, *away, table, Sq("a8"), Sq("b8"), Sq("e7"),
                                   map);
    EXPECT_EQ(reply_fixture::ScoreOf(node, Mv("d4", "d3")), -82);
}

} // namespace
