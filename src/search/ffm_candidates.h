// The FindForcedMate root as the mate search calls it (the candidate
// generators are members of TChessboard).
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// The FindForcedMate root for the root move held in the context: nonzero when
// it proves the move. Verify is -1 (partially), 0 or 1; LogMoves 0 or 1.
template <int Verify, int LogMoves> uint8_t DispatchFindMateFFMRoot(TChessboard* pPosition);
