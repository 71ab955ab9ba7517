// Empty forms of heuristic services that the look-aheads and promotion tests
// call, until the heuristics are built. Each answers so that Black gains
// nothing extra and White is not assumed to stop a promotion it cannot.
#include "board/chessboard.h"

void TChessboard::EvaluateWhitePromotionSquare(uint8_t* out, int8_t, int8_t, int8_t, int8_t) {
    out[0] = 0;
    out[1] = 0;
}

bool TChessboard::HasWhiteMateByChecks() { return false; }

// The pawn is treated as stoppable, so no run is reported.
bool TChessboard::CanWhiteTakeOnPromotionSquare(int8_t, uint8_t) { return true; }
bool TChessboard::HasWhiteUntakeableGuardingMove(int8_t) { return true; }
bool TChessboard::HasWhiteUntakeableMove(int8_t) { return true; }

// Every legal white move counts as a plain stop: the promotion is never
// reported as unstoppable.
uint8_t TChessboard::ListWhiteMovesStoppingBlackPawn(int8_t, int8_t, int8_t, int8_t, TChessMove* moves) {
    // File -1 names no square: every white piece moves.
    const uint8_t n = GenerateWhiteMovesExceptPiece(-1, 0, moves);
    for (uint8_t i = 0; i < n; ++i) moves[i].m_nScore = 0;
    return n;
}
