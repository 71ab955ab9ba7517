#include "board/chessboard.h"

// Empty form until the search-tree log is built: no line is written.
void TChessboard::LogSearchTreeResult(uint8_t) {}
