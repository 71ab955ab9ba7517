// Cautious forms of services other subsystems own, until they are built:
// answers that keep the cut-off rules from firing.
#include "board/board_geometry.h"
#include "board/chessboard.h"

// Cautious form: the flight counts as covered, so the king's room alone
// never decides.
bool TChessboard::IsFlightSquareXRayedByWhite(uint8_t) { return true; }

