// The split of a node near the root, one body for the white nodes of the
// mate search and the FindForcedMate nodes: its moves go into one shared list,
// one worker per thread takes the next unsearched move until none is left,
// and the spawning thread waits, passes stop requests on, stops the others as
// soon as one worker proves a mate and merges the workers' verdicts. It
// returns only after every worker thread it created has ended, so the node
// and its ancestors, which the workers reach through their parent links, stay
// valid for them.
#include "solver/level_spawner.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <exception>
#include <memory>
#include <string>
#include <thread>

#include <sys/syscall.h>
#include <unistd.h>

#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "search/search_results.h"

std::mutex g_csLevelStopRequests;

namespace {

constexpr uint32_t kMaxLevelWorkers = 64;
constexpr size_t kMinWorkerStack = size_t(1) << 20;

// The signed order of the merge: 253 (stopped) < 255 (doubtful) < 0 < 1.
inline uint8_t SignedMin(uint8_t a, uint8_t b) { return int8_t(a) <= int8_t(b) ? a : b; }

struct TRunRequest {
    uint8_t m_nState;
    int16_t m_nTarget;
};

inline TRunRequest ReadRequest(const TChessProblem& problem) {
    return {problem.m_nRunState.load(), problem.m_nStopTargetId.load()};
}

inline bool IsStopOfEveryThread(const TRunRequest& r) { return r.m_nState == RS_STOP && r.m_nTarget == -1; }

// A stop for every thread or for this id is in force. An unlocked look
// first, so that a split without a stop never takes the lock.
bool IsStopPendingFor(TChessProblem& problem, int16_t id) {
    if (problem.m_nRunState.load() != RS_STOP) return false;
    if (problem.m_nRunState.load() <= RS_HAND_OVER) return false; // withdrawn meanwhile
    problem.LockRunState();
    const TRunRequest r = ReadRequest(problem);
    problem.UnlockRunState();
    return r.m_nState > RS_HAND_OVER && (r.m_nTarget == -1 || r.m_nTarget == id);
}

// Waits while a stop aimed at a single thread other than id is in force;
// the request that ended the wait.
TRunRequest WaitForStopSlot(const TChessProblem& problem, int16_t id) {
    TRunRequest r = ReadRequest(problem);
    while (r.m_nState == RS_STOP && r.m_nTarget != -1 && r.m_nTarget != id) {
        std::this_thread::yield();
        r = ReadRequest(problem);
    }
    return r;
}

// Waits until no item of the split runs any more.
template <class TItem> void WaitUntilNoneRuns(std::deque<TItem>& items) {
    for (TItem& item : items)
        while (item.m_nState.load() > 0) std::this_thread::yield();
}

// Cancels the items whose threads exist and waits for those threads.
template <class TItem> void CancelStarted(std::deque<TItem>& items, uint32_t started) {
    for (uint32_t i = 0; i < started; ++i) items[i].m_nState.exchange(-2);
    for (uint32_t i = 0; i < started; ++i) items[i].m_hThread.Join();
}

// The worker count of a split of the node over count moves; 0 when none.
uint32_t WorkerCount(const TChessboard& node, uint8_t count, const TLevelSplitRules& rules, uint32_t lentThreads) {
    const TChessProblem& problem = *node.m_pProblem;
    const uint64_t cap = lentThreads ? std::min<uint64_t>(lentThreads + 1, kMaxLevelWorkers) : kMaxLevelWorkers;
    uint64_t n;
    if (problem.m_bReachedPositionSearch) {
        // Workers beyond the moves find the list empty and end at once.
        n = std::min<uint64_t>(g_nThreadsPerLevel.load(), 255);
        return uint32_t(std::min<uint64_t>(n, cap));
    }
    n = std::min<uint64_t>(count, node.m_pContext->m_nThreadsAllowed);
    if (problem.m_nThreadCount > 1 && problem.m_pStartPosition) {
        const uint64_t limit = problem.GetPreviousThreadCount();
        if (limit > 1 && limit < n) n = limit;
    }
    if (rules.m_bBruteForcePairs && problem.m_bHybridSecondPass) return uint32_t(std::min<uint64_t>(2, cap));
    return uint32_t(std::min<uint64_t>(n, cap));
}

// One split in progress: the spawning thread's side of it.
template <class TItem> class TLevelSplit {
public:
    TLevelSplit(TChessboard& node, const TLevelSplitRules& rules, TSharedMoveList& list, TLevelThreadSignal& signal,
                std::deque<TItem>& items)
        : m_node(node), m_context(*node.m_pContext), m_problem(*node.m_pProblem), m_rules(rules), m_list(list),
          m_signal(signal), m_items(items) {}

    // Creates the n workers, each item with the spawner's own values; false
    // (everything cancelled and joined) when a worker could not be had.
    bool CreateWorkers(uint32_t n, TLevelItemFill<TItem> fill, const void* values);
    uint8_t Run();
    // Tells the observer that each worker has ended.
    void ReportEndedWorkers();
    // The depth of a merged 253 into the node's context, once.
    void StoreStopDepth() {
        if (!m_bStoreDepth) return;
        m_bStoreDepth = false;
        m_context.m_aStopPly[m_node.m_shPliesLeft - 1] = int16_t(m_shLargestDepth);
    }
    // The idle split threads lent to this split; those beyond the running
    // workers (less the spawner's own core) go back to the problem at once.
    void LendIdleThreads(uint32_t* pLent) { m_pLent = pLent; }

private:
    enum class TEnding { AllEnded, Mate, StopAimedHere };

    TChessboard& m_node;
    TSearchContext& m_context;
    TChessProblem& m_problem;
    const TLevelSplitRules& m_rules;
    TSharedMoveList& m_list;
    TLevelThreadSignal& m_signal;
    std::deque<TItem>& m_items;
    // The spawner's own thread id, read afresh from the node's context.
    int16_t OwnId() const { return int16_t(m_context.m_nThreadId); }
    uint32_t m_n = 0;
    // Items still waited for, in creation order.
    uint8_t m_aWaiting[kMaxLevelWorkers] = {};
    uint32_t m_nWaiting = 0;
    uint8_t m_nMerged = MR_NO_MATE;
    uint16_t m_shLargestDepth = 0;
    bool m_bStoreDepth = false;
    uint32_t* m_pLent = nullptr;

    void GiveBackIdleThreads(uint32_t running) {
        if (!m_pLent) return;
        const uint32_t keep = running > 0 ? running - 1 : 0;
        if (*m_pLent <= keep) return;
        ReturnIdleSplitThreads(m_problem, *m_pLent - keep);
        *m_pLent = keep;
    }

    bool IsStopAimedHere() const {
        const TRunRequest r = ReadRequest(m_problem);
        return r.m_nState == RS_STOP && r.m_nTarget == OwnId();
    }
    int FindEnded() const {
        for (uint32_t r = 0; r < m_nWaiting; ++r)
            if (m_items[m_aWaiting[r]].m_hThread.HasEnded()) return int(r);
        return -1;
    }
    TEnding Wait(uint32_t& mateItem);
    uint8_t StopRunningSiblings(uint32_t mateItem);
    uint8_t PassStopToChildren();
    // A stop aimed at this thread while the siblings of a mate are stopped:
    // the remaining workers receive it as in PassStopToChildren, which
    // leaves it aimed here again, and the proven mate is still the answer.
    uint8_t PassStopOnAfterMate() {
        PassStopToChildren();
        return MR_MATE;
    }
    uint8_t MergeAll();
    // Takes back a stop aimed at an ended worker, unless every thread stops.
    void WithdrawStopAimedAt(int16_t id) {
        m_problem.LockRunState();
        if (m_problem.m_nRunState.load() == RS_STOP && m_problem.m_nStopTargetId.load() == id)
            m_problem.m_nRunState = RS_RUN;
        m_problem.UnlockRunState();
    }
    // Waits for the item to end while the stop aimed at it stays in force;
    // false when someone changed the target meanwhile.
    bool WaitForChildToLeave(const TItem& item) const {
        while (item.m_nState.load() > 0 && !item.m_hThread.HasEnded()) {
            if (m_problem.m_nStopTargetId.load() != item.m_nThreadId) return false;
            std::this_thread::yield();
        }
        return true;
    }
};

template <class TItem>
bool TLevelSplit<TItem>::CreateWorkers(uint32_t n, TLevelItemFill<TItem> fill, const void* values) {
    m_n = n;
    const uint16_t p = m_node.m_shPliesLeft;
    const size_t stackBytes = std::max(kMinWorkerStack, size_t(m_node.m_shPliesAtRoot) * 2048);
    const int16_t first = m_node.GetFirstChildThreadId();
    // The record that owns the context; the node itself if none is named
    // (a context made without its position: the copy would read a null).
    const TChessboard* owner = m_context.m_pStartBoard ? m_context.m_pStartBoard : &m_node;
    for (uint32_t i = 0; i < n; ++i) {
        TItem& item = m_items[i];
        try {
            auto position = std::make_unique<TChessboard>();
            position->ResetWithContext(false);
            TSearchContext* clone = m_context.Clone(position.get());
            std::memcpy(static_cast<void*>(position.get()), static_cast<const void*>(owner), sizeof(TChessboard));
            position->m_pContext = clone;
            item.m_pPosition = position.release();
            clone->m_pParentThreadData = &m_context;
            clone->m_pParentBoardStack = m_context.m_aBoardStack;
            clone->m_nThreadId = uint16_t(first + int16_t(i));
            clone->m_bBatchedNodeCount = 1; // added up when the worker ends
            // A split on lent cores may lie where the scheduler works (the
            // configured splits never do): its workers search without it,
            // since scheduler records of one node in two workers mix.
            if (m_pLent) clone->m_bSchedulerOff = 1;
            item.m_nThreadId = int16_t(first + int16_t(i));
            // The worker's copy of the node; the stack copy holds it already
            // when the node lies in its slot.
            TChessboard& copy = clone->m_aBoardStack[p + 1];
            copy = m_node;
            copy.m_pContext = clone;
            item.m_pNode = &copy;
        } catch (const std::exception&) {
            CancelStarted(m_items, i);
            return false;
        }
        fill(item, values);
        item.m_pSharedMoveList = &m_list;
        if (!item.m_hThread.Start(stackBytes, m_problem.m_nWorkerPriority, m_rules.m_pfnThreadProc, &item,
                                  &m_signal)) {
            // No message and no log line: the node just searches its moves itself.
            CancelStarted(m_items, i);
            return false;
        }
        m_aWaiting[i] = uint8_t(i);
    }
    return true;
}

template <class TItem> uint8_t TLevelSplit<TItem>::Run() {
    // All workers exist: release them together.
    GiveBackIdleThreads(m_n);
    for (uint32_t i = 0; i < m_n; ++i) m_items[i].m_nState.exchange(1);
    m_nWaiting = m_n;
    uint32_t mateItem = 0;
    switch (Wait(mateItem)) {
    case TEnding::Mate:
        return StopRunningSiblings(mateItem);
    case TEnding::StopAimedHere:
        return PassStopToChildren();
    case TEnding::AllEnded:
        break;
    }
    return MergeAll();
}

template <class TItem> typename TLevelSplit<TItem>::TEnding TLevelSplit<TItem>::Wait(uint32_t& mateItem) {
    while (m_nWaiting > 0) {
        int r = -1;
        {
            std::unique_lock<std::mutex> lock(m_signal.m_mutex);
            bool allEnded = true;
            for (uint32_t k = 0; k < m_nWaiting && allEnded; ++k)
                allEnded = m_items[m_aWaiting[k]].m_hThread.HasEnded();
            if (allEnded) return TEnding::AllEnded;
            for (;;) {
                r = FindEnded();
                if (r >= 0) break;
                m_signal.m_cv.wait_for(lock, std::chrono::milliseconds(1));
                r = FindEnded();
                if (r >= 0) break;
                if (IsStopAimedHere()) return TEnding::StopAimedHere;
            }
        }
        const uint32_t j = m_aWaiting[r];
        uint8_t x = m_items[j].m_nResult.load();
        const uint16_t d = m_items[j].m_shDepth.load();
        // Every result from 1 to 127 is a proven mate: a worker's white node
        // answers a register hit with the stored length, and the signed
        // minimum would merge that mate into 0, "no mate" for a mated node.
        if (!IsMateResult(x)) {
            for (const TItem& item : m_items)
                if (item.m_nState.load() == 0 && IsMateResult(item.m_nResult.load())) x = MR_MATE;
        }
        if (IsMateResult(x)) {
            mateItem = j;
            return TEnding::Mate;
        }
        if (x == MR_STOPPED && d > m_shLargestDepth) m_shLargestDepth = d;
        m_nMerged = SignedMin(m_nMerged, x);
        std::copy(m_aWaiting + r + 1, m_aWaiting + m_nWaiting, m_aWaiting + r);
        --m_nWaiting;
        GiveBackIdleThreads(m_nWaiting);
    }
    return TEnding::AllEnded;
}

// A worker proved the mate: the others are stopped one at a time, each by a
// stop aimed at its own thread id. Spawners with serial stops hold
// g_csLevelStopRequests from aiming a stop until it has been taken back.
template <class TItem> uint8_t TLevelSplit<TItem>::StopRunningSiblings(uint32_t mateItem) {
    const bool serial = m_rules.m_bSerialStops;
    const auto leaveStops = [serial] {
        if (serial) g_csLevelStopRequests.unlock();
    };
    for (uint32_t e = 0; e < m_n; ++e) {
        const TItem& item = m_items[e];
        if (e == mateItem) continue;
        bool aimed = false; // this spawner aimed a stop at the item
        // Only the sibling's turn asks whether it still runs: a refused aim
        // or a reissue aims at it again, and its end clears the state after.
        if (item.m_nState.load() <= 0) continue;
        for (;;) {
            // The lock is taken without blocking: a stop aimed at this thread
            // (its own spawner stopping it) must not wait for it.
            bool locked = !serial;
            while (!locked && !(locked = g_csLevelStopRequests.try_lock())) {
                if (IsStopAimedHere()) return PassStopOnAfterMate();
                if (IsStopOfEveryThread(ReadRequest(m_problem))) goto waitForAll;
                // An ended sibling may have left a stop aimed at itself, which
                // the lock's holder waits to see go: take it back at once.
                if (item.m_nState.load() <= 0) break;
                std::this_thread::yield();
            }
            if (!locked) {
                // A worker that split its own node passes the stop on to its
                // workers and aims it back at itself; once it has ended, the
                // stop aimed at it would hold every other spawner's stop.
                if (aimed) WithdrawStopAimedAt(item.m_nThreadId);
                break;
            }
            TRunRequest r = ReadRequest(m_problem);
            while (r.m_nState == RS_STOP && r.m_nTarget != -1 && r.m_nTarget != item.m_nThreadId) {
                if (r.m_nTarget == OwnId()) {
                    leaveStops();
                    return PassStopOnAfterMate();
                }
                std::this_thread::yield();
                r = ReadRequest(m_problem);
            }
            if (IsStopOfEveryThread(r)) {
                leaveStops();
                goto waitForAll;
            }
            // A sibling that ended since the look above is still aimed at
            // and cleared after: a pause or hand-over in force goes too.
            m_problem.LockRunState();
            const uint8_t state = m_problem.m_nRunState.load();
            if (state > RS_STOP ||
                (state == RS_STOP && m_problem.m_nStopTargetId.load() != item.m_nThreadId)) {
                m_problem.UnlockRunState();
                leaveStops();
                continue;
            }
            m_problem.m_nStopTargetId = item.m_nThreadId;
            m_problem.m_nRunState = RS_STOP;
            m_problem.UnlockRunState();
            aimed = true;
            if (!WaitForChildToLeave(item)) {
                leaveStops();
                continue;
            }
            m_problem.LockRunState();
            // A stop for this thread that came while the sibling left is passed
            // on, not lowered with the sibling's.
            const TRunRequest now = ReadRequest(m_problem);
            if (now.m_nState == RS_STOP && now.m_nTarget == OwnId()) {
                m_problem.UnlockRunState();
                leaveStops();
                return PassStopOnAfterMate();
            }
            if (!IsStopOfEveryThread(now)) m_problem.m_nRunState = RS_RUN;
            m_problem.UnlockRunState();
            leaveStops();
            break;
        }
    }
waitForAll:
    WaitUntilNoneRuns(m_items);
    return MR_MATE;
}

// A stop aimed at this thread: each running worker receives it in turn, and
// it ends aimed at this thread again for the nodes above.
template <class TItem> uint8_t TLevelSplit<TItem>::PassStopToChildren() {
    int16_t last = OwnId();
    for (uint32_t e = 0; e < m_n; ++e) {
        const TItem& item = m_items[e];
        for (;;) {
            if (item.m_nState.load() <= 0) break;
            if (IsStopOfEveryThread(WaitForStopSlot(m_problem, last))) goto restore;
            m_problem.LockRunState();
            if (m_problem.m_nRunState.load() >= RS_STOP && m_problem.m_nStopTargetId.load() == -1) {
                m_problem.UnlockRunState();
                continue;
            }
            m_problem.m_nStopTargetId = item.m_nThreadId;
            m_problem.m_nRunState = RS_STOP;
            m_problem.UnlockRunState();
            last = item.m_nThreadId;
            if (WaitForChildToLeave(item)) break;
        }
    }
restore:
    // The stop stays in force, aimed at this thread. The state is raised
    // again, not just left: a worker's epilogue (its white node's own stop
    // request, copied into its clone) or another spawner may have lowered it
    // meanwhile, and the nodes above would then never see their stop.
    m_problem.LockRunState();
    if (m_problem.m_nStopTargetId.load() != -1) {
        m_problem.m_nStopTargetId = OwnId();
        m_problem.m_nRunState = RS_STOP;
    }
    m_problem.UnlockRunState();
    WaitUntilNoneRuns(m_items);
    return MR_NO_MATE;
}

template <class TItem> uint8_t TLevelSplit<TItem>::MergeAll() {
    WaitUntilNoneRuns(m_items);
    uint8_t result = m_nMerged;
    for (uint32_t i = 0; i < m_n; ++i) {
        const uint8_t x = m_items[i].m_nResult.load();
        if (IsMateResult(x)) return MR_MATE; // a stored length too, as in Wait
        result = SignedMin(result, x);
        if (x == MR_STOPPED) m_shLargestDepth = std::max(m_shLargestDepth, m_items[i].m_shDepth.load());
    }
    // At no plies left the entry below would lie before the table.
    m_bStoreDepth = result == MR_STOPPED && m_node.m_shPliesLeft > 0;
    if (!m_rules.m_bDepthAfterObserver) StoreStopDepth();
    return result;
}

template <class TItem> void TLevelSplit<TItem>::ReportEndedWorkers() {
    ReportEndedThreads(m_n, m_rules.m_bObserverOffEndsReports, &GetSearchObserverCallback, [this](uint32_t i) {
        // The key is the worker's stack: the observer compares it, never reads it.
        const TChessboard* stack = m_items[i].m_pPosition->m_pContext->m_aBoardStack;
        return reinterpret_cast<std::string*>(const_cast<TChessboard*>(stack));
    });
}

// The values a driver spawner writes into each of its items.
struct TDriverValues {
    uint8_t m_bLogMoves;
    int32_t m_nMode;
    TLevelWorkerNode m_pfnRunNode;
};

void FillDriverItem(TDriverLevelWorkItem& item, const void* values) {
    const TDriverValues& from = *static_cast<const TDriverValues*>(values);
    item.m_bLogMoves = from.m_bLogMoves;
    item.m_nMode = from.m_nMode;
    item.m_pfnRunNode = from.m_pfnRunNode;
}

constexpr TLevelSplitRules kDriverSplitRules{&FindMateMultithreadingLevelThreadProc, true, true};

} // namespace

