// Small position tests of the start-position analysis, the searches and the
// move filters: black pawn moves, a lone mobile black heavy piece, knights
// that alone guard the squares by the black king, pin-respecting mobility of
// a white piece, and open lines to the own king.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Strips the MARK bit so that a marked piece compares equal to its plain code; a raw comparison
// such as the push test in HasBlackPawnMove tells the two apart on purpose.
uint8_t Unmarked(uint8_t code) { return uint8_t(code & ~MARK); }

int SignOf(int v) { return (v > 0) - (v < 0); }

// False for a square paired with itself, so AreLinesToOwnKingAndSquareOpen rejects the king as its
// own line piece.
bool SharesLine(int a, int b) {
    const int df = std::abs(FileOf(a) - FileOf(b)), dr = std::abs(RankOf(a) - RankOf(b));
    return a != b && (df == 0 || dr == 0 || df == dr);
}

// The mask drops the colour, so callers must test that first.
bool IsOfficer(uint8_t code) {
    const uint8_t kind = code & 0x1F;
    return kind == PK_BISHOP || kind == PK_ROOK || kind == PK_QUEEN || kind == PK_KNIGHT;
}

} // namespace

// Corners may come in either order, but points on the border fail. For (1,5) and (4,2), the point
// (3,3) passes and (4,3) does not; corners sharing a file or rank enclose nothing.
bool IsStrictlyBetweenCorners(int8_t x, int8_t y, int8_t x1, int8_t y1, int8_t x2, int8_t y2) {
    const bool betweenX = (x1 < x && x < x2) || (x2 < x && x < x1);
    const bool betweenY = (y1 < y && y < y2) || (y2 < y && y < y1);
    return betweenX && betweenY;
}

bool TChessboard::HasBlackPawnMove() const {
    // No early exit on the piece count: it leaves out blocked-marked pawns, which still take.
    for (int f = 0; f < 8; ++f) {
        // Stopping at rank 1 keeps s - 8 and s - 9 on the board.
        for (int r = 6; r >= 1; --r) {
            const int s = SquareOf(f, r);
            if (Unmarked(m_aSquares[s]) != BP) continue;
            if (m_aSquares[s] == BP && m_aSquares[s - 8] == 0) return true; // only an unmarked pawn pushes
            // The file guards stop wrap-around: from square 16 on file 0, s - 9 is 7, on file 7
            // two ranks lower.
            if (f > 0 && IsWhitePiece(m_aSquares[s - 9])) return true;
            if (f < 7 && IsWhitePiece(m_aSquares[s - 7])) return true;
        }
    }
    return false;
}

bool TChessboard::IsLoneMobileBlackHeavyPieceWithKingConfined() {
    TSquareList mobile{};
    const uint8_t n = ListMobileBlackPieces(0, &mobile);
    if (n != 1 || mobile.m_nCount != 1) return false;
    // Both bits of 0x88 must be set; a nonzero test would also accept a code that has just one.
    if ((m_aSquares[mobile.m_aSquares[0]] & 0x88) != 0x88) return false;
    return !HasFlightSquareFrom(int8_t(m_nBlackKingFile), int8_t(m_nBlackKingRank));
}

// Each knight found needs one square by the king that it alone attacks, and one failing knight
// decides the result. With no knights the answer is true.
bool TChessboard::AreWhiteKnightsSoleGuardsNearBlackKing() const {
    uint8_t knights[2];
    int count = 0;
    if (m_bPieceSquaresValid) {
        for (int i = 0; i < std::min<int>(m_aPieceCounts[PC_WN], 2); ++i) knights[count++] = m_aWhitePieceSquares[WPS_KNIGHT1 + i];
    } else {
        // Without a valid table its knight slots may be stale: read the board.
        for (int s = 0; s < 64 && count < 2; ++s)
            if (Unmarked(m_aSquares[s]) == WN) knights[count++] = uint8_t(s);
    }
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    for (int i = 0; i < count; ++i) {
        const int n = knights[i];
        if (n >= 64) return false;
        const int f = FileOf(n), h = RankOf(n);
        const int df = std::abs(f - kf), dr = std::abs(h - kr), dist = std::max(df, dr);
        const int sf = SignOf(kf - f), sr = SignOf(kr - h);
        // From three files and three ranks away no jump lands beside the king: a knight on (0,0)
        // with the king on (3,3) reaches (1,2) and (2,1), both still two away.
        if (dist > 3 || (df == 3 && dr == 3)) return false;
        int guards[2][2];
        int g = 0;
        if (f == kf) {
            if (!IsOnBoard(0, h + 2 * sr)) return false;
            // On a shared file, both forward jumps land beside the king: from (4,2) towards a king
            // on (4,5) they are (3,4) and (5,4). An off-board file is skipped in the loop below.
            guards[g][0] = f - 1, guards[g++][1] = h + 2 * sr;
            guards[g][0] = f + 1, guards[g++][1] = h + 2 * sr;
        } else if (h == kr) {
            if (!IsOnBoard(f + 2 * sf, 0)) return false;
            guards[g][0] = f + 2 * sf, guards[g++][1] = h - 1;
            guards[g][0] = f + 2 * sf, guards[g++][1] = h + 1;
        } else if (dist == 3 && df == 3) {
            // Three files away, only the long step along the files gets close enough: from (1,2)
            // to a king on (4,3), (3,3) touches the king and (2,4) does not.
            guards[g][0] = f + 2 * sf, guards[g++][1] = h + sr;
        } else if (dist == 3 && dr == 3) {
            guards[g][0] = f + sf, guards[g++][1] = h + 2 * sr;
        } else {
            guards[g][0] = f + sf, guards[g++][1] = h + 2 * sr;
            guards[g][0] = f + 2 * sf, guards[g++][1] = h + sr;
        }
        bool accepted = false;
        for (int k = 0; k < g && !accepted; ++k) {
            if (!IsOnBoard(guards[k][0], guards[k][1])) continue;
            uint8_t attackers[32];
            const uint8_t c = ListWhiteAttackersWithXRays(int8_t(guards[k][0]), int8_t(guards[k][1]), attackers);
            // The list must hold this knight and nothing else; & 63 reduces the entry to its
            // square number.
            accepted = c == 1 && (attackers[0] & 63) == n;
        }
        if (!accepted) return false;
    }
    return true;
}

