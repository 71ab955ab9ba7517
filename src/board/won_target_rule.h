// Whether White wins the black piece on a square outright: a cheaper
// attacker, or an undefended piece (the king kept off a lone attacker).
#pragma once

#include <cstdint>

class TChessboard;

// False for an empty square, a white piece or the black king.
bool IsBlackPieceWonByWhite(TChessboard& b, uint8_t square);
