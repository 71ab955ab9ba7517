// Free services of the node move filter that the mate-search nodes call.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// Writes the promotion kinds among bishop, rook, queen and knight (4, 8, 12,
// 16, in that order) other than the kind of `pieceCode`; returns how many:
// 3 for a promotion kind, 0 for any other. pOut holds at least 3 bytes
// (defined in search/board_scans.cpp).
uint8_t FillOtherPromotionKinds(uint8_t pieceCode, uint8_t* pOut);


// Moves the zugzwang-triangle queen moves to the front of the list, keeping
// the order of the rest.
void MoveZugzwangTriangleMovesFirst(TChessboard& position, uint8_t count, TChessMove* moves);
