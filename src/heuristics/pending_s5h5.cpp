// Cautious forms of set-up services that the endgame stage, the safe-mode
// detection and the single-queen pattern call before their own code exists:
// each answers so that no heuristic is switched on or kept by it.
#include "board/chessboard.h"

// No restriction mode without the real walls of the bishop's area.
bool TChessboard::BuildSeparatedBishopRestriction(int8_t, int8_t, TSquareList64&, uint8_t, TSquareList&,
                                                  TSquareList64&) {
    return false;
}
