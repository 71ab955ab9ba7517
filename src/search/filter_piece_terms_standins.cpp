// Neutral forms of the tests the piece terms ask that other stages of the
// filter build: each answer leaves its term out (the ordering only).
#include "board/chessboard.h"

bool TChessboard::CanBlackTakeOnSquare(int8_t, int8_t) { return true; }
