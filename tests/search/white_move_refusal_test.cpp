// Refusal of white moves under the special heuristics, asked on the child
// without the white node's own gate.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/settings.h"
#include "search/post_move_rules.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kNodePlies = 5; // White to move

struct RefusalCase {
    const char* fen;
    const char* from;
    const char* to;
    uint32_t heuristic;
    bool strictEdge;
};

// Each move is refused by exactly one rule; without that rule's bit it passes.
const RefusalCase kRefused[] = {
    {"7k/8/7n/8/8/8/6p1/R3K3", "a1", "a3", SH_SWEEPINGWHITEROOK, false}, // black pawn below the rook's rank
    {"7k/8/8/2b5/6p1/8/8/R3K3", "a1", "a3", SH_SWEEPINGWHITEROOK, false}, // the bishop takes the rook
    {"7k/8/8/8/8/2B5/8/4K3", "c3", "d2", SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL, true},
};

TEST(WhiteMoveRefusal, RefusesOnlyUnderTheRulesHeuristic) {
    for (const auto& c : kRefused) {
        TestPosition tp(c.fen, kNodePlies);
        tp.m_pContext->m_bStrictKingOnEdge = c.strictEdge;
        TChessboard* child = tp.Play(*tp, Mv(c.from, c.to));
        ASSERT_NE(child, nullptr) << c.fen;
        // The node's root kind plays no part here (the white node gates on it).
        child->m_nRootKind = 0;
        child->m_nSpecialHeuristics = c.heuristic;
        EXPECT_TRUE(child->IsWhiteMoveRefusedByHeuristics()) << c.fen;

        // Relaxed: with no heuristic the move is searched and the child untouched.
        child->m_nSpecialHeuristics = 0;
        const TChessboard before = *child;
        EXPECT_FALSE(child->IsWhiteMoveRefusedByHeuristics()) << c.fen;
        EXPECT_EQ(std::memcmp(&before, child, sizeof before), 0) << c.fen;

        // Another rule's bit does not refuse it either.
        child->m_nSpecialHeuristics = SH_DONTLETPROMOTEDFIGUREMOVE;
        EXPECT_FALSE(child->IsWhiteMoveRefusedByHeuristics()) << c.fen;
    }
}

TEST(WhiteMoveRefusal, NothingIsRefusedWhileTheHeuristicsAreSwitchedOff) {
    const uint8_t previous = SpecialHeuristicsOff.exchange(1);
    for (const auto& c : kRefused) {
        TestPosition tp(c.fen, kNodePlies);
        tp.m_pContext->m_bStrictKingOnEdge = c.strictEdge;
        TChessboard* child = tp.Play(*tp, Mv(c.from, c.to));
        ASSERT_NE(child, nullptr) << c.fen;
        child->m_nSpecialHeuristics = c.heuristic;
        EXPECT_FALSE(child->IsWhiteMoveRefusedByHeuristics()) << c.fen;
    }
    SpecialHeuristicsOff.store(previous);
}

// Without the white node's gate the lost-figure mark needs no other rule bit.
TEST(WhiteMoveRefusal, LostOfficerIsMarkedWithItsOwnBit) {
    for (bool marked : {true, false}) {
        TestPosition tp("7k/8/8/8/8/8/r7/4K3", kNodePlies);
        tp.SetLastMove("a8", "a2", WR);
        if (marked) tp->m_move.m_nPromotion |= kCutOffReplyMark;
        TChessboard* child = tp.Play(*tp, Mv("e1", "f1"));
        ASSERT_NE(child, nullptr);
        child->m_nSpecialHeuristics = SH_DONTLOSEANYFIGURES;
        EXPECT_FALSE(child->IsWhiteMoveRefusedByHeuristics());
        EXPECT_EQ((child->m_shStateFlags & STF_WHITE_OFFICER_LOST) != 0, marked);
    }
}

// Black's knight took on c3, where a black pawn had arrived two moves before:
// the promoted-figure rule traces Black's moves, not White's.
TEST(WhiteMoveRefusal, PromotedFigureRuleFollowsBlacksMoves) {
    const struct {
        const char* to;
        uint32_t heuristic;
        bool refused;
    } cases[] = {
        {"h4", SH_DONTLETPROMOTEDFIGUREMOVE, true},
        {"c3", SH_DONTLETPROMOTEDFIGUREMOVE, false}, // White takes the figure
        {"h4", 0, false},
    };
    for (const auto& c : cases) {
        TestPosition tp("k7/8/8/3n4/2p5/7R/1B6/7K", 8); // Black to move
        tp.m_pContext->m_bPromotedFigureRules = 1;
        TChessboard* p2 = tp.Play(*tp, Mv("c4", "c3"));
        ASSERT_NE(p2, nullptr);
        TChessboard* p1 = tp.Play(*p2, Mv("b2", "c3"));
        ASSERT_NE(p1, nullptr);
        TChessboard* node = tp.Play(*p1, Mv("d5", "c3"));
        ASSERT_NE(node, nullptr);
        node->m_move.m_nPromotion |= kCutOffReplyMark;
        TChessboard* child = tp.Play(*node, Mv("h3", c.to));
        ASSERT_NE(child, nullptr) << c.to;
        child->m_nSpecialHeuristics = c.heuristic;
        child->m_shStateFlags |= 1; // Black has promoted
        EXPECT_EQ(child->IsWhiteMoveRefusedByHeuristics(), c.refused) << c.to;
        child->m_nRootKind = 1;
        EXPECT_EQ(child->RefusingPostMoveRule(), c.refused ? c.heuristic : 0u) << "the white node agrees";
    }
}

// Moves the rules keep even with their heuristic set.
TEST(WhiteMoveRefusal, KeptUnderTheHeuristic) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint32_t heuristic;
        bool edgeFlightsOnce;
        bool refused;
    } cases[] = {
        // A rook from off the king's edge lines onto its edge file, whatever the pawns.
        {"7k/8/7n/8/8/2R5/6p1/4K3", "c3", "h3", SH_SWEEPINGWHITEROOK, false, false},
        {"7k/8/7n/8/8/2R5/6p1/4K3", "c3", "c4", SH_SWEEPINGWHITEROOK, false, true},
        // Edge flights count once: d8 with d7 and e7 is too many, d8 and f8 with e7 is not.
        {"4k3/8/8/8/8/8/8/K4R2", "a1", "b1", SH_ASSERTBLACKKINGSURROUNDED, true, true},
        {"4k3/8/8/4N3/8/8/8/K7", "a1", "b1", SH_ASSERTBLACKKINGSURROUNDED, true, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, kNodePlies);
        tp.m_pContext->m_bEdgeFlightsOnce = c.edgeFlightsOnce;
        TChessboard* child = tp.Play(*tp, Mv(c.from, c.to));
        ASSERT_NE(child, nullptr) << c.fen;
        child->m_nSpecialHeuristics = c.heuristic;
        EXPECT_EQ(child->IsWhiteMoveRefusedByHeuristics(), c.refused) << c.fen << " " << c.from << c.to;
    }
}

} // namespace
