#include "board/chessboard.h"

// Empty form of White's other-piece move test: assumes White has such a move.
bool TChessboard::HasWhiteMoveExceptPiece(int8_t, int8_t) { return true; }
