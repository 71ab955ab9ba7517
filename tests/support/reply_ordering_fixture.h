// Running both reply orderings on a test position and reading back the score
// a single reply received.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "heuristics/reply_ordering.h"
#include "search/black_node_replies.h"
#include "support/plain_cut_off_scope.h"
#include "support/test_position.h"

namespace reply_fixture {

using testing_support::TestPosition;

inline bool SameReply(const TChessMove& a, const TChessMove& b) {
    return a.m_nFrom == b.m_nFrom && a.m_nTo == b.m_nTo && a.PromotionKind() == b.PromotionKind();
}

// Full ordering.
struct TOrdered {
    int result = 0;
    TChessMove moves[kMaxMoves];
};

template <int Mode> TOrdered Order(TestPosition& pos) {
    testing_support::TPlainCutOffScope plain;
    TOrdered o;
    const int count = black_node::GenerateAllBlackReplies(*pos, o.moves);
    o.result = SortBlackReplies<Mode, 1, 0>(&*pos, uint8_t(count), o.moves);
    return o;
}

// Score of one reply after the ordering; 1000 when it is not among the kept.
inline int ScoreOf(const TOrdered& o, const TChessMove& move) {
    for (int i = 0; i < o.result; ++i)
        if (SameReply(o.moves[i], move)) return o.moves[i].m_nScore;
    return 1000;
}

// Light ordering: a node with Black to move, the given heuristics and plain
// search flags.
struct LightNode : TestPosition {
    LightNode(const char* fen, int plies, uint32_t heuristics = 0) : TestPosition(fen, plies) {
        m_board.m_shSearchFlags = 0;
        m_board.m_nSpecialHeuristics = heuristics;
        m_board.m_nHeuristicStateWord = m_board.ComputeHeuristicStateWord();
    }
};

// The score the light ordering gives `reply` among all legal replies, by
// the instance with the full cut-off test or by the reduced one.
inline int ScoreOf(LightNode& node, TChessMove reply, bool fullCutOff = true) {
    testing_support::TPlainCutOffScope plain;
    TChessMove moves[kMaxMoves];
    const uint8_t n = node->GenerateLegalBlackMoves(moves);
    const int kept = fullCutOff ? SortBlackRepliesLight<1, 0>(&*node, n, moves)
                                : SortBlackRepliesLight<0, 0>(&*node, n, moves);
    EXPECT_GT(kept, 0);
    // A reply that refutes at once is left alone at the front, unscored.
    EXPECT_FALSE(kept == 1 && n > 1) << "the ordering ended the node with a refutation";
    for (int i = 0; i < kept; ++i)
        if (SameReply(moves[i], reply)) return moves[i].m_nScore;
    ADD_FAILURE() << "reply not kept: " << testing_support::MoveText(reply);
    return 1000;
}

// A reply scored by the full ordering in a setting, and in a twin setting
// that lacks the one condition a rule decides on.
struct TSetting {
    const char* fen; // Black to move; nullptr in a twin: the row's placement
    int plies;
    uint16_t flags;
    uint32_t heuristics;
    uint8_t rootKind = 0;
    const char* lastMove = nullptr; // White's last move ("e1e2"), or nullptr
};

struct TRuleCase {
    const char* name;
    TSetting row;
    TSetting twin;
    const char* from;
    const char* to;
    int score; // in the row's setting
    int share; // score minus the twin's score
};

inline void PrintTo(const TRuleCase& c, std::ostream* os) {
    *os << c.name;
}

inline int ScoreIn(const TSetting& s, const char* fen, const char* from, const char* to) {
    TestPosition pos(s.fen ? s.fen : fen, s.plies);
    if (s.lastMove) {
        const std::string m(s.lastMove);
        pos.SetLastMove(m.substr(0, 2).c_str(), m.substr(2, 2).c_str());
    }
    pos->m_shSearchFlags = s.flags;
    pos->m_nSpecialHeuristics = s.heuristics;
    pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
    pos->m_nRootKind = s.rootKind;
    return ScoreOf(Order<0>(pos), testing_support::Mv(from, to));
}

inline void ExpectScoreAndShare(const TRuleCase& c) {
    const int score = ScoreIn(c.row, c.row.fen, c.from, c.to);
    const int twin = ScoreIn(c.twin, c.row.fen, c.from, c.to);
    EXPECT_EQ(score, c.score);
    EXPECT_EQ(score - twin, c.share);
}

} // namespace reply_fixture
