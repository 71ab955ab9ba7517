// The split of a white node over level threads: the numbering of the worker
// threads, the merge of the workers' verdicts, stop requests, a refused
// thread, and real searches that give the same verdicts split and unsplit.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "heuristics/special_heuristics.h"
#include "precalc/search_observer.h"
#include "solver/level_spawner.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::TestPosition;

namespace {

using Clock = std::chrono::steady_clock;

// A root with `threads` threads per split.
struct SplitRoot : TestPosition {
    SplitRoot(const std::string& fen, int plies, int threads) : TestPosition(fen, plies) {
        m_problem.m_shSearchPlies = uint16_t(plies);
        m_problem.m_tempRegister.Resize(1u << 12, false);
        m_pContext->m_nThreadsAllowed = uint8_t(threads);
    }
    // The white node after one full move, in its stack slot.
    TChessboard* After(TChessMove white, TChessMove black) {
        TChessboard* child = Play(m_board, white);
        return child ? Play(*child, black) : nullptr;
    }
};

// ---- Numbering ----

// A node m full moves below the root, searched by thread `id` of a context
// with b threads per split.
struct NumberedNode : TestPosition {
    NumberedNode(int b, int id, int m) : TestPosition("k7/8/1K6/8/8/8/8/7R", 21) {
        m_pContext->m_nThreadsAllowed = uint8_t(b);
        m_pContext->m_nThreadId = uint16_t(id);
        m_board.m_shPliesLeft = uint16_t(21 - 2 * m);
    }
    // A threaded start position whose root thread count was forced from L.
    void SetSplitLimit(uint32_t limit) {
        m_problem.m_nThreads = 4;
        m_problem.SetThreadCount(4);
        ASSERT_TRUE(m_problem.HasThreadedStartPosition());
        static_cast<TThreadedPosition*>(m_problem.m_pStartPosition)->m_nSplitThreadLimit = limit;
    }
};

TEST(LevelNumbering, EachThreadOwnsABlockOfIdsInTheNextLevel) {
    struct Case {
        int b, id, m;
        uint32_t limit;
        bool bruteForce;
        int first;
    } cases[] = {
        {4, 2, 1, 0, false, 12},   // root thread 2 after one move: 4 + 2 * 4
        {4, 2, 0, 0, false, 12},   // the root level numbers as the first
        {4, 13, 2, 0, false, 56},  // 20 + (13 - 4) * 4
        {4, 57, 3, 0, false, 248}, // 100 + (57 - 20) * 4
        {4, 5, 2, 3, false, 19},   // limit 3: 16 + (5 - 4) * 3
        {4, 5, 2, 1, false, 24},   // limits of 1 and of b or more change nothing
        {4, 5, 2, 4, false, 24},
        {4, 1, 1, 0, true, 6},     // brute force: two per split
        {4, 1, 1, 3, true, 6},
        {1, 0, 1, 0, false, 1},    // one thread: workers from 1
        {1, 1, 2, 0, false, 2},
    };
    for (const Case& c : cases) {
        NumberedNode node(c.b, c.id, c.m);
        if (c.limit) node.SetSplitLimit(c.limit);
        node.m_problem.m_bHybridSecondPass = c.bruteForce;
        EXPECT_EQ(node->GetFirstChildThreadId(), c.first) << c.b << " " << c.id << " " << c.m << " " << c.limit;
    }
}

TEST(LevelNumbering, SplitRangeEndsAtTheLastLevelAndSpansTheLimit) {
    NumberedNode node(4, 2, 1); // first child 12
    node.m_problem.m_nMultithreadingLevels = 2;
    EXPECT_TRUE(node->IsThreadIdInSplitRange(12));
    EXPECT_FALSE(node->IsThreadIdInSplitRange(13)); // no limit: only the first
    EXPECT_FALSE(node->IsThreadIdInSplitRange(11));
    node.SetSplitLimit(3);                          // t = 3: first 4 + 2 * 3
    EXPECT_TRUE(node->IsThreadIdInSplitRange(10));
    EXPECT_TRUE(node->IsThreadIdInSplitRange(13));
    EXPECT_FALSE(node->IsThreadIdInSplitRange(14));
    node.m_problem.m_nMultithreadingLevels = 1; // the node lies at the last level
    EXPECT_FALSE(node->IsThreadIdInSplitRange(10));
}

// ---- Scripted workers ----

// What each scripted worker does, by its index in the split.
struct Script {
    std::atomic<int> first{0};
    const TChessboard* root = nullptr;
    const TSearchContext* parent = nullptr;
    uint8_t results[64] = {};
    uint16_t depths[64] = {};
    bool block[64] = {};    // wait for a stop aimed at this worker (or every thread)
    bool selfStop[64] = {}; // place a stop aimed at itself, as a white node does
    // Once stopped, place its own stop as well (the white node of a solved
    // root move does), which its end takes back.
    bool selfStopWhenStopped[64] = {};
    // After its own stop: another request that replaced it meanwhile (state
    // 255 none), as the window or another thread may place it.
    uint8_t laterState = 255;
    int16_t laterTarget = -1;
    // Once stopped, pass the stop on as a worker that split its own node does
    // (aimed at one of its workers, then back at itself), and end.
    bool passOn[64] = {};
    // Once stopped, place a stop of every thread (the window's stop).
    bool stopAllWhenStopped[64] = {};
    // Wait for a stop aimed at another thread (id 999), then give its result;
    // `foreignEnded` counts the workers that did. With `endWhenStopLockHeld`
    // it ends only once someone (the spawner after a mate) holds the stop lock.
    bool afterForeignStop[64] = {};
    bool endWhenStopLockHeld[64] = {};
    std::atomic<int> foreignEnded{0};
    std::atomic<bool> passedOn{false}, lockHeld{false}, passOnEnded{false};
    bool takeMoves = true;
    std::atomic<int> taken[kMaxMoves] = {};
    std::atomic<int> entered{0};
    std::atomic<int> faults{0};
    std::atomic<int> nice[64] = {}; // each worker's nice value while it searches
    std::mutex idsMutex;
    std::set<int> ids;
    // Worker 0 waits until the problem holds this many idle split threads
    // (-1: it does not wait).
    int waitForIdle = -1;
};
Script* g_script = nullptr;

uint8_t ScriptedWorker(TChessboard& node) {
    Script& s = *g_script;
    TSearchContext& c = *node.m_pContext;
    TChessProblem& problem = *node.m_pProblem;
    const int16_t id = int16_t(c.m_nThreadId);
    if (c.m_nWorkerMode != 3 || !c.m_pSharedMoveList || &node != &c.m_aBoardStack[node.m_shPliesLeft + 1] ||
        c.m_pRootBoard != s.root || c.m_pParentThreadData != s.parent || &c == s.parent)
        ++s.faults;
    c.m_nWorkerMode = 0;
    {
        std::lock_guard<std::mutex> lock(s.idsMutex);
        s.ids.insert(id);
    }
    const int k = id - s.first.load();
    if (k < 0 || k >= 64) {
        ++s.faults;
        return 0;
    }
    s.nice[k] = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    if (s.takeMoves) {
        TSharedMoveList& list = *c.m_pSharedMoveList;
        for (uint8_t i; (i = list.TakeNextMoveIndex()) < list.m_nCount;) ++s.taken[i];
    }
    ++s.entered;
    if (k == 0 && s.waitForIdle >= 0) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (problem.m_nIdleSplitThreads.load() < s.waitForIdle) {
            if (Clock::now() > deadline) {
                ++s.faults;
                return 0;
            }
            std::this_thread::yield();
        }
    }
    if (s.afterForeignStop[k]) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (!(problem.m_nRunState.load() == RS_STOP && problem.m_nStopTargetId.load() == 999)) {
            if (Clock::now() > deadline) {
                ++s.faults;
                return 0;
            }
            std::this_thread::yield();
        }
        // A failed try_lock means the lock is held; a successful one is
        // given back at once, and the spawner tries again.
        while (s.endWhenStopLockHeld[k]) {
            if (!g_csLevelStopRequests.try_lock()) break;
            g_csLevelStopRequests.unlock();
            if (Clock::now() > deadline) {
                ++s.faults;
                return 0;
            }
            std::this_thread::yield();
        }
        ++s.foreignEnded;
        return s.results[k];
    }
    if (s.block[k]) {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        for (;;) {
            const bool stopped = problem.m_nRunState.load() == RS_STOP &&
                                 (problem.m_nStopTargetId.load() == -1 || problem.m_nStopTargetId.load() == id);
            if (stopped) {
                if (s.stopAllWhenStopped[k]) {
                    problem.LockRunState();
                    problem.m_nStopTargetId = -1;
                    problem.m_nRunState = RS_STOP;
                    problem.UnlockRunState();
                }
                if (s.selfStopWhenStopped[k] && problem.RequestRunState(RS_STOP, id)) c.m_bSelfStopRequested = 1;
                if (s.passOn[k]) {
                    auto aimAt = [&](int16_t target) {
                        problem.LockRunState();
                        problem.m_nStopTargetId = target;
                        problem.m_nRunState = RS_STOP;
                        problem.UnlockRunState();
                    };
                    aimAt(999);
                    s.passedOn = true;
                    const auto wait = Clock::now() + std::chrono::milliseconds(50);
                    while (!s.lockHeld.load() && Clock::now() < wait) std::this_thread::yield();
                    aimAt(id);
                    s.passOnEnded = true;
                }
                return 0;
            }
            if (Clock::now() > deadline) {
                ++s.faults;
                return 0;
            }
            std::this_thread::yield();
        }
    }
    if (s.selfStop[k]) {
        if (problem.RequestRunState(RS_STOP, id)) c.m_bSelfStopRequested = 1;
        if (s.laterState != 255) {
            problem.LockRunState();
            problem.m_nRunState = s.laterState;
            problem.m_nStopTargetId = s.laterTarget;
            problem.UnlockRunState();
        }
    }
    c.m_aStopPly[node.m_shPliesLeft] = int16_t(s.depths[k]);
    return s.results[k];
}

