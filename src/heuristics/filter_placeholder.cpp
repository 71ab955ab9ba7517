// Empty forms of the heuristic services the root-move filter needs until the
// special-heuristic set-up and its predicates are built.
#include "solver/root_filter.h"

// Empty forms: no sea-snake pattern is detected.
uint8_t TChessboard::DetectSeaSnakePattern(uint8_t, TChessMove*) {
    return 0;
}
bool TChessboard::DetectSeaSnakePatternAfterOneMove() {
    return false;
}
