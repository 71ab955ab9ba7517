// The root workers of a threaded solve, driven one by one on a published
// start position.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/settings.h"
#include "search/search_context.h"
#include "solver/root_workers.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::TestPosition;

namespace {

// The worker whose first move line holds it until the test lets it go.
std::atomic<const TSearchContext*> g_pHeldContext{nullptr};
std::atomic<bool> g_bHeld{false};
std::atomic<bool> g_bReleased{false};

void HoldAtRootMoveLine(const TChessboard& position, int code) {
    if (code != -1 || position.m_pContext != g_pHeldContext.load() || g_bHeld.exchange(true)) return;
    while (!g_bReleased.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

struct THookScope {
    explicit THookScope(const TSearchContext* held) {
        g_bHeld = false;
        g_bReleased = false;
        g_pHeldContext = held;
        g_pfnSearchTreeLineHook = &HoldAtRootMoveLine;
    }
    ~THookScope() {
        g_bReleased = true;
        g_pfnSearchTreeLineHook = nullptr;
        g_pHeldContext = nullptr;
    }
};

// The driver's publication of the root moves, reduced to what the workers read.
struct TPublishedStart {
    TStartPosition m_start;
    std::vector<TChessMove> m_moves;

    TPublishedStart(TChessboard& root, std::vector<TChessMove> moves) : m_moves(std::move(moves)) {
        const size_t n = m_moves.size();
        m_start.m_pPosition = &root;
        m_start.m_nWorkerThreads = 2;
        m_start.m_aRootMoves = m_moves;
        m_start.m_aRootMoveResult.assign(n, 254);
        m_start.m_aRootMoveSearchers.assign(n, 0);
        m_start.m_aRootMoveLevel.assign(n, 0);
        root.m_pProblem->m_nRootMoveCount = uint8_t(n);
    }
    ~TPublishedStart() {
        for (TRootWorker* worker : m_start.m_apWorkers) DestroyWorkerPosition(worker);
    }
    TRootWorker& AddWorker() {
        TRootWorker* worker = CreateRootWorker(m_start, m_start.m_apWorkers.size());
        m_start.m_apWorkers.push_back(worker);
        TChessboard& board = *worker->m_pPosition;
        TSearchContext& context = *board.m_pContext;
        const uint16_t plies = board.m_shPliesLeft;
        context.m_nThreadId = uint16_t(worker->m_nIndex);
        context.m_nThreadsAllowed = 2;
        context.m_aMoveCountByPly[plies] = uint8_t(m_moves.size());
        context.m_apMoveListByPly[plies] = m_moves.data();
        board.m_pProblem = m_start.m_pPosition->m_pProblem;
        return *worker;
    }
};

} // namespace

// One worker searches the key Kc7 with every heuristic off. Meanwhile a
// second worker, in its final pass, takes the same move and its zugzwang
// filter closes it as refuted: a verdict of a heuristic, not of a search.
// The first worker's proof still counts: the key is found.
TEST(SolveRootWorker, AKeyProvedAfterAnotherWorkerClosedTheMoveCounts) {
    const testing_support::TScopedTempDir dir;
    TestPosition tp("k7/8/2K5/8/8/8/8/7R", 3);
    tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    tp->PrepareSolvingStart(3, true);
    const TChessMove key = Mv("c6", "c7");
    TPublishedStart published(*tp, {key});
    TRootWorker& prover = published.AddWorker();
    TRootWorker& closer = published.AddWorker();
    closer.m_pPosition->m_nSpecialHeuristics = SH_ZUGZWANG;
    closer.m_pPosition->m_nRootKind = 2;
    closer.m_pContext->m_bRunFinalPass = 1;
    // The closer takes the move one level up without relaxing on the way.
    tp.m_problem.m_bStopRelaxing = 1;
    const uint8_t shared = LetAnalyzeTheSameMoveInTwoThreads.load();
    LetAnalyzeTheSameMoveInTwoThreads = 1;

    {
        THookScope hook(prover.m_pContext);
        std::thread proving([&] { SolveRootWorker<1>(prover); });
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!g_bHeld.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_TRUE(g_bHeld.load()) << "the prover never reached its move";
        EXPECT_FALSE(SolveRootWorker<0>(closer));
        EXPECT_EQ(published.m_start.m_aRootMoveResult[0], 0) << "the filter closed the move";
        g_bReleased = true;
        proving.join();
    }
    LetAnalyzeTheSameMoveInTwoThreads = shared;

    EXPECT_EQ(prover.m_nResult.load(), 1u);
    const std::vector<TChessMove> found = prover.FoundMoves();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_TRUE(IsSameMove(found[0], key));
    EXPECT_EQ(published.m_start.m_aRootMoveSearchers[0], 0);
}
