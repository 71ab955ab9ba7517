// Heuristic predicates read by the post-move rules and the per-node hooks
// whose owners are not built yet; each answers so that no move is refused.
#include "board/chessboard.h"

// Empty form: the black king never counts as too free.
bool TChessboard::HasBlackKingMoreFlightsThan(uint8_t) { return false; }

// Empty form: the black king never counts as too free.
bool TChessboard::HasBlackKingMoreFlightsThanEdgeOnce(uint8_t) { return false; }

// Empty form: no flights counted, so no limit is exceeded.
uint8_t TChessboard::CountBlackKingFlightsWithPatterns(uint8_t, uint8_t) { return 0; }

// Empty form: no flights counted, so no limit is exceeded.
uint8_t TChessboard::CountBlackKingFlightsEdgeHalf(uint8_t, uint8_t) { return 0; }

// Empty form: no central flight found.
bool TChessboard::HasBlackKingCentralFlight() { return false; }

// Empty form: no hanging neighbour found.
bool TChessboard::IsBlackKingNeighbourPieceHanging() { return false; }

// Empty form: no black piece is traced back to a promotion.
bool TChessboard::CheckBlackPawnHistoryOnSquare(uint8_t) { return false; }
