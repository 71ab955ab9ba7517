// Empty form until the register look-up of mating moves is built: it names no
// move, so nothing is ever taken as proven without a search.
#include "register/register_mating_moves.h"

std::vector<TChessMove> FindRegisterMatingMoves(TChessboard&) { return {}; }
