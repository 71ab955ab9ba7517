// The nodes below the root of the Black-defence analysis: the mode-2 black
// and white nodes agree with the ordinary ones, keep the proof counter and
// the search-cost records, and their deepenings and probe change nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/scoped_temp_dir.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

namespace {

using Root = testing_support::SearchRoot;

// "f7f8r" -> the move.
TChessMove ParseMove(const std::string& text) {
    uint8_t promotion = 0;
    if (text.size() == 5) {
        switch (text[4]) {
        case 'q': promotion = PK_QUEEN; break;
        case 'r': promotion = PK_ROOK; break;
        case 'b': promotion = PK_BISHOP; break;
        case 'n': promotion = PK_KNIGHT; break;
        default: break;
        }
    }
    return TChessMove{Sq(text.c_str()), Sq(text.c_str() + 2), promotion, 0};
}

bool SameBytes(const TChessboard& a, const TChessboard& b) { return std::memcmp(&a, &b, sizeof(TChessboard)) == 0; }

// Problems of the direct-mate test file, each with a key and a move that
// is not one.
struct TProblem {
    const char* fen;
    int moves;
    const char* key;
    const char* other;
};

const TProblem kProblems[] = {
    {"7k/8/5K2/8/8/8/8/6R1", 2, "f6f7", "g1g2"},
    {"8/5P1k/5K2/8/8/8/8/8", 2, "f7f8r", "f7f8q"},
    {"4rkr1/4p1p1/8/8/8/8/8/4K2R", 2, "h1f1", "h1h7"},
    {"2k5/8/8/8/8/8/1Q6/R3K3", 2, "a1a7", "b2b7"},
    {"7k/5K2/6P1/8/8/8/8/8", 3, "g6g7", "f7e7"},
    {"7k/8/8/6K1/8/8/8/R7", 3, "g5h6", "a1a2"},
    {"k7/8/8/2K5/8/8/8/1Q6", 3, "b1b2", "b1b8"},
    {"2k5/8/1K6/8/8/8/8/7R", 4, "h1d1", "h1h2"},
    {"8/8/8/8/8/8/8/k3K2Q", 4, "e1d2", "h1h8"},
};

// The black node of the given log flag and mode after White's move, on a
// fresh problem; the child must come back byte for byte.
template <int LogMoves, int Mode> uint8_t BlackAfter(const TProblem& p, const char* move, bool fallback = false) {
    Root tp(p.fen, 2 * p.moves - 1);
    TChessboard* child = tp.Play(*tp, ParseMove(move));
    EXPECT_NE(child, nullptr) << p.fen << " " << move;
    if (!child) return 0xEE;
    tp.m_pContext->m_bStrictKingOnEdge = 0; // the fallback raises it for its search
    const TChessboard before = *child;
    uint8_t r;
    if constexpr (Mode == 0)
        r = fallback ? child->FindMateBlackFallback<LogMoves, Mode>() : child->FindMateBlack<LogMoves, Mode>();
    else
        r = fallback ? child->FindMateBlackRelaxed<LogMoves, Mode>() : child->FindMateBlack<LogMoves, Mode>();
    EXPECT_TRUE(SameBytes(before, *child)) << p.fen << " " << move << " mode " << Mode;
    EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, 0) << p.fen << " " << move;
    return r;
}

template <int Mode> uint8_t WhiteAt(const char* fen, int plies) {
    Root tp(fen, plies);
    const TChessboard before = *tp;
    const uint8_t r = tp->FindMateWhite<0, Mode>(true);
    EXPECT_TRUE(SameBytes(before, *tp)) << fen << " mode " << Mode;
    return r;
}

bool Contains(const std::vector<std::string>& keys, const std::string& move) {
    return std::find(keys.begin(), keys.end(), move) != keys.end();
}

} // namespace

TEST(Mode2Nodes, TableAgreesWithTheBruteForceSolver) {
    for (const TProblem& p : kProblems) {
        const std::vector<std::string> keys = brute_force::FindKeys(p.fen, p.moves);
        EXPECT_TRUE(Contains(keys, p.key)) << p.fen;
        EXPECT_FALSE(Contains(keys, p.other)) << p.fen;
    }
}

