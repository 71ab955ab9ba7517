// Cautious forms of services the king-edge rules ask of other parts, until
// their owners build them: each answers so that the rule does not fire.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

// Cautious form: a discovered check counts as possible, so the rule asks the
// mate search instead of firing.
bool TChessboard::CanWhiteGiveDiscoveredCheck() { return true; }

// Cautious form: White has such a move (the rule passes).
bool TChessboard::HasWhiteMoveExceptPiece(int8_t, int8_t) { return true; }

// Cautious form: a repetition-forcing check counts as found (no violation).
uint8_t TChessboard::FindRepetitionForcingCheck(TChessMove* pMove) {
    if (pMove) *pMove = TChessMove{0, 0, 0, 0};
    return 1;
}

// Cautious form: the square counts as reachable (the caller still needs a
// real mate before it answers).
bool TChessboard::CanWhiteReachSquare(int8_t, int8_t) { return true; }

// Cautious form: the route counts as one step (the white king catches the pawn).
uint8_t TChessboard::GetKingRouteLength(int8_t, int8_t, int8_t, int8_t, const uint8_t*) { return 0; }

// Cautious form: a full mate in one or two in place of the register-backed
// search (finds every mate that search finds).
int8_t TChessboard::ShortMateSearchAfterOnlyReply() {
    if (m_shPliesLeft <= 1) return HasMateInOne() ? 1 : 0;
    if (m_shPliesLeft > 3) return 0;
    return IsMateInTwo() ? 1 : 0;
}
