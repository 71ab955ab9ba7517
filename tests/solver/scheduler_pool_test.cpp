// The scheduler's thread pool when no thread can be made.
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/resource.h>

#include <chrono>
#include <fstream>
#include <string>

#include "board/chessboard.h"
#include "solver/scheduler_pool.h"

namespace {

// The process's virtual size in bytes, 0 when unknown.
uint64_t VirtualSize() {
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmSize:") {
            uint64_t kb = 0;
            status >> kb;
            return kb * 1024;
        }
    }
    return 0;
}

} // namespace

// Under an address-space limit no stack can be had: the start gives up after
// its bounded tries, hands back no handle and leaves the pool as it was,
// instead of trying for ever while the launching node holds the scheduler.
TEST(SchedulerPool, ThreadThatCannotBeMadeGivesNoHandleAndDoesNotHang) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers need address space of their own";
#else
    TChessboard position{};
    position.m_shPliesAtRoot = 60000; // a stack of about 117 MiB
    const size_t stack = size_t(position.m_shPliesAtRoot) * 2048;
    const size_t pooled = GetPooledSchedulerThreadCount();
    TSchedulerThread* thread = new TSchedulerThread;
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_AS, &old), 0);
    const uint64_t size = VirtualSize();
    if (size == 0) GTEST_SKIP() << "no virtual size";
    const rlimit tight{rlim_t(size + (32u << 20)), old.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_AS, &tight), 0);
    // The limit must really keep such a stack out.
    void* probe = mmap(nullptr, stack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (probe != MAP_FAILED) {
        munmap(probe, stack);
        setrlimit(RLIMIT_AS, &old);
        delete thread;
        GTEST_SKIP() << "the address-space limit does not hold here";
    }
    const auto start = std::chrono::steady_clock::now();
    TSchedulerThreadHandle* handle = StartSchedulerThread(position, thread);
    const auto took = std::chrono::steady_clock::now() - start;
    setrlimit(RLIMIT_AS, &old);
    EXPECT_EQ(handle, nullptr);
    EXPECT_EQ(thread->m_hThread, nullptr);
    EXPECT_EQ(GetPooledSchedulerThreadCount(), pooled);
    EXPECT_LT(took, std::chrono::seconds(5));
    delete thread;
#endif
}
