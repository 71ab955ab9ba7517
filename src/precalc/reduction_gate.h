// The gate a reduced position of six men or more must pass before the
// precalculated data of its piece set is asked: outside the single-queen
// mate, only at the root or after a capture or promotion, and only with
// Black's pieces blocked; below the root White keeps a queen and a capture
// did not open a blockade square.
#pragma once

#include "board/chessboard.h"

bool PassesLargeReductionGate(TChessboard& position);
