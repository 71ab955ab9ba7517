#include "board/chessboard.h"

// Empty form of the mate-threat test: reports no threat.
bool TChessboard::HasMateInOneAfterBlackPass() { return false; }

// Empty form of White's other-piece move test: assumes White has such a move.
bool TChessboard::HasWhiteMoveExceptPiece(int8_t, int8_t) { return true; }
