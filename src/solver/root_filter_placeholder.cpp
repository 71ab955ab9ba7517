// Empty form of the root-move filter until it is built: every legal root move
// is kept, ordered by the ordinary move scoring, and none is proven.
#include "solver/root_filter.h"

#include "board/chessboard.h"

std::atomic<uint8_t> g_nRootFilterState{0};

// Empty form until the root-move filter is built: the legal moves, scored.
uint8_t TChessboard::FilterRootMoves(uint8_t count, TChessMove* moves, int* pDecided) {
    if (pDecided) *pDecided = 0;
    return ScoreAndSortWhiteMoves(count, moves);
}
