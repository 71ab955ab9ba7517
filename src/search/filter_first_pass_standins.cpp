// Cautious forms of services the first pass asks and that are not built
// yet. They only ever keep a scoring rule silent.
#include "board/chessboard.h"

// No rook is known to hold the king: the rook-and-minor analysis stays off.
uint8_t TChessboard::CountRooksHoldingBlackKing() const { return 0; }
