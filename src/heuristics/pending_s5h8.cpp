// Cautious forms of the white-blockade services until their owner builds
// them: no white piece counts as held in place and no square as held by a
// black pawn or bishop, so no white piece is ever called trapped on them.
#include "board/chessboard.h"
