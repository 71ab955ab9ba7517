// FindForcedMate candidate generators and the FindForcedMate root, as the
// mate search calls them. Until the FindForcedMate searches are built these
// are empty forms: the generators hand out every legal white move and the
// root proves nothing.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// The generator of one FindForcedMate level (0 to 9), strict or plain. The
// list is written from its start; the new count is returned. Levels 1 and 2
// receive the caller's count as `extra`, the others 0.
template <int Level, bool Strict>
uint8_t GenerateFFMLevelCandidates(TChessboard& position, TChessMove* moves, uint8_t count,
                                   uint8_t extra);

// The FindForcedMate root for the root move held in the context: nonzero when
// it proves the move. Verify is -1 (partially), 0 or 1; LogMoves 0 or 1.
template <int Verify, int LogMoves> uint8_t DispatchFindMateFFMRoot(TChessboard* pPosition);
