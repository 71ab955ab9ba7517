// Empty form: no data are loaded, so no move is ever named.
#include "precalc/precalculated_mate_move.h"

bool FindMateMoveByPrecalculatedData(TChessboard&, uint16_t, TChessMove*) { return false; }
