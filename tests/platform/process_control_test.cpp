#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <atomic>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "platform/process_control.h"

namespace {

// Runs `body` in a child process (priority changes cannot be undone without
// privilege) and returns its exit code; 0 means every check held.
template <class Body> int RunInChild(Body body) {
    pid_t child = ::fork();
    if (child == 0) ::_exit(body());
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// The niceness this test process was started with.
const int g_nTestStartNice = ::getpriority(PRIO_PROCESS, 0);

// The name of the variable that marks a run of this binary started by
// RunTestAtNice.
constexpr const char* kNiceRunVariable = "QUORVANE_TEST_STARTED_AT_NICE";

// Runs this test binary again with only `test` selected, started at the given
// niceness (as `nice -n` would), and returns its exit code (0: passed).
int RunTestAtNice(int nice, const char* test) {
    pid_t child = ::fork();
    if (child == 0) {
        ::setpriority(PRIO_PROCESS, 0, nice);
        ::setenv(kNiceRunVariable, "1", 1);
        const std::string filter = std::string("--gtest_filter=") + test;
        ::execl("/proc/self/exe", "tests_platform", filter.c_str(), static_cast<char*>(nullptr));
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100;
}

// Gives up CAP_SYS_NICE and the nice allowance, as an ordinary user has.
bool DropPrivilege() {
    rlimit none{0, 0};
    if (::setrlimit(RLIMIT_NICE, &none) != 0) return false;
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) return false;
    return true;
}

// A second thread that stays alive until told to end, so that changes are
// seen to reach every thread of the process.
struct TParkedThread {
    std::atomic<bool> m_bStop{false};
    std::atomic<pid_t> m_tid{0};
    std::thread m_thread{[this] {
        m_tid = pid_t(::syscall(SYS_gettid));
        while (!m_bStop) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }};
    TParkedThread() {
        while (m_tid == 0) std::this_thread::yield();
    }
    ~TParkedThread() {
        m_bStop = true;
        m_thread.join();
    }
};

uint64_t AffinityOf(pid_t tid) {
    cpu_set_t set;
    CPU_ZERO(&set);
    ::sched_getaffinity(tid, sizeof set, &set);
    uint64_t mask = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) mask |= uint64_t(1) << cpu;
    return mask;
}

} // namespace

// The lower classes a process started at `startNice` can go to without
// privilege, highest first (under `nice -n 19` only the idle class).
std::vector<TPriorityClass> ClassesAtOrBelow(int startNice) {
    std::vector<TPriorityClass> lower;
    for (TPriorityClass c : {TPriorityClass::BelowNormal, TPriorityClass::Idle})
        if (NiceValueOfPriorityClass(c) >= startNice) lower.push_back(c);
    return lower;
}

