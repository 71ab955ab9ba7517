// The data of one split of a white node over worker threads: the worker
// threads themselves, their work items and the release of an item.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>

#include <pthread.h>

#include "board/chessboard.h"
#include "search/search_context.h"

// Where the worker threads of one split report their end, so that the
// spawner can wait for any of them.
struct TLevelThreadSignal {
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

// One worker thread with a stack of a given size. It is marked ended, under
// its split's signal, once its procedure has returned; Join closes it.
class TLevelThread {
public:
    TLevelThread() = default;
    TLevelThread(const TLevelThread&) = delete;
    TLevelThread& operator=(const TLevelThread&) = delete;
    ~TLevelThread() { Join(); }

    // Starts proc(arg) at the given thread priority (the problem's, on the
    // scale of ApplyOwnThreadPriority); a refused creation is retried a few
    // times. False when no thread could be had.
    bool Start(size_t stackBytes, int32_t priority, void (*proc)(void*), void* arg, TLevelThreadSignal* signal);
    bool IsStarted() const { return m_bStarted; }
    bool HasEnded() const { return m_bEnded.load(std::memory_order_acquire); }
    // Waits for the thread (at once when it has ended) and forgets it.
    void Join();

    // For tests of the refused creation: when not negative, that many more
    // starts succeed and the one after fails.
    static std::atomic<int> s_nStartsBeforeRefusal;

private:
    static void* Entry(void* self);

    pthread_t m_thread{};
    bool m_bStarted = false;
    std::atomic<bool> m_bEnded{false};
    int32_t m_nPriority = 0;
    void (*m_pfnProc)(void*) = nullptr;
    void* m_pArg = nullptr;
    TLevelThreadSignal* m_pSignal = nullptr;
};

// What every work item holds: the worker's own position (which owns its
// cloned context, which owns its stack), the worker's copy of the split node
// in that stack, the handshake with the spawner and the worker's thread.
struct TLevelWorkItemBase {
    TChessboard* m_pPosition = nullptr; // also m_pOwnerBoard (work item), m_pBoard
    // also m_pStackSlot, m_pSplitNode, m_pWorkBoard, m_pSearchPosition, m_pNodePosition,
    // m_pNodeBoard, m_pNextStackSlot
    TChessboard* m_pNode = nullptr;
    // Written by the worker: depth, then result, then state 0.
    std::atomic<uint8_t> m_nResult{MR_NO_VERDICT};
    std::atomic<uint16_t> m_shDepth{0}; // also m_shResultDepth
    // -1 waiting for the start, -2 cancelled, 1 running, 0 ended.
    std::atomic<int8_t> m_nState{-1};
    // the system's id, filled by the thread; also m_dwSystemThreadId, m_dwOsThreadId
    std::atomic<uint32_t> m_dwThreadId{0};
    TLevelThread m_hThread;
};

// The white node a worker of the FindMate recursion runs on its copy of the
// split node.
using TLevelWorkerNode = uint8_t (*)(TChessboard& node);

// Work item of a worker of a split FindMate white node.
struct TDriverLevelWorkItem : TLevelWorkItemBase {
    uint8_t m_bLogMoves = 0;
    int32_t m_nMode = 0;
    int16_t m_nThreadId = -1; // also m_shThreadId
    TSharedMoveList* m_pSharedMoveList = nullptr;
    TLevelWorkerNode m_pfnRunNode = nullptr; // the white node of m_bLogMoves and m_nMode
};

// Work item of a worker of a split FindForcedMate node: the six values of the
// search variant it runs.
struct TLevelWorkItem : TLevelWorkItemBase {
    int16_t m_nThreadId = -1; // also m_shThreadId
    TSharedMoveList* m_pSharedMoveList = nullptr; // also m_pMoveList, m_pSharedMoves
    uint8_t m_bLogMoves = 0;
    int16_t m_shLookForQuickerMateDepth = -9;
    uint8_t m_bUseRegister = 1; // also m_bTempRegister, m_bTemporaryRegister, m_bUseTempRegister
    uint8_t m_nFFMKind = 0;
    int8_t m_nVerifyHeuristics = -1;
    uint8_t m_bQueenCap = 0;
};

// Frees the worker's position, cloned context and stack, and closes the
// thread (joined first, so a release can never free what a worker still
// uses). Skips what was never set.
void ReleaseLevelWorkItem(TLevelWorkItemBase& item);

// Releases the items from the back until the queue is empty.
template <class TItem> void ReleaseLevelWorkItems(std::deque<TItem>& items) {
    while (!items.empty()) {
        ReleaseLevelWorkItem(items.back());
        items.back().m_pSharedMoveList = nullptr;
        items.pop_back();
    }
    items.shrink_to_fit();
}
