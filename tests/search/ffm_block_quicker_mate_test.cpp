// The quicker-mate step of the search node, by the variant's bound, the
// problem's look-for-quicker-mate depth, the move cap and the plies left: the
// member that runs and the depth a mate it finds is stored within; the
// bound-9 rules on the position; and what the step proves, against brute
// force.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kNinePlusProbe = -1; // FindMateIterative<9>, then the rook-and-queen probe
constexpr uint16_t kUncapped = 32767;

TFFMVariant Bound(int16_t bound) { return TFFMVariant{3, 1, 0, 1, 0, bound}; }

// A quiet position without a parent: no check, no queen just taken.
TEST(FFMQuickerMateStep, MemberAndDepthByBoundDepthCapAndPlies) {
    const struct {
        int16_t bound;
        int16_t lfqm;
        uint16_t moveCap;
        int plies;
        bool raised; // a repetition raised the node's kind
        int member;
        int depth;
    } cases[] = {
        // The unbounded bound with a depth: the depth, or the plies left when
        // fewer, picks the largest odd member not above it; the cap plays no part.
        {32767, 5, kUncapped, 9, false, 5, 5},
        {32767, 8, kUncapped, 11, false, 7, 8},
        {32767, 0, kUncapped, 13, false, 0, 0},
        {32767, 21, kUncapped, 25, false, 0, 21},
        {32767, 21, kUncapped, 17, false, 17, 17},
        {32767, 31, kUncapped, 13, false, 13, 13},
        {32767, 17, 4, 21, false, 17, 17},
        {32767, 10, 4, 21, false, 9, 10},
        {32767, 6, kUncapped, 21, false, 5, 6},
        {32767, 25, 4, 13, false, 13, 13},
        {32767, 9, 3, 21, false, 9, 9},
        // The unbounded bound without a depth.
        {32767, -1, kUncapped, 11, false, 11, 11},
        {32767, -1, kUncapped, 13, false, 32767, 13},
        {32767, -1, kUncapped, 25, false, 32767, 25},
        {32767, -1, 6, 15, false, 9, 9},
        {32767, -1, 8, 21, false, 11, 11},
        {32767, -1, 9, 21, false, 32767, 21},
        // Bound 11, whatever the depth.
        {11, -1, kUncapped, 7, false, 11, 7},
        {11, -1, kUncapped, 10, false, 11, 10},
        {11, -1, kUncapped, 21, false, 11, 11},
        {11, 5, kUncapped, 21, false, 11, 11},
        {11, -1, 8, 21, false, 11, 11},
        {11, -1, 4, 21, false, 5, 5},
        {11, -1, 3, 9, false, 3, 3},
        // Bound 9.
        {9, -1, kUncapped, 11, false, 11, 11},
        {9, -1, kUncapped, 11, true, 11, 11},
        {9, -1, kUncapped, 9, false, 9, 9},
        {9, -1, kUncapped, 7, false, 9, 7},
        {9, -1, kUncapped, 5, false, 9, 5},
        {9, -1, kUncapped, 12, false, kNinePlusProbe, 9},
        {9, -1, kUncapped, 13, false, kNinePlusProbe, 9},
        {9, -1, kUncapped, 17, false, kNinePlusProbe, 9},
        {9, -1, kUncapped, 13, true, 13, 13},
        {9, -1, 5, 13, false, 7, 7},
        {9, -1, 7, 10, false, 9, 10},
        {9, -1, 8, 10, false, 9, 10},
        {9, -1, 8, 13, false, 11, 11},
        {9, -1, 9, 13, false, kNinePlusProbe, 9},
        {9, -1, 4, 13, false, 5, 5},
        {9, -1, 3, 13, false, 3, 3},
        {9, 9, 4, 21, false, 5, 5}, // the depth counts with the unbounded bound only
    };
    for (const auto& c : cases) {
        TestPosition tp("k7/8/1K6/8/8/8/8/6R1", c.plies);
        tp.m_problem.m_shLFQMDepth = c.lfqm;
        const TFFMQuickerMateChoice choice =
            ChooseFFMQuickerMateMember(*tp, Bound(c.bound), kFFMTemplateRules, c.moveCap, c.raised);
        const std::string what = "bound " + std::to_string(c.bound) + " depth " + std::to_string(c.lfqm) + " cap " +
                                 std::to_string(c.moveCap) + " plies " + std::to_string(c.plies) +
                                 (c.raised ? " raised" : "");
        EXPECT_EQ(choice.m_nMember, c.member) << what;
        EXPECT_EQ(choice.m_nDepth, c.depth) << what;
    }
}

