// Square tests of the white king: could the king stand on a square (Black to
// move) and White still win? The instances differ in the strength of the
// decisive-move test applied after each black move.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "heuristics/tracked_piece.h"

// 1: the square is safe and its evaluation succeeds. 0 otherwise; with pOut
// given, *pOut = 1 tells that only black pawns attack the square, the king
// could take them first, and the square succeeds once they are gone.
// K = 0..3.
template <int K>
uint8_t TestWhiteKingSquare(TChessboard& b, int8_t file, int8_t rank, const TTrackedPieceRecord& record,
                            TSquareList* pList, uint8_t* pOut);

// The king put on the square (a piece there is taken off), every black move
// loses. K = 0..4; the position is restored.
template <int K>
bool EvaluateWhiteKingPlacement(TChessboard& b, int8_t file, int8_t rank, const TTrackedPieceRecord& record,
                                TSquareList* pList);
