#include "board/chessboard.h"

// Empty forms until the search-tree log is built: no line is written.
void TChessboard::LogSearchTreeMove(const TChessMove&, bool) {}
void TChessboard::LogSearchTreeText(const char*) {}
