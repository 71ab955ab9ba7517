// The thread scheduler: candidates of a white node searched on pooled
// threads give the same answers as searched in place; quanta and picks;
// pause, resume, abandon and stop of running candidates; the thread cap.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "search/search_context.h"
#include "solver/scheduler_pool.h"
#include "solver/thread_scheduler.h"
#include "support/test_position.h"

namespace {

namespace fs = std::filesystem;
using testing_support::MoveText;
using Clock = std::chrono::steady_clock;

const fs::path kDirectMates = fs::path(QUORVANE_SOURCE_DIR) / "tests" / "data" / "direct_mates.cp";

// Rook and king against a lone king with too few moves to mate: every
// candidate's search runs far longer than any test waits.
const char* const kLongSearch = "4k3/8/8/8/8/8/8/R3K3";

std::shared_ptr<TChessProblem> ProblemFromText(const std::string& placement, int moves) {
    const std::string text =
        "UTF-8\n\n1 #" + std::to_string(moves) + " AllSolutions\n{\n\tFEN: " + placement + "\n}\n";
    TProblemMap problems;
    ParseProblemFileText(text, problems);
    return problems.begin()->second;
}

int64_t MsSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// A start position prepared as the root driver prepares it, with its white
// moves; children are made in the root's stack as a node makes them.
struct TRoot {
    std::shared_ptr<TChessProblem> m_problem;
    TChessboard* m_pRoot = nullptr;
    std::vector<TChessMove> m_moves;

    TRoot(std::shared_ptr<TChessProblem> problem, uint8_t multithreadingLevels, uint8_t schedulerLevels)
        : m_problem(std::move(problem)) {
        m_problem->m_nThreads = 1;
        m_problem->m_solvedRegister.m_bNoFiles = 1;
        m_pRoot = m_problem->PrepareForSolving(0);
        m_pRoot->m_pContext->m_pRootBoard = m_pRoot;
        m_pRoot->PrepareSolvingStart(m_problem->m_shPlies, true);
        m_pRoot->m_nRootKind = 2;
        // Every search starts from nothing: no answers through the register.
        m_pRoot->m_pContext->m_bNoRegisterStore = 1;
        m_problem->m_nMultithreadingLevels = multithreadingLevels;
        m_problem->m_nSchedulerLevelsInUse = schedulerLevels;
        TChessMove all[2 * kMaxMoves];
        int n = 0;
        for (int s = 0; s < 64; ++s)
            if (IsWhitePiece(m_pRoot->m_aSquares[s])) n += m_pRoot->GenerateWhitePieceMoves(uint8_t(s), all + n);
        for (int i = 0; i < n; ++i) {
            TChessboard& child = MakeChildAt(all[i]);
            if (&child != m_pRoot) m_moves.push_back(all[i]);
        }
    }
    ~TRoot() {
        // A test that stopped the solve leaves the run state for the next one.
        m_problem->m_nRunState = RS_RUN;
    }

    // The child in the node's stack slot; the root itself when illegal.
    TChessboard& MakeChildAt(TChessMove move) {
        TChessboard& child = m_pRoot->m_pContext->m_aBoardStack[m_pRoot->m_shPliesLeft];
        child = *m_pRoot;
        child.m_pParent = m_pRoot;
        return child.MakeWhiteMove(move) ? child : *m_pRoot;
    }
    TChessboard& Child(size_t i) { return MakeChildAt(m_moves.at(i)); }

    std::set<std::string> SerialKeys() {
        std::set<std::string> keys;
        for (size_t i = 0; i < m_moves.size(); ++i)
            if (Child(i).FindMateBlack<0, 0>() == MR_MATE) keys.insert(MoveText(m_moves[i]));
        return keys;
    }

