// The split of a white node's moves over threads near the root.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// Searches the moves of the node on several threads: the merged verdict,
// 253 when stopped, or 128 when it did not split (the caller then searches
// the moves itself).
template <int LogMoves, int Mode>
uint8_t FindMateMultithreadingLevel(TChessboard& position, uint8_t count, TChessMove* moves,
                                    bool probeRegister);
