// STAND-INS of the light reply scoring: heuristic data and a service that
// are not built yet. Each answers so that the score term using it does not
// fire (nothing is ever pruned or decided by them). Replace each by the real
// service when it exists.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace light_reply::stand_in {

// SH_SEASNAKE: the pendulum squares and the approach square are not in the
// context yet, so the pendulum and king-region terms do not fire.
inline bool HasSeaSnakeSquares(const TChessboard&) { return false; }

} // namespace light_reply::stand_in