    // The node's protocol: launch, wait one quantum, harvest the paused
    // candidates; a candidate the pool does not take is searched here.
    std::set<std::string> ScheduledKeys(uint8_t levelHint) {
        std::map<size_t, int> results;
        TSchedulerRecord* record = TSchedulerRecord::Construct(*m_pRoot, nullptr, levelHint);
        EXPECT_NE(record, nullptr);
        auto harvest = [&](bool weigh) {
            for (uint16_t k = record->SelectNextCandidate(weigh); k != kNoSchedulerSlot;
                 k = record->SelectNextCandidate(weigh)) {
                const int8_t a = record->WaitForCandidate(uint8_t(k));
                if (a != kSlotRunning) results[k] = a;
            }
        };
        for (size_t i = 0; i < m_moves.size(); ++i) {
            TChessboard& child = Child(i);
            if (!record->LaunchCandidate(child, uint8_t(i), uint8_t(m_moves.size()))) {
                results[i] = int8_t(child.FindMateBlack<0, 0>());
                continue;
            }
            const int8_t a = record->WaitForCandidate(uint8_t(i));
            if (a == kSlotRunning)
                harvest(i + 1 < m_moves.size());
            else
                results[i] = a;
        }
        harvest(false);
        delete record;
        std::set<std::string> keys;
        for (auto [i, r] : results)
            if (r == MR_MATE) keys.insert(MoveText(m_moves[i]));
        return keys;
    }
};

std::set<std::string> AnswerKeys(const TChessProblem& problem) {
    std::set<std::string> keys;
    for (const TChessMove& m : problem.m_answerMoves.m_moves) keys.insert(MoveText(m));
    return keys;
}

class ThreadScheduler : public ::testing::Test {
protected:
    uint32_t m_nSavedCap = 0;
    void SetUp() override {
        m_nSavedCap = SchedulerThreadCap.load();
        SchedulerThreadCap.store(8);
    }
    void TearDown() override {
        SchedulerThreadCap.store(m_nSavedCap);
        SetSchedulerThreadsForSolvingThreads(0);
        EXPECT_EQ(g_nLiveSchedulerThreads.load(), 0u);
    }
};

// ---- Same keys with and without the scheduler ----

class ScheduledDirectMates : public ThreadScheduler, public ::testing::WithParamInterface<int> {};

TEST_P(ScheduledDirectMates, GiveTheSameKeysAsTheSerialSearch) {
    TProblemMap problems;
    LoadProblemFile(kDirectMates.string(), problems, false);
    ASSERT_TRUE(problems.count(GetParam()));
    // One multithreading level below the root's: the deepest scheduler level,
    // the shortest quanta for later candidates.
    TRoot root(problems.at(GetParam()), 0, 1);
    const std::set<std::string> serial = root.SerialKeys();
    EXPECT_EQ(serial, AnswerKeys(*root.m_problem));
    EXPECT_EQ(root.ScheduledKeys(0), serial);
    // Every candidate preferred: longer quanta, other picks.
    EXPECT_EQ(root.ScheduledKeys(uint8_t(root.m_moves.size())), serial);
}

INSTANTIATE_TEST_SUITE_P(FourAndFiveMovers, ScheduledDirectMates, ::testing::Values(29, 30, 31, 32, 33, 34));

TEST_F(ThreadScheduler, KeysStayTheSameWhenThePoolIsCappedAtOneThread) {
    SchedulerThreadCap.store(1);
    TProblemMap problems;
    LoadProblemFile(kDirectMates.string(), problems, false);
    TRoot root(problems.at(34), 0, 1);
    EXPECT_EQ(root.ScheduledKeys(0), AnswerKeys(*root.m_problem));
}

// ---- Launch limits ----

TEST_F(ThreadScheduler, NeverRunsMoreCandidateThreadsThanTheCap) {
    SchedulerThreadCap.store(2);
    TRoot root(ProblemFromText(kLongSearch, 7), 0, 1);
    ASSERT_GE(root.m_moves.size(), 5u);
    std::atomic<bool> done{false};
    std::atomic<uint32_t> most{0};
    std::thread monitor([&] {
        while (!done.load()) {
            most.store(std::max(most.load(), g_nLiveSchedulerThreads.load()));
            std::this_thread::yield();
        }
    });
    TSchedulerRecord* record = TSchedulerRecord::Construct(*root.m_pRoot, nullptr, 0);
    int launched = 0;
    for (size_t i = 0; i < 5; ++i)
        if (record->LaunchCandidate(root.Child(i), uint8_t(i), uint8_t(root.m_moves.size()))) ++launched;
    EXPECT_EQ(launched, 2);
    EXPECT_EQ(record->m_nLiveThreads.load(), 2);
    EXPECT_EQ(record->FindFirstRunningSlot(), 0);
    const auto start = Clock::now();
    delete record; // abandons both searches
    EXPECT_LT(MsSince(start), 2000);
    done = true;
    monitor.join();
    EXPECT_LE(most.load(), 2u);
}

// The cap in force is the memory rule's or the solve's, the smaller; the
// solve's follows its solving threads, with a floor.
TEST_F(ThreadScheduler, TheCapFollowsTheSolvingThreadsUnderTheMemoryRule) {
    const struct {
        uint32_t memoryCap, solvingThreads, cap;
    } cases[] = {
        {4819, 16, 64}, {4819, 1, 16}, {4819, 3, 16}, {4819, 5, 20}, {10, 16, 10}, {4819, 0, 4819}, {8, 0, 8},
    };
    for (const auto& c : cases) {
        SchedulerThreadCap.store(c.memoryCap);
        SetSchedulerThreadsForSolvingThreads(c.solvingThreads);
        EXPECT_EQ(GetSchedulerThreadCap(), c.cap) << c.memoryCap << " " << c.solvingThreads;
    }
    // The launches keep to it, over every record: the long searches of one
    // record take the whole cap, and another record's launch is refused.
    SchedulerThreadCap.store(1000);
    SetSchedulerThreadsForSolvingThreads(1);
    TRoot first(ProblemFromText(kLongSearch, 7), 0, 1);
    TRoot second(ProblemFromText(kLongSearch, 7), 0, 1);
    ASSERT_GE(first.m_moves.size(), size_t(kSchedulerThreadsFloor));
    TSchedulerRecord* a = TSchedulerRecord::Construct(*first.m_pRoot, nullptr, 0);
    TSchedulerRecord* b = TSchedulerRecord::Construct(*second.m_pRoot, nullptr, 0);
    for (uint32_t i = 0; i < kSchedulerThreadsFloor; ++i)
        EXPECT_NE(a->LaunchCandidate(first.Child(i), uint8_t(i), uint8_t(first.m_moves.size())), nullptr) << i;
    EXPECT_EQ(b->LaunchCandidate(second.Child(0), 0, uint8_t(second.m_moves.size())), nullptr);
    EXPECT_EQ(g_nLiveSchedulerThreads.load(), kSchedulerThreadsFloor);
    delete b;
    delete a;
}

// A finished candidate's worker (its context and position stack) is freed
// at the node's next wait, not kept until the record ends: a long-lived node
// would otherwise hold one per candidate it ever ran.
TEST_F(ThreadScheduler, FinishedCandidatesGiveTheirWorkersBackBeforeTheRecordEnds) {
    TProblemMap problems;
    LoadProblemFile(kDirectMates.string(), problems, false);
    TRoot root(problems.at(29), 0, 1);
    const std::set<std::string> serial = root.SerialKeys();
    TSchedulerRecord* record = TSchedulerRecord::Construct(*root.m_pRoot, nullptr, 0);
    std::set<std::string> keys;
    size_t launched = 0;
    for (size_t i = 0; i < root.m_moves.size(); ++i) {
        TChessboard& child = root.Child(i);
        if (!record->LaunchCandidate(child, uint8_t(i), uint8_t(root.m_moves.size()))) {
            if (child.FindMateBlack<0, 0>() == MR_MATE) keys.insert(MoveText(root.m_moves[i]));
            continue;
        }
        ++launched;
        int8_t a;
        while ((a = record->WaitForCandidate(uint8_t(i))) == kSlotRunning) {
        }
        if (a == MR_MATE) keys.insert(MoveText(root.m_moves[i]));
        // The thread has left the worker once it signalled the end.
        while (!record->m_aFinishedEvent[i]->IsSet()) std::this_thread::yield();
    }
    ASSERT_GT(launched, 1u);
    // One more wait: the last finished worker goes too.
    const size_t last = root.m_moves.size() - 1;
    if (record->m_aFinishedEvent[last]) record->WaitForCandidate(uint8_t(last));
    for (size_t i = 0; i < root.m_moves.size(); ++i) EXPECT_EQ(record->m_aWorker[i], nullptr) << i;
    delete record;
    EXPECT_EQ(keys, serial);
}

// ---- Pause, resume, abandon, stop ----

// Waits until the problem's node counter moves (true) or time runs out.
bool CounterMoves(TChessProblem& problem, int ms) {
    const uint64_t before = problem.m_nNodeCount.load();
    const auto start = Clock::now();
    while (MsSince(start) < ms) {
        if (problem.m_nNodeCount.load() != before) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

TEST_F(ThreadScheduler, PausedCandidatesHoldStillAndResumeAndAbandonPromptly) {
    TRoot root(ProblemFromText(kLongSearch, 7), 0, 1);
    TChessProblem& problem = *root.m_problem;
    TSchedulerRecord* record = TSchedulerRecord::Construct(*root.m_pRoot, nullptr, 0);
    ASSERT_NE(record->LaunchCandidate(root.Child(0), 0, uint8_t(root.m_moves.size())), nullptr);
    const TSearchContext& worker = *record->m_aWorker[0]->m_pContext;
    EXPECT_TRUE(CounterMoves(problem, 2000));

    // The slot's own pause.
    EXPECT_FALSE(record->SetSlotPaused(0, true, false));
    EXPECT_EQ(LoadPauseRequest(worker), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(CounterMoves(problem, 150));
    EXPECT_TRUE(record->SetSlotPaused(0, false, false));
    EXPECT_EQ(LoadPauseRequest(worker), 0);
    EXPECT_TRUE(CounterMoves(problem, 2000));

    // The record's pause: the slot's own state comes back afterwards.
    EXPECT_FALSE(record->SetPaused(true));
    EXPECT_FALSE(record->SetPaused(true)); // no change
    EXPECT_EQ(LoadPauseRequest(worker), 1);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(CounterMoves(problem, 150));
    EXPECT_TRUE(record->SetPaused(false));
    EXPECT_EQ(LoadPauseRequest(worker), 0);
    EXPECT_TRUE(CounterMoves(problem, 2000));

    // A paused candidate is abandoned when the record goes.
    record->SetSlotPaused(0, true, false);
    const auto start = Clock::now();
    delete record;
    EXPECT_LT(MsSince(start), 1000);
    EXPECT_FALSE(CounterMoves(problem, 100));
}

TEST_F(ThreadScheduler, QuantumEndPausesTheCandidateAndTheNextPickResumesIt) {
    TRoot root(ProblemFromText(kLongSearch, 7), 0, 1);
    TSchedulerRecord* record = TSchedulerRecord::Construct(*root.m_pRoot, nullptr, 0);
    const uint8_t count = uint8_t(root.m_moves.size());
    ASSERT_NE(record->LaunchCandidate(root.Child(0), 0, count), nullptr);
    ASSERT_NE(record->LaunchCandidate(root.Child(1), 1, count), nullptr);
    // Slot 1 runs behind slot 0 at the deepest level: 100 ms, weight 1.
    ASSERT_EQ(record->GetTimeQuantum(1), -1);
    const auto start = Clock::now();
    EXPECT_EQ(record->WaitForCandidate(1), kSlotRunning);
    EXPECT_GE(MsSince(start), 60);
    EXPECT_LT(MsSince(start), 1500);
    EXPECT_EQ(record->m_aSlotPaused[1].load(), 1);
    EXPECT_EQ(record->m_aWeight[1], 1u);
    EXPECT_EQ(LoadPauseRequest(*record->m_aWorker[1]->m_pContext), 1);
    EXPECT_TRUE(record->m_awaitedSlots.test(1));
    // Only one of the two runs unpaused once the node turns to slot 0.
    record->PauseRunningCandidates();
    EXPECT_EQ(record->m_aSlotPaused[0].load(), 1);
    EXPECT_TRUE(record->SetSlotPaused(1, false, false));
    EXPECT_FALSE(record->SetSlotPaused(0, false, false)); // slot 1 runs
    delete record;
}

TEST_F(ThreadScheduler, StopEndsTheScheduledCandidatesQuickly) {
    TRoot root(ProblemFromText(kLongSearch, 7), 0, 1);
    TChessProblem& problem = *root.m_problem;
    TSchedulerRecord* record = TSchedulerRecord::Construct(*root.m_pRoot, nullptr, 0);
    const uint8_t count = uint8_t(root.m_moves.size());
    ASSERT_NE(record->LaunchCandidate(root.Child(0), 0, count), nullptr);
    ASSERT_NE(record->LaunchCandidate(root.Child(1), 1, count), nullptr);
    record->SetSlotPaused(1, true, false);
    EXPECT_FALSE(record->IsStopRequested());
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const auto start = Clock::now();
    problem.RequestStop();
    EXPECT_TRUE(record->IsStopRequested());
    // Slot 0 answers well inside its 3 s quantum.
    const int8_t a = record->WaitForCandidate(0);
    EXPECT_NE(a, kSlotRunning);
    EXPECT_NE(a, MR_MATE);
    EXPECT_LT(MsSince(start), 1500);
    delete record; // the paused slot leaves too
    EXPECT_LT(MsSince(start), 2500);
}

// A stop read while another thread holds the run-state lock may be half
// written: the node setting up its scheduler record leaves only on a stop
// confirmed under the lock. Here the writer aims the stop at another thread
// before it lets go, and the node searches on until a real stop comes.
TEST_F(ThreadScheduler, SetUpLeavesOnlyOnAStopConfirmedUnderTheLock) {
    TRoot root(ProblemFromText(kLongSearch, 8), 0, 1);
    TChessProblem& problem = *root.m_problem;
    ASSERT_EQ(root.m_pRoot->m_shPliesLeft, 15);
    problem.LockRunState();
    problem.m_nRunState = RS_STOP;
    problem.m_nStopTargetId = -1;
    auto search = std::async(std::launch::async, [&] { return root.m_pRoot->FindMateWhite<0, 0>(true); });
    const bool leftWhileHeld = search.wait_for(std::chrono::milliseconds(300)) == std::future_status::ready;
    problem.m_nStopTargetId = int16_t(root.m_pRoot->m_pContext->m_nThreadId + 1);
    problem.UnlockRunState();
    EXPECT_FALSE(leftWhileHeld);
    EXPECT_EQ(search.wait_for(std::chrono::milliseconds(300)), std::future_status::timeout)
        << "a stop aimed at another thread";
    problem.RequestStop();
    EXPECT_EQ(search.wait_for(std::chrono::seconds(10)), std::future_status::ready);
}

// ---- Quanta and picks (no threads) ----

// A record with slots marked running by hand, cleared again before it goes.
struct TFakeRecord {
    TRoot m_root;
    TSchedulerRecord* m_pRecord;
    TFakeRecord(uint8_t ml, uint8_t sl, uint8_t levelHint)
        : m_root(ProblemFromText(kLongSearch, 7), ml, sl),
          m_pRecord(TSchedulerRecord::Construct(*m_root.m_pRoot, nullptr, levelHint)) {}
    void SetRunning(std::initializer_list<int> slots) {
        for (int s : slots) m_pRecord->m_aNotLaunched[s] = 0;
        m_pRecord->m_nLiveThreads = uint8_t(slots.size());
        m_pRecord->m_nCandidateCount = 20;
    }
    ~TFakeRecord() {
        for (auto& b : m_pRecord->m_aNotLaunched) b = 1;
        m_pRecord->m_nLiveThreads = 0;
        delete m_pRecord;
    }
};

TEST_F(ThreadScheduler, QuantaFollowTheLevelAndTheCandidatesRank) {
    struct Case {
        uint8_t sl;
        uint8_t levelHint;
        std::initializer_list<int> running;
        uint8_t slot;
        int quantum;
    };
    // At the root with no multithreading level: m = 1, so j = SL - 1.
    const Case cases[] = {
        {1, 0, {0, 3}, 0, 3},  // j 0, first candidate
        {1, 0, {0, 3}, 3, -1}, // later, outside the preferred ones: 100 ms
        {1, 5, {0, 3}, 3, 1},  // later, preferred: 1 s
        {1, 0, {3}, 3, 3},     // nothing earlier runs
        {2, 0, {0, 3}, 0, 5},  // j 1
        {2, 0, {0, 3}, 3, 0},  // 300 ms
        {2, 5, {0, 3}, 3, 2},
        {3, 5, {0, 3}, 3, 3},  // j 2: C x B
    };
    for (const Case& c : cases) {
        TFakeRecord fake(0, c.sl, c.levelHint);
        fake.SetRunning(c.running);
        EXPECT_EQ(fake.m_pRecord->GetTimeQuantum(c.slot), c.quantum)
            << "levels " << int(c.sl) << " hint " << int(c.levelHint) << " slot " << int(c.slot);
    }
}

// A record's first candidate runs at the full priority only when, in every
// ancestor, the first slot that is paused or running is running unpaused; a
// paused flag left on a finished slot counts as paused.
TEST_F(ThreadScheduler, ActivePathStopsAtTheFirstPausedOrRunningSlot) {
    struct Slot {
        int slot;
        bool running;
        bool finished;
        bool paused;
    };
    const struct {
        const char* label;
        std::initializer_list<Slot> slots;
        bool active;
    } cases[] = {
        {"first slot running", {{0, true, false, false}, {1, true, false, true}}, true},
        {"first slot running paused", {{0, true, false, true}, {1, true, false, false}}, false},
        {"idle slot passed, then a paused one", {{1, true, false, true}}, false},
        {"finished slot still marked paused", {{0, true, true, true}, {1, true, false, false}}, false},
        {"nothing running or paused", {}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TFakeRecord parent(0, 1, 0);
        parent.SetRunning({});
        for (const Slot& s : c.slots) {
            parent.m_pRecord->m_aNotLaunched[s.slot] = s.running ? 0 : 1;
            parent.m_pRecord->m_aFinished[s.slot] = s.finished ? 1 : 0;
            parent.m_pRecord->m_aSlotPaused[s.slot] = s.paused ? 1 : 0;
        }
        TSchedulerRecord* child = TSchedulerRecord::Construct(*parent.m_root.m_pRoot, parent.m_pRecord, 0);
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(child->IsOnActivePath(), c.active);
        delete child;
        for (const Slot& s : c.slots) {
            parent.m_pRecord->m_aFinished[s.slot] = 0;
            parent.m_pRecord->m_aSlotPaused[s.slot] = 0;
        }
    }
}

TEST_F(ThreadScheduler, PicksFinishedCandidatesFirstAndWeighsRunningOnes) {
    TFakeRecord fake(0, 1, 0);
    TSchedulerRecord& r = *fake.m_pRecord;
    // No live candidate: nothing running even with stale flags.
    r.m_aNotLaunched[4] = 0;
    EXPECT_EQ(r.FindFirstRunningSlot(), -1);
    EXPECT_EQ(r.SelectNextCandidate(true), kNoSchedulerSlot);
    r.m_aNotLaunched[4] = 1;

    fake.SetRunning({2});
    EXPECT_EQ(r.SelectNextCandidate(false), 2); // the only one, unweighed

    fake.SetRunning({2, 5});
    r.m_aWeight[2] = 30; // its base quantum used up (10 x 3)
    r.m_aWeight[5] = 40;
    EXPECT_EQ(r.SelectNextCandidate(true), kNoSchedulerSlot);
    EXPECT_EQ(r.SelectNextCandidate(false), 2); // 30 <= 40 x (5 - 2 + 4)
    r.m_aWeight[5] = 1;
    EXPECT_EQ(r.SelectNextCandidate(true), 5); // 30 > 1 x 7

    // A finished slot the node waited for comes first.
    r.m_awaitedSlots.set(7);
    r.m_aNotLaunched[7] = 0;
    r.m_aFinished[7] = 1;
    EXPECT_EQ(r.SelectNextCandidate(true), 7);
    EXPECT_FALSE(r.m_awaitedSlots.test(7));
}

// ---- Cascades into a candidate's own search (no threads) ----

// Slot 0 of a fake record runs on a worker whose search holds a deeper
// record, with one fake running slot of its own, under the key below.
struct TNestedRecords {
    TFakeRecord m_outer{0, 1, 0};
    TSchedulerRecord* m_pDeeper = nullptr;
    testing_support::TestPosition m_worker{"4k3/8/8/8/8/8/8/4K3", 11};
    testing_support::TestPosition m_deeperWorker{"4k3/8/8/8/8/8/8/4K3", 9};
    uint16_t m_nKey = 0;

    TNestedRecords() {
        m_pDeeper = TSchedulerRecord::Construct(*m_outer.m_root.m_pRoot, nullptr, 0);
        m_outer.SetRunning({0});
        m_outer.m_pRecord->m_aWorker[0] = &*m_worker;
        m_pDeeper->m_aNotLaunched[0] = 0;
        m_pDeeper->m_nLiveThreads = 1;
        m_pDeeper->m_aWorker[0] = &*m_deeperWorker;
        m_nKey = uint16_t(m_outer.m_pRecord->m_shPliesLeft | 1);
        auto& records = m_worker.m_pContext->m_schedulerRecords;
        records[m_nKey] = m_outer.m_pRecord;
        records[uint16_t(m_nKey - 2)] = m_pDeeper;
    }
    ~TNestedRecords() {
        m_worker.m_pContext->m_schedulerRecords.clear();
        m_outer.m_pRecord->m_aWorker[0] = nullptr;
        m_pDeeper->m_aWorker[0] = nullptr;
        m_pDeeper->m_aNotLaunched[0] = 1;
        m_pDeeper->m_nLiveThreads = 0;
        m_pDeeper->m_aFinishedEvent[0].reset();
        delete m_pDeeper;
    }
};

// A record-wide resume of a slot whose own pause holds leaves the slot
// paused, but the deeper record of its search is resumed with the call.
TEST_F(ThreadScheduler, RecordResumeReachesTheDeeperRecordWhileTheSlotStaysPaused) {
    TNestedRecords n;
    TSchedulerRecord& outer = *n.m_outer.m_pRecord;
    outer.SetSlotPaused(0, true, false);
    EXPECT_EQ(n.m_pDeeper->m_bPaused.load(), 1);
    EXPECT_EQ(LoadPauseRequest(*n.m_deeperWorker.m_pContext), 1);
    EXPECT_FALSE(outer.SetPaused(true));
    EXPECT_FALSE(outer.SetPaused(false)) << "the slot's own pause holds";
    EXPECT_EQ(outer.m_aSlotPaused[0].load(), 1);
    EXPECT_EQ(LoadPauseRequest(*n.m_worker.m_pContext), 1);
    EXPECT_EQ(n.m_pDeeper->m_bPaused.load(), 0);
    EXPECT_EQ(LoadPauseRequest(*n.m_deeperWorker.m_pContext), 0);
}

// The abort tells the deeper records' candidates to leave but does not wait
// for them: it holds the scheduler lock, which they may need to end.
TEST_F(ThreadScheduler, AbortCancelsTheDeeperRecordsWithoutWaitingForTheirCandidates) {
    TNestedRecords n;
    n.m_pDeeper->m_aFinishedEvent[0] = std::make_shared<TSchedulerEvent>(true);
    auto abort = std::async(std::launch::async, [&] { n.m_outer.m_pRecord->AbortCandidates(false); });
    const bool returned = abort.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
    n.m_pDeeper->m_aFinishedEvent[0]->Set(); // lets an abort that waits go on
    abort.wait();
    EXPECT_TRUE(returned) << "the abort waited for a deeper record's candidate";
    EXPECT_EQ(n.m_pDeeper->m_bCancelled.load(), 1);
    EXPECT_EQ(LoadPauseRequest(*n.m_deeperWorker.m_pContext), 2);
    EXPECT_EQ(LoadPauseRequest(*n.m_worker.m_pContext), 2);
    EXPECT_EQ(n.m_worker.m_pContext->m_schedulerRecords.count(n.m_nKey), 0u);
}

TEST_F(ThreadScheduler, PriorityStepsDown) {
    const std::pair<int32_t, int32_t> steps[] = {{0, -1}, {1, 0}, {2, 1}, {15, 2}, {-1, -2}, {-2, -15}, {-15, -15}, {7, 7}};
    for (auto [from, to] : steps) EXPECT_EQ(LowerThreadPriority(from), to) << from;
}

} // namespace
