// The special-heuristic cut-off test on the position after a black reply:
// 0 go on, 1 to 3 the reply defeats White under an active special-heuristic
// rule. LogMoves 1 also records the deciding rule for the search-tree log.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

template <int LogMoves>
uint8_t TestSpecialHeuristicsCutOff(TChessboard* pPosition, TChessMove* pMove);
