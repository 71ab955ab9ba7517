// Check escape: whether Black, in check, has at least one legal reply. This
// is the mate test of the engine, so it looks for one reply of each kind and
// stops at the first; it never generates a move list.
#include <cstdlib>

#include "board/attack_tables.h"
#include "board/attacker_scan.h"
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// A piece on an edge square can only be pinned along that edge, and only
// when its king stands on the same edge line.
inline bool CannotBePinnedFromEdge(const TChessboard& b, int pf, int pr) {
    const bool edgeFile = IsEdgeCoordinate(pf), edgeRank = IsEdgeCoordinate(pr);
    if (!edgeFile && !edgeRank) return false;
    if (b.BlackKingEdgeDistance() != 0) return true;
    return !((edgeFile && pf == b.m_nBlackKingFile) || (edgeRank && pr == b.m_nBlackKingRank));
}

// First black line piece on the ray from (tf, tr) that may move to it; the
// first occupied square decides the ray.
bool FindBlackSliderOnRay(const TChessboard& b, int tf, int tr, int df, int dr, uint8_t mask, uint8_t* outPair) {
    int f = tf + df, r = tr + dr;
    while (IsOnBoard(f, r)) {
        const uint8_t c = b.m_aSquares[SquareOf(f, r)];
        if (c) {
            if ((c & mask) != mask || b.DoesBlackMoveBreakPin(SquareOf(f, r), SquareOf(tf, tr))) return false;
            outPair[0] = uint8_t(f);
            outPair[1] = uint8_t(r);
            return true;
        }
        f += df;
        r += dr;
    }
    return false;
}

// A neighbour square without a black piece that White does not attack.
bool HasFreeKingStep(const TChessboard& b, int kf, int kr) {
    return IsOnBoard(kf, kr) && b.IsAnySquareOpenToBlackKing(attack_tables::kKingZone[SquareOf(kf, kr)]);
}

} // namespace

bool TChessboard::FindUnpinnedBlackBlockerExceptKing(int8_t file, int8_t rank, uint8_t* outPair) const {
    const int tf = file, tr = rank;
    const int target = SquareOf(tf, tr);

    if (tr <= 5) {
        int pawnRank = -1;
        if (m_aSquares[target + 8] == BP) // a marked pawn may not advance
            pawnRank = tr + 1;
        else if (tr == 4 && m_aSquares[target + 8] == 0 && m_aSquares[target + 16] == BP)
            pawnRank = tr + 2;
        if (pawnRank >= 0 && !DoesBlackMoveBreakPin(SquareOf(tf, pawnRank), SquareOf(tf, tr))) {
            outPair[0] = uint8_t(tf);
            outPair[1] = uint8_t(pawnRank);
            return true;
        }
    }

    if (m_aPieceCounts[PC_BN]) {
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[target]];
        for (int i = 0; i < 8; ++i) {
            if (i > 0 && jumps[i] == jumps[i - 1]) break; // the row's padding
            const int s = target + jumps[i];
            if (m_aSquares[s] != BN || IsAlignedPinLineToBlackKing(uint8_t(s))) continue;
            outPair[0] = uint8_t(FileOf(s));
            outPair[1] = uint8_t(RankOf(s));
            return true;
        }
    }

    if (m_aPieceCounts[PC_BB] + m_aPieceCounts[PC_BQ]) {
        if (FindBlackSliderOnRay(*this, tf, tr, 1, 1, 0x84, outPair)) return true;
        if (FindBlackSliderOnRay(*this, tf, tr, 1, -1, 0x84, outPair)) return true;
        if (FindBlackSliderOnRay(*this, tf, tr, -1, 1, 0x84, outPair)) return true;
        if (FindBlackSliderOnRay(*this, tf, tr, -1, -1, 0x84, outPair)) return true;
    }

    if (m_aPieceCounts[PC_BR] + m_aPieceCounts[PC_BQ]) {
        if (FindBlackSliderOnRay(*this, tf, tr, 0, -1, 0x88, outPair)) return true;
        if (FindBlackSliderOnRay(*this, tf, tr, 0, 1, 0x88, outPair)) return true;
        if (FindBlackSliderOnRay(*this, tf, tr, -1, 0, 0x88, outPair)) return true;
        if (FindBlackSliderOnRay(*this, tf, tr, 1, 0, 0x88, outPair)) return true;
    }
    return false;
}

bool TChessboard::CanBlackEscapeCheck() {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const uint8_t king = SquareOf(kf, kr);
    const uint8_t checker = m_nBlackChecker;

    // King steps. Against a line piece (or two checkers) the king is
    // lifted, so the square behind it on the checking line counts as attacked.
    const bool liftKing = checker >= 64 || (m_aSquares[checker] & 0x0C) != 0;
    bool escapes;
    if (liftKing) {
        m_aSquares[king] = 0;
        escapes = HasFreeKingStep(*this, kf, kr);
        m_aSquares[king] = BK;
    } else {
        escapes = HasFreeKingStep(*this, kf, kr);
    }
    if (escapes) return true;
    if (checker >= 64) return false;

    const int xf = FileOf(checker), xr = RankOf(checker);

    // Capture of the checker by a piece other than the king; the scan
    // stops at the first capturer that is free to take.
    const bool captures = attacker_scan::ScanAttackers<false>(*this, xf, xr, [&](int cf, int cr, bool listed) {
        if (!listed) return false;
        const int dkf = cf - kf, dkr = cr - kr;
        if (dkf != 0 && dkr != 0 && std::abs(dkf) != std::abs(dkr)) return true;
        if (CannotBePinnedFromEdge(*this, cf, cr)) return true;
        if (dkf * (cr - xr) == (cf - xf) * dkr) return true; // stays on the checking line
        return !IsPinLineToBlackKing(int8_t(cf), int8_t(cr));
    });
    if (captures) return true;

    // Interposition on the squares between a distant line checker and the king.
    const int dxf = xf - kf, dxr = xr - kr;
    const bool aligned = (dxf != 0 || dxr != 0) && (dxf == 0 || dxr == 0 || std::abs(dxf) == std::abs(dxr));
    if (aligned && (std::abs(dxf) > 1 || std::abs(dxr) > 1)) {
        const int sf = Sign(dxf), sr = Sign(dxr);
        uint8_t scratch[2];
        for (int f = kf + sf, r = kr + sr; f != xf || r != xr; f += sf, r += sr) {
            if (FindUnpinnedBlackBlockerExceptKing(int8_t(f), int8_t(r), scratch)) return true;
        }
    }

    // En passant capture of a checking pawn that has just made its double step.
    if (xr == 3 && m_move.m_nFrom == SquareOf(xf, 1) && m_aSquares[checker] == WP) {
        for (int side = -1; side <= 1; side += 2) {
            const int pf = xf + side;
            // exact code 0x82
            if (pf < 0 || pf > 7 || m_aSquares[SquareOf(pf, 3)] != BP) continue;
            if (pf != kf && kr != 3 && std::abs(pf - kf) != std::abs(3 - kr)) return true;
            if ((pf == 0 || pf == 7) && (BlackKingEdgeDistance() != 0 || pf != kf)) return true;
            if (kr == 3) return true;
            if (!IsPinLineToBlackKing(int8_t(pf), 3)) return true;
        }
    }
    return false;
}
