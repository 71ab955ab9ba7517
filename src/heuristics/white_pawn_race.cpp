// Whether a white pawn on the seventh rank wins its race to promotion.
#include "board/chessboard.h"

bool TChessboard::IsWhitePawnRaceWon(uint8_t pawnSquare) {
    if (pawnSquare >= 64 || m_aSquares[pawnSquare] != WP) return false;
    const int f = FileOf(pawnSquare), r = RankOf(pawnSquare);
    if (r != 6 || m_shPliesLeft < 1) return false;
    // A promotion square the pawn can reach at once and Black does not cover.
    if (m_aSquares[SquareOf(f, 7)] == 0 && !IsSquareAttackedByBlack(int8_t(f), 7)) return true;
    for (int side = -1; side <= 1; side += 2) {
        const int t = f + side;
        if (t < 0 || t > 7) continue;
        const uint8_t code = m_aSquares[SquareOf(t, 7)];
        if (IsBlackPiece(code) && code != BK && !IsSquareAttackedByBlack(int8_t(t), 7)) return true;
    }
    // Otherwise the race against the black king and Black's pieces.
    return IsWhitePawnUnstoppable(pawnSquare);
}
