// White rooks and queens on the lines next to the black king, heavy-piece
// moves that cut the king off from a file, and free diagonal paths.
#include <cstdlib>

#include "board/chessboard.h"

namespace {

// The squares of White's rooks (queens): from the piece-square table when it
// is valid, else by a scan in square order. Returns the count written.
int CollectWhitePieces(const TChessboard& b, uint8_t code, uint8_t* out) {
    const bool rook = code == WR;
    const int count = b.m_aPieceCounts[rook ? PC_WR : PC_WQ];
    if (count == 0) return 0;
    int n = 0;
    if (b.m_bPieceSquaresValid) {
        if (rook) {
            out[n++] = b.m_aWhitePieceSquares[WPS_ROOK1];
            if (count >= 2) out[n++] = b.m_aWhitePieceSquares[WPS_ROOK2];
        } else {
            out[n++] = b.m_aWhitePieceSquares[WPS_QUEEN];
        }
        // A stale entry is dropped rather than read past the board.
        int kept = 0;
        for (int i = 0; i < n; ++i)
            if (out[i] < 64 && b.m_aSquares[out[i]] == code) out[kept++] = out[i];
        return kept;
    }
    for (int s = 0; s < 64 && n < 10; ++s)
        if (b.m_aSquares[s] == code) out[n++] = uint8_t(s);
    return n;
}

// Squares strictly between (fixed, from) and (fixed, to) along a file
// (alongFile) or a rank are all empty.
bool IsSegmentEmpty(const uint8_t* squares, bool alongFile, int fixed, int from, int to) {
    const int step = Sign(to - from);
    for (int v = from + step; v != to; v += step)
        if (squares[alongFile ? SquareOf(fixed, v) : SquareOf(v, fixed)]) return false;
    return true;
}

// A rook-moving piece on `square` controls a file or rank next to the king:
// near it, or with a free path up to the line next to the king.
bool BearsOnKingLines(const TChessboard& b, int square) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int f = FileOf(square), r = RankOf(square);
    if (std::abs(f - kf) <= 1) {
        const int d = kr - r;
        if (std::abs(d) <= 2 || IsSegmentEmpty(b.m_aSquares, true, f, r, kr - Sign(d))) return true;
    }
    if (std::abs(r - kr) <= 1) {
        const int d = kf - f;
        if (std::abs(d) < 3 || IsSegmentEmpty(b.m_aSquares, false, r, f, kf - Sign(d))) return true;
    }
    return false;
}

// A queen within two king steps, or a free diagonal walk toward the king
// that reaches a square next to it.
bool QueenBearsOnKing(const TChessboard& b, int square) {
    const int king = b.BlackKingSquare();
    if (KingDistance(square, king) <= 2) return true;
    const int df = b.m_nBlackKingFile - FileOf(square), dr = b.m_nBlackKingRank - RankOf(square);
    if (std::abs(std::abs(df) - std::abs(dr)) > 2) return false;
    const int sf = Sign(df), sr = Sign(dr);
    for (int f = FileOf(square) + sf, r = RankOf(square) + sr; IsOnBoard(f, r); f += sf, r += sr) {
        if (KingDistance(SquareOf(f, r), king) == 1) return true;
        if (b.m_aSquares[SquareOf(f, r)]) return false;
    }
    return false;
}

bool IsDiagonalPathFree(const uint8_t* squares, int file, int rank, int n, int df, int dr) {
    // With n = 0 the walk runs to the first blocked square and fails there.
    for (int i = 1;; ++i) {
        const int f = file + i * df, r = rank + i * dr;
        if (!IsOnBoard(f, r) || squares[SquareOf(f, r)]) return false;
        if (i == n) return true;
    }
}

} // namespace

uint8_t TChessboard::CountWhiteLinesNextToBlackKing() const {
    uint8_t rooks[10], queens[10];
    const int nr = CollectWhitePieces(*this, WR, rooks);
    const int nq = CollectWhitePieces(*this, WQ, queens);
    uint8_t count = 0;
    for (int i = 0; i < nr; ++i) count += BearsOnKingLines(*this, rooks[i]);
    for (int i = 0; i < nq; ++i) count += QueenBearsOnKing(*this, queens[i]);
    return count;
}

bool TChessboard::HasWhiteHeavyPieceOnBlackKingLines() const {
    uint8_t pieces[10];
    for (uint8_t code : {WR, WQ}) {
        const int n = CollectWhitePieces(*this, code, pieces);
        for (int i = 0; i < n; ++i)
            if (BearsOnKingLines(*this, pieces[i])) return true;
    }
    return false;
}

uint8_t TChessboard::ListWhiteHeavyMovesCuttingOffKing(int8_t file, TChessMove* moves) {
    const int kf = m_nBlackKingFile;
    if (std::abs(kf - file) <= 1) return 0;
    uint8_t pieces[20];
    int np = CollectWhitePieces(*this, WQ, pieces);
    np += CollectWhitePieces(*this, WR, pieces + np);
    uint8_t n = 0;
    for (int i = 0; i < np; ++i) {
        TChessMove generated[kMaxMoves];
        uint8_t g = GenerateWhitePieceMoves(pieces[i], generated);
        g = RemoveIllegalWhiteMoves(generated, g);
        for (int k = 0; k < g && n < kMaxMoves; ++k) {
            const TChessMove& m = generated[k];
            const int h = FileOf(m.m_nTo);
            if (h == file || h == kf || Sign(h - file) != Sign(kf - h)) continue;
            if (CanBlackCaptureWithPieceRemoved(int8_t(h), int8_t(RankOf(m.m_nTo)), m.m_nFrom)) continue;
            moves[n++] = m;
        }
    }
    return n;
}

bool IsDiagonalPathFreeUpRight(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n) {
    return IsDiagonalPathFree(squares, file, rank, n, 1, 1);
}

bool IsDiagonalPathFreeDownRight(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n) {
    return IsDiagonalPathFree(squares, file, rank, n, 1, -1);
}

bool IsDiagonalPathFreeUpLeft(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n) {
    return IsDiagonalPathFree(squares, file, rank, n, -1, 1);
}

bool IsDiagonalPathFreeDownLeft(const uint8_t* squares, int8_t file, int8_t rank, uint8_t n) {
    return IsDiagonalPathFree(squares, file, rank, n, -1, -1);
}
