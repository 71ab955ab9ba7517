// Cautious forms of set-up services the start-position analysis asks whose
// rules are not settled yet: each answers the way that switches no heuristic
// on, keeps none and proves nothing, so the plain search's answers stand.
#include "board/chessboard.h"
#include "heuristics/heuristic_analysis.h"

// No further blockade, triangle-square or single-queen rule fires.
void TChessboard::ApplyBlockadeAndTriangleRules(uint8_t, TProbeCache*) {}

// No pawn wedge: the walled-king case keeps its stricter counts.
uint8_t TChessboard::DetectPawnWedgeNearBlackKing() { return 0; }

// Patterns of the late rules: none is recognised, so no heuristic is chosen
// by them.
bool TChessboard::DetectSurroundedKingPattern(uint8_t) { return false; }
bool TChessboard::TestPromotedQueenMaterialCase() { return false; }
// True keeps the rook-behind-the-defender rule from firing.
bool TChessboard::TestWhiteQueenLines() { return true; }
void TChessboard::AdjustFindForcedMateForPromotion() {}
void TChessboard::TuneAssertBlackKingSurrounded() {}

// No restriction mode without the real walls of the bishop's area: the mode
// takes the bishop, and with it Black's spare moves inside its area, off the
// board.
bool TChessboard::BuildSeparatedBishopRestriction(int8_t, int8_t, TSquareList64&, uint8_t, TSquareList&,
                                                  TSquareList64&) {
    return false;
}