TEST(ProcessPriority, LoweringReachesEveryThreadAndIsShown) {
    int code = RunInChild([] {
        TParkedThread other;
        if (SetProcessPriorityClass(TPriorityClass::BelowNormal) != TProcessControlResult::Applied) return 1;
        if (GetProcessPriorityClass() != PriorityClassOfNiceValue(std::max(5, g_nTestStartNice))) return 2;
        // Never above the niceness the process was started with.
        const int expected = std::max(NiceValueOfPriorityClass(TPriorityClass::BelowNormal), g_nTestStartNice);
        if (::getpriority(PRIO_PROCESS, id_t(other.m_tid.load())) != expected) return 3;
        if (SetProcessPriorityClass(TPriorityClass::Idle) != TProcessControlResult::Applied) return 4;
        return GetProcessPriorityClass() == TPriorityClass::Idle ? 0 : 5;
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessPriority, RaisingWithoutPrivilegeIsReportedAndNotClaimed) {
    int code = RunInChild([] {
        if (!DropPrivilege()) return 1;
        if (SetProcessPriorityClass(TPriorityClass::BelowNormal) != TProcessControlResult::Applied) return 2;
        const TPriorityClass lowered = GetProcessPriorityClass();
        for (TPriorityClass higher : {TPriorityClass::Normal, TPriorityClass::AboveNormal, TPriorityClass::High}) {
            if (SetProcessPriorityClass(higher) != TProcessControlResult::Refused) return 3;
            if (GetProcessPriorityClass() != lowered) return 4;
        }
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessPriority, RaisingWithPrivilegeIsApplied) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs privilege";
    int code = RunInChild([] {
        if (SetProcessPriorityClass(TPriorityClass::High) != TProcessControlResult::Applied) return 1;
        return GetProcessPriorityClass() == TPriorityClass::High ? 0 : 2;
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessPriority, NiceValuesReadBackAsTheirClass) {
    for (TPriorityClass c : {TPriorityClass::High, TPriorityClass::AboveNormal, TPriorityClass::Normal,
                             TPriorityClass::BelowNormal, TPriorityClass::Idle})
        EXPECT_EQ(PriorityClassOfNiceValue(NiceValueOfPriorityClass(c)), c);
    // Bands between them, and a real-time policy.
    struct Case {
        int nice;
        bool realTime;
        TPriorityClass shown;
    };
    for (const Case& c : {Case{0, true, TPriorityClass::High}, Case{-20, false, TPriorityClass::High},
                          Case{-1, false, TPriorityClass::AboveNormal}, Case{0, false, TPriorityClass::Normal},
                          Case{9, false, TPriorityClass::BelowNormal}, Case{10, false, TPriorityClass::Idle}})
        EXPECT_EQ(PriorityClassOfNiceValue(c.nice, c.realTime), c.shown) << c.nice;
}

// The nice value a new thread ends with after applying a thread priority.
int NiceAfterApplying(int32_t priority) {
    int nice = 100;
    std::thread([&] {
        ApplyOwnThreadPriority(priority);
        nice = ::getpriority(PRIO_PROCESS, id_t(::syscall(SYS_gettid)));
    }).join();
    return nice;
}

TEST(ThreadPriority, StepsFromTheClassInForceAndNeverAboveTheStart) {
    // In a child: the class is changed on the way. The start is the nice
    // value the child inherited.
    int code = RunInChild([] {
        const int start = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
        if (start > 5) return 0; // no room below to look at
        const struct {
            int32_t priority;
            int nice; // expected, from the start at the normal class
        } cases[] = {{15, start}, {2, start}, {1, start}, {0, start}, {-1, start + 5}, {-2, start + 10}, {-15, 19}};
        for (const auto& c : cases)
            if (NiceAfterApplying(c.priority) != c.nice) return 10 + int(&c - cases);
        // Under a lower class the steps start from it; a raise still stops
        // at the start.
        if (SetProcessPriorityClass(TPriorityClass::BelowNormal) != TProcessControlResult::Applied) return 2;
        const int base = ::getpriority(PRIO_PROCESS, id_t(::getpid()));
        if (NiceAfterApplying(-1) != std::min(base + 5, 19)) return 3;
        if (NiceAfterApplying(0) != base) return 4;
        if (NiceAfterApplying(2) != start) return 5;
        return 0;
    });
    EXPECT_EQ(code, 0);
}

TEST(ProcessPriority, LoweringNeverRaisesAStartAtLowPriority) {
    if (!std::getenv(kNiceRunVariable)) {
        EXPECT_EQ(RunTestAtNice(19, "ProcessPriority.LoweringNeverRaisesAStartAtLowPriority"), 0);
        return;
    }
    // Here the process was started at nice 19 (or as low as it was allowed).
    const int start = g_nTestStartNice;
    ASSERT_GE(start, 10);
    TParkedThread other;
    SetProcessPriorityClass(TPriorityClass::BelowNormal);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(::getpid())), start);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(other.m_tid.load())), start);
    EXPECT_EQ(GetProcessPriorityClass(), PriorityClassOfNiceValue(start));
    SetProcessPriorityClass(TPriorityClass::Idle);
    EXPECT_EQ(::getpriority(PRIO_PROCESS, id_t(::getpid())), start);
    // Threads that raise their own priority stop at the start too.
    for (int32_t priority : {15, 2, 1, 0, -1})
        EXPECT_EQ(NiceAfterApplying(priority), start) << priority;
}

TEST(ProcessAffinity, SubsetAndBackReachEveryThread) {
    uint64_t original = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(original, system));
    ASSERT_NE(original, 0u);
    EXPECT_EQ(original & ~system, 0u);
    const uint64_t lowest = original & (~original + 1);

    TParkedThread other;
    ASSERT_EQ(SetProcessAffinityMask(lowest), TProcessControlResult::Applied);
    uint64_t now = 0;
    ASSERT_TRUE(GetProcessAffinityMask(now, system));
    EXPECT_EQ(now, lowest);
    EXPECT_EQ(AffinityOf(other.m_tid), lowest);

    // An empty mask is refused and changes nothing.
    EXPECT_EQ(SetProcessAffinityMask(0), TProcessControlResult::Refused);
    ASSERT_TRUE(GetProcessAffinityMask(now, system));
    EXPECT_EQ(now, lowest);

    ASSERT_EQ(SetProcessAffinityMask(original), TProcessControlResult::Applied);
    ASSERT_TRUE(GetProcessAffinityMask(now, system));
    EXPECT_EQ(now, original);
    EXPECT_EQ(AffinityOf(other.m_tid), original);
}