// Bound 9 with 13 plies left and no cap: what White's check, the queen just
// taken and Black's king step from the corner decide.
TEST(FFMQuickerMateStep, BoundNineRulesOnThePosition) {
    const struct {
        const char* what;
        const char* fen;
        int rootPlies;         // 13: the node is the root; 15: the node after the moves below
        const char* moves[4];  // White's and Black's moves from the root
        TSpecialHeuristics set;
        int member;
    } cases[] = {
        {"queen check, a knight takes the queen", "7k/8/8/8/4q3/2N5/8/4K3", 13, {}, 0, 13},
        {"queen check, a bishop takes the queen", "7k/8/8/8/4q3/8/2B5/4K3", 13, {}, 0, 13},
        {"only a rook-sweep bishop takes the queen", "7k/8/8/8/4q3/8/2B5/4K3", 13, {}, SH_SWEEPINGWHITEROOK, 11},
        {"only the queen takes, a rook takes back", "7k/8/8/8/r3q3/3Q4/8/4K3", 13, {}, 0, 11},
        {"only the queen takes, black king two away", "8/8/6k1/8/4q3/3Q4/8/4K3", 13, {}, 0, 13},
        {"only the queen takes, black king next to it", "8/8/8/5k2/4q3/3Q4/8/4K3", 13, {}, 0, 11},
        {"only the queen takes, a rook behind it takes back", "8/7k/8/8/r1Q1q3/8/8/4K3", 13, {}, 0, 11},
        {"queen and king take, the rook behind stays blocked", "8/7k/8/8/r1Q1q3/4K3/8/8", 13, {}, 0, 13},
        {"queen and king take, Black's king next to the queen", "8/8/8/5k2/2Q1q3/4K3/8/8", 13, {}, 0, 13},
        {"the only taker is a pinned knight", "8/7k/8/b7/4q3/8/3N4/4K3", 13, {}, 0, 11},
        {"rook sweep keeps the rook beside the bishop", "k7/8/8/8/4q2R/8/2B5/4K3", 13, {}, SH_SWEEPINGWHITEROOK, 13},
        {"rook check", "7k/8/8/8/4r3/2N5/8/4K3", 13, {}, 0, 11},
        {"double check with the queen, a knight attacks her", "7k/8/8/8/4q3/2Nn4/8/4K3", 13, {}, 0, 11},
        {"no check", "7k/8/8/8/8/2N5/8/4K3", 13, {}, 0, kNinePlusProbe},
        {"White just took Black's queen", "7k/8/8/8/4q3/8/8/4RK2", 15, {"e1", "e4", "h8", "g8"}, 0, 13},
        {"White took a rook", "7k/8/8/8/4r3/8/8/4RK2", 15, {"e1", "e4", "h8", "g8"}, 0, kNinePlusProbe},
        {"Black's king left the corner diagonally", "7k/8/8/8/8/8/8/R3K3", 15, {"a1", "a2", "h8", "g7"}, 0, 11},
        {"Black's king stayed on the edge", "7k/8/8/8/8/8/8/R3K3", 15, {"a1", "a2", "h8", "h7"}, 0, kNinePlusProbe},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.rootPlies);
        TChessboard* node = &*tp;
        if (c.moves[0]) {
            TChessboard* afterWhite = tp.Play(*node, Mv(c.moves[0], c.moves[1]));
            ASSERT_NE(afterWhite, nullptr) << c.what;
            uint8_t made = 0;
            node = tp.Play(*afterWhite, Mv(c.moves[2], c.moves[3]), &made);
            ASSERT_NE(node, nullptr) << c.what;
        }
        ASSERT_EQ(node->m_shPliesLeft, 13) << c.what;
        node->m_nSpecialHeuristics = c.set;
        const TFFMQuickerMateChoice choice =
            ChooseFFMQuickerMateMember(*node, Bound(9), kFFMTemplateRules, kUncapped, false);
        EXPECT_EQ(choice.m_nMember, c.member) << c.what;
    }
}