// Observer reports of ended workers (null position).
std::atomic<int> g_endedReports{0};
void CountEndedWorkers(TChessboard* position, std::string*) {
    if (!position) ++g_endedReports;
}

// A node with `moves` legal moves one full move below the root, split by
// scripted workers.
struct ScriptedSplit : SplitRoot {
    Script script;
    TChessboard* node = nullptr;
    TChessMove moves[kMaxMoves];
    uint8_t count = 0;

    explicit ScriptedSplit(int threads) : SplitRoot("7k/8/8/8/8/8/1R6/K7", 11, threads) {
        node = After(Mv("b2", "b3"), Mv("h8", "g8"));
        count = node->GenerateAllLegalWhiteMoves(moves);
        script.first = node->GetFirstChildThreadId();
        script.root = &m_board;
        script.parent = m_pContext.get();
        g_script = &script;
        g_endedReports = 0;
        SetSearchObserverCallback(&CountEndedWorkers);
    }
    ~ScriptedSplit() {
        SetSearchObserverCallback(nullptr);
        g_script = nullptr;
    }
    uint8_t Split(uint32_t lentThreads = 0) {
        return SplitNodeOverLevelThreads(*node, count, moves, 0, 0, &ScriptedWorker, lentThreads);
    }
    int Workers() { return int(script.ids.size()); }
};

