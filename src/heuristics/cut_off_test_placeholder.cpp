// Empty form of the special-heuristic cut-off test until it is built: no rule
// fires, so no reply is ever cut off.
#include "heuristics/cut_off_test.h"

// Empty form until the cut-off test is built: "go on".
template <int LogMoves> uint8_t TestSpecialHeuristicsCutOff(TChessboard*, TChessMove*) {
    return 0;
}

template uint8_t TestSpecialHeuristicsCutOff<0>(TChessboard*, TChessMove*);
template uint8_t TestSpecialHeuristicsCutOff<1>(TChessboard*, TChessMove*);
