// Empty form of the multithreading-level spawners until they are built: no
// node is ever split, so every caller searches its moves itself.
#include "solver/level_spawner.h"

#include "search/search_context.h"

// Empty form until the spawners are built: "not split".
template <int LogMoves, int Mode>
uint8_t FindMateMultithreadingLevel(TChessboard&, uint8_t, TChessMove*, bool) {
    return MR_NOT_SPLIT;
}

// Empty form until the spawners are built: no split starts threads.
bool TChessboard::IsThreadIdInSplitRange(uint16_t) const {
    return false;
}

template uint8_t FindMateMultithreadingLevel<0, 0>(TChessboard&, uint8_t, TChessMove*, bool);
template uint8_t FindMateMultithreadingLevel<1, 0>(TChessboard&, uint8_t, TChessMove*, bool);
template uint8_t FindMateMultithreadingLevel<0, 1>(TChessboard&, uint8_t, TChessMove*, bool);
template uint8_t FindMateMultithreadingLevel<1, 1>(TChessboard&, uint8_t, TChessMove*, bool);
template uint8_t FindMateMultithreadingLevel<0, 2>(TChessboard&, uint8_t, TChessMove*, bool);
template uint8_t FindMateMultithreadingLevel<1, 2>(TChessboard&, uint8_t, TChessMove*, bool);
