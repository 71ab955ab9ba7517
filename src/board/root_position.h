// The first position of a position's parent chain, as the window's threads
// name it.
#pragma once

#include "board/chessboard.h"

inline const TChessboard* GetRootPosition(const TChessboard& position) { return position.GetTopmostAncestor(); }
