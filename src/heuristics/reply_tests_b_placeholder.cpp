// Empty forms of heuristic predicates that later issues build, called by the
// tests after a black reply. They only make those tests answer more
// cautiously (fewer guards, forks and captures found); none proves a mate or
// drops a move.
#include "board/chessboard.h"

bool TChessboard::DoesMovedPieceAttackSquare(const TChessMove&, uint8_t) const { return false; }

bool TChessboard::CanWhiteKnightReachSquare(int8_t, int8_t) const { return false; }

uint8_t TChessboard::GenerateBlackPieceMovesApproachingSquare(uint8_t, uint8_t, TChessMove*) { return 0; }
