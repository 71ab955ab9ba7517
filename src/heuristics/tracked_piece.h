// The black piece that the king-region heuristics follow, as the heuristic
// analysis records it.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TTrackedPieceRecord {
    int8_t m_nFirstSquare;   // negative: no piece is tracked
    uint8_t m_nSecondSquare;
    uint8_t m_nKingTarget;   // target square of the white king, 255 none
    uint8_t m_nRouteStep;
    uint8_t m_nPieceCode;
    uint8_t m_nReserved;
    uint8_t m_bListMode;     // the candidate squares are listed below
    TSquareList m_candidates;
};
static_assert(sizeof(TTrackedPieceRecord) == 31);

// The record's two squares as the move whose piece a reply verdict exempts:
// the verdict takes the first square when it holds a black piece, else the
// second, the way the record itself is read.
inline TChessMove TrackedSquaresAsMove(const TTrackedPieceRecord& record) {
    const uint8_t first = record.m_nFirstSquare < 0 ? uint8_t(255) : uint8_t(record.m_nFirstSquare);
    return TChessMove{first, record.m_nSecondSquare, 0, 0};
}
