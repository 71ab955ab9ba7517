// Empty forms of heuristic predicates until their subsystems are built. Each
// answers so that no rule fires and no extra probe runs: the probes that read
// them only ever prove mates, so skipping them loses speed, never a move.
#include "board/chessboard.h"

// Empty form until the predicates are built: nothing appended.
uint8_t TChessboard::AddCapturesOnSquare(uint8_t, uint8_t count, TChessMove*) {
    return count;
}

// Empty form until the predicates are built: no knight counts as trapped.
bool TChessboard::AreAllNeighbourSquaresPawnBlocked(uint8_t) {
    return false;
}

// Empty form until the predicates are built: the path counts as obstructed.
uint8_t TChessboard::CountPathObstaclesToBlackKing(int8_t, int8_t) const {
    return 255;
}

// Empty form until the predicates are built: no quick mate proven.
bool TChessboard::DoesWhiteMoveForceQuickMate(TChessMove) {
    return false;
}

// Empty form until the predicates are built: no promotion offered.
uint8_t TChessboard::GenerateWhitePawnQueenPromotions(TChessMove*, uint8_t) {
    return 0;
}

// Empty form until the predicates are built: no quick mate proven.
bool TChessboard::HasKingOppositionQuickMate() {
    return false;
}

// Empty form until the predicates are built: no mate proven.
bool TChessboard::HasMateInFourAfterBlackPass() {
    return false;
}

// Empty form until the predicates are built: every piece counts as placed.
bool TChessboard::IsNearBlackKingFileOrRank(int8_t, int8_t) {
    return true;
}

// Empty forms until the predicates are built: no piece counts as trapped.
bool TChessboard::IsWhiteQueenTrappedByPawns(uint8_t) {
    return false;
}
bool TChessboard::IsWhiteRookTrappedByPawns(uint8_t) {
    return false;
}

// Empty form until the predicates are built: no capture probe candidate.
uint8_t TChessboard::SelectCaptureProbeCandidates(TChessMove*) {
    return 0;
}

// Empty form until the sea-snake search is built: no mate proven.
bool TChessboard::FindSeaSnakeMateStep(uint8_t, uint8_t, uint8_t) {
    return false;
}

// Empty form of a predicate the heuristic relaxation asks: it answers so that
// its test does not hold (the relaxation then takes its plainer way).
uint8_t TChessboard::CountWhitePiecesWithinFourOfBlackKing() const {
    return 255;
}