// After a key (Black to move, 2, 4 or 6 plies) every reply is mated; after
// the other move one escapes: both modes, the log twin and the wrapper agree.
TEST(Mode2Nodes, BlackNodeVerdictsMatchModeZero) {
    const testing_support::TScopedTempDir dir; // the log twin's search-tree log goes there
    for (const TProblem& p : kProblems) {
        for (const char* move : {p.key, p.other}) {
            const uint8_t expected = move == p.key ? 1 : 0;
            const uint8_t ordinary = BlackAfter<0, 0>(p, move);
            EXPECT_EQ(ordinary, expected) << p.fen << " " << move;
            EXPECT_EQ((BlackAfter<0, 2>(p, move)), ordinary) << p.fen << " " << move;
            EXPECT_EQ((BlackAfter<0, 2>(p, move, true)), ordinary) << "wrapper, " << p.fen << " " << move;
            if (p.moves == 2) {
                EXPECT_EQ((BlackAfter<1, 2>(p, move)), ordinary) << "log twin, " << p.fen << " " << move;
                EXPECT_EQ((BlackAfter<1, 2>(p, move, true)), ordinary) << p.fen << " " << move;
            }
        }
    }
}

// The white node of mode 2 at 3, 5 and 7 plies, and one move short.
TEST(Mode2Nodes, WhiteNodeVerdictsMatchModeZero) {
    for (const TProblem& p : kProblems) {
        const int plies = 2 * p.moves - 1;
        EXPECT_EQ(WhiteAt<2>(p.fen, plies), 1) << p.fen;
        const uint8_t shorter = WhiteAt<0>(p.fen, plies - 2);
        EXPECT_EQ(shorter, brute_force::MatesWithin(p.fen, p.moves - 1) ? 1 : 0) << p.fen;
        EXPECT_EQ(WhiteAt<2>(p.fen, plies - 2), shorter) << p.fen;
    }
}

// The relaxation wrapper hands back the heuristics it borrowed.
TEST(Mode2Nodes, WrapperRestoresHeuristicsAndStrictFlag) {
    const TProblem& p = kProblems[0];
    Root tp(p.fen, 3);
    TChessboard* child = tp.Play(*tp, ParseMove(p.key));
    ASSERT_NE(child, nullptr);
    child->m_nSpecialHeuristics = SH_ZUGZWANG;
    child->m_nHeuristicStateWord = child->ComputeHeuristicStateWord();
    const TChessboard before = *child;
    tp.m_pContext->m_bStrictKingOnEdge = 0;
    child->FindMateBlackRelaxed<0, 2>();
    EXPECT_TRUE(SameBytes(before, *child));
    EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, 0);
}

// 7k/8/5K2/8/8/8/8/6R1: only Kf7 mates in two and leaves Black the one
// reply Kh7. The proof counter keeps that subtree (one leaf) and drops the
// node's own count and the failed candidates; the node counter keeps all.
TEST(Mode2Nodes, MateWindsTheProofCounterBackToTheMatingSubtree) {
    Root tp("7k/8/5K2/8/8/8/8/6R1", 3);
    tp.m_problem.m_nNodeCount = 100;
    tp.m_problem.m_nProofNodeCount = 50;
    ASSERT_EQ((tp->FindMateWhite<0, 2>(true)), 1);
    EXPECT_EQ(tp.m_problem.m_nProofNodeCount.load(), 51u);
    EXPECT_GT(tp.m_problem.m_nNodeCount.load(), 103u);
}

