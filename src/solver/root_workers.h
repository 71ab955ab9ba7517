// The root workers of a threaded solve: each searches White's first moves on
// its own copy of the start position with a cloned search context, taking
// the moves one at a time from the list the threaded root driver publishes.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include <pthread.h>

#include "board/chessboard.h"
#include "problem/worker_position.h"

struct TRootWorker;

// The bookkeeping of a threaded solve of a start position: the published
// root moves with, per move, its result (254 not yet taken; bit 7 set still
// open; 0 refuted; 1 key), the number of workers searching it now and how
// often it was taken (the relaxation level of its next search).
struct TStartPosition {
    TChessboard* m_pPosition = nullptr; // the start position itself
    int16_t m_nWorkerThreads = 0;
    std::vector<TChessMove> m_aRootMoves;
    std::vector<uint8_t> m_aRootMoveResult;
    std::vector<uint8_t> m_aRootMoveSearchers;
    std::vector<uint8_t> m_aRootMoveLevel;
    std::vector<TRootWorker*> m_apWorkers;
    // Guards the four per-move vectors while the workers run.
    std::mutex m_rootMoveLock;

    // Signalled by every worker thread as it ends.
    std::mutex m_finishLock;
    std::condition_variable m_finished;
    uint32_t m_nFinishedThreads = 0; // under m_finishLock

    // True while any root move is open (bit 7 of its result set).
    bool HasOpenRootMove();
};

// One root worker.
struct TRootWorker {
    TWorkerPosition m_holder;            // owns the position copy and its context
    TChessboard* m_pPosition = nullptr;  // = m_holder.m_pBoard
    // The position's context, fixed at creation. Other workers reach the
    // context through this field: the position itself is rewritten in place
    // by its own search (trial flips restored by copy).
    TSearchContext* m_pContext = nullptr;
    TStartPosition* m_pOwner = nullptr;
    uint64_t m_nIndex = 0;
    // 0 while running, 1 when the worker recorded a key, 2 when it ended
    // without one.
    std::atomic<uint32_t> m_nResult{0};

    // Thread bookkeeping of the driver.
    pthread_t m_thread{};
    int32_t m_nPriority = -1; // thread priority (-1 the default)
    bool m_bThreadStarted = false;
    bool m_bJoined = false;
    bool m_bFinished = false; // under the owner's m_finishLock
    bool m_bSeenFinished = false; // read by the driver only

    // The keys this worker found, in the order found. The driver may read
    // them while the worker still runs (first-solution mode).
    void AddFoundMove(const TChessMove& move);
    std::vector<TChessMove> FoundMoves() const;
    bool FirstFoundMove(TChessMove& out) const;

private:
    mutable std::mutex m_foundMovesLock;
    std::vector<TChessMove> m_aFoundMoves;
};

// Makes a worker on a copy of the start position with a clone of its
// search context; throws what the clone throws.
TRootWorker* CreateRootWorker(TStartPosition& owner, uint64_t index);
// Frees the worker with its position and context (closing its search-tree log).
void DestroyWorkerPosition(TRootWorker* pWorker);

// Starts the worker's thread with the given stack size and thread priority
// (-1 keeps the default). Thread creation is retried a few times; false
// when it failed for good (reported on the standard error stream).
bool StartRootWorkerThread(TRootWorker& worker, size_t stackBytes, int32_t priority);

// The thread procedure: the worker body, then the tidying of its context.
// Catches every exception (reported, the worker then ends without a key).
void* SolveRootWorkerThreadProc(void* pWorker);

// The worker body; true when it recorded a key.
template <int LogMoves>
bool SolveRootWorker(TRootWorker& worker);

extern template bool SolveRootWorker<0>(TRootWorker&);
extern template bool SolveRootWorker<1>(TRootWorker&);

// Number of root worker threads started since the program began (for tests).
uint64_t RootWorkerThreadsStarted();