TEST(LevelSpawner, EveryMoveGoesToExactlyOneWorker) {
    for (int threads : {1, 2, 4, 16, 64, 255}) {
        ScriptedSplit s(threads);
        ASSERT_GE(s.count, 10);
        EXPECT_EQ(s.Split(), MR_NO_MATE);
        for (int i = 0; i < s.count; ++i) EXPECT_EQ(s.script.taken[i].load(), 1) << threads << " move " << i;
        const int n = std::min<int>({threads, s.count, 64});
        EXPECT_EQ(s.Workers(), n);
        EXPECT_EQ(g_endedReports.load(), n);
        EXPECT_EQ(s.script.faults.load(), 0);
        // Worker ids run from the first child id on.
        EXPECT_EQ(*s.script.ids.begin(), s.script.first.load());
        EXPECT_EQ(*s.script.ids.rbegin(), s.script.first.load() + n - 1);
    }
}

TEST(LevelSpawner, MergesTheWorkersVerdicts) {
    struct Case {
        std::vector<uint8_t> results;
        std::vector<uint16_t> depths;
        uint8_t merged;
        int16_t interruptDepth; // entry at plies left - 1 afterwards, -1 unchanged
    } cases[] = {
        {{0, 255, 253, 253}, {0, 0, 7, 9}, MR_STOPPED, 9},
        {{0, 255, 0, 0}, {0, 0, 0, 0}, MR_DOUBTFUL, -1},
        {{0, 0, 0, 0}, {0, 0, 0, 0}, MR_NO_MATE, -1},
        {{253, 0, 1, 255}, {5, 0, 0, 0}, MR_MATE, -1},
        // A worker's register hit answers the stored mate length.
        {{0, 0, 5, 0}, {0, 0, 0, 0}, MR_MATE, -1},
    };
    for (const Case& c : cases) {
        ScriptedSplit s(4);
        for (size_t k = 0; k < c.results.size(); ++k) {
            s.script.results[k] = c.results[k];
            s.script.depths[k] = c.depths[k];
        }
        const uint16_t p = s.node->m_shPliesLeft;
        s.m_pContext->m_aStopPly[p - 1] = 3;
        EXPECT_EQ(s.Split(), c.merged);
        EXPECT_EQ(s.m_pContext->m_aStopPly[p - 1], c.interruptDepth < 0 ? 3 : c.interruptDepth);
        EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
    }
}

