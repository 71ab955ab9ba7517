// The moves that can give a double check: those of the white pieces that
// stand alone between a white line piece and the black king and can check
// by leaving the line.
#pragma once

#include "board/chessboard.h"

namespace double_check {

// Fills `moves` (room for kMaxMoves) without duplicates and returns the
// count. With the piece-square table valid, the line pieces are its rooks and
// bishops, and its queen on a diagonal, or on any of her lines when
// `queenOnStraightLines` is set.
int CollectCandidateMoves(TChessboard& b, bool queenOnStraightLines, TChessMove* moves);

} // namespace double_check
