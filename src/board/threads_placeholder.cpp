// Empty form of a position-core count that the threaded root driver's
// thread-count request reads; it only steers that request.
#include "board/chessboard.h"

// Empty form until the position core's count is built: no mobile pawn.
uint8_t TChessboard::CountMobileWhitePawns() { return 0; }
