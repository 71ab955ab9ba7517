// The forcing-move list that the promotion search grows from its pawn moves.
// The candidate lists of the forced-mate search have a member of the same
// name with their own threat rule (search/ffm_threat_stages.cpp); this one
// asks for a mate in two after any move whose piece stays safe.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace forcing_moves {

// White to move: checks, moves leaving Black one legal reply, captures that
// build a discovered-check battery, mate threats and squeezes, appended
// after the first `count` entries that they do not repeat; the new count.
uint8_t AppendForcingWhiteMoves(TChessboard& b, uint8_t count, TChessMove* moves);

} // namespace forcing_moves
