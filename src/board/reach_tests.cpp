// Reach and mobility tests that answer from geometry and attack tests alone.
#include "board/chessboard.h"

bool TChessboard::HasFlightSquareFrom(int8_t file, int8_t rank) {
    // The piece on the square is lifted so that lines through it count.
    const uint8_t square = SquareOf(file, rank);
    const uint8_t code = m_aSquares[square];
    m_aSquares[square] = 0;
    bool found = false;
    for (int df = -1; df <= 1 && !found; ++df) {
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            if (IsBlackPiece(m_aSquares[SquareOf(f, r)])) continue;
            if (!IsSquareAttackedByWhite(int8_t(f), int8_t(r))) {
                found = true;
                break;
            }
        }
    }
    m_aSquares[square] = code;
    return found;
}
