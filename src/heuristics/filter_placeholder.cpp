// Empty forms of the heuristic services the root-move filter needs until the
// special-heuristic set-up and its predicates are built.
#include "solver/root_filter.h"

// Empty form: the material pattern is never recognised.
bool TChessboard::IsBishopsAgainstRookPawnsOnly() const {
    return false;
}

// Empty forms: no sea-snake pattern is detected.
uint8_t TChessboard::DetectSeaSnakePattern(uint8_t, TChessMove*) {
    return 0;
}
bool TChessboard::DetectSeaSnakePatternAfterOneMove() {
    return false;
}
