// Single-queen mate pattern: detection and the blockade lists it needs.
#include "board/chessboard.h"

bool TChessboard::DetectSingleQueenMate() {
    // The pattern detection comes with the heuristic predicates; until then no pattern is found.
    return false;
}

void TChessboard::ClassifyPiecesForBlockade(TSquareList64& listA, TSquareList64& listB) const {
    // The blockade classification comes with the heuristic set-up; until then both lists stay empty.
    listA.Clear();
    listB.Clear();
}
