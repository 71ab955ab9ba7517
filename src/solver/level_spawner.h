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

// Searches the count moves of the node (a white node in slot plies left + 1
// of its thread's stack) on worker threads that each run runNode, as a split
// worker, on a copy of the node. Returns 1 when a worker proved a mate, else
// the smallest worker result read as signed (253 stopped before 255 doubtful
// before 0); 0 also when a stop for this thread is in force; 128 when the
// split could not be set up (nothing was searched).
uint8_t SplitNodeOverLevelThreads(TChessboard& node, uint8_t count, const TChessMove* moves, uint8_t logMoves,
                                  int32_t mode, TLevelWorkerNode runNode);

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
                                           bool /*probeRegister*/) {
    return SplitNodeOverLevelThreads(position, count, moves, uint8_t(LogMoves), Mode,
                                     &RunLevelWorkerNode<LogMoves, Mode>);
}
