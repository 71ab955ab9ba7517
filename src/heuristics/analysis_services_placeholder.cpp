// Cautious forms of services the start-position analysis asks that are not
// built yet: each answers the way that switches no heuristic on, keeps none
// and proves nothing, so the plain search's answers stand.
#include "board/chessboard.h"
#include "heuristics/heuristic_analysis.h"
#include "heuristics/tracked_piece.h"

// Cautious forms of the analysis stages and predicates that are built
// elsewhere: each switches no heuristic on and proves nothing.

void TChessboard::ApplyBlockadeAndTriangleRules(uint8_t, TProbeCache*) {}



// Services of other parts of the heuristic set-up that the material rules
// and the FindForcedMate classifier ask, in forms that switch nothing on and
// prove nothing until their own builds replace them.




// Cautious forms of set-up services the black-king rules ask before their own
// parts are built: each answers the way that switches no heuristic on and
// proves nothing.





uint8_t TChessboard::DetectPawnWedgeNearBlackKing() { return 0; }





// Cautious forms of services that the blocked-figure analysis and the late
// rules of the start-position analysis ask but that are built elsewhere:
// each gives the answer that switches nothing on and prunes nothing.


// Patterns of the late rules: none is recognised, so no heuristic is chosen
// by them.
bool TChessboard::DetectSurroundedKingPattern(uint8_t) { return false; }
bool TChessboard::TestPromotedQueenMaterialCase() { return false; }
// True keeps the rook-behind-the-defender rule from firing.
bool TChessboard::TestWhiteQueenLines() { return true; }
void TChessboard::AdjustFindForcedMateForPromotion() {}

void TChessboard::TuneAssertBlackKingSurrounded() {}

// Cautious forms of set-up services that the endgame stage, the safe-mode
// detection and the single-queen pattern call before their own code exists:
// each answers so that no heuristic is switched on or kept by it.

// No restriction mode without the real walls of the bishop's area.
bool TChessboard::BuildSeparatedBishopRestriction(int8_t, int8_t, TSquareList64&, uint8_t, TSquareList&,
                                                  TSquareList64&) {
    return false;
}

// Cautious forms of services that other parts of the set-up build: each
// answers so that no heuristic is switched on and nothing is proven.


// Cautious forms of the white-blockade services until their owner builds
// them: no white piece counts as held in place and no square as held by a
// black pawn or bishop, so no white piece is ever called trapped on them.
