// Empty form of the sea-snake region refresh that the root-move filter asks,
// until the sea snake's region analysis exists. It proves nothing and drops
// no move.
#include "board/chessboard.h"

void TChessboard::RefreshSeaSnakeRegion() {}
