// Square tests of the white king: could the king stand on a square (Black to
// move) and White still win? The instances differ in the strength of the
// decisive-move test applied after each black move.
#pragma once

#include <cstdint>
#include <map>

#include "board/chessboard.h"
#include "heuristics/tracked_piece.h"

// 1: the square is safe and its evaluation succeeds. 0 otherwise; with pOut
// given, *pOut = 1 tells that only black pawns attack the square, the king
// could take them first, and the square succeeds once they are gone.
// K = 0..4 (4 evaluates as AreBlackRepliesMatedWithWhiteKingOn does).
template <int K>
uint8_t TestWhiteKingSquare(TChessboard& b, int8_t file, int8_t rank,
                            const TTrackedPieceRecord& record, TSquareList* pList, uint8_t* pOut);

// The king put on the square (a piece there is taken off), every black move
// loses. K = 0..4; the position is restored.
template <int K>
bool EvaluateWhiteKingPlacement(TChessboard& b, int8_t file, int8_t rank,
                                const TTrackedPieceRecord& record, TSquareList* pList);

// Grades of every square for the white king: 1 it may stand there, 0 it may
// not, -1 only black pawns it can take first attack the square. The route
// bytes and the reserved tail are zero here; the route length is 0.
struct TKingRegionTable {
    int8_t m_aSquareTable[64];
    uint8_t m_aRoute[64];
    uint16_t m_shRouteLength;
    uint8_t m_aReserved[8];
};

// The king moves a square's test needed, by square.
using TKingMoveListMap = std::map<uint8_t, TSquareList>;
inline bool IsKingRegionSquare(TChessboard& b, int8_t file, int8_t rank,
                               const TTrackedPieceRecord& record, TSquareList* pList,
                               uint8_t* pOut) {
    return TestWhiteKingSquare<1>(b, file, rank, record, pList, pOut) != 0;
}

// Grades the board for the white king with the square test of instance K
// (1 the most thorough, 3 the least): the tracked piece's squares are
// refused, its king target allowed, and squares whose test needed a king move
// are allowed once that move's square reaches the target over allowed
// squares (their lists go to `moves`). The record's route step is written.
template <int K>
TKingRegionTable BuildSquareResultMap(TChessboard& b, TTrackedPieceRecord& record,
                                      TKingMoveListMap& moves);
// The same with the squares of the followed sea-snake pieces allowed; the
// table is stored as it is. BuildSquareResultMap falls back on it when it
// finds no route step and the problem follows such pieces.
template <int K>
TKingRegionTable BuildSquareResultMapWithSeaSnake(TChessboard& b, TTrackedPieceRecord& record,
                                                  TKingMoveListMap& moves);
