// The cheap proof of a root move in the first pass of the root driver: every
// black reply must be answered by what is already known (the temporary
// register, a white move into a known mate) or by a fixed-depth mate test.
#pragma once

#include "board/chessboard.h"

// On the position after White's root move (Black to move). True: the move
// mates within the plies left.
bool QuickProveRootMove(TChessboard& child);
