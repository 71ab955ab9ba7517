// Empty forms of position-core services that later issues build: the
// knight-check cycle test finds no cycle (so no fallback search runs), and the
// quick ranking of the single-queen search keeps the list order and proves
// no mate.
#include "board/chessboard.h"

bool TChessboard::IsKnightCheckCycleRepetition(uint8_t) const { return false; }

bool TChessboard::RankWhiteMovesByQuickTests(uint8_t, TChessMove*, uint8_t, uint8_t) { return false; }
