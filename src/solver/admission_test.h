// The test every white move passes before its child position is searched in
// the heuristic pass: the post-move rules of the special heuristics (the one
// body the white nodes use too) refuse moves not worth searching and adjust
// two markers of the child.
#pragma once

#include "board/chessboard.h"

// On the child after MakeWhiteMove (its parent is the position before the
// move). True: search it; false: the caller counts the move as open. May
// clear SH_SWEEPINGWHITEROOK in the child and set state flag 0x2000.
// LogMoves records the deciding heuristic; WriteLine also writes the child's
// "doubtful" line into the search-tree log (the root workers write none).
template <bool LogMoves, bool WriteLine = LogMoves>
bool AdmitWhiteMove(TChessboard& child);

extern template bool AdmitWhiteMove<false, false>(TChessboard&);
extern template bool AdmitWhiteMove<true, true>(TChessboard&);
extern template bool AdmitWhiteMove<true, false>(TChessboard&);
