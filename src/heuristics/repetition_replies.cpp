// White moves whose black replies can be answered by repetition.
#include "board/chessboard.h"

uint8_t TChessboard::FindWhiteMoveWithRepetitionReplies(TChessMove* /*moves*/) {
    // The repetition search comes with the heuristic predicates; until then no move is
    // found, so the key-figure heuristic is dropped (the cautious side).
    return 0;
}
