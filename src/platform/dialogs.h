// Dialog services that solving threads call.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

class TChessboard;

// Opens the heuristics dialog for the position's root moves; 1 when the user
// accepts the heuristics. The time the dialog was open is added to the
// running solve's paused milliseconds.
int AskHeuristicsCallback(TChessboard* pPosition, uint8_t count, TChessMove* moves);
