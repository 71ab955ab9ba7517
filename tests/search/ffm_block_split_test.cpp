// When a search node splits its candidates over the threads of the
// multithreading levels: by its plies left and the wide-split flag, the full
// moves played against the levels (one more from a reached position), the
// root, the move cap, the zugzwang heuristic and the searches of the thread
// that the node runs inside.
#include <gtest/gtest.h>

#include <mutex>
#include <string>

#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_variant_table.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::mutex g_mutex;
int g_workers = 0;
TChessProblem* g_pProblem = nullptr;
int g_stopBelow = 0;

// A search of the thread that is running around the node.
enum class TNested { None, QuickerMate, ShortestMate, NullMoveProbe, ReplyOrdering, Filter };

// Counts the split's workers; the first node below the tested one stops the
// whole search, so that no line is searched out.
void Watch(const TChessboard& b, const TFFMVariant&, uint16_t) {
    std::lock_guard<std::mutex> hold(g_mutex);
    if (b.m_pContext->m_nWorkerMode == 3) ++g_workers;
    if (b.m_shPliesLeft < g_stopBelow) g_pProblem->RequestRunState(RS_STOP, -1);
}

TEST(FFMSplitRules, WhenANodeSplits) {
    constexpr uint16_t kWideSplit = 0x0020;
    constexpr TFFMVariant kKindThree{3, 0, 0, 1, 0, 32767};
    // A kind-8 member of the block that splits from 13 plies only.
    constexpr TFFMVariant kKindEight{8, 0, 0, 0, 0, 32767};
    constexpr TFFMVariant kKindEightVerified{8, 1, 0, 0, 0, 32767};
    constexpr TFFMVariant kEntryVariant{2, 0, 0, 1, 0, -32767};
    // Members of the block whose nodes split inside a node filter too.
    constexpr TFFMVariant kKindZeroVerified{0, 1, 0, 0, 0, 32767};
    constexpr TFFMVariant kKindOneReduced{1, -1, 0, 0, 0, 32767};
    constexpr TFFMVariant kKindOne{1, 0, 0, 0, 0, 32767};
    const struct {
        const char* what;
        int plies;
        bool oneMovePlayed; // else the node is the search's root
        uint8_t levels;
        bool reached;
        uint16_t flags;
        uint16_t moveCap;
        TSpecialHeuristics set;
        bool splits;
        TNested nested = TNested::None;
        TFFMVariant variant = kKindThree;
    } cases[] = {
        {"13 plies, one move played, two levels", 13, true, 2, false, 0, 32767, 0, true},
        {"one level admits only the root", 13, true, 1, false, 0, 32767, 0, false},
        {"one level from a reached position", 13, true, 1, true, 0, 32767, 0, true},
        {"no level", 13, true, 0, false, 0, 32767, 0, false},
        {"the root never splits", 13, false, 2, false, 0, 32767, 0, false},
        {"11 plies without the flag", 11, true, 2, false, 0, 32767, 0, false},
        {"11 plies with the flag", 11, true, 2, false, kWideSplit, 32767, 0, true},
        {"move cap 16383", 13, true, 2, false, 0, 16383, 0, false},
        {"move cap 16384", 13, true, 2, false, 0, 16384, 0, true},
        {"move cap 0 bounds nothing but never splits", 13, true, 2, false, 0, 0, 0, false},
        {"zugzwang triangles", 13, true, 2, false, 0, 32767, SH_ZUGZWANGTRIANGLES, false},
        {"inside a quicker-mate deepening", 13, true, 2, false, 0, 32767, 0, false, TNested::QuickerMate},
        {"inside a shortest-mate search", 13, true, 2, false, 0, 32767, 0, false, TNested::ShortestMate},
        {"inside a null-move probe", 13, true, 2, false, 0, 32767, 0, false, TNested::NullMoveProbe},
        {"inside a reply ordering", 13, true, 2, false, 0, 32767, 0, false, TNested::ReplyOrdering},
        {"inside a node filter", 13, true, 2, false, 0, 32767, 0, false, TNested::Filter},
        {"kind 0 verified inside a node filter", 13, true, 2, false, 0, 32767, 0, true, TNested::Filter, kKindZeroVerified},
        {"kind 1 reduced inside a node filter", 13, true, 2, false, 0, 32767, 0, true, TNested::Filter, kKindOneReduced},
        {"kind 1 reduced inside a reply ordering", 13, true, 2, false, 0, 32767, 0, false, TNested::ReplyOrdering, kKindOneReduced},
        {"kind 1 inside a node filter", 13, true, 2, false, 0, 32767, 0, false, TNested::Filter, kKindOne},
        {"kind 8, 13 plies", 13, true, 2, false, 0, 32767, 0, true, TNested::None, kKindEight},
        {"kind 8, 11 plies with the flag", 11, true, 2, false, kWideSplit, 32767, 0, false, TNested::None, kKindEight},
        {"kind 8 verified, 11 plies with the flag", 11, true, 2, false, kWideSplit, 32767, 0, true, TNested::None, kKindEightVerified},
        // The kind-2 entry variant splits whatever the move cap.
        {"entry variant, move cap 16383", 13, true, 2, false, 0, 16383, 0, true, TNested::None, kEntryVariant},
        {"entry variant at the root", 13, false, 2, false, 0, 16383, 0, false, TNested::None, kEntryVariant},
    };
    for (const auto& c : cases) {
        // Rg2-g1 Ka8, then Rg8 mates; the node is searched without the
        // quicker-mate step (the unbounded bound with depth 0).
        const int rootPlies = c.oneMovePlayed ? c.plies + 2 : c.plies;
        TestPosition tp(c.oneMovePlayed ? "1k6/8/1K6/8/8/8/6R1/8" : "k7/8/1K6/8/8/8/8/6R1", rootPlies);
        tp.m_problem.m_shSearchPlies = uint16_t(rootPlies);
        tp.m_problem.m_shLFQMDepth = 0;
        tp.m_problem.m_nMultithreadingLevels = c.levels;
        tp.m_problem.m_bReachedPositionSearch = c.reached;
        tp.m_problem.m_tempRegister.Resize(1u << 12, false);
        tp.m_pContext->m_nThreadsAllowed = 2;
        TChessboard* node = &*tp;
        if (c.oneMovePlayed) {
            TChessboard* afterWhite = tp.Play(*node, Mv("g2", "g1"));
            ASSERT_NE(afterWhite, nullptr);
            node = tp.Play(*afterWhite, Mv("b8", "a8"));
            ASSERT_NE(node, nullptr);
        }
        ASSERT_EQ(node->m_shPliesLeft, c.plies);
        node->m_shSearchFlags = c.flags;
        node->m_nSpecialHeuristics = c.set;
        node->m_nHeuristicStateWord = node->ComputeHeuristicStateWord();
        g_workers = 0;
        g_pProblem = &tp.m_problem;
        g_stopBelow = c.plies;
        TSearchContext& context = *node->m_pContext;
        switch (c.nested) {
        case TNested::None: break;
        case TNested::QuickerMate: context.m_nDeepeningNesting = 1; break;
        case TNested::ShortestMate: context.m_nMiniSearchNesting = 1; break;
        case TNested::NullMoveProbe: context.m_shNullMoveProbePlies = 3; break;
        case TNested::ReplyOrdering: context.m_nReplyOrderingNesting = 1; break;
        case TNested::Filter: context.m_nFilterNesting = 1; break;
        }
        g_pfnFFMNodeEntryHook = &Watch;
        FindMateFFM(*node, c.variant, c.moveCap);
        g_pfnFFMNodeEntryHook = nullptr;
        EXPECT_EQ(g_workers > 0, c.splits) << c.what;
    }
}

