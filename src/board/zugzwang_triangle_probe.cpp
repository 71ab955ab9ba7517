#include "board/chessboard.h"

// Empty form until the zugzwang-triangle probe is built: every queen move passes.
bool TChessboard::TestZugzwangTriangleQueenMove(TChessMove) { return true; }