TEST(ProcessAffinity, ToggleFlipsOneProcessorOnlyWhileTheMenuMatches) {
    uint64_t original = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(original, system));
    const unsigned count = unsigned(64 - __builtin_clzll(system));
    const unsigned lowestIndex = unsigned(__builtin_ctzll(original));
    const uint64_t lowest = uint64_t(1) << lowestIndex;
    uint64_t asked = 0, now = 0;

    // The only checked processor: the system refuses the empty mask.
    ASSERT_EQ(SetProcessAffinityMask(lowest), TProcessControlResult::Applied);
    EXPECT_EQ(ToggleProcessorAffinity(lowestIndex, lowest, count, &asked), TAffinityToggleResult::Refused);
    EXPECT_EQ(asked, 0u);
    ASSERT_TRUE(GetProcessAffinityMask(now, system));
    EXPECT_EQ(now, lowest);

    // A menu that no longer shows the real mask changes nothing (a process
    // started on one processor: a stale mark of another of the system).
    const uint64_t others = (original != lowest ? original : system) & ~lowest;
    if (others != 0) {
        const uint64_t stale = lowest | (others & (~others + 1));
        EXPECT_EQ(ToggleProcessorAffinity(lowestIndex, stale, count), TAffinityToggleResult::ChangedOutside);
        ASSERT_TRUE(GetProcessAffinityMask(now, system));
        EXPECT_EQ(now, lowest);
    }

    const uint64_t second = original & ~lowest;
    if (second != 0) {
        const unsigned secondIndex = unsigned(__builtin_ctzll(second));
        EXPECT_EQ(ToggleProcessorAffinity(secondIndex, lowest, count), TAffinityToggleResult::Applied);
        ASSERT_TRUE(GetProcessAffinityMask(now, system));
        EXPECT_EQ(now, lowest | uint64_t(1) << secondIndex);
    }
    ASSERT_EQ(SetProcessAffinityMask(original), TProcessControlResult::Applied);
}

// The window passes how many processors the process may use; on a process
// held to its highest processor that count is 1, below the item's number.
TEST(ProcessAffinity, ToggleOnARestrictedProcessKeepsItsHigherProcessors) {
    uint64_t original = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(original, system));
    if (__builtin_popcountll(original) < 2) GTEST_SKIP() << "needs two processors";
    const unsigned lowIndex = unsigned(__builtin_ctzll(original));
    const uint64_t high = uint64_t(1) << (63 - __builtin_clzll(original));
    const uint64_t low = uint64_t(1) << lowIndex;
    ASSERT_EQ(SetProcessAffinityMask(high), TProcessControlResult::Applied);
    const unsigned usable = unsigned(__builtin_popcountll(high));
    uint64_t asked = 0, now = 0;
    EXPECT_EQ(ToggleProcessorAffinity(lowIndex, high, usable, &asked), TAffinityToggleResult::Applied);
    EXPECT_EQ(asked, high | low);
    ASSERT_TRUE(GetProcessAffinityMask(now, system));
    EXPECT_EQ(now, high | low);
    // The stale picture of one processor is seen as changed outside.
    EXPECT_EQ(ToggleProcessorAffinity(lowIndex, high, usable), TAffinityToggleResult::ChangedOutside);
    ASSERT_TRUE(GetProcessAffinityMask(now, system));
    EXPECT_EQ(now, high | low);
    ASSERT_EQ(SetProcessAffinityMask(original), TProcessControlResult::Applied);
}

TEST(ThreadCountForLevels, PowersCappedAtTheCores) {
    struct {
        uint64_t threads;
        int levels;
        uint64_t cores, expected;
    } const cases[] = {
        {4, 2, 8, 8},   {4, 1, 8, 4},  {12, 3, 8, 12}, {2, 2, 8, 4}, {3, 0, 8, 3},
        {2, 63, ~uint64_t(0), uint64_t(1) << 63},   // converted through the top bit
        {2, 70, ~uint64_t(0), ~uint64_t(0)},       // beyond 64 bits
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetThreadCountForLevels(c.threads, c.levels, c.cores), c.expected)
            << c.threads << "^" << c.levels << " on " << c.cores;
}