// A checking queen that only a queen or the king attacks and no black piece
// defends: the unreached instance block of kinds 2 and 3 (register, log and
// queen cap in every combination) measures the queen's distance from White's
// king, the other variants from Black's.
TEST(FFMQuickerMateStep, LoneQueenAttackerByTheVariantsKing) {
    const TFFMVariant kBlackKingRule = Bound(9);
    const TFFMVariant kWhiteKingRule{3, -1, 0, 0, 0, 9};
    const TFFMVariant kWhiteKingRuleKindTwo{2, 1, 1, 1, 1, 9};
    const struct {
        const char* what;
        const char* fen;
        int byBlackKing;
        int byWhiteKing;
    } cases[] = {
        {"White's queen takes, Black's king next to the queen", "8/8/8/5k2/4q3/3Q4/8/4K3", 11, 13},
        {"White's queen takes, both kings far", "8/8/6k1/8/4q3/3Q4/8/4K3", 13, 13},
        {"only White's king takes, Black's king far", "8/8/6k1/8/8/8/4q3/4K3", 13, 11},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 13);
        EXPECT_EQ(ChooseFFMQuickerMateMember(*tp, kBlackKingRule, kFFMTemplateRules, kUncapped, false).m_nMember,
                  c.byBlackKing)
            << c.what;
        EXPECT_EQ(ChooseFFMQuickerMateMember(*tp, kWhiteKingRule, kFFMTemplateRules, kUncapped, false).m_nMember,
                  c.byWhiteKing)
            << c.what;
        EXPECT_EQ(ChooseFFMQuickerMateMember(*tp, kWhiteKingRuleKindTwo, kFFMTemplateRules, kUncapped, false).m_nMember,
                  c.byWhiteKing)
            << c.what;
    }
}

