// Threaded solves through SolveProblem: the keys of the direct-mate file on
// several thread counts, the first-solution mode, the cap of 64 root
// workers, stop requests, the time limit and exceptions in worker threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/settings.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "solver/root_workers.h"
#include "solver/solve_root.h"
#include "support/sanitized_build.h"
#include "support/problem_solving.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const fs::path kDirectMates = fs::path(QUORVANE_SOURCE_DIR) / "tests" / "data" / "direct_mates.cp";

// A #9 of a game position: the first key takes some tenths of a second on
// four threads, all solutions far longer than these tests run.
constexpr const char* kLongNineMover = "1k2n2r/pbp3b1/1p3ppq/8/PN3nP1/1P2pP2/2Q1PN2/1B1RB1K1";
// A #3 with the three keys Kg5-h6, Kg5-g6 and Kg5-f6.
constexpr const char* kThreeKeys = "7k/8/8/6K1/8/8/8/R7";

// Threads of this process now.
size_t ThreadCount() {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator("/proc/self/task")) {
        (void)entry;
        ++n;
    }
    return n;
}

// The thread count once threads that are ending have gone (they leave the
// process a little after the solve that joined them returns): at most
// `atMost`, or the count that no longer changes.
size_t SettledThreadCount(size_t atMost = 0) {
    size_t n = ThreadCount();
    for (int i = 0; i < 200 && n > atMost; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const size_t next = ThreadCount();
        if (atMost == 0 && next == n) break;
        n = next;
    }
    return n;
}

// A window that asks nothing.
class TQuietWindow : public TSolveWindow {
public:
    bool AskYesNo(const std::wstring&, const std::wstring&) override { return true; }
    void ShowInformation(const std::wstring&, const std::wstring&) override {}
    void PrepareProblemForDisplay(TChessProblem& problem) override { problem.PrepareForSolving(0); }
};

// Gives a setting a value for one test.
template <typename T, typename V>
class TSettingScope {
public:
    TSettingScope(std::atomic<T>& setting, V value) : m_setting(setting), m_saved(setting.load()) {
        m_setting = T(value);
    }
    ~TSettingScope() { m_setting = m_saved; }

private:
    std::atomic<T>& m_setting;
    T m_saved;
};

// ---- The direct-mate file ----

// threads, LetAnalyzeTheSameMoveInTwoThreads
class ThreadedDirectMateFile : public ::testing::TestWithParam<std::tuple<int, int>> {};

TEST_P(ThreadedDirectMateFile, GivesTheAnswerKeysOnEveryThreadCount) {
    const auto [threads, shared] = GetParam();
    TSettingScope<uint8_t, int> sharing(LetAnalyzeTheSameMoveInTwoThreads, shared);
    TProblemMap problems;
    LoadProblemFile(kDirectMates, problems, false);
    ASSERT_FALSE(problems.empty());
    const uint64_t started = RootWorkerThreadsStarted();
    for (auto& [number, problem] : problems) {
        problem->m_nThreads = uint8_t(threads);
        problem->m_solvedRegister.m_bNoFiles = 1;
        const std::vector<TChessMove> result = Solve(*problem);
        EXPECT_EQ(UciSet(result), UciSet(problem->m_answerMoves.m_moves)) << "problem " << number;
        EXPECT_EQ(result.size(), UciSet(result).size()) << "problem " << number << ": a key listed twice";
        // The cores of ended root workers are lent to splits during the solve only.
        EXPECT_EQ(problem->m_nIdleSplitThreads.load(), 0) << "problem " << number;
    }
    if (threads > 1)
        EXPECT_GT(RootWorkerThreadsStarted(), started);
    else
        EXPECT_EQ(RootWorkerThreadsStarted(), started);
}

INSTANTIATE_TEST_SUITE_P(ThreadCounts, ThreadedDirectMateFile,
                         ::testing::Values(std::make_tuple(1, 1), std::make_tuple(2, 1), std::make_tuple(8, 1),
                                           std::make_tuple(16, 1), std::make_tuple(8, 0)));

// ---- First solution, worker cap ----