bool TChessboard::CanWhitePieceMoveIgnoringCheck(uint8_t square) {
    if (square >= 64) return false;
    const int f = FileOf(square), r = RankOf(square);
    const uint8_t code = Unmarked(m_aSquares[square]);
    // A step onto (tf, tr) that holds no white piece and keeps the pins.
    const auto step = [&](int tf, int tr) {
        if (!IsOnBoard(tf, tr)) return false;
        const uint8_t to = SquareOf(tf, tr);
        return !IsWhitePiece(m_aSquares[to]) && !DoesWhiteMoveBreakPin(square, to);
    };
    switch (code) {
    case WK: {
        bool free = false;
        const uint8_t saved = m_aSquares[square];
        // The king is lifted so that it does not shield the square behind it: with a black rook on
        // a1 and the king on d1, e1 would otherwise look free. The loops end through the flag
        // rather than a return, so the saved byte, mark included, is put back.
        m_aSquares[square] = 0;
        for (int df = -1; df <= 1 && !free; ++df)
            for (int dr = -1; dr <= 1 && !free; ++dr) {
                const int tf = f + df, tr = r + dr;
                if ((df || dr) && IsOnBoard(tf, tr) && !IsWhitePiece(m_aSquares[SquareOf(tf, tr)]) &&
                    !IsSquareAttackedByBlack(int8_t(tf), int8_t(tr)))
                    free = true;
            }
        m_aSquares[square] = saved;
        return free;
    }
    case WP:
        // The double step needs no test of its own: it requires the same empty square and stays on
        // the same file.
        if (r < 7 && m_aSquares[square + 8] == 0 && !DoesWhiteMoveBreakPin(square, uint8_t(square + 8))) return true;
        if (r < 7 && f > 0 && IsBlackPiece(m_aSquares[square + 7]) && !DoesWhiteMoveBreakPin(square, uint8_t(square + 7)))
            return true;
        return r < 7 && f < 7 && IsBlackPiece(m_aSquares[square + 9]) &&
               !DoesWhiteMoveBreakPin(square, uint8_t(square + 9));
    case WR:
    case WQ:
        // One step per direction is enough, since a longer slide must first cross that square and
        // keeps to the same line. A queen that fails here falls through to the diagonals.
        if (step(f - 1, r) || step(f + 1, r) || step(f, r - 1) || step(f, r + 1)) return true;
        if (code == WR) return false;
        [[fallthrough]];
    case WB:
        return step(f - 1, r - 1) || step(f - 1, r + 1) || step(f + 1, r - 1) || step(f + 1, r + 1);
    case WN: {
        // A knight's jump leaves any pin line, so one pin test covers all its targets.
        if (IsWhitePieceImmobilisedByPin(int8_t(f), int8_t(r))) return false;
        for (const auto& j : kKnightJumpsClockwise)
            if (IsOnBoard(f + j[0], r + j[1]) && !IsWhitePiece(m_aSquares[SquareOf(f + j[0], r + j[1])])) return true;
        return false;
    }
    default:
        return false;
    }
}

bool TChessboard::AreLinesToOwnKingAndSquareOpen(uint8_t p, uint8_t a) const {
    if (p >= 64 || a >= 64 || !SharesLine(p, a)) return false;
    // Any p that holds no white piece, an empty square included, is measured against the black
    // king.
    const int king = IsWhitePiece(m_aSquares[p]) ? WhiteKingSquare() : BlackKingSquare();
    if (!SharesLine(p, king) || !IsBetweenEmpty(m_aSquares, p, king)) return false;
    return IsBetweenEmpty(m_aSquares, p, a);
}

bool TChessboard::IsOnlyUnwatchedBlackOfficerRookNextToKing() const {
    const uint8_t* c = m_aPieceCounts;
    const int officers = c[PC_BB] + c[PC_BR] + c[PC_BQ] + c[PC_BN];
    if (!m_pContext || officers != m_pContext->m_nWatchedFigureCount + 1) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = Unmarked(m_aSquares[s]);
        if (!IsBlackPiece(code) || !IsOfficer(code)) continue;
        // Watched squares are skipped; each officer left over must be a rook on a square touching
        // the king, or the test fails.
        if (std::find(m_aWatchedFigures, m_aWatchedFigures + 8, uint8_t(s)) != m_aWatchedFigures + 8) continue;
        if (code != BR || std::max(std::abs(FileOf(s) - kf), std::abs(RankOf(s) - kr)) > 1) return false;
    }
    return true;
}
