#include "board/chessboard.h"

// Empty form of the pseudo-move generator: the plain per-piece moves, so no move is left out.
uint8_t TChessboard::GenerateWhitePiecePseudoMoves(uint8_t square, TChessMove* moves) {
    return GenerateWhitePieceMoves(square, moves);
}