TEST(ThreadedSolve, FirstSolutionModeGivesOneOfTheKeysAndJoinsEveryThread) {
    // A warm-up solve first: a sanitizer starts a helper thread of its own.
    Solve(*MakeProblem(kThreeKeys, 3, false, 1, 2));
    const size_t before = SettledThreadCount();
    for (int threads : {2, 8}) {
        auto problem = MakeProblem(kThreeKeys, 3, false, 1, threads);
        const std::vector<TChessMove> result = Solve(*problem);
        ASSERT_EQ(result.size(), 1u) << threads << " threads";
        EXPECT_TRUE(UciSet({"g5h6", "g5g6", "g5f6"}).count(Uci(result[0]))) << Uci(result[0]);
        // A joined thread may linger in /proc for a moment while the kernel
        // finishes its exit; one of the warm-up's may even end only now, so
        // the count may fall below the first reading but never exceed it.
        EXPECT_LE(SettledThreadCount(before), before)
            << threads << " threads: a thread outlived the solve";
    }
}

TEST(ThreadedSolve, StartsAtMost64RootWorkers) {
    auto problem = MakeProblem(kThreeKeys, 3, true, 1, 100);
    const uint64_t started = RootWorkerThreadsStarted();
    const std::vector<TChessMove> result = Solve(*problem);
    EXPECT_EQ(UciSet(result), (std::set<std::string>{"g5h6", "g5g6", "g5f6"}));
    EXPECT_EQ(RootWorkerThreadsStarted() - started, uint64_t(kMaxRootWorkers));
}

// ---- Stop, time limit, exceptions ----

// Runs a windowless solve on a thread of its own.
struct TBackgroundSolve {
    std::vector<TChessMove> m_result;
    std::atomic<bool> m_bDone{false};
    std::string m_sError;
    std::thread m_thread;

    explicit TBackgroundSolve(TChessProblem& problem) {
        m_thread = std::thread([this, &problem] {
            try {
                SolveProblem(problem, m_result, nullptr, nullptr, false, nullptr, nullptr, 0, 0, nullptr);
            } catch (const std::exception& e) {
                m_sError = e.what();
            }
            m_bDone = true;
        });
    }
    ~TBackgroundSolve() {
        if (m_thread.joinable()) m_thread.join();
    }
};

TEST(ThreadedSolve, StopRequestEndsASolveQuickly) {
    for (bool allSolutions : {true, false}) {
        // Four threads find the first key of the #9 in some 40 ms, so the
        // first-solution solve asks #8, which it must search to the end
        // (over a second) before it answers "no solution".
        auto problem = MakeProblem(kLongNineMover, allSolutions ? 9 : 8, allSolutions, 1, 4);
        // The stop comes once the root workers run, not after a fixed wait
        // that a slow set-up could outlast or a fast search could outrun.
        const uint64_t startedBefore = RootWorkerThreadsStarted();
        TBackgroundSolve solve(*problem);
        const Clock::time_point waitFrom = Clock::now();
        while (RootWorkerThreadsStarted() == startedBefore && !solve.m_bDone.load() &&
               Clock::now() - waitFrom < milliseconds(5000 * TimingScale()))
            std::this_thread::yield();
        ASSERT_GT(RootWorkerThreadsStarted(), startedBefore) << "no root worker started: " << solve.m_sError;
        ASSERT_FALSE(solve.m_bDone.load()) << "the solve ended before the stop request: " << solve.m_sError;
        const Clock::time_point requested = Clock::now();
        problem->m_bStoppedFromOutside = 1;
        problem->RequestStop();
        for (int i = 0; i < 500 && !solve.m_bDone.load(); ++i) std::this_thread::sleep_for(milliseconds(5));
        ASSERT_TRUE(solve.m_bDone.load()) << "the solve did not end within 2.5 s of the stop request";
        EXPECT_LT(Clock::now() - requested, milliseconds(500 * TimingScale()))
            << (allSolutions ? "all" : "first") << " solutions";
        EXPECT_TRUE(solve.m_sError.empty()) << solve.m_sError;
    }
}

TEST(ThreadedSolve, TimeLimitEndsTheSolveWithAProgressLine) {
    TSettingScope<int32_t, int> limit(g_nSolveTimeLimitSeconds, 1);
    auto problem = MakeProblem(kLongNineMover, 9, true, 1, 4);
    // With a window only the threaded driver writes the progress line.
    TQuietWindow window;
    problem->PrepareForSolving(0);
    testing::internal::CaptureStderr();
    const Clock::time_point start = Clock::now();
    Solve(*problem, &window);
    const auto elapsed = Clock::now() - start;
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(problem->m_bTimedOut.load(), 1);
    EXPECT_LT(elapsed, std::chrono::seconds(4));
    // The seconds are counted and written to the standard error, a file here.
    EXPECT_GE(g_nWatcherSeconds.load(), 1);
    EXPECT_NE(err.find("1... 1 sec(s)...     \r"), std::string::npos) << err;
}

