// Empty forms of heuristic predicates until their subsystems are built. Each
// answers so that no rule fires and no extra probe runs: the probes that read
// them only ever prove mates, so skipping them loses speed, never a move.
#include "board/chessboard.h"

// Empty form until the predicates are built: nothing appended.
uint8_t TChessboard::AddCapturesOnSquare(uint8_t, uint8_t count, TChessMove*) {
    return count;
}

// Empty form until the predicates are built: no capture probe candidate.
uint8_t TChessboard::SelectCaptureProbeCandidates(TChessMove*) {
    return 0;
}

// Empty form of a predicate the heuristic relaxation asks: it answers so that
// its test does not hold (the relaxation then takes its plainer way).
uint8_t TChessboard::CountWhitePiecesWithinFourOfBlackKing() const {
    return 255;
}

// Empty form until Black's immediate captures after a white move are
// evaluated: Black is taken to keep counterplay, so no black move counts as
// unsound on its account.
bool TChessboard::DoesBlackKeepCounterplayAfterEveryWhiteMove() {
    return true;
}
