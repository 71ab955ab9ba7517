// Free functions on the 64 square bytes or on a position that the node move
// filter asks; the TChessboard members it asks are declared with the board.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// a - b; when a is none (255): 0 when b is none too, else 6; when only b
// is none: -6.
int8_t DiffOrNone(uint8_t a, uint8_t b);

// Over the listed squares, the smallest (largest) 16 x king distance +
// Manhattan distance from (file, rank); 127 (255) for an empty list.
uint8_t NearestListSquareCode(int8_t file, int8_t rank, const TSquareList64& list);
uint8_t NearestListSquareCode(int8_t file, int8_t rank, const TSquareList& list);
uint8_t FarthestListSquareCode(int8_t file, int8_t rank, const TSquareList64& list);
uint8_t FarthestListSquareCode(int8_t file, int8_t rank, const TSquareList& list);

// Black pawns within two files and two ranks of the square.
uint8_t CountBlackPawnsInBox(const uint8_t* squares, uint8_t square);
// 1 when a black bishop, rook, queen or knight stands next to the square, else 255.
uint8_t HasBlackOfficerAround(const uint8_t* squares, int8_t file, int8_t rank);
// Black pieces on the squares around the square (the square itself not counted).
uint8_t CountBlackPiecesAround(const uint8_t* squares, int8_t file, int8_t rank);
// Every square below the square on its file is empty.
bool IsFileEmptyBelow(const uint8_t* squares, uint8_t square);
// With the square emptied, White attacks a square below it on its file.
bool IsFileAttackedBelow(TChessboard& board, uint8_t square);
// The source squares that still hold black pawns, then every other black
// pawn with no white pawn below it on its own or a neighbouring file.
void CollectBlackPawnTargets(const uint8_t* squares, const TSquareList& source, TSquareList& out);
// Adds 1 to the counter when every square next to both squares holds a
// white piece or is attacked by Black.
void CountClosedCommonNeighbours(const TChessboard& board, uint8_t& counter, int8_t fileA, int8_t rankA,
                                 int8_t fileB, int8_t rankB);
// Under bit 0x8000 of the node's search flags: the move is the problem's
// known key move (piece, from and to square, the black king where expected).
bool MatchesKnownKeyMove(const TChessboard& node, const TChessMove& move);
