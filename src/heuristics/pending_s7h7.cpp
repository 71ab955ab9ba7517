// Cautious forms of services the king-edge rules ask of other parts, until
// their owners build them: each answers so that the rule does not fire.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"


// Cautious form: White has such a move (the rule passes).
bool TChessboard::HasWhiteMoveExceptPiece(int8_t, int8_t) { return true; }

// Cautious form: a repetition-forcing check counts as found (no violation).
uint8_t TChessboard::FindRepetitionForcingCheck(TChessMove* pMove) {
    if (pMove) *pMove = TChessMove{0, 0, 0, 0};
    return 1;
}

// Cautious form: the route counts as one step (the white king catches the pawn).
uint8_t TChessboard::GetKingRouteLength(int8_t, int8_t, int8_t, int8_t, const uint8_t*) { return 0; }

