// Heuristic predicates read by the post-move rules and the per-node hooks
// whose owners are not built yet; each answers so that no move is refused.
#include "board/chessboard.h"

// Empty form: the black king never counts as too free.
bool TChessboard::HasBlackKingMoreFlightsThan(uint8_t) { return false; }
