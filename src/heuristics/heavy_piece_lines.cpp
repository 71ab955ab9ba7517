// White rooks and queens against the black king: a heavy piece standing
// safely next to it, or one that can run along its file or rank to the square
// just beyond it.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"

namespace {

struct THeavyPieces {
    uint8_t m_aSquares[20];
    uint8_t m_nCount = 0;
    uint8_t m_nRooks = 0;
};

// Rooks first, then queens; from the piece-square table when it is valid.
THeavyPieces CollectHeavyPieces(const TChessboard& b, bool withQueens) {
    THeavyPieces out;
    if (b.m_bPieceSquaresValid) {
        const int rooks = b.m_aPieceCounts[PC_WR];
        if (rooks >= 1) out.m_aSquares[out.m_nCount++] = b.m_aWhitePieceSquares[WPS_ROOK1];
        if (rooks >= 2) out.m_aSquares[out.m_nCount++] = b.m_aWhitePieceSquares[WPS_ROOK2];
    } else {
        for (uint8_t s = 0; s < 64 && out.m_nCount < 10; ++s)
            if (b.m_aSquares[s] == WR) out.m_aSquares[out.m_nCount++] = s;
    }
    out.m_nRooks = out.m_nCount;
    if (!withQueens) return out;
    if (b.m_bPieceSquaresValid) {
        if (b.m_aPieceCounts[PC_WQ] >= 1) out.m_aSquares[out.m_nCount++] = b.m_aWhitePieceSquares[WPS_QUEEN];
    } else {
        for (uint8_t s = 0; s < 64 && out.m_nCount < 20; ++s)
            if (b.m_aSquares[s] == WQ) out.m_aSquares[out.m_nCount++] = s;
    }
    return out;
}

// A heavy piece Black cannot simply take. Next to the king it also needs
// White's cover; with Black in check from another piece it needs only that.
bool IsHeavyPieceSafe(TChessboard& b, uint8_t square, bool nextToKing) {
    const int8_t f = int8_t(FileOf(square)), r = int8_t(RankOf(square));
    if (b.m_nBlackChecker == kNoSquare || b.m_nBlackChecker == square) {
        if (nextToKing && !b.IsSquareAttackedByWhite(f, r)) return false;
        uint8_t taker;
        return !b.FindUnpinnedBlackAttackerExceptKing(f, r, &taker);
    }
    if (!nextToKing) return true;
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const bool covered = b.IsSquareAttackedByWhiteScanning(f, r);
    b.m_aSquares[king] = BK;
    return covered;
}

// The run of a piece beside the king's file (or rank) to the line just beyond
// the king. `along` 0 walks the piece's file, 1 its rank.
template <bool SafetyTest>
bool RunsBeyondKing(TChessboard& b, uint8_t square, int along, bool nextToKing) {
    const int pf = FileOf(square), pr = RankOf(square);
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int p = along == 0 ? pr : pf, k = along == 0 ? kr : kf;
    const int g = Sign(k - p);
    if (g == 0) return false;
    const int target = (k + g >= 0 && k + g <= 7) ? k + g : k;
    for (int x = p + g; x >= 0 && x <= 7; x += g) {
        if (x == target && (!SafetyTest || IsHeavyPieceSafe(b, square, nextToKing))) return true;
        if (b.m_aSquares[along == 0 ? SquareOf(pf, x) : SquareOf(x, pr)]) break;
    }
    return false;
}

template <bool SafetyTest>
bool HasHeavyPieceNearBlackKing(TChessboard& b, bool withQueens) {
    const THeavyPieces pieces = CollectHeavyPieces(b, withQueens);
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    for (int i = 0; i < pieces.m_nCount; ++i) {
        const uint8_t s = pieces.m_aSquares[i];
        const int pf = FileOf(s), pr = RankOf(s);
        const bool next = std::max(std::abs(pf - kf), std::abs(pr - kr)) == 1;
        if (next) {
            if (!b.IsWhiteToMove() && !IsHeavyPieceSafe(b, s, true)) continue;
            if (pf == kf || pr == kr) return true;
        }
        if (std::abs(pf - kf) == 1 && RunsBeyondKing<SafetyTest>(b, s, 0, next)) return true;
        if (std::abs(pr - kr) == 1 && RunsBeyondKing<SafetyTest>(b, s, 1, next)) return true;
    }
    return false;
}

// The squares of one line from `from` (excluded) up to `to` (excluded) are empty.
bool IsRunEmpty(const TChessboard& b, int fixed, int from, int to, int step, bool alongFile) {
    for (int x = from; x != to; x += step) {
        if (x < 0 || x > 7) return false;
        if (b.m_aSquares[alongFile ? SquareOf(fixed, x) : SquareOf(x, fixed)]) return false;
    }
    return true;
}

} // namespace

