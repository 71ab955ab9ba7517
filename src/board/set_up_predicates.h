// Set-up predicates of the position core that share a name with a heuristic
// rule of another form.
#pragma once

#include "board/chessboard.h"

namespace set_up {

// Few black pieces next to the black king: none in a corner, fewer than 2 on
// the edge, fewer than 4 elsewhere (the heuristic rule of the same name also
// asks White's material).
bool HasBlackKingFewOwnNeighbours(const TChessboard& b);

} // namespace set_up
