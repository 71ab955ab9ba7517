// Before a pawn's double step: which enemy pawns could take it en passant.
// A double step that discovers a check no en passant capture can parry
// leaves none.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

bool IsPathEmpty(const uint8_t* sq, int f1, int r1, int f2, int r2) {
    const int df = (f2 > f1) - (f2 < f1), dr = (r2 > r1) - (r2 < r1);
    for (int f = f1 + df, r = r1 + dr; f != f2 || r != r2; f += df, r += dr)
        if (sq[SquareOf(f, r)] != 0) return false;
    return true;
}

} // namespace

uint8_t TChessboard::ListEnPassantCapturersOfDoubleStep(const TChessMove& move, uint8_t* out) {
    const bool white = IsWhiteToMove();
    const int f = FileOf(move.m_nTo);
    const int startRank = white ? 1 : 6;
    const int kf = white ? m_nBlackKingFile : m_nWhiteKingFile;
    const int kr = white ? m_nBlackKingRank : m_nWhiteKingRank;
    auto straightBeyond = [&](int df) {
        return white ? IsWhiteRookOrQueenFirstOnRay(int8_t(f), int8_t(startRank), int8_t(df), 0)
                     : IsBlackRookOrQueenFirstOnRay(int8_t(f), int8_t(startRank), int8_t(df), 0);
    };
    auto diagonalBeyond = [&](int df, int dr) {
        return white ? IsWhiteBishopOrQueenFirstOnRay(int8_t(f), int8_t(startRank), int8_t(df), int8_t(dr))
                     : IsBlackBishopOrQueenFirstOnRay(int8_t(f), int8_t(startRank), int8_t(df), int8_t(dr));
    };
    if (kr == startRank && kf != f && IsPathEmpty(m_aSquares, kf, kr, f, startRank) &&
        straightBeyond(f > kf ? 1 : -1))
        return 0;
    if (kf != f && std::abs(kf - f) == std::abs(kr - startRank) && IsPathEmpty(m_aSquares, kf, kr, f, startRank) &&
        diagonalBeyond(f > kf ? 1 : -1, startRank > kr ? 1 : -1))
        return 0;
    const int rank = white ? 3 : 4;
    const uint8_t enemyPawn = white ? BP : WP;
    // By kind: a pawn the set-up marked as blocked (0x20) still takes en passant.
    auto isEnemyPawn = [&](int s) { return IsPawnKindOf(m_aSquares[s], enemyPawn); };
    uint8_t n = 0;
    if (f > 0 && isEnemyPawn(SquareOf(f - 1, rank))) out[n++] = SquareOf(f - 1, rank);
    if (f < 7 && isEnemyPawn(SquareOf(f + 1, rank))) out[n++] = SquareOf(f + 1, rank);
    return n;
}