// What the step proves ends the node before any candidate: no child node is
// entered. A member too short for the mate leaves it to the move loop.
// Every mate is checked against brute force.
TEST(FFMQuickerMateStep, AMateOfTheMemberEndsTheNode) {
    const char* const kMateInThree = "7k/5K2/6P1/8/8/8/8/8"; // g7+ first, five plies
    const char* const kNoMate = "7k/8/6K1/8/8/8/8/6B1";
    const struct {
        const char* fen;
        int16_t bound;
        int16_t lfqm;
        uint16_t moveCap;
        int plies;
        uint8_t result;
        int alone; // 1: the node ends without a child node, 0: with, -1: either
    } cases[] = {
        {kMateInThree, 9, -1, kUncapped, 9, 1, 1},
        {kMateInThree, 11, -1, kUncapped, 7, 1, 1},
        {kMateInThree, 32767, -1, kUncapped, 9, 1, 1},
        {kMateInThree, 32767, 5, kUncapped, 9, 1, 1},
        {kMateInThree, 32767, 3, kUncapped, 9, 1, 0}, // three plies are too few: the loop finds it
        {kMateInThree, 32767, 0, kUncapped, 9, 1, 0},
        {kMateInThree, 9, -1, 3, 9, 1, 0},            // the cap leaves the step three plies
        {kMateInThree, 9, -1, 2, 9, 0, 1},            // three plies under the cap: the short tests only
        {kNoMate, 9, -1, kUncapped, 9, 0, -1},
        {kNoMate, 32767, 7, kUncapped, 9, 0, -1},
        // A negative bound leaves the step out at its own node only.
        {kMateInThree, -11, -1, kUncapped, 9, 1, 0},
        {kMateInThree, -32767, 5, kUncapped, 9, 1, 0},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        tp.m_problem.m_shSearchPlies = uint16_t(c.plies);
        tp.m_problem.m_shLFQMDepth = c.lfqm;
        static int s_entries;
        s_entries = 0;
        g_pfnFFMNodeEntryHook = [](const TChessboard&, const TFFMVariant&, uint16_t) { ++s_entries; };
        // The negative bounds exist for kind 2 only.
        const TFFMVariant v = c.bound < 0 ? TFFMVariant{2, 1, 0, 1, 0, c.bound} : Bound(c.bound);
        const uint8_t r = FindMateFFM(*tp, v, c.moveCap);
        g_pfnFFMNodeEntryHook = nullptr;
        const std::string what = std::string(c.fen) + " bound " + std::to_string(c.bound) + " depth " +
                                 std::to_string(c.lfqm) + " cap " + std::to_string(c.moveCap);
        EXPECT_EQ(r, c.result) << what;
        const int plies = std::min<int>(c.plies, 2 * c.moveCap - 1);
        EXPECT_EQ(brute_force::MatesWithin(c.fen, (plies + 1) / 2), c.result != 0) << what;
        if (c.alone >= 0) {
            EXPECT_EQ(s_entries == 1, c.alone == 1) << what;
        }
    }
}


// A mate the rook-and-queen probe proves (a rook or queen move that fences
// Black's king, then a nine-ply mate after every reply) is stored within 11
// plies, not the nine of the search that failed before it nor the node's
// plies. The probe searches only the positions after the fencing move, so
// nothing else stores the node's own mate.
TEST(FFMQuickerMateStep, AMateOfTheRookAndQueenProbeIsStoredWithinElevenPlies) {
    const char* const kRookFence = "k7/8/8/8/3K4/8/8/3R4";
    const char* const kQueenFence = "7Q/8/8/8/8/8/8/1k3K2";
    const struct {
        const char* fen;
        int plies;
    } cases[] = {{kRookFence, 17}, {kRookFence, 21}, {kQueenFence, 17}};
    for (const auto& c : cases) {
        const std::string what = std::string(c.fen) + " plies " + std::to_string(c.plies);
        ASSERT_FALSE(brute_force::MatesWithin(c.fen, 5)) << what << ": beyond the nine-ply search";
        ASSERT_TRUE(brute_force::MatesWithin(c.fen, 6)) << what;
        RegisteredPosition rp(c.fen, c.plies, c.plies);
        rp.m_problem.m_shSearchPlies = uint16_t(c.plies);
        ASSERT_EQ(ChooseFFMQuickerMateMember(*rp, Bound(9), kFFMTemplateRules, kUncapped, false).m_nMember,
                  kNinePlusProbe)
            << what;
        static int s_entries;
        s_entries = 0;
        g_pfnFFMNodeEntryHook = [](const TChessboard&, const TFFMVariant&, uint16_t) { ++s_entries; };
        const uint8_t r = FindMateFFM(*rp, Bound(9), kUncapped);
        g_pfnFFMNodeEntryHook = nullptr;
        EXPECT_EQ(r, 1) << what;
        EXPECT_EQ(s_entries, 1) << what << ": the step, not the loop, proves it";
        EXPECT_EQ(rp.Lookup(11), REG_MATE) << what;
        EXPECT_NE(rp.Lookup(9), REG_MATE) << what;
    }
}

