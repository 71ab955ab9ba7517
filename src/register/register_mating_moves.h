// White's moves that the temporary register already proves to mate.
#pragma once

#include <vector>

#include "board/chess_types.h"

class TChessboard;

// White to move: the moves after which Black is mated at once or the
// temporary register knows the mate within the plies left; empty when it
// knows none.
std::vector<TChessMove> FindRegisterMatingMoves(TChessboard& position);
