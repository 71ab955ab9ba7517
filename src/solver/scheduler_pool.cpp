/*
 * Runs the scheduler's candidate searches on detached threads that are reused from one record to
 * the next. AssignCandidateThread wakes a parked thread or starts a new one; the thread searches
 * its slot's position, publishes the result, lowers the live counts, signals the slot's event,
 * then parks or ends. The pool mutex guards the idle queue, the wake map and the ended set. A
 * handle enters the wake map before its thread is created and moves to the ended set when the
 * thread quits, where ReleaseSchedulerThreadHandle can free it.
 */
#include "platform/process_control.h"
#include "solver/scheduler_pool.h"

#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <deque>
#include <exception>
#include <map>
#include <set>
#include <thread>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "search/search_context.h"
#include "solver/thread_scheduler.h"
#include "search/search_results.h"

// ---- Events ----

void TSchedulerEvent::Set() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bSignalled = true;
    }
    // The flag is const, so it can be read after the lock is gone; notifying unlocked spares the
    // woken thread a wait for the mutex.
    if (m_bManualReset)
        m_cv.notify_all();
    else
        m_cv.notify_one();
}

void TSchedulerEvent::Wait() {
    std::unique_lock<std::mutex> lock(m_mutex);
    // The predicate lets a signal set before the call return at once and ignores spurious
    // wake-ups.
    m_cv.wait(lock, [this] { return m_bSignalled; });
    // Consumed under the same lock, so one Set releases one waiter.
    if (!m_bManualReset) m_bSignalled = false;
}

// A successful wait consumes an auto-reset signal just as Wait does; a timeout leaves the state
// alone.
bool TSchedulerEvent::WaitFor(uint32_t ms) {
    std::unique_lock<std::mutex> lock(m_mutex);
    if (!m_cv.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bSignalled; })) return false;
    if (!m_bManualReset) m_bSignalled = false;
    return true;
}

bool TSchedulerEvent::IsSet() {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bSignalled;
}

namespace {

constexpr size_t kDefaultStackBytes = size_t(1) << 20;
// A thread that cannot be made is tried again every millisecond, but not
// forever: the launching node holds the scheduler while it waits, and under
// a process or memory limit creation never succeeds, so the solve would hang.
// After these tries the failure is reported and the node searches the
// candidate itself.
constexpr int kCreateTries = 100;

// Process-wide and never destroyed, so DestroyHashMap never frees its wake
// map and ended set: parked threads still wait on it at exit.
struct TSchedulerPool {
    std::mutex m_mutex;
    // Filled and emptied at the back, so the thread parked last is reused first.
    std::deque<TSchedulerThread*> m_idle;
    // Owns the wake events. An entry lasts until its thread ends, whether that thread is searching
    // or parked.
    std::map<TSchedulerThreadHandle*, TSchedulerEvent*> m_wake;
    std::set<TSchedulerThreadHandle*> m_ended;
};

// The mutex, the empty idle queue and the two empty containers (ordered
// ones: their bucket parameters have nothing to tune).
TSchedulerPool* ConstructSchedulerPool() { return new TSchedulerPool; }

TSchedulerPool& Pool() {
    static TSchedulerPool* const pool = ConstructSchedulerPool();
    return *pool;
}

// Starts at 1, so 0 remains the id of a handle not yet numbered.
std::atomic<uint32_t> g_nNextPoolThreadId{1};

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }



uint8_t SearchCandidate(TChessboard& p, TSearchContext& worker) {
    const bool log = LogMoves.load() != 0;
    const bool strictEdge = p.HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE) && worker.m_bStrictKingOnEdge;
    // The tests on plies need more than 16 left and at most 9 played since the root: root 30 with
    // 21 left passes, with 20 left it fails.
    const bool relaxed = p.m_shPliesLeft > 16 && int(p.m_shPliesAtRoot) - int(p.m_shPliesLeft) <= 9 &&
                         p.m_nRootKind < 2 && !strictEdge && (p.m_shStateFlags & 0x18) == 0 &&
                         p.IsChildEdgeKingFallbackDue();
    if (relaxed) {
        const uint8_t r = log ? p.FindMateBlackFallback<1, 0>() : p.FindMateBlackFallback<0, 0>();
        // Only a mate from the fallback is final; any other result is dropped and the normal
        // search decides.
        if (IsMateResult(r)) return r;
    }
    return log ? p.FindMateBlack<1, 0>() : p.FindMateBlack<0, 0>();
}

