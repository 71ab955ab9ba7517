// Empty form of the single-queen candidate test until the position services
// build it: no reduction is claimed, so the window's details fall back to the
// other sources.
#include "board/chessboard.h"

bool TChessboard::IsSingleQueenMateCandidate() {
    return false;
}
