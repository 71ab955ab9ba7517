// Narrowing the SH_DONTLETFIGUREUNBLOCK list to one figure.
#include "board/chessboard.h"
#include "search/search_context.h"

// The watched list is split over three parallel arrays, one on this board and two in the context,
// so a slot has to move in all of them together.
void TChessboard::KeepWatchedFigure(uint8_t square) {
    TSearchContext* ctx = m_pContext;
    if (!ctx) return;
    const uint8_t count = ctx->m_nWatchedFigureCount < 8 ? ctx->m_nWatchedFigureCount : 8;
    uint8_t i = 0;
    while (i < count && m_aWatchedFigures[i] != square) ++i;
    if (i == count) return; // not watched: the list stays as it is
    // Both values are read out before the loop below clears all eight slots, the matching one
    // included.
    const uint8_t start = ctx->m_aWatchedFigureSquares[i];
    const uint8_t root = ctx->m_aWatchedFigureRootSquares[i];
    for (uint8_t k = 0; k < 8; ++k) {
        m_aWatchedFigures[k] = kNoSquare;
        ctx->m_aWatchedFigureSquares[k] = kNoSquare;
        ctx->m_aWatchedFigureRootSquares[k] = kNoSquare;
    }
    m_aWatchedFigures[0] = square;
    ctx->m_aWatchedFigureSquares[0] = start;
    ctx->m_aWatchedFigureRootSquares[0] = root;
    ctx->m_nWatchedFigureCount = 1;
}