TEST(LevelSpawner, AMateStopsEveryOtherWorkerInTurn) {
    ScriptedSplit s(8);
    s.script.takeMoves = false;
    for (int k = 1; k < 8; ++k) s.script.block[k] = true;
    s.script.results[0] = MR_MATE;
    EXPECT_EQ(s.Split(), MR_MATE);
    EXPECT_EQ(s.Workers(), 8);
    EXPECT_EQ(g_endedReports.load(), 8);
    EXPECT_EQ(s.script.faults.load(), 0);
    EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
}

TEST(LevelSpawner, AWorkersOwnStopIsTakenBackWhenItEnds) {
    ScriptedSplit s(4);
    s.script.selfStop[2] = true;
    s.script.results[2] = MR_STOPPED;
    s.script.depths[2] = 11;
    EXPECT_EQ(s.Split(), MR_STOPPED);
    EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
    EXPECT_EQ(s.script.faults.load(), 0);
}

TEST(LevelSpawner, AWorkersOwnStopNeverWipesARequestPlacedMeanwhile) {
    const struct {
        uint8_t state;
        int16_t target;
    } cases[] = {{RS_PAUSE, -1}, {RS_HAND_OVER, -1}, {RS_STOP, -1}, {RS_STOP, 9999}};
    for (const auto& c : cases) {
        ScriptedSplit s(4);
        s.script.selfStop[1] = true;
        s.script.laterState = c.state;
        s.script.laterTarget = c.target;
        s.Split();
        EXPECT_EQ(s.m_problem.m_nRunState.load(), c.state) << int(c.state) << " " << c.target;
        EXPECT_EQ(s.m_problem.m_nStopTargetId.load(), c.target);
        EXPECT_EQ(s.script.faults.load(), 0);
    }
}

// Places the stop once every worker of the split is inside its search.
void StopWhenAllEntered(ScriptedSplit& s, int workers, int16_t target) {
    const auto deadline = Clock::now() + std::chrono::seconds(5);
    while (s.script.entered.load() < workers && Clock::now() < deadline) std::this_thread::yield();
    if (target == -1)
        s.m_problem.RequestStop();
    else
        s.m_problem.RequestRunState(RS_STOP, target);
}

TEST(LevelSpawner, AStopLeftAimedAtAnEndedWorkerIsTakenBack) {
    // Worker 1 passes the spawner's stop on and ends with it aimed at itself;
    // another spawner that takes the stop lock meanwhile waits for that stop
    // to go. Whether it gets the lock first is up to the threads: the case is
    // run a few times.
    for (int round = 0; round < 20; ++round) {
        ScriptedSplit s(2);
        s.script.results[0] = MR_MATE;
        s.script.block[1] = true;
        s.script.passOn[1] = true;
        const int16_t worker = int16_t(s.script.first.load() + 1);
        std::atomic<bool> held{false}, withdrawn{false};
        // A few threads compete with the spawner for the lock; the first to
        // hold it is the other spawner.
        auto compete = [&] {
            const auto deadline = Clock::now() + std::chrono::seconds(5);
            while (!s.script.passedOn.load() && Clock::now() < deadline) std::this_thread::yield();
            while (!g_csLevelStopRequests.try_lock()) {
                if (held.load() || s.script.passOnEnded.load() || Clock::now() > deadline) return;
            }
            if (s.script.passOnEnded.load() || held.exchange(true)) {
                g_csLevelStopRequests.unlock();
                return;
            }
            s.script.lockHeld = true;
            while (!s.script.passOnEnded.load() && Clock::now() < deadline) std::this_thread::yield();
            const auto patience = Clock::now() + std::chrono::seconds(2);
            while (Clock::now() < patience && !withdrawn.load()) {
                withdrawn = !(s.m_problem.m_nRunState.load() == RS_STOP && s.m_problem.m_nStopTargetId.load() == worker);
                std::this_thread::yield();
            }
            g_csLevelStopRequests.unlock();
        };
        std::thread others[3] = {std::thread(compete), std::thread(compete), std::thread(compete)};
        EXPECT_EQ(s.Split(), MR_MATE);
        for (std::thread& other : others) other.join();
        if (held.load()) {
            EXPECT_TRUE(withdrawn.load()) << "the stop aimed at the ended worker held the other spawner";
        }
        EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
    }
}

