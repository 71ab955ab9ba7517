// Cautious forms of services that other parts of the set-up build: each
// answers so that no heuristic is switched on and nothing is proven.
#include "board/chessboard.h"

// Until the node-filter search is built: Black can always take back, so no
// figure qualifies as a key figure.
bool TChessboard::CanBlackCaptureOnSquareWithoutMate(int8_t, int8_t) {
    return true;
}

// No text gives this count's rule yet: as many as can be, so the white
// king's march is never allowed by it.
uint8_t TChessboard::CountBlackPiecesWithSafeMoveDLFU() {
    return 255;
}

// No text gives the race rule yet: no pawn race counts as won.
bool TChessboard::IsWhitePawnRaceWon(uint8_t) {
    return false;
}