// One candidate: search, publish, signal.
void RunCandidate(TSchedulerThread& thread) {
    TSchedulerRecord& r = *thread.m_pRecord;
    const uint8_t s = thread.m_nSlot;
    r.m_nCandidateCount.store(thread.m_nCandidateCount, std::memory_order_release);
    TSearchContext* launcher = r.m_pPosition->m_pContext;
    const bool launcherIsWorker = launcher->m_shLaunchingNodePlies != 0;
    ApplyOwnThreadPriority(thread.m_nPriority);

    TChessboard& p = *r.m_aSlotPosition[s];
    TSearchContext& worker = *p.m_pContext;
    worker.m_pSearchRoot = p.GetTopmostAncestor();

    uint8_t result;
    StartPassCountOnThread(worker);
    try {
        result = SearchCandidate(p, worker);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Scheduler thread: %s\n", e.what());
        // A failed search still yields a result, so the steps below run and whoever waits for this
        // slot is released.
        result = MR_DOUBTFUL;
    } catch (...) {
        std::fprintf(stderr, "Scheduler thread: unknown exception\n");
        result = MR_DOUBTFUL;
    }
    const bool stopIssued = worker.m_bStopIssued != 0;
    if (p.m_pProblem) AddPassCount(worker, *p.m_pProblem);
    // Publishing does not end the use of the slot: the worker context is still touched below, so
    // it must outlive this call until the live count drops.
    r.PublishResult(s, result);
    if (TProgressContextSwap swap = g_pfnProgressContextSwap.load()) swap(&worker, launcherIsWorker ? nullptr : launcher);
    worker.ResetPlyTables();
    std::this_thread::yield();
    // Several candidates may store into the launcher's flag at once, hence the atomic access. It
    // is only ever set here, and before the live count drops, while the launcher is still
    // reachable.
    if (stopIssued) std::atomic_ref<uint8_t>(launcher->m_bStopIssued).store(1, std::memory_order_relaxed);
    // The record may be destroyed as soon as its live count drops: that is
    // the last thing this thread touches of it. The event is shared.
    const TSchedulerEventPtr finished = std::move(thread.m_hFinishedEvent);
    thread.m_pRecord = nullptr;
    // Lowered before the record's count, so whoever sees the record drained finds the global count
    // already reduced.
    g_nLiveSchedulerThreads.fetch_sub(1, std::memory_order_acq_rel);
    r.m_nLiveThreads.fetch_sub(1, std::memory_order_acq_rel);
    if (finished) finished->Set();
}

void* SchedulerCandidateThreadProc(void* argument) {
    TSchedulerThread* thread = static_cast<TSchedulerThread*>(argument);
    try {
        for (;;) {
            RunCandidate(*thread);
            // From here another thread may already be refilling the record, so none of its fields
            // may be read until the wake-up.
            TSchedulerEvent* wake = ParkSchedulerThread(thread);
            if (!wake) break;
            // The assigner fills the thread record before it signals.
            wake->Wait();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Scheduler thread: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "Scheduler thread: unknown exception\n");
    }
    // A null wake event means the thread was not queued, so nobody else can hand it work. The
    // handle outlives it.
    delete thread;
    return nullptr;
}

} // namespace

TSchedulerThreadHandle* TSchedulerRecord::AssignCandidateThread(TChessboard& candidatePosition, uint8_t slot,
                                                                uint8_t count, int32_t priority) {
    TSchedulerPool& pool = Pool();
    {
        std::lock_guard<std::mutex> lock(pool.m_mutex);
        if (!pool.m_idle.empty()) {
            // Created before the thread leaves the queue, so a failed allocation loses no parked
            // thread.
            if (!m_aFinishedEvent[slot]) m_aFinishedEvent[slot] = std::make_shared<TSchedulerEvent>(true);
            TSchedulerThread* thread = pool.m_idle.back();
            TSchedulerEvent* wake = pool.m_wake.at(thread->m_hThread);
            pool.m_idle.pop_back();
            thread->m_nSlot = slot;
            thread->m_nCandidateCount = count;
            thread->m_pRecord = this;
            thread->m_nPriority = priority;
            thread->m_hFinishedEvent = m_aFinishedEvent[slot];
            TSchedulerThreadHandle* handle = thread->m_hThread;
            // Signalled under the pool lock: the woken thread needs that lock to park or to delete
            // this event, so the event cannot vanish during Set.
            wake->Set();
            return handle;
        }
    }
    if (!m_aFinishedEvent[slot]) m_aFinishedEvent[slot] = std::make_shared<TSchedulerEvent>(true);
    TSchedulerThread* thread = new TSchedulerThread;
    thread->m_pRecord = this;
    thread->m_nSlot = slot;
    thread->m_nCandidateCount = count;
    thread->m_nPriority = priority;
    thread->m_hFinishedEvent = m_aFinishedEvent[slot];
    m_nCandidateCount.store(count, std::memory_order_release);
    TSchedulerThreadHandle* handle = StartSchedulerThread(candidatePosition, thread);
    // Without a start the thread object is still ours; after one it deletes itself and must not be
    // touched here.
    if (!handle) delete thread;
    return handle;
}