// Long problems store on the way out; the proof counter's growth becomes the
// position's search cost, and a later answer of the register is taken under
// the analysis only with that cost added to both counters.
TEST(Mode2Nodes, StoresRecordTheirCostAndRegisterAnswersChargeIt) {
    for (const char* fen : {"7k/8/5K2/8/8/8/8/6R1", "7k/8/6K1/8/8/8/8/6B1"}) {
        Root tp(fen, 3);
        tp->m_shPliesAtRoot = 11;
        const uint8_t verdict = tp->FindMateWhite<0, 2>(true);
        const uint64_t cost = tp.m_problem.m_nProofNodeCount.load();
        ASSERT_GT(cost, 0u) << fen;
        EXPECT_EQ(tp.m_problem.FindPositionCost(*tp, 0, 0), int64_t(cost)) << fen;

        tp.m_problem.m_bDefenceAnalysis = 1;
        const uint64_t nodes = tp.m_problem.m_nNodeCount.load();
        EXPECT_EQ((tp->FindMateWhite<0, 2>(true)), verdict) << fen;
        EXPECT_EQ(tp.m_problem.m_nProofNodeCount.load(), 2 * cost) << fen;
        EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), nodes + cost) << fen;

        // Without a record the register's answer is not used: the node searches.
        tp.m_problem.ClearPositionCostMap();
        tp.m_problem.m_nProofNodeCount = 0;
        EXPECT_EQ((tp->FindMateWhite<0, 2>(true)), verdict) << fen;
        EXPECT_GT(tp.m_problem.m_nProofNodeCount.load(), 0u) << fen;
    }
}

// The deepenings of mode 2 run their depths on the position and leave it,
// the node counter and the proof counter exactly as they found them.
TEST(Mode2Nodes, DeepeningsLeaveBytesAndCountersAndHonourTheCap) {
    struct Case {
        const char* what;
        int plies;
        bool limit;
        uint8_t expected;
        uint8_t (*run)(TChessboard&);
    };
    const Case cases[] = {
        {"auto, every depth below 5 plies finds the mate in two", 5, false, 1,
         [](TChessboard& b) { return b.FindQuickerMateAuto<2>(); }},
        {"auto at 3 plies tries depth 1 only", 3, false, 0,
         [](TChessboard& b) { return b.FindQuickerMateAuto<2>(); }},
        {"auto with the limit: the computed cap", 5, true, 1,
         [](TChessboard& b) { return b.FindQuickerMateAuto<2>(); }},
        {"cap 1 with the limit", 5, true, 0, [](TChessboard& b) { return uint8_t(b.FindMateIterative<1, 2>()); }},
        {"cap 1 without the limit runs up to 3 plies", 5, false, 1,
         [](TChessboard& b) { return uint8_t(b.FindMateIterative<1, 2>()); }},
        {"cap 3 with the limit", 5, true, 1, [](TChessboard& b) { return uint8_t(b.FindMateIterative<3, 2>()); }},
        {"dispatch of depth 3", 5, true, 1, [](TChessboard& b) { return uint8_t(b.FindMateIterativeByBound<2>(3)); }},
        {"dispatch of -1", 5, false, 1, [](TChessboard& b) { return uint8_t(b.FindMateIterativeByBound<2>(0xFFFF)); }},
        {"dispatch of 0", 5, false, 0, [](TChessboard& b) { return uint8_t(b.FindMateIterativeByBound<2>(0)); }},
    };
    for (const Case& c : cases) {
        Root tp("7k/8/5K2/8/8/8/8/6R1", c.plies);
        tp.m_problem.m_bLimitQuickerMate = c.limit ? 1 : 0;
        tp.m_problem.m_nNodeCount = 1000;
        tp.m_problem.m_nProofNodeCount = 500;
        const TChessboard before = *tp;
        EXPECT_EQ(c.run(*tp), c.expected) << c.what;
        EXPECT_TRUE(SameBytes(before, *tp)) << c.what;
        EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), 1000u) << c.what;
        EXPECT_EQ(tp.m_problem.m_nProofNodeCount.load(), 500u) << c.what;
        EXPECT_EQ(tp.m_pContext->m_nDeepeningNesting, 0) << c.what;
        EXPECT_EQ(tp.m_pContext->m_shDeepeningCutMoves, 0) << c.what;
        EXPECT_EQ(tp.m_pContext->m_shDeepeningExtraMoves, 0) << c.what;
    }
}

