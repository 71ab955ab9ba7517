// Cautious form of a heuristic predicate the verdict on a White candidate
// asks, until the predicate is built: no white blockade holds.
#include "board/chessboard.h"

bool TChessboard::IsWhiteBlockadeBelowSquare(int8_t, int8_t) { return false; }
