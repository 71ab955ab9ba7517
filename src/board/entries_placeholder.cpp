// Empty form of a position-core service that a later issue builds: the quick
// ranking of the single-queen search keeps the list order and proves no mate.
#include "board/chessboard.h"

bool TChessboard::RankWhiteMovesByQuickTests(uint8_t, TChessMove*, uint8_t, uint8_t) { return false; }
