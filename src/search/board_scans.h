// Board scans of the node move filter shared by both reply orderings.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// The first white piece met walking the four diagonals from `square`
// (down-left, up-left, down-right, up-right); black pieces do not stop the
// walk. 255 when no diagonal holds a white piece.
uint8_t FindWhitePieceOnDiagonals(const TChessboard& board, uint8_t square);
