// Empty forms of mate-search satellites that later issues build.
#include "board/chessboard.h"

// Empty form until the key-figure generator is built: every legal white move
// (a superset of the checking moves it keeps), so nothing is pruned.
uint8_t TChessboard::GenerateKeyFigureCheckingMoves(TChessMove* moves) {
    return GenerateAllLegalWhiteMoves(moves);
}
