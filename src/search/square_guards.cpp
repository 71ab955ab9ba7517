// Whether a white piece other than the king, and other than the piece on
// the square, guards the square or can step onto it with one legal move.
#include "board/chessboard.h"

bool TChessboard::IsSquareGuardedByOtherWhitePiece(int8_t file, int8_t rank, uint8_t* /*buffer*/) {
    const uint8_t t = SquareOf(file, rank);
    uint8_t out = kNoSquare;
    // Attacks by pieces and pawns, a pin along the line allowed; a piece
    // never attacks its own square.
    if (FindUnpinnedWhiteAttackerExceptKing(file, rank, &out) != 0) return true;
    if (m_aSquares[t] != 0) return false;
    // A pawn push or double step onto the empty square. (The rook castling
    // puts on d1 or f1 already attacks it along the free first rank.)
    if (rank >= 2) {
        const uint8_t below = uint8_t(t - 8);
        if (m_aSquares[below] == WP && !DoesWhiteMoveBreakPin(below, t)) return true;
        if (rank == 3 && m_aSquares[below] == 0 && m_aSquares[t - 16] == WP && !DoesWhiteMoveBreakPin(uint8_t(t - 16), t))
            return true;
    }
    return false;
}
