#include "solver/level_work_items.h"

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/process_control.h"
#include "problem/chess_problem.h"

std::atomic<int> TLevelThread::s_nStartsBeforeRefusal{-1};

namespace {

constexpr int kStartTries = 3;

} // namespace

bool TLevelThread::Start(size_t stackBytes, int32_t priority, void (*proc)(void*), void* arg,
                         TLevelThreadSignal* signal) {
    if (m_bStarted) return false;
    int left = s_nStartsBeforeRefusal.load();
    while (left >= 0 && !s_nStartsBeforeRefusal.compare_exchange_weak(left, left - 1)) {
    }
    if (left == 0) return false;
    m_nPriority = priority;
    m_pfnProc = proc;
    m_pArg = arg;
    m_pSignal = signal;
    m_bEnded.store(false);
    pthread_attr_t attr;
    if (pthread_attr_init(&attr) != 0) return false;
    if (pthread_attr_setstacksize(&attr, stackBytes) != 0) {
        pthread_attr_destroy(&attr);
        return false;
    }
    int rc = EAGAIN;
    for (int tries = 0; tries < kStartTries && rc != 0; ++tries) {
        if (tries != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        rc = pthread_create(&m_thread, &attr, &TLevelThread::Entry, this);
        if (rc != 0 && rc != EAGAIN) break; // only a shortage of resources may pass
    }
    pthread_attr_destroy(&attr);
    m_bStarted = rc == 0;
    return m_bStarted;
}

void* TLevelThread::Entry(void* p) {
    TLevelThread* self = static_cast<TLevelThread*>(p);
    // Before the procedure waits for its start: a low-priority solve keeps
    // its split workers low as well.
    ApplyOwnThreadPriority(self->m_nPriority);
    self->m_pfnProc(self->m_pArg); // the procedure catches everything itself
    std::lock_guard<std::mutex> lock(self->m_pSignal->m_mutex);
    self->m_bEnded.store(true, std::memory_order_release);
    self->m_pSignal->m_cv.notify_all();
    return nullptr;
}

void TLevelThread::Join() {
    if (!m_bStarted) return;
    pthread_join(m_thread, nullptr);
    m_bStarted = false;
}

void ReleaseLevelWorkItem(TLevelWorkItemBase& item) {
    item.m_hThread.Join();
    if (TChessboard* position = item.m_pPosition) {
        // The stack first, then the context's per-thread part, then the context.
        if (TSearchContext* context = position->m_pContext) {
            delete[] context->m_aBoardStack;
            context->m_aBoardStack = nullptr;
            TSearchContext::DestroyThreadData(*context);
            delete context;
        }
        position->m_pContext = nullptr;
        delete position;
        item.m_pPosition = nullptr;
    }
    item.m_pNode = nullptr;
    item.m_dwThreadId.store(0);
}

// ---- Thread numbering ----

namespace {

// The root thread count that a forced change of the root threads replaced;
// 0 when none is in force.
uint32_t SplitThreadLimit(const TChessProblem& problem) {
    if (problem.m_nThreadCount <= 1 || !problem.m_pStartPosition) return 0;
    return problem.GetPreviousThreadCount();
}

} // namespace

int16_t TChessboard::GetFirstChildThreadId() const {
    const int32_t m = (int32_t(m_shPliesAtRoot) - int32_t(m_shPliesLeft)) / 2;
    const TChessProblem& problem = *m_pProblem;
    const uint32_t b = m_pContext->m_nThreadsAllowed;
    uint32_t t = b;
    const uint32_t limit = SplitThreadLimit(problem);
    if (limit > 1 && limit < b) t = limit;
    if (problem.m_bHybridSecondPass) t = 2;
    // Blocks of t ids per thread; level k starts at b * (t + 1)^(k - 1).
    // Unsigned arithmetic: the id is cut to 16 bits anyway.
    uint32_t base = b;
    uint32_t parentBase = 0;
    for (int32_t k = 1; k < m; ++k) {
        parentBase = base;
        base *= t + 1;
    }
    const uint32_t own = uint32_t(int32_t(int16_t(m_pContext->m_nThreadId)));
    return int16_t(uint16_t(base + (own - parentBase) * t));
}

bool TChessboard::IsThreadIdInSplitRange(uint16_t threadId) const {
    const int32_t m = (int32_t(m_shPliesAtRoot) - int32_t(m_shPliesLeft)) / 2;
    if (m >= int32_t(m_pProblem->m_nMultithreadingLevels)) return false;
    const int16_t first = GetFirstChildThreadId();
    const int16_t last = int16_t(uint16_t(uint32_t(uint16_t(first)) + SplitThreadLimit(*m_pProblem)));
    const int16_t x = int16_t(threadId);
    return first <= x && x <= last;
}