TEST(LevelSpawner, AStopOfEveryThreadEndsTheWorkers) {
    ScriptedSplit s(6);
    for (int k = 0; k < 6; ++k) s.script.block[k] = true;
    std::thread stopper(StopWhenAllEntered, std::ref(s), 6, int16_t(-1));
    EXPECT_EQ(s.Split(), MR_NO_MATE);
    stopper.join();
    EXPECT_EQ(s.script.faults.load(), 0);
    EXPECT_EQ(g_endedReports.load(), 6);
    EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_STOP);
    EXPECT_EQ(s.m_problem.m_nStopTargetId.load(), -1);
}

// After a mate, a sibling still running at its turn is stopped once the stop
// aimed at another thread has gone, even when it ends meanwhile; the state is
// then set back to run, a pause placed meanwhile with it.
TEST(LevelSpawner, ASiblingThatEndsWhileAnotherStopStandsIsStillStoppedAndCleared) {
    ScriptedSplit s(2);
    s.script.takeMoves = false;
    s.script.afterForeignStop[0] = s.script.afterForeignStop[1] = true;
    s.script.results[0] = MR_MATE;
    // Worker 1 ends while the spawner, holding the stop lock, waits for the
    // foreign stop to go.
    s.script.endWhenStopLockHeld[1] = true;
    std::thread other([&] {
        const auto deadline = Clock::now() + std::chrono::seconds(5);
        while (s.script.entered.load() < 2 && Clock::now() < deadline) std::this_thread::yield();
        s.m_problem.LockRunState();
        s.m_problem.m_nStopTargetId = 999;
        s.m_problem.m_nRunState = RS_STOP;
        s.m_problem.UnlockRunState();
        while (s.script.foreignEnded.load() < 2 && Clock::now() < deadline) std::this_thread::yield();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // The other thread's stop is over; the window pauses meanwhile. The
        // state goes first, as the problem's setters write it: the target
        // first would show the spawner's unlocked look a stop of every thread.
        s.m_problem.LockRunState();
        s.m_problem.m_nRunState = RS_PAUSE;
        s.m_problem.m_nStopTargetId = -1;
        s.m_problem.UnlockRunState();
    });
    EXPECT_EQ(s.Split(), MR_MATE);
    other.join();
    EXPECT_EQ(s.script.faults.load(), 0);
    EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
}

// A stop aimed at the spawner reaches each worker in turn and then stands
// aimed at the spawner again, also when the last worker takes its own stop
// back as it ends; a stop of every thread that comes meanwhile stays one.
TEST(LevelSpawner, AStopAimedAtTheSpawnerIsPassedToEachWorkerAndStaysInForce) {
    enum Late { kNone, kLastTakesItsOwnBack, kStopOfEveryThread };
    const struct {
        const char* what;
        int workers;
        Late late;
    } cases[] = {
        {"each worker in turn", 6, kNone},
        {"the last worker takes its own stop back", 3, kLastTakesItsOwnBack},
        {"a stop of every thread comes meanwhile", 4, kStopOfEveryThread},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedSplit s(c.workers);
        for (int k = 0; k < c.workers; ++k) s.script.block[k] = true;
        if (c.late == kLastTakesItsOwnBack) s.script.selfStopWhenStopped[c.workers - 1] = true;
        if (c.late == kStopOfEveryThread) s.script.stopAllWhenStopped[0] = true;
        const int16_t own = int16_t(s.m_pContext->m_nThreadId);
        std::thread stopper(StopWhenAllEntered, std::ref(s), c.workers, own);
        EXPECT_EQ(s.Split(), MR_NO_MATE);
        stopper.join();
        EXPECT_EQ(s.script.faults.load(), 0);
        EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_STOP);
        EXPECT_EQ(s.m_problem.m_nStopTargetId.load(), c.late == kStopOfEveryThread ? int16_t(-1) : own);
    }
}

