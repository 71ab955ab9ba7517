// Services of the node filter's main loop: the pawn breakthrough moves after
// a black reply and the black queen's counter-threat against a white piece
// Black could otherwise win.
#include "board/board_geometry.h"
#include "board/chessboard.h"

uint8_t TChessboard::FindPawnBreakthroughMoves(int8_t file, TChessMove* moves) {
    uint8_t n = 0;
    for (int f = file - 1; f <= file + 1; ++f) {
        if (f < 0 || f > 7) continue;
        for (int r = 1; r < 7; ++r) {
            if (m_aSquares[SquareOf(f, r)] != WP) continue;
            const uint8_t got = GenerateWhitePawnMoves(int8_t(f), int8_t(r), moves + n);
            n = uint8_t(n + RemoveIllegalWhiteMoves(moves + n, got));
        }
    }
    return n;
}

bool TChessboard::HasBlackQueenCounterThreat() const {
    int queen = -1;
    for (int s = 0; s < 64 && queen < 0; ++s)
        if (m_aSquares[s] == BQ) queen = s;
    if (queen < 0) return false;
    const int target = m_move.m_nTo & 63;
    if (m_pParent && target != queen && AreAligned(queen, target) && IsBetweenEmpty(m_aSquares, queen, target))
        return true;
    const int king = WhiteKingSquare();
    if (king >= 64 || !AreAligned(queen, king)) return false;
    // Walking from the queen to the white king: one white line piece, the
    // rest empty.
    const int step = LineStep(queen, king);
    int between = -1;
    for (int q = queen + step; q != king; q += step) {
        if (!m_aSquares[q]) continue;
        if (between >= 0) return false;
        between = q;
    }
    if (between < 0) return false;
    const uint8_t code = m_aSquares[between];
    const uint8_t kind = code & 0x1F;
    return IsWhitePiece(code) && (kind == PK_QUEEN || kind == PK_ROOK || kind == PK_BISHOP);
}
