// Lines and neighbourhoods between White's pieces and the black king that the
// set-up rules and the surround rule read. Static tests: nothing is played.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Visits the white queen and rooks: the piece-square table when it is valid,
// else a board scan from a1 upward. The callback returns true to stop.
template <class F>
bool AnyWhiteHeavyPiece(const TChessboard& b, F&& f) {
    if (b.m_bPieceSquaresValid) {
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        if (b.m_aPieceCounts[PC_WQ] && q < 64 && b.m_aSquares[q] == WQ && f(q)) return true;
        for (int i = 0; i < 2 && i < b.m_aPieceCounts[PC_WR]; ++i) {
            const uint8_t r = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
            if (r < 64 && b.m_aSquares[r] == WR && f(r)) return true;
        }
        // More heavy pieces than the table holds: the scan finds the rest.
        if (b.m_aPieceCounts[PC_WQ] <= 1 && b.m_aPieceCounts[PC_WR] <= 2) return false;
    }
    for (uint8_t s = 0; s < 64; ++s)
        if ((b.m_aSquares[s] == WQ || b.m_aSquares[s] == WR) && f(s)) return true;
    return false;
}

// Every square strictly between two squares of one rank is empty.
bool IsRankPathEmpty(const uint8_t* squares, int rank, int fromFile, int toFile) {
    const int step = Sign(toFile - fromFile);
    for (int f = fromFile + step; f != toFile; f += step)
        if (squares[SquareOf(f, rank)]) return false;
    return true;
}

} // namespace

bool TChessboard::IsQueenOnBlackKingLine(uint8_t queen) {
    if (queen >= 64 || m_aSquares[queen] != WQ) return false;
    const uint8_t king = BlackKingSquare();
    return AreAligned(queen, king) && IsBetweenEmpty(m_aSquares, queen, king);
}

bool TChessboard::IsWhiteMajorOnBlackKingLine() {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    const uint8_t king = BlackKingSquare();
    return AnyWhiteHeavyPiece(*this, [&](uint8_t s) {
        const int f = FileOf(s), r = RankOf(s);
        if (f == kf) return IsBetweenEmpty(m_aSquares, s, king);
        // Two ranks off: the piece reaches the king's file along its rank.
        if (std::abs(r - kr) == 2) return IsRankPathEmpty(m_aSquares, r, f, kf) && m_aSquares[SquareOf(kf, r)] == 0;
        return false;
    });
}

bool TChessboard::IsFlightSquareXRayedByWhite(uint8_t square) {
    if (square >= 64) return true; // no square to judge: the flight counts as covered
    return IsSquareAttackedByWhiteWithXRay(int8_t(FileOf(square)), int8_t(RankOf(square)));
}

uint8_t TChessboard::CountWhitePiecesWithinFourOfBlackKing() const {
    uint8_t n = 0;
    for (int r = m_nBlackKingRank - 4; r <= m_nBlackKingRank + 4; ++r)
        for (int f = m_nBlackKingFile - 4; f <= m_nBlackKingFile + 4; ++f) {
            if (!IsOnBoard(f, r)) continue;
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            if (IsWhitePiece(code) && code != WP) ++n;
        }
    return n;
}