TEST(LevelSpawner, NothingStartsForAnEmptyListOrAStopInForce) {
    {
        ScriptedSplit s(4);
        EXPECT_EQ(SplitNodeOverLevelThreads(*s.node, 0, s.moves, 0, 0, &ScriptedWorker), MR_NO_MATE);
        EXPECT_EQ(s.Workers(), 0);
    }
    for (int16_t target : {int16_t(-1), int16_t(0)}) {
        ScriptedSplit s(4);
        ASSERT_TRUE(s.m_problem.RequestRunState(RS_STOP, target));
        EXPECT_EQ(s.Split(), MR_NO_MATE);
        EXPECT_EQ(s.Workers(), 0);
        EXPECT_EQ(g_endedReports.load(), 0);
    }
    // No thread to run a worker: the node searches its moves itself.
    {
        ScriptedSplit s(0);
        EXPECT_EQ(s.Split(), MR_NOT_SPLIT);
        EXPECT_EQ(s.Workers(), 0);
        EXPECT_EQ(g_endedReports.load(), 0);
    }
    // A stop aimed at another thread, or a hand-over, does not prevent it.
    for (uint8_t state : {uint8_t(RS_STOP), uint8_t(RS_HAND_OVER)}) {
        ScriptedSplit s(4);
        ASSERT_TRUE(s.m_problem.RequestRunState(state, 999));
        EXPECT_EQ(s.Split(), MR_NO_MATE);
        EXPECT_EQ(s.Workers(), 4);
    }
}

TEST(LevelSpawner, WorkerCountFollowsTheThreadSettings) {
    struct Case {
        const char* what;
        int threads;
        bool bruteForce;
        bool reached;
        uint64_t perLevel;
        uint32_t limit;
        int moves;
        int workers;
    } cases[] = {
        {"fewer moves than threads", 255, false, false, 0, 0, 3, 3},
        {"brute force", 8, true, false, 0, 0, 12, 2},
        {"reached position", 2, false, true, 8, 0, 3, 8},
        {"more than 64 per level", 2, false, true, 100, 0, 12, 64},
        {"forced root thread count", 4, false, false, 0, 3, 10, 3},
    };
    const uint64_t savedPerLevel = g_nThreadsPerLevel.load();
    for (const Case& c : cases) {
        ScriptedSplit s(c.threads);
        if (c.limit) {
            s.m_problem.m_nThreads = 4;
            s.m_problem.SetThreadCount(4);
            static_cast<TThreadedPosition*>(s.m_problem.m_pStartPosition)->m_nSplitThreadLimit = c.limit;
        }
        s.m_problem.m_bHybridSecondPass = c.bruteForce;
        s.m_problem.m_bReachedPositionSearch = c.reached;
        if (c.perLevel) g_nThreadsPerLevel = c.perLevel;
        ASSERT_GE(s.count, c.moves);
        s.count = uint8_t(c.moves);
        EXPECT_EQ(s.Split(), MR_NO_MATE) << c.what;
        g_nThreadsPerLevel = savedPerLevel;
        EXPECT_EQ(g_endedReports.load(), c.workers) << c.what;
        for (int i = 0; i < c.moves; ++i) EXPECT_EQ(s.script.taken[i].load(), 1) << c.what;
    }
}

TEST(LevelSpawner, IdleThreadsAreTakenAndGivenBackWhole) {
    ScriptedSplit s(16);
    std::atomic<int32_t>& idle = s.m_problem.m_nIdleSplitThreads;
    idle = 5;
    EXPECT_EQ(TakeIdleSplitThreads(s.m_problem, 3), 3u);
    EXPECT_EQ(idle.load(), 2);
    EXPECT_EQ(TakeIdleSplitThreads(s.m_problem, 3), 2u) << "no more than there are";
    EXPECT_EQ(TakeIdleSplitThreads(s.m_problem, 3), 0u);
    EXPECT_EQ(idle.load(), 0);
    idle = -1; // lent out beyond the count for a moment
    EXPECT_EQ(TakeIdleSplitThreads(s.m_problem, 3), 0u);
    EXPECT_EQ(idle.load(), -1);

    struct Case {
        const char* what;
        uint32_t lent;
        int workers;
    } cases[] = {
        {"the spawner's core and each lent thread run a worker", 3, 4},
        {"no more workers than the thread settings allow", 40, 16},
    };
    for (const Case& c : cases) {
        ScriptedSplit t(16);
        ASSERT_GT(t.count, 16);
        t.m_problem.m_nIdleSplitThreads = 7;
        EXPECT_EQ(t.Split(c.lent), MR_NO_MATE) << c.what;
        EXPECT_EQ(t.Workers(), c.workers) << c.what;
        EXPECT_EQ(t.m_problem.m_nIdleSplitThreads.load(), int32_t(7 + c.lent)) << c.what;
        for (int i = 0; i < t.count; ++i) EXPECT_EQ(t.script.taken[i].load(), 1) << c.what;
    }
}

