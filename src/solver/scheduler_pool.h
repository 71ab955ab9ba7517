// The pooled threads that run the scheduler's candidate searches. A thread
// that has finished a candidate parks in an idle queue (at most 512) and is
// handed the next candidate of any record; a new thread is made only when the
// queue is empty, and a thread that finds the queue full, or the pool holding
// more threads than the scheduler's cap, ends.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>

class TChessboard;
struct TSchedulerRecord;

inline constexpr size_t kMaxIdleSchedulerThreads = 512;

// An event: a manual-reset one stays signalled until reset, an auto-reset
// one releases one wait and keeps a signal nobody waited for yet.
class TSchedulerEvent {
public:
    explicit TSchedulerEvent(bool bManualReset) : m_bManualReset(bManualReset) {}
    void Set();
    void Wait();
    // True when signalled within ms.
    bool WaitFor(uint32_t ms);
    bool IsSet();

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_bSignalled = false;
    const bool m_bManualReset;
};
// Shared by the record and the thread that signals it, so that neither can
// free it under the other.
using TSchedulerEventPtr = std::shared_ptr<TSchedulerEvent>;

// A pooled thread as the pool and the records know it.
struct TSchedulerThreadHandle {
    uint32_t m_nThreadId = 0;
};

// One per pooled thread; deleted by the thread when it ends.
struct TSchedulerThread {
    TSchedulerRecord* m_pRecord = nullptr;
    uint8_t m_nSlot = 0;
    uint8_t m_nCandidateCount = 0;
    uint8_t m_bQuit = 0;
    uint32_t m_nThreadId = 0;
    TSchedulerThreadHandle* m_hThread = nullptr;
    TSchedulerEventPtr m_hFinishedEvent;
    // Priority (SetThreadPriority scale) the thread gives itself before the
    // candidate; filled by the assigning thread before the wake-up.
    int32_t m_nPriority = 0;
};

// Starts a thread for the record's candidate (null when no thread could be
// made after a bounded number of tries; the failure is reported).
TSchedulerThreadHandle* StartSchedulerThread(const TChessboard& position, TSchedulerThread* pThread);
// Parks the calling pool thread: its wake event, or null when it must end.
TSchedulerEvent* ParkSchedulerThread(TSchedulerThread* pThread);
// Frees the handle of a thread that has ended; false (nothing done) while the
// thread belongs to the pool.
bool ReleaseSchedulerThreadHandle(TSchedulerThreadHandle* handle);
// Started (not ended) pool threads, for the tests.
size_t GetPooledSchedulerThreadCount();
