// A mating move from the precalculated endgame data.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

class TChessboard;

// White to move: a move that mates within `plies` by the data; false when the
// data do not name one.
bool FindMateMoveByPrecalculatedData(TChessboard& position, uint16_t plies, TChessMove* pOutMove);