TSchedulerThreadHandle* StartSchedulerThread(const TChessboard& position, TSchedulerThread* pThread) {
    TSchedulerPool& pool = Pool();
    size_t stack = kDefaultStackBytes;
    // Meets the default without a jump: 512 plies give 1 MiB, 1000 plies give 2,048,000 bytes.
    if (position.m_shPliesAtRoot >= 512) stack = size_t(position.m_shPliesAtRoot) * 2048;

    TSchedulerThreadHandle* handle = new TSchedulerThreadHandle;
    handle->m_nThreadId = g_nNextPoolThreadId.fetch_add(1, std::memory_order_relaxed);
    pThread->m_hThread = handle;
    pThread->m_nThreadId = handle->m_nThreadId;
    // Auto-reset, so a wake-up sent between parking and waiting is kept.
    TSchedulerEvent* wake = new TSchedulerEvent(false);
    for (int tries = 0;; ++tries) {
        try {
            std::lock_guard<std::mutex> lock(pool.m_mutex);
            pool.m_wake[handle] = wake;
            break;
        } catch (const std::bad_alloc&) {
            if (tries >= kCreateTries) {
                delete wake;
                delete handle;
                throw;
            }
        }
        // The lock was released with the try block, so other threads can use the pool during the
        // pause.
        SleepMs(1);
    }

    // Every field the thread reads is filled before it starts.
    pthread_attr_t attributes;
    bool created = false;
    if (pthread_attr_init(&attributes) == 0) {
        pthread_attr_setstacksize(&attributes, stack);
        // Nobody joins these threads; their completion shows through the live counts and the
        // finished event.
        pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
        for (int tries = 0; tries < kCreateTries && !created; ++tries) {
            pthread_t id;
            created = pthread_create(&id, &attributes, SchedulerCandidateThreadProc, pThread) == 0;
            if (!created) SleepMs(1);
        }
        pthread_attr_destroy(&attributes);
    }
    // The new thread may already have run and deleted its record, so only the local handle is
    // used.
    if (created) return handle;

    static std::atomic<bool> reported{false};
    if (!reported.exchange(true)) std::fprintf(stderr, "Cannot create a scheduler thread\n");
    {
        std::lock_guard<std::mutex> lock(pool.m_mutex);
        pool.m_wake.erase(handle);
    }
    delete wake;
    delete handle;
    pThread->m_hThread = nullptr;
    return nullptr;
}

TSchedulerEvent* ParkSchedulerThread(TSchedulerThread* pThread) {
    TSchedulerPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.m_mutex);
    try {
        if (pool.m_idle.size() < kMaxIdleSchedulerThreads) {
            TSchedulerEvent*& wake = pool.m_wake[pThread->m_hThread];
            if (!wake) wake = new TSchedulerEvent(false);
            // Queued last: if this allocation fails, the thread is in no queue and goes on to end
            // below.
            pool.m_idle.push_back(pThread);
            return wake;
        }
    } catch (const std::bad_alloc&) {
        // No room to park: the thread ends.
    }
    pThread->m_bQuit = 1;
    try {
        pool.m_ended.insert(pThread->m_hThread);
    } catch (const std::bad_alloc&) {
        // The handle is then never freed; a small leak beats a lost thread.
    }
    auto it = pool.m_wake.find(pThread->m_hThread);
    if (it != pool.m_wake.end()) {
        // Assigners reach the event only through the map under this lock, so none can be
        // signalling it now.
        delete it->second;
        pool.m_wake.erase(it);
    }
    return nullptr;
}

// The pointer is only compared until it is found in the ended set, so null or a handle still in
// the wake map just gives false.
bool ReleaseSchedulerThreadHandle(TSchedulerThreadHandle* handle) {
    TSchedulerPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.m_mutex);
    if (pool.m_wake.count(handle)) return false;
    if (pool.m_ended.erase(handle) == 0) return false;
    delete handle;
    return true;
}

size_t GetPooledSchedulerThreadCount() {
    TSchedulerPool& pool = Pool();
    std::lock_guard<std::mutex> lock(pool.m_mutex);
    // Counts searching and parked threads alike, plus one whose creation is still being tried.
    return pool.m_wake.size();
}
