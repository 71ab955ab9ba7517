// The split of a white node's moves over threads near the root.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "board/chessboard.h"
#include "platform/global_objects.h"
#include "solver/level_work_items.h"

// Held while a spawner stops one of its workers, so that such targeted stops
// of all spawners follow one another.
extern std::mutex g_csLevelStopRequests;

// How the spawners of one family differ in their splits.
struct TLevelSplitRules {
    void (*m_pfnThreadProc)(void*); // the workers' procedure; its argument is the item
    bool m_bBruteForcePairs;        // a brute-force run splits every node over two workers
    // After a mate the stops aimed at the other workers follow those of all
    // spawners of the family (under g_csLevelStopRequests).
    bool m_bSerialStops;
    // A merged 253 leaves its depth in the node's context after the observer
    // has been told of the ended workers (else before).
    bool m_bDepthAfterObserver = false;
    // The observer found switched off ends the ended-thread reports (else
    // only that report is skipped).
    bool m_bObserverOffEndsReports = false;
};

// Tells the search observer that each of the n threads has ended, in order,
// with a null position and keyOf(i) as the key. The observer is read afresh
// (read()) before each report; a null read skips that report, or, with
// bOffEndsReports, every report left.
template <class TRead, class TKeyOf>
void ReportEndedThreads(uint32_t n, bool bOffEndsReports, TRead read, TKeyOf keyOf) {
    for (uint32_t i = 0; i < n; ++i) {
        const auto observer = read();
        if (!observer) {
            if (bOffEndsReports) return;
            continue;
        }
        observer(nullptr, keyOf(i));
    }
}

struct TFFMVariant;
// The split rules of the FindForcedMate runner copy of a variant.
const TLevelSplitRules& FFMSplitRules(const TFFMVariant& variant);

// Writes a spawner's own values into one of its items before the item's
// thread starts.
template <class TItem> using TLevelItemFill = void (*)(TItem& item, const void* values);

// The split both spawner families share: the count moves of the node go to
// worker threads (rules.m_pfnThreadProc with the item), each item filled by
// fill(item, values). Results as SplitNodeOverLevelThreads. Instantiated for
// TDriverLevelWorkItem and TLevelWorkItem.
// lentThreads: idle split threads the caller took for this split (0: none);
// then at most lentThreads + 1 workers run, and the lent threads go back to
// the problem one by one as the workers end, the rest when the split ends.
template <class TItem>
uint8_t SplitLevelNode(TChessboard& node, uint8_t count, const TChessMove* moves, const TLevelSplitRules& rules,
                       TLevelItemFill<TItem> fill, const void* values, uint32_t lentThreads = 0);

// The start and the end of every split worker's thread procedure. Begin
// waits for the start signal and makes the worker's context a split worker
// (worker mode 3, the shared list, the outermost position as its root);
// false when the item was cancelled, which the worker then must not touch.
// End withdraws the worker's own stop request and reports the interrupt
// depth, then the result and last the end of the item.
bool WaitForLevelWorkerStart(TLevelWorkItemBase& item);
void EnterLevelWorkerMode(TChessboard& node, TSharedMoveList* pSharedMoveList);
// The node and the list are read only once the start signal has been seen.
template <class TItem> bool BeginLevelWorker(TItem& item) {
    if (!WaitForLevelWorkerStart(item)) return false;
    EnterLevelWorkerMode(*item.m_pNode, item.m_pSharedMoveList);
    return true;
}
void EndLevelWorker(TLevelWorkItemBase& item, uint8_t result);

// Searches the count moves of the node (a white node in slot plies left + 1
// of its thread's stack) on worker threads that each run runNode, as a split
// worker, on a copy of the node. Returns 1 when a worker proved a mate, else
// the smallest worker result read as signed (253 stopped before 255 doubtful
// before 0); 0 also when a stop for this thread is in force; 128 when the
// split could not be set up (nothing was searched). lentThreads as for
// SplitLevelNode.
uint8_t SplitNodeOverLevelThreads(TChessboard& node, uint8_t count, const TChessMove* moves, uint8_t logMoves,
                                  int32_t mode, TLevelWorkerNode runNode, uint32_t lentThreads = 0);

// Idle-thread splits: a white node this many full moves below the root at
// most, with at least kIdleSplitMinPlies plies left, may hand its moves to
// the cores that root workers left idle. Deeper levels would leave the
// 16-bit thread ids of the level numbering. Seven plies reach one full move
// into a mate in 5, whose last root moves would otherwise run on one core
// each; a split there lasts a few milliseconds against about 0.1 ms to set
// up, while five-ply nodes cost more to split than they give.
inline constexpr int kIdleSplitMaxLevel = 2;
inline constexpr int kIdleSplitMinPlies = 7;
// Takes up to `wanted` of the problem's idle split threads; the number taken.
uint32_t TakeIdleSplitThreads(TChessProblem& problem, uint32_t wanted);
void ReturnIdleSplitThreads(TChessProblem& problem, uint32_t taken);

// The thread procedure of a split worker (the argument is its
// TDriverLevelWorkItem).
void FindMateMultithreadingLevelThreadProc(void* item);

template <int LogMoves, int Mode> uint8_t RunLevelWorkerNode(TChessboard& node) {
    return node.FindMateWhite<LogMoves, Mode>(true);
}

// The spawner of the white node FindMateWhite<LogMoves, Mode>: its workers
// run that node. Defined here so that each instance exists exactly where its
// white node does.
template <int LogMoves, int Mode>
inline uint8_t FindMateMultithreadingLevel(TChessboard& position, uint8_t count, TChessMove* moves,
                                           bool /*probeRegister*/, uint32_t lentThreads = 0) {
    return SplitNodeOverLevelThreads(position, count, moves, uint8_t(LogMoves), Mode,
                                     &RunLevelWorkerNode<LogMoves, Mode>, lentThreads);
}
