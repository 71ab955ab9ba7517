#include "board/chessboard.h"

// Empty form of the blockade test: never blocked, so the precalculated data
// fall back to their cautious lookup.
bool TChessboard::IsBlackBlockedWithoutWhiteQueen(bool) { return false; }
