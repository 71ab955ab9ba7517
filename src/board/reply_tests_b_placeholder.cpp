// Empty forms of two position services that later issues build: no safe
// capture by a white line piece is reported.
#include "board/chessboard.h"

bool TChessboard::CanWhiteBishopOrQueenTakeSafely(int8_t, int8_t) { return false; }

bool TChessboard::CanWhiteRookOrQueenTakeSafely(int8_t, int8_t) { return false; }