uint8_t g_runnerAnswer = 0;
int g_runnerCalls = 0;

// A runner that answers as told and leaves its threads' largest interrupt
// level, 17, in the slot below the node.
uint8_t AnswerAsTold(TChessboard& node, uint8_t) {
    ++g_runnerCalls;
    node.m_pContext->m_aStopPly[node.m_shPliesLeft - 1] = 17;
    return g_runnerAnswer;
}

// The runner's answer decides the node; a stopped split hands the interrupt
// level up to the node's own slot (the kinds 4 and 5 block: the node's slot
// one ply up). A split that was not made leaves the node to search its
// candidates itself.
TEST(FFMSplitRules, RunnerAnswerDecidesTheNode) {
    ASSERT_TRUE(brute_force::MatesWithin("k7/8/1K6/8/8/8/8/6R1", 1)); // the node's position
    const TFFMVariant kindThree{3, 0, 0, 1, 0, 32767}, kindFour{4, 1, 0, 1, 1, 32767};
    const struct {
        TFFMVariant variant;
        uint8_t answer;
        uint8_t result;
        int16_t stopPly; // in the node's slot afterwards
        bool searchedHere;
        int16_t stopPlyAbove = 5; // in the slot one ply up afterwards
    } cases[] = {{kindThree, MR_STOPPED, 1, 17, false}, {kindThree, MR_MATE, 1, 0, false},
                 {kindThree, MR_NO_MATE, 0, 0, false},  {kindThree, MR_NOT_SPLIT, 1, 0, true},
                 {kindFour, MR_STOPPED, 1, 0, false, 0}, {kindFour, MR_MATE, 1, 0, false}};
    ASSERT_EQ(FindFFMVariant(kindFour)->m_nBlock, 12);
    ASSERT_NE(FindFFMVariant(kindThree)->m_nBlock, 12);
    for (const auto& c : cases) {
        TestPosition tp("1k6/8/1K6/8/8/8/6R1/8", 15);
        tp.m_problem.m_shSearchPlies = 15;
        tp.m_problem.m_shLFQMDepth = 0;
        tp.m_problem.m_nMultithreadingLevels = 2;
        tp.m_problem.m_tempRegister.Resize(1u << 12, false);
        tp.m_pContext->m_nThreadsAllowed = 2;
        TChessboard* afterWhite = tp.Play(*tp, Mv("g2", "g1"));
        ASSERT_NE(afterWhite, nullptr);
        TChessboard* node = tp.Play(*afterWhite, Mv("b8", "a8"));
        ASSERT_NE(node, nullptr);
        node->m_nHeuristicStateWord = node->ComputeHeuristicStateWord();
        const int p = node->m_shPliesLeft;
        tp.m_pContext->m_aStopPly[p] = 0;
        tp.m_pContext->m_aStopPly[p + 1] = 5;
        constexpr uint8_t kUnwritten = 0xEE; // the move loop writes the node's candidate count here
        tp.m_pContext->m_aMoveCountByPly[p] = kUnwritten;
        g_runnerAnswer = c.answer;
        g_runnerCalls = 0;
        g_pfnFFMSplitHook = &AnswerAsTold;
        const uint8_t r = FindMateFFM(*node, c.variant, 32767);
        g_pfnFFMSplitHook = nullptr;
        SCOPED_TRACE(testing::Message() << "kind " << int(c.variant.m_nKind));
        EXPECT_EQ(g_runnerCalls, 1) << int(c.answer);
        EXPECT_EQ(r, c.result) << int(c.answer);
        EXPECT_EQ(tp.m_pContext->m_aStopPly[p], c.stopPly) << int(c.answer);
        EXPECT_EQ(tp.m_pContext->m_aStopPly[p + 1], c.stopPlyAbove) << int(c.answer);
        EXPECT_EQ(tp.m_pContext->m_aMoveCountByPly[p] != kUnwritten, c.searchedHere) << int(c.answer);
    }
}

} // namespace
