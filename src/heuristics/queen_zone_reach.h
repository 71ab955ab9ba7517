// Whether a white queen standing on a square (or arriving there) reaches the
// black king's zone in one move: shared by the flight counts' material step
// and the promotion threats of the surround rule.
#pragma once

#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

inline bool DoesQueenReachBlackKingZone(const TChessboard& b, uint8_t q) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int qf = FileOf(q), qr = RankOf(q);
    const int dx = std::abs(qf - kf), dy = std::abs(qr - kr);
    if (std::max(dx, dy) <= 2) return true;
    if (dx <= 1 && IsBetweenEmpty(b.m_aSquares, q, SquareOf(qf, kr + Sign(qr - kr)))) return true;
    if (dy <= 1 && IsBetweenEmpty(b.m_aSquares, q, SquareOf(kf + Sign(qf - kf), qr))) return true;
    if (std::abs(dx - dy) <= 2) {
        // Both coordinates step towards the king's; one already equal stays.
        for (int f = qf, r = qr;;) {
            f += Sign(kf - f);
            r += Sign(kr - r);
            if (!IsOnBoard(f, r)) return false;
            if (std::max(std::abs(f - kf), std::abs(r - kr)) <= 1) return true;
            if (b.m_aSquares[SquareOf(f, r)]) return false;
        }
    }
    return false;
}
