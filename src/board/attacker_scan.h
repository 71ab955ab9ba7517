// The scan for the pieces of one colour that attack a square: king, pawns,
// knights, diagonals, lines, in that order. Each attacker found is handed to
// `visit(file, rank, listed)` (listed: not the king); a visit that returns true
// ends the scan, so a caller that needs only one kind of attacker stops there.
#pragma once

#include <cstdlib>

#include "board/chessboard.h"

namespace attacker_scan {

// True when a visit ended the scan.
template <bool White, class Visit>
inline bool ScanAttackers(const TChessboard& b, int f, int r, Visit&& visit) {
    constexpr uint8_t kPawn = White ? WP : BP;
    constexpr uint8_t kKnight = White ? WN : BN;
    constexpr uint8_t kDiagonalMask = White ? 0x44 : 0x84;
    constexpr uint8_t kStraightMask = White ? 0x48 : 0x88;
    constexpr int kSide = White ? 0 : 1;
    constexpr int kPawnRankStep = White ? -1 : 1;
    const uint8_t* sq = b.m_aSquares;

    const int kf = White ? b.m_nWhiteKingFile : b.m_nBlackKingFile;
    const int kr = White ? b.m_nWhiteKingRank : b.m_nBlackKingRank;
    if (std::abs(kf - f) <= 1 && std::abs(kr - r) <= 1 && visit(kf, kr, false)) return true;

    const int pr = r + kPawnRankStep;
    if (pr >= 0 && pr < 8) {
        if (f > 0 && sq[SquareOf(f - 1, pr)] == kPawn && visit(f - 1, pr, true)) return true;
        if (f < 7 && sq[SquareOf(f + 1, pr)] == kPawn && visit(f + 1, pr, true)) return true;
    }

    if (b.m_aPieceCounts[PC_WN + kSide]) {
        static constexpr int8_t df[8] = {-2, 2, -1, 1, -2, 2, -1, 1};
        static constexpr int8_t dr[8] = {-1, -1, -2, -2, 1, 1, 2, 2};
        for (int i = 0; i < 8; ++i) {
            const int nf = f + df[i], nr = r + dr[i];
            if (IsOnBoard(nf, nr) && sq[SquareOf(nf, nr)] == kKnight && visit(nf, nr, true))
                return true;
        }
    }

    const auto ray = [&](int stepF, int stepR, uint8_t mask) {
        int nf = f + stepF, nr = r + stepR;
        while (IsOnBoard(nf, nr)) {
            const uint8_t c = sq[SquareOf(nf, nr)];
            if (c) return (c & mask) == mask && visit(nf, nr, true);
            nf += stepF;
            nr += stepR;
        }
        return false;
    };
    if (b.m_aPieceCounts[PC_WB + kSide] + b.m_aPieceCounts[PC_WQ + kSide]) {
        if (ray(1, 1, kDiagonalMask) || ray(1, -1, kDiagonalMask) || ray(-1, 1, kDiagonalMask) ||
            ray(-1, -1, kDiagonalMask))
            return true;
    }
    if (b.m_aPieceCounts[PC_WR + kSide] + b.m_aPieceCounts[PC_WQ + kSide]) {
        if (ray(0, -1, kStraightMask) || ray(0, 1, kStraightMask) || ray(-1, 0, kStraightMask) ||
            ray(1, 0, kStraightMask))
            return true;
    }
    return false;
}

} // namespace attacker_scan