// The set the step searches under, by VerifyHeuristics: 1 drops only the
// FindForcedMate rule (and the surround rule in the first of two cycles), 0
// searches with no rule at all, -1 may trade the edge rule for the surround
// rule by White's men and clears the strict edge flag for the step.
TEST(FFMQuickerMateStep, HeuristicSetByVerifyHeuristics) {
    constexpr TSpecialHeuristics kFfm = SH_FINDFORCEDMATE, kEdge = SH_KEEPKINGONTHEEDGE,
                                 kSurround = SH_ASSERTBLACKKINGSURROUNDED, kSweep = SH_SWEEPINGWHITEROOK;
    const char* const kQueenBishop = "k7/8/8/8/8/8/8/4KBQ1";
    const char* const kQueenRook = "k7/8/8/8/8/8/8/4KRQ1";
    const char* const kFourMinorsAndRook = "k7/8/8/8/8/8/8/BN2K1RB";    // kings far apart
    const char* const kFourNearKing = "8/8/8/8/8/3k4/8/BN2K1RB";        // kings two squares apart
    const char* const kFourThreeApart = "8/8/8/8/4k3/8/8/BN2K1RB";      // kings three squares apart
    const char* const kTwoRooks = "k7/8/8/8/8/8/8/BN2KRRB";
    const char* const kThreeOfficers = "k7/8/8/8/8/8/8/B3K1RB";
    const struct {
        const char* what;
        const char* fen;
        int8_t verify;
        TSpecialHeuristics in;
        uint8_t cycleTwice;
        uint8_t strict;
        TSpecialHeuristics out;
        bool clearedStrict;
    } cases[] = {
        {"1 keeps all but the forced-mate rule", kQueenRook, 1, kFfm | kEdge | kSurround | kSweep, 0, 1,
         kEdge | kSurround | kSweep, false},
        {"1 in the first of two cycles", kQueenRook, 1, kFfm | kEdge | kSurround, 1, 0, kEdge, false},
        {"0 searches with no rule", kQueenBishop, 0, kFfm | kEdge | kSurround | kSweep, 0, 1, 0, false},
        {"-1 without the edge rule is as 1", kQueenBishop, -1, kFfm | kSweep, 0, 1, kSweep, false},
        {"-1 strict, queen and bishop", kQueenBishop, -1, kFfm | kEdge, 0, 1, kSurround, true},
        {"-1 strict, queen and rook", kQueenRook, -1, kFfm | kEdge, 0, 1, kEdge, true},
        {"-1 strict, first of two cycles", kQueenBishop, -1, kFfm | kEdge | kSurround, 1, 1, kSurround, true},
        {"-1 loose, four officers, one rook", kFourMinorsAndRook, -1, kFfm | kEdge, 0, 0, kSurround, false},
        {"-1 loose, kings two squares apart", kFourNearKing, -1, kFfm | kEdge, 0, 0, kEdge, false},
        {"-1 loose, kings three squares apart", kFourThreeApart, -1, kFfm | kEdge, 0, 0, kSurround, false},
        {"-1 loose, two rooks", kTwoRooks, -1, kFfm | kEdge, 0, 0, kEdge, false},
        {"-1 loose, three officers", kThreeOfficers, -1, kFfm | kEdge, 0, 0, kEdge, false},
        {"-1 loose, queen and bishop", kQueenBishop, -1, kFfm | kEdge, 0, 0, kEdge, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 13);
        tp->m_nSpecialHeuristics = c.in;
        tp.m_pContext->m_bFFMCycleTwice = c.cycleTwice;
        tp.m_pContext->m_bStrictKingOnEdge = c.strict;
        bool cleared = false;
        NarrowFFMQuickerMateSet(*tp, c.verify, cleared);
        EXPECT_EQ(tp->m_nSpecialHeuristics, c.out) << c.what;
        EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord()) << c.what;
        EXPECT_EQ(cleared, c.clearedStrict) << c.what;
        EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, c.clearedStrict ? 0 : c.strict) << c.what;
    }
}

} // namespace
