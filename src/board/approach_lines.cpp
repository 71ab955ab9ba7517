// Line tests toward a king: can a black piece get next to the white king in
// one move, and does a white rook or queen stand behind a square near the
// black king.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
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

bool TChessboard::IsLineBackedByWhiteHeavyPiece(int8_t file, int8_t rank) const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    // The first piece met going away from the king decides: a piece between
    // blocks the line.
    auto backed = [&](int df, int dr) {
        for (int f = file + df, r = rank + dr; IsOnBoard(f, r); f += df, r += dr) {
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            if (code) return code == WR || code == WQ;
        }
        return false;
    };
    if (std::abs(file - kf) <= 1 && rank != kr && backed(0, rank > kr ? 1 : -1)) return true;
    if (std::abs(rank - kr) <= 1 && file != kf && backed(file > kf ? 1 : -1, 0)) return true;
    return false;
}

bool TChessboard::HasBlackKingFlightWithWhiteQueenOn(uint8_t square) {
    const uint8_t q0 = m_aWhitePieceSquares[WPS_QUEEN];
    // No queen (255) or a slot naming a square the queen has left: nothing is
    // lifted there, so nothing is put there afterwards that was not there.
    const bool hadQueen = q0 < 64 && m_aSquares[q0] == WQ;
    const uint8_t before = m_aSquares[square];
    m_aWhitePieceSquares[WPS_QUEEN] = square;
    if (hadQueen) m_aSquares[q0] = 0;
    m_aSquares[square] = WQ;
    bool flight = false;
    for (int df = -1; df <= 1 && !flight; ++df)
        for (int dr = -1; dr <= 1 && !flight; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r) || IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
            flight = !IsSquareAttackedByWhite(int8_t(f), int8_t(r));
        }
    m_aWhitePieceSquares[WPS_QUEEN] = q0;
    m_aSquares[square] = before;
    if (hadQueen) m_aSquares[q0] = WQ;
    return flight;
}

// The record's head: M, C1, C2, the queen's square, the pinned rook and its
// two interposing squares. The caller keeps the bytes after these.
void TChessboard::FindBoxSquaresAroundBlackKing(uint8_t* pBox, uint8_t queenSquare) {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const int af = FileOf(queenSquare), ar = RankOf(queenSquare);
    pBox[0] = 255;
    pBox[3] = 255;
    const int dx = kf - af, dy = kr - ar;
    // Off the king's diagonals the walk toward the king below would never
    // arrive: such a square is refused like one on the king's file or rank.
    if (dx == 0 || dy == 0 || std::abs(dx) != std::abs(dy)) return;
    const int mf = af - dx, mr = ar - dy;
    if (!IsOnBoard(mf, mr) || IsWhitePiece(m_aSquares[SquareOf(mf, mr)])) return;
    const auto openBetween = [&](int a, int b) {
        if (a == b) return true;
        const int step = LineStep(a, b);
        for (int g = a + step; g != b; g += step)
            if (m_aSquares[g] != 0) return false;
        return true;
    };
    const int m = SquareOf(mf, mr), a = queenSquare, k = BlackKingSquare();
    if (!openBetween(m, a)) return;
    pBox[3] = uint8_t(a);
    // A corner survives when the queen gets there, sees M and the king, and
    // leaves the king no flight from there.
    const auto corner = [&](int c) -> uint8_t {
        if (IsWhitePiece(m_aSquares[c]) || !openBetween(a, c) || !openBetween(c, m) || !openBetween(c, k)) return 255;
        return HasBlackKingFlightWithWhiteQueenOn(uint8_t(c)) ? 255 : uint8_t(c);
    };
    pBox[1] = corner(SquareOf(kf, mr));
    pBox[2] = corner(SquareOf(mf, kr));
    const int step = LineStep(a, k);
    int g = a + step;
    while (g != k && !IsBlackPiece(m_aSquares[g])) g += step;
    if (m_aSquares[g] != BR) return;
    pBox[0] = uint8_t(m);
    pBox[4] = uint8_t(g);
    pBox[5] = SquareOf(kf, RankOf(g));
    pBox[6] = SquareOf(FileOf(g), kr);
    if (pBox[1] == 255 && pBox[2] == 255) pBox[0] = 255;
}
