// Promotion tests the king-edge rules of the cut-off test share.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace king_edge {

// A white pawn on the 7th rank can promote (straight or by capture) without
// Black winning the new piece; the board is left as found.
bool PassesSafePromotionTest(TChessboard& b, uint8_t pawnSquare);

// The first white pawn on the 7th rank, in square order, that passes the
// safe-promotion test; 255 none.
uint8_t FindSafelyPromotingPawn(TChessboard& b);

// 1 when a white pawn is about to promote and Black cannot stop it, else 0.
uint8_t CountAdvancedPawn(TChessboard& b);

} // namespace king_edge