bool TChessboard::HasSafeWhiteHeavyPieceNextToBlackKing() { return HasHeavyPieceNearBlackKing<true>(*this, true); }

bool TChessboard::CanWhiteRookReachBlackKingFlank() { return HasHeavyPieceNearBlackKing<false>(*this, false); }

bool TChessboard::TestWhiteHeavyPieceLines() const {
    if (!m_aPieceCounts[PC_WR] && !m_aPieceCounts[PC_WQ]) return false;
    const THeavyPieces pieces = CollectHeavyPieces(*this, true);
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    for (int i = 0; i < pieces.m_nCount; ++i) {
        const int pf = FileOf(pieces.m_aSquares[i]), pr = RankOf(pieces.m_aSquares[i]);
        if (std::abs(pf - kf) <= 1) {
            if (std::abs(kr - pr) <= 2) return true;
            const int s = Sign(kr - pr);
            if (IsRunEmpty(*this, pf, pr + 2 * s, kr - s, s, true)) return true;
        }
        if (std::abs(pr - kr) <= 1) {
            if (std::abs(kf - pf) <= 2) return true;
            const int s = Sign(kf - pf);
            if (IsRunEmpty(*this, pr, pf + 2 * s, kf - s, s, false)) return true;
        }
    }
    for (int i = pieces.m_nRooks; i < pieces.m_nCount; ++i) {
        const int qf = FileOf(pieces.m_aSquares[i]), qr = RankOf(pieces.m_aSquares[i]);
        const int df = std::abs(kf - qf), dr = std::abs(kr - qr);
        if (std::max(df, dr) <= 2) return true;
        if (std::abs(df - dr) > 2) continue;
        const int sf = Sign(kf - qf), sr = Sign(kr - qr);
        for (int f = qf + sf, r = qr + sr; IsOnBoard(f, r); f += sf, r += sr) {
            if (std::max(std::abs(f - kf), std::abs(r - kr)) == 1) return true;
            if (m_aSquares[SquareOf(f, r)]) break;
        }
    }
    return false;
}

uint8_t TChessboard::GetRookApproachToBlackKing(uint8_t square) const {
    const int sf = FileOf(square), sr = RankOf(square);
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    if (std::abs(sf - kf) <= 1) {
        if (sr == kr) return 2;
        const int g = Sign(kr - sr);
        for (int r = sr + g; r >= 0 && r <= 7; r += g) {
            if (std::abs(r - kr) <= 1) return 1;
            if (m_aSquares[SquareOf(sf, r)]) break;
        }
    }
    if (std::abs(sr - kr) <= 1) {
        const int g = Sign(kf - sf);
        for (int f = sf + g; f >= 0 && f <= 7; f += g) {
            if (std::abs(f - kf) <= 1) return 1;
            if (m_aSquares[SquareOf(f, sr)]) return 0;
        }
    }
    return 0;
}

// The queen-line test has no rule to build from; true keeps the
// rook-behind-the-defender rule from firing.
bool TChessboard::TestWhiteQueenLines() { return true; }
