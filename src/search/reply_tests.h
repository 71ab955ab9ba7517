// Tests that the reply orderings apply to the position after a black reply.
#pragma once

#include "board/chessboard.h"

// The one rule the FindForcedMate orderings keep of the cut-off test: under
// SH_ASSERTBLACKKINGSURROUNDED the line is given up when the black king has at
// least five flight squares before and after the reply and White has no short
// mate (one ply left: a mate in one; else a mate in two starting with a check).
// LogMoves 1 also records the rule bit for the search-tree log. The move is
// not used.
template <int LogMoves>
bool TestAssertBlackKingSurroundedCutOff(TChessboard* pPosition, const TChessMove* pMove);
