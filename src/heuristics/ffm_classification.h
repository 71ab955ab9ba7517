// Board scans shared by the FindForcedMate classifier and its material
// evaluators.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "board/piece_counts.h"

namespace ffm_class {

bool IsBlackKingInCorner(const TChessboard& b);
// Squares of the box of the radius around the centre (clipped to the board)
// whose code passes the test.
uint8_t CountInBox(const TChessboard& b, uint8_t centre, int radius, bool (*test)(uint8_t));
// Black pieces in the box around the black king, the king lifted.
uint8_t CountBlackPiecesAroundLiftedKing(const TChessboard& b, int radius);
// Up to two white rooks: the table's squares when valid, else the plain
// white rooks in square order; returns how many were found.
int FindWhiteRookSquares(const TChessboard& b, uint8_t out[2]);

} // namespace ffm_class