template <class TItem>
uint8_t SplitLevelNode(TChessboard& node, uint8_t count, const TChessMove* moves, const TLevelSplitRules& rules,
                       TLevelItemFill<TItem> fill, const void* values, uint32_t lentThreads) {
    TChessProblem& problem = *node.m_pProblem;
    // What the split has not given back yet goes back when it ends.
    uint32_t lent = lentThreads;
    struct TGiveBack {
        TChessProblem& m_problem;
        uint32_t& m_nLent;
        ~TGiveBack() { ReturnIdleSplitThreads(m_problem, m_nLent); }
    } giveBack{problem, lent};
    if (count == 0) return MR_NO_MATE;
    if (IsStopPendingFor(problem, int16_t(node.m_pContext->m_nThreadId))) return MR_NO_MATE;
    // A list the shared list cannot hold or a node without a stack slot: the
    // node searches its moves itself.
    if (count > kMaxMoves || node.m_shPliesLeft + 1 >= kBoardStackSize) return MR_NOT_SPLIT;
    const uint32_t n = WorkerCount(node, count, rules, lentThreads);
    // No worker to run: the merge of no results would answer "no mate" for
    // moves nobody searched; the node searches them itself instead.
    if (n == 0) return MR_NOT_SPLIT;

    TSharedMoveList list;
    list.m_nCount = count;
    std::memcpy(list.m_aMoves, moves, sizeof(TChessMove) * count);
    list.m_nNext = 0;

    // The signal outlives the items, whose threads report to it.
    TLevelThreadSignal signal;
    std::deque<TItem> items(n);
    // Also when an observer throws: the workers' positions and clones go.
    struct TReleaseItems {
        std::deque<TItem>& m_items;
        ~TReleaseItems() { ReleaseLevelWorkItems(m_items); }
    } release{items};
    TLevelSplit<TItem> split(node, rules, list, signal, items);
    if (lentThreads) split.LendIdleThreads(&lent);
    uint8_t result = MR_NOT_SPLIT;
    if (split.CreateWorkers(n, fill, values)) {
        result = split.Run();
        split.ReportEndedWorkers();
        split.StoreStopDepth();
    }
    return result;
}