TEST(Mode2Nodes, ShortestMateSearchSwitchesTheAutomaticDeepeningOff) {
    Root tp("7k/8/5K2/8/8/8/8/6R1", 5);
    tp.m_pContext->m_nMiniSearchNesting = 1;
    EXPECT_EQ(tp->FindQuickerMateAuto<2>(), 0);
}

// A stop for every thread ends the nodes, the deepening and the probe with
// no mate; one aimed at another thread changes nothing.
TEST(Mode2Nodes, StopRequestsEndThem) {
    const TProblem& p = kProblems[0];
    {
        Root tp(p.fen, 3);
        TChessboard* child = tp.Play(*tp, ParseMove(p.key));
        ASSERT_NE(child, nullptr);
        tp.m_problem.RequestStop();
        EXPECT_EQ((child->FindMateBlack<0, 2>()), 0);
        EXPECT_EQ((child->FindMateBlackRelaxed<0, 2>()), 0);
    }
    {
        Root tp(p.fen, 3);
        TChessboard* child = tp.Play(*tp, ParseMove(p.key));
        ASSERT_NE(child, nullptr);
        ASSERT_TRUE(tp.m_problem.RequestRunState(RS_STOP, int16_t(tp.m_pContext->m_nThreadId + 1)));
        EXPECT_EQ((child->FindMateBlack<0, 2>()), 1);
    }
    for (int plies : {3, 5}) {
        Root tp(p.fen, plies);
        tp.m_problem.RequestStop();
        EXPECT_EQ((tp->FindMateWhite<0, 2>(true)), 0) << plies;
        EXPECT_EQ(tp->FindQuickerMateAuto<2>(), 0) << plies;
        EXPECT_FALSE((tp->FindMateIterative<3, 2>())) << plies;
    }
    {
        // The white queen on e5 pins the black rook g7 against the king h8.
        Root tp("7k/6r1/8/4Q3/8/8/8/K7", 21);
        tp.m_problem.RequestStop();
        const TChessboard before = *tp;
        EXPECT_EQ(tp->ProbePinnedRookNullMove<2>(), 0);
        EXPECT_EQ(tp->m_nSpecialHeuristics, before.m_nSpecialHeuristics);
        EXPECT_EQ(tp->m_nHeuristicStateWord, before.m_nHeuristicStateWord);
        EXPECT_EQ(tp.m_pContext->m_bZugzwangProbeActive, 0);
    }
}

TEST(Mode2Nodes, PinnedRookProbeNeedsAFreeDiagonal) {
    // A white pawn between the rook and the queen: no pin, nothing searched.
    Root tp("7k/6r1/5P2/4Q3/8/8/8/K7", 21);
    const uint64_t nodes = tp.m_problem.m_nNodeCount.load();
    const TChessboard before = *tp;
    EXPECT_EQ(tp->ProbePinnedRookNullMove<2>(), 0);
    EXPECT_TRUE(SameBytes(before, *tp));
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), nodes);
}

// Ka1 has no square, so the b-pawn's four promotions are all of Black's
// replies; Rxb1 mates after each, and nothing else does (the a3 pawn shuts
// the a-file). The mate takes the promoted piece, which answers the other
// promotions as well: the analysis node skips them, the ordinary node
// searches them since they end the list. The quicker-mate probe is off, so
// that the white node itself finds each mate.
TEST(Mode2Nodes, AMateTakingThePromotedPieceAnswersTheOtherPromotionsInTheAnalysisOnly) {
    constexpr const char* kPromotions = "1R6/8/8/8/8/P1N5/1pK5/k7";
    uint64_t nodes[2] = {0, 0};
    for (int mode : {0, 2}) {
        Root tp(kPromotions, 4);
        tp.m_pContext->m_nMiniSearchNesting = 1;
        const uint8_t r = mode == 0 ? tp->FindMateBlack<0, 0>() : tp->FindMateBlack<0, 2>();
        EXPECT_EQ(r, 1) << "mode " << mode;
        nodes[mode / 2] = tp.m_pContext->m_nPassNodes;
    }
    EXPECT_LT(nodes[1], nodes[0]);
}
