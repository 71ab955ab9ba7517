// Small scans of the board for one piece, shared by the make-moves and the
// ending verdicts.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

// First square (from a1) holding exactly `code`; 255 when none does.
inline uint8_t FirstSquareHolding(const TChessboard& b, uint8_t code) {
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
}

// White's first bishop: the officer table's first entry when the table is
// complete, else the first white bishop from a1; 255 when there is none.
inline uint8_t FirstWhiteBishopSquare(const TChessboard& b) {
    return b.m_bPieceSquaresValid ? b.m_aWhitePieceSquares[WPS_BISHOP1] : FirstSquareHolding(b, WB);
}

inline uint8_t FirstWhitePawnSquare(const TChessboard& b) { return FirstSquareHolding(b, WP); }

// The officer table after White's officer moved from `from` to `to` (pawns
// and the king have no entry).
inline void MoveWhiteOfficerSquare(TChessboard& b, uint8_t moving, uint8_t from, uint8_t to) {
    int first;
    switch (moving) {
    case WB: first = WPS_BISHOP1; break;
    case WR: first = WPS_ROOK1; break;
    case WN: first = WPS_KNIGHT1; break;
    case WQ: b.m_aWhitePieceSquares[WPS_QUEEN] = to; return;
    default: return;
    }
    b.m_aWhitePieceSquares[b.m_aWhitePieceSquares[first] == from ? first : first + 1] = to;
}