template uint8_t SplitLevelNode<TDriverLevelWorkItem>(TChessboard&, uint8_t, const TChessMove*,
                                                      const TLevelSplitRules&, TLevelItemFill<TDriverLevelWorkItem>,
                                                      const void*, uint32_t);
template uint8_t SplitLevelNode<TLevelWorkItem>(TChessboard&, uint8_t, const TChessMove*, const TLevelSplitRules&,
                                                TLevelItemFill<TLevelWorkItem>, const void*, uint32_t);

uint8_t SplitNodeOverLevelThreads(TChessboard& node, uint8_t count, const TChessMove* moves, uint8_t logMoves,
                                  int32_t mode, TLevelWorkerNode runNode, uint32_t lentThreads) {
    // No white node for the workers: they would call through a null; the node
    // searches its moves itself.
    if (!runNode) {
        ReturnIdleSplitThreads(*node.m_pProblem, lentThreads);
        return count == 0 ? MR_NO_MATE : MR_NOT_SPLIT;
    }
    const TDriverValues values{logMoves, mode, runNode};
    return SplitLevelNode<TDriverLevelWorkItem>(node, count, moves, kDriverSplitRules, &FillDriverItem, &values,
                                                lentThreads);
}

uint32_t TakeIdleSplitThreads(TChessProblem& problem, uint32_t wanted) {
    std::atomic<int32_t>& idle = problem.m_nIdleSplitThreads;
    int32_t now = idle.load(std::memory_order_relaxed);
    for (;;) {
        if (now <= 0 || wanted == 0) return 0;
        const int32_t take = int32_t(std::min<uint32_t>(uint32_t(now), wanted));
        if (idle.compare_exchange_weak(now, now - take, std::memory_order_acq_rel, std::memory_order_relaxed))
            return uint32_t(take);
    }
}