TEST(LevelSpawner, ASplitThatNeverRanGivesEveryLentThreadBack) {
    ScriptedSplit s(5);
    s.m_problem.m_nIdleSplitThreads = 0;
    TLevelThread::s_nStartsBeforeRefusal = 1;
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.Split(4), MR_NOT_SPLIT);
    testing::internal::GetCapturedStderr();
    TLevelThread::s_nStartsBeforeRefusal = -1;
    EXPECT_EQ(s.m_problem.m_nIdleSplitThreads.load(), 4);
}

TEST(LevelSpawner, LentThreadsGoBackAsTheirWorkersEnd) {
    // Worker 0 goes on until the threads of the three others are back.
    ScriptedSplit s(4);
    s.script.waitForIdle = 3;
    EXPECT_EQ(s.Split(3), MR_NO_MATE);
    EXPECT_EQ(s.Workers(), 4);
    EXPECT_EQ(s.script.faults.load(), 0) << "the ended workers' threads stayed lent";
    EXPECT_EQ(s.m_problem.m_nIdleSplitThreads.load(), 3);
}

TEST(LevelSpawner, ARefusedThreadLeavesTheNodeUnsplit) {
    ScriptedSplit s(5);
    TLevelThread::s_nStartsBeforeRefusal = 2; // the third creation fails
    testing::internal::CaptureStderr();
    EXPECT_EQ(s.Split(), MR_NOT_SPLIT);
    TLevelThread::s_nStartsBeforeRefusal = -1;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "a refused thread is no message";
    EXPECT_EQ(s.Workers(), 0); // the two started were cancelled unstarted
    EXPECT_EQ(g_endedReports.load(), 0);
    for (int i = 0; i < s.count; ++i) EXPECT_EQ(s.script.taken[i].load(), 0);
    // The next split goes through.
    EXPECT_EQ(s.Split(), MR_NO_MATE);
    EXPECT_EQ(s.Workers(), 5);
}

TEST(LevelSpawner, WorkersRunAtTheSolvesThreadPriorityNeverAboveTheStart) {
    const int start = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
    const struct {
        int32_t priority;
        int nice;
    } cases[] = {{-1, std::min(start + 5, 19)}, {-2, std::min(start + 10, 19)}, {0, start}, {2, start}};
    for (const auto& c : cases) {
        ScriptedSplit s(3);
        s.m_problem.m_nWorkerPriority = c.priority;
        EXPECT_EQ(s.Split(), MR_NO_MATE);
        ASSERT_EQ(s.Workers(), 3);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(s.script.nice[k].load(), c.nice) << c.priority << " worker " << k;
    }
}

// ---- Real searches ----

// The keys of a #n found by making each root move and each reply and asking
// the node below, split or not; the verdict of every node is kept.
std::set<std::string> KeysThroughNodes(SplitRoot& root, bool split, std::vector<uint8_t>& verdicts) {
    std::set<std::string> keys;
    TChessMove rootMoves[kMaxMoves];
    const uint8_t n = root->GenerateAllLegalWhiteMoves(rootMoves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard* child = root.Play(*root, rootMoves[i]);
        if (!child) continue;
        TChessMove replies[kMaxMoves];
        const uint8_t r = child->GenerateLegalBlackMoves(replies);
        bool key = r != 0 || child->m_nBlackChecker != kNoSquare;
        for (uint8_t j = 0; j < r; ++j) {
            uint8_t made = 0;
            TChessboard* node = root.Play(*child, replies[j], &made);
            if (!node) continue;
            if (made == MR_DOUBTFUL) {
                key = false;
                continue;
            }
            uint8_t verdict;
            if (split) {
                TChessMove moves[kMaxMoves];
                const uint8_t count = node->GenerateAllLegalWhiteMoves(moves);
                verdict = FindMateMultithreadingLevel<0, 0>(*node, count, moves, true);
            } else {
                verdict = node->FindMateWhite<0, 0>(true);
            }
            verdicts.push_back(verdict);
            key = key && verdict == MR_MATE;
        }
        if (key) keys.insert(MoveText(rootMoves[i]));
    }
    return keys;
}

TEST(LevelSpawner, SplitNodesGiveTheKeysOfTheUnsplitSearch) {
    // Problem 31 of the direct-mate file: #4, keys Rh1-d1 and Kb6-c6.
    const char* fen = "2k5/8/1K6/8/8/8/8/7R";
    const std::set<std::string> expected{"h1d1", "b6c6"};
    SplitRoot unsplitRoot(fen, 7, 4);
    std::vector<uint8_t> unsplit;
    EXPECT_EQ(KeysThroughNodes(unsplitRoot, false, unsplit), expected);
    ASSERT_GT(std::count(unsplit.begin(), unsplit.end(), MR_MATE), 0);
    ASSERT_GT(std::count(unsplit.begin(), unsplit.end(), MR_NO_MATE), 0);
    for (int threads : {1, 4}) {
        SplitRoot root(fen, 7, threads);
        root.m_problem.m_nMultithreadingLevels = 2;
        std::vector<uint8_t> split;
        EXPECT_EQ(KeysThroughNodes(root, true, split), expected) << threads;
        // Node by node the same verdicts: no move of a split node was lost.
        EXPECT_EQ(split, unsplit) << threads;
    }
}

