// Empty form of the deep test whether Black's king can walk round a pin of
// its pawn; until it is built the pin is taken to hold, as White's stopping
// moves were counted before.
#include "board/chessboard.h"

bool TChessboard::DoesBlackBreakPinOfPawn(const TChessMove&, uint8_t, uint8_t) { return false; }