std::thread::id g_mainThread;

void ThrowOffTheMainThread(TChessboard*, std::string*) {
    if (std::this_thread::get_id() != g_mainThread) throw std::runtime_error("observer failed");
}

TEST(ThreadedSolve, WorkerExceptionsAreCaughtAndReported) {
    g_mainThread = std::this_thread::get_id();
    Solve(*MakeProblem(kThreeKeys, 3, false, 1, 2));
    const size_t before = SettledThreadCount();
    TQuietWindow window;
    auto problem = MakeProblem("8/Q7/8/8/8/8/8/2k1K2R", 2, true, 1, 4); // #2, key Qa7-f2
    problem->PrepareForSolving(0);
    SetSearchObserverCallback(ThrowOffTheMainThread);
    testing::internal::CaptureStderr();
    std::vector<TChessMove> result;
    EXPECT_NO_THROW(result = Solve(*problem, &window));
    const std::string err = testing::internal::GetCapturedStderr();
    SetSearchObserverCallback(nullptr);
    EXPECT_NE(err.find("observer failed"), std::string::npos) << err;
    EXPECT_LE(SettledThreadCount(before), before) << "a thread outlived the solve";
}

// mates2000: #9, key Rb5-g5. A root worker that runs out of moves lends its
// core to a split one move in, where the scheduler works: the split once
// lost the mates there and the solve ended with no key.
TEST(ThreadedSolve, ASplitOnALentCoreKeepsTheKey) {
    TSettingScope<uint8_t, int> plain(SpecialHeuristicsOff, 1);
    // The scheduler's threads, as the program's limits allow them.
    TSettingScope<uint32_t, uint32_t> schedulerThreads(SchedulerThreadCap, 200u);
    for (bool all : {false, true}) {
        auto problem = MakeProblem("8/2P3PP/7b/1R6/B7/kP6/p7/K7", 9, all, 1, 2);
        TQuietWindow window;
        problem->PrepareForSolving(0);
        EXPECT_EQ(UciSet(Solve(*problem, &window)), UciSet({"b5g5"})) << (all ? "every key" : "first key");
        EXPECT_EQ(problem->m_nIdleSplitThreads.load(), 0);
    }
}

// mates2000 line 1807 after Rc7-c8 Qb8xc8 c6-c7+ Ka8-a7: White has no mate
// in 10. Two multithreading levels (the program's layout on many cores) split
// the nodes one move in and put the scheduler two moves in, inside the split
// workers. Their candidates were cloned from the spawning thread's context and
// searched the positions that thread's stack held: a false key (Qh1-g1), or a
// solve that never ended.
TEST(ThreadedSolve, SchedulerCandidatesOfSplitWorkersSearchTheirOwnPositions) {
    TSettingScope<uint8_t, int> plain(SpecialHeuristicsOff, 1);
    TSettingScope<uint32_t, uint32_t> schedulerThreads(SchedulerThreadCap, 200u);
    const struct { int levels, threads; } layouts[] = {{1, 1}, {2, 1}, {2, 2}};
    for (const auto& layout : layouts) {
        TSettingScope<uint8_t, int> levels(MultithreadingLevels, layout.levels);
        auto problem = MakeProblem("2q5/k1P5/8/K7/8/8/1p6/7Q", 10, true, 1, layout.threads);
        problem->PrepareForSolving(0);
        ASSERT_EQ(problem->m_nMultithreadingLevels, layout.levels);
        TBackgroundSolve solve(*problem);
        const int limit = 60000 * TimingScale();
        for (int waited = 0; waited < limit && !solve.m_bDone.load(); waited += 10)
            std::this_thread::sleep_for(milliseconds(10));
        const bool ended = solve.m_bDone.load();
        if (!ended) problem->RequestStop();
        ASSERT_TRUE(ended) << layout.levels << " levels, " << layout.threads
                           << " threads: the solve did not end";
        EXPECT_EQ(UciSet(solve.m_result), UciSet({}))
            << layout.levels << " levels, " << layout.threads << " threads";
        EXPECT_TRUE(solve.m_sError.empty()) << solve.m_sError;
    }
}

} // namespace