TEST(LevelSpawner, AWhiteNodeHandsItsMovesToIdleRootThreads) {
    // One full move into a #6 (Kb6-c6 Kc8-b8 of problem 31): White mates in 2,
    // not in 1.
    const char* node = "1k6/8/2K5/8/8/8/8/7R";
    ASSERT_TRUE(brute_force::MatesWithin(node, 2));
    ASSERT_FALSE(brute_force::MatesWithin(node, 1));
    struct Case {
        const char* what;
        int32_t idle;
        uint8_t levels;
        bool split;
        bool candidate = false; // the search of a scheduler candidate
        uint16_t rootPlies = 11;
    } cases[] = {
        {"no idle thread", 0, 1, false},
        {"idle threads beyond the configured levels", 5, 1, true},
        {"idle threads within the configured levels", 5, 2, true},
        {"a scheduler candidate, whose pause its split workers would miss", 5, 1, false, true},
        // The last root moves of a #5 would otherwise run on one core each.
        {"one full move into a mate in 5", 5, 1, true, false, 9},
    };
    for (const Case& c : cases) {
        SplitRoot root("2k5/8/1K6/8/8/8/8/7R", c.rootPlies, 16);
        root.m_problem.m_nMultithreadingLevels = c.levels;
        root.m_problem.m_nIdleSplitThreads = c.idle;
        if (c.candidate) root.m_pContext->m_shLaunchingNodePlies = c.rootPlies;
        TChessboard* white = root.After(Mv("b6", "c6"), Mv("c8", "b8"));
        ASSERT_NE(white, nullptr);
        ASSERT_EQ(white->m_shPliesLeft, c.rootPlies - 2);
        g_endedReports = 0;
        SetSearchObserverCallback(&CountEndedWorkers);
        const uint8_t verdict = white->FindMateWhite<0, 0>(true);
        SetSearchObserverCallback(nullptr);
        EXPECT_EQ(verdict, MR_MATE) << c.what;
        EXPECT_EQ(g_endedReports.load() > 0, c.split) << c.what;
        EXPECT_LE(g_endedReports.load(), c.split ? c.idle + 1 : 0) << c.what;
        EXPECT_EQ(root.m_problem.m_nIdleSplitThreads.load(), c.idle) << c.what << ": every lent thread is back";
    }
}

// A light node under a king-on-the-edge rule generates its moves one piece
// at a time; each batch goes to the idle threads, and the verdict is the
// one of the serial search.
TEST(LevelSpawner, ABatchNodeHandsEachBatchToIdleRootThreads) {
    const char* node = "1k6/8/2K5/8/8/8/8/7R"; // as above: White mates in 2, not in 1
    ASSERT_TRUE(brute_force::MatesWithin(node, 2));
    uint8_t serial = 0;
    for (int32_t idle : {0, 5}) {
        SplitRoot root("2k5/8/1K6/8/8/8/8/7R", 11, 16);
        root.m_problem.m_nIdleSplitThreads = idle;
        TChessboard* white = root.After(Mv("b6", "c6"), Mv("c8", "b8"));
        ASSERT_NE(white, nullptr);
        white->m_nRootKind = 1;
        white->m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE;
        white->m_nHeuristicStateWord = white->ComputeHeuristicStateWord();
        g_endedReports = 0;
        SetSearchObserverCallback(&CountEndedWorkers);
        const uint8_t verdict = white->FindMateWhite<0, 0>(true);
        SetSearchObserverCallback(nullptr);
        if (idle == 0) {
            serial = verdict;
            EXPECT_EQ(g_endedReports.load(), 0);
        } else {
            EXPECT_EQ(verdict, serial) << "split and serial verdicts differ";
            EXPECT_GT(g_endedReports.load(), 0) << "no batch was split";
        }
        EXPECT_EQ(root.m_problem.m_nIdleSplitThreads.load(), idle) << "every lent thread is back";
    }
    EXPECT_EQ(serial, MR_MATE);
}

} // namespace
