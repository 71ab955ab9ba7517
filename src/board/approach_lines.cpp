// Line tests toward a king: can a black piece get next to the white king in
// one move, and does a white rook or queen stand behind a square near the
// black king.
#include <algorithm>
#include <cstdlib>

#include "board/chessboard.h"

bool TChessboard::CanBlackPieceApproachWhiteKing(int8_t file, int8_t rank) const {
    const uint8_t code = m_aSquares[SquareOf(file, rank)];
    const int wf = m_nWhiteKingFile, wr = m_nWhiteKingRank;
    const int adf = std::abs(file - wf), adr = std::abs(rank - wr);
    if (code == BK) return std::max(adf, adr) == 2;
    if (code == BN) return std::max(adf, adr) <= 3 && !(adf >= 3 && adr >= 3);
    // Walks from the piece by (df, dr): true on reaching `near`, false at the
    // first occupied square or the edge.
    auto walk = [&](int df, int dr, auto near) {
        for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
            if (near(f, r)) return true;
            if (m_aSquares[SquareOf(f, r)] != 0) return false;
        }
        return false;
    };
    if (IsBlackPiece(code) && (code & 0x08)) {
        if (adf <= 1) {
            if (adr <= 1) return true;
            if (walk(0, wr > rank ? 1 : -1, [&](int, int r) { return std::abs(r - wr) <= 1; })) return true;
        } else if (adr <= 1) {
            if (walk(wf > file ? 1 : -1, 0, [&](int f, int) { return std::abs(f - wf) <= 1; })) return true;
        }
    }
    if (IsBlackPiece(code) && (code & 0x04)) {
        if (file == wf) return adr <= 2;
        if (rank == wr) return adf <= 2;
        return walk(wf > file ? 1 : -1, wr > rank ? 1 : -1,
                    [&](int f, int r) { return std::max(std::abs(f - wf), std::abs(r - wr)) == 1; });
    }
    if (IsBlackPiece(code) && (code & 0x08)) return false;
    return rank >= wr && rank <= wr + 2 && adf <= 2;
}

bool TChessboard::IsWhiteHeavyPieceBehindSquareNearBlackKing(int8_t file, int8_t rank) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    auto heavy = [&](int f, int r) { return (m_aSquares[SquareOf(f, r)] & 0x48) == 0x48; };
    if (std::abs(file - kf) <= 1 && rank != kr) {
        const int s1 = rank > kr ? 1 : -1;
        bool open = true;
        for (int r = kr + s1 + s1; r != rank && std::abs(rank - kr) > 1; r += s1)
            if (m_aSquares[SquareOf(file, r)] != 0) open = false;
        if (open)
            for (int r = rank + s1; IsOnBoard(file, r); r += s1)
                if (heavy(file, r)) return true;
    }
    if (std::abs(rank - kr) <= 1 && file != kf) {
        const int s1 = file > kf ? 1 : -1;
        for (int f = kf + s1 + s1; f != file && std::abs(file - kf) > 1; f += s1)
            if (m_aSquares[SquareOf(f, rank)] != 0) return false;
        for (int f = file + s1; IsOnBoard(f, rank); f += s1)
            if (heavy(f, rank)) return true;
    }
    return false;
}