void ReturnIdleSplitThreads(TChessProblem& problem, uint32_t taken) {
    if (taken) problem.m_nIdleSplitThreads.fetch_add(int32_t(taken), std::memory_order_acq_rel);
}

bool WaitForLevelWorkerStart(TLevelWorkItemBase& item) {
    int8_t state;
    while ((state = item.m_nState.load()) == -1) std::this_thread::yield();
    if (state == -2) return false;
    item.m_nState.exchange(1);
    item.m_dwThreadId.store(uint32_t(syscall(SYS_gettid)));
    return true;
}

void EnterLevelWorkerMode(TChessboard& node, TSharedMoveList* pSharedMoveList) {
    TSearchContext& context = *node.m_pContext;
    context.m_nWorkerMode = 3;
    context.m_pSharedMoveList = pSharedMoveList;
    StartPassCountOnThread(context);
    context.m_pRootBoard = node.GetTopmostAncestor();
}

void EndLevelWorker(TLevelWorkItemBase& item, uint8_t result) {
    TChessboard& node = *item.m_pNode;
    TSearchContext& context = *node.m_pContext;
    TChessProblem& problem = *node.m_pProblem;
    // The white node's own stop request, cleared only while it is the
    // request in force: clearing any other state would drop a pause, a
    // hand-over order or another thread's stop.
    if (context.m_bSelfStopRequested) {
        problem.LockRunState();
        if (problem.m_nRunState.load() == RS_STOP && problem.m_nStopTargetId.load() == int16_t(context.m_nThreadId))
            problem.m_nRunState = RS_RUN;
        problem.UnlockRunState();
        context.m_bSelfStopRequested = 0;
    }
    // The spawner's node sees every node of its split counted.
    context.AddCountedNodes(problem.m_nNodeCount);
    AddPassCount(context, problem);
    item.m_shDepth.exchange(uint16_t(context.m_aStopPly[node.m_shPliesLeft]));
    item.m_nResult.exchange(result);
    item.m_nState.exchange(0);
}

void FindMateMultithreadingLevelThreadProc(void* argument) {
    TDriverLevelWorkItem& item = *static_cast<TDriverLevelWorkItem*>(argument);
    if (!BeginLevelWorker(item)) return;
    uint8_t result = MR_NO_MATE;
    try {
        // Only the three modes have a white node; a null one is never called.
        if (item.m_nMode >= 0 && item.m_nMode <= 2 && item.m_pfnRunNode) result = item.m_pfnRunNode(*item.m_pNode);
    } catch (const std::exception& e) {
        // The moves this worker took are not decided.
        std::fprintf(stderr, "Split worker %d: %s\n", int(item.m_nThreadId), e.what());
        result = MR_DOUBTFUL;
    } catch (...) {
        std::fprintf(stderr, "Split worker %d: unknown exception\n", int(item.m_nThreadId));
        result = MR_DOUBTFUL;
    }
    EndLevelWorker(item, result);
}
