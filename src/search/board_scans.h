// Board scans of the node move filter shared by the reply orderings, the
// search nodes and the heuristic predicates. None of them changes the board.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// The coordinate moved one step off the edge (0 -> 1, 7 -> 6).
uint8_t ClampToInnerCoordinate(uint8_t coordinate);

// The square lies on a1-h8 or a8-h1.
bool IsOnLongDiagonal(uint8_t square);

// The first white piece met walking the four diagonals from `square`
// (down-left, up-left, down-right, up-right); black pieces do not stop the
// walk. 255 when no diagonal holds a white piece.
uint8_t FindWhitePieceOnDiagonals(const TChessboard& board, uint8_t square);

// White's queen, else a rook (the piece-square table when valid); 255 none.
uint8_t GetWhiteQueenOrRookSquare(const TChessboard& board);

// Squares reachable from `square` along the diagonals (or the rank and file):
// every empty square, and the first piece met when it is black (ForWhite) or
// white (the plain forms).
uint8_t CountFreeDiagonalSquaresForWhite(const TChessboard& board, uint8_t square);
uint8_t CountFreeDiagonalSquares(const TChessboard& board, uint8_t square);
uint8_t CountFreeLineSquaresForWhite(const TChessboard& board, uint8_t square);
uint8_t CountFreeLineSquares(const TChessboard& board, uint8_t square);
// The same count, with the first piece met on each line (right, left, up,
// down) in `ends`, kNoSquare where the line runs free to the edge.
uint8_t CountFreeLineSquares(const TChessboard& board, uint8_t square, uint8_t ends[4]);

// The squares next to both a and b (king distance 2 apart), each once; the
// list is emptied first.
TSquareList& ListCommonNeighbourSquares(uint8_t a, uint8_t b, TSquareList& list);

// The white king on `kingSquare` stands on or next to a listed square, or can
// step to one that is two away over a free square Black does not attack (the
// last listed square counts only when it is next to the king).
bool CanWhiteKingReachListedSquare(const TChessboard& board, const uint8_t* squares, uint8_t count,
                                   uint8_t kingSquare);

// The first white bishop, rook, queen or knight in square order; 255 none.
uint8_t FindFirstWhiteOfficer(const TChessboard& board);

// Every common neighbour of the two squares has a white attacker.
bool AreCommonNeighboursCoveredByWhite(const TChessboard& board, int8_t file1, int8_t rank1, int8_t file2,
                                       int8_t rank2);
