// Cautious forms of services that the blocked-figure analysis and the late
// rules of the start-position analysis ask but that are built elsewhere:
// each gives the answer that switches nothing on and prunes nothing.
#include "board/chessboard.h"
#include "heuristics/heuristic_analysis.h"

// No watched figure counts as guarding, so no white piece is held by one.
bool TChessboard::DoesWatchedFigureGuardSquare(uint8_t) {
    return false;
}

// Patterns of the late rules: none is recognised, so no heuristic is chosen
// by them.
bool TChessboard::DetectSurroundedKingPattern(uint8_t) { return false; }
uint8_t TChessboard::DetectQueenAgainstPawnShield() { return 0; }
uint8_t TChessboard::CountKingNeighboursOnWhiteRookLines() { return 0; }
uint8_t TChessboard::DetectSeaSnakeByReplies() { return 0; }
bool TChessboard::TestPromotedQueenMaterialCase() { return false; }
bool TChessboard::TestPromotedQueenPawnCase() { return false; }
// True keeps the rook-behind-the-defender rule from firing.
bool TChessboard::TestWhiteQueenLines() { return true; }
bool TChessboard::DetectSweepingWhiteRook() { return false; }
bool TChessboard::IsSweepingRookPreferred() { return false; }
int8_t TChessboard::GetNearCornerLimit() { return 0; }
bool TChessboard::DetectBlackPawnBarrier() { return false; }
uint8_t TChessboard::CountWatchedBlackPawns() { return 0; }
void TChessboard::AdjustFindForcedMateForPromotion() {}

// No key-move position: no key figure and no watched figures come from it.
TChessboard* TChessboard::FindKeyMovePosition() { return nullptr; }
void TChessboard::SetDontLetFigureUnblockList(const TSquareList&) {}
// Neither 0 nor 1, the two counts on which the closing rules act.
uint8_t TChessboard::CountWhiteOfficersWithSafeMove() { return 2; }
void TChessboard::RemoveSeaSnakeSquaresFromWatchedList() {}
void TChessboard::TuneAssertBlackKingSurrounded() {}
