// Empty form of the queen-guarded-squares key of the single-queen mate
// pattern: no target square (255), so the target search sets up nothing.
#include "board/chessboard.h"

uint32_t TChessboard::MakeQueenGuardedSquaresKey() const { return 255; }
