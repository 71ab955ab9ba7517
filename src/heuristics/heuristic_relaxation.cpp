// Relaxation of the special heuristics and the watched-figure lists it edits.
#include "board/chessboard.h"
#include "search/search_context.h"

// Empty form of the relaxation step: nothing is relaxed yet.
uint8_t TryRelaxSpecialHeuristics(TChessboard*) { return 0; }

void TChessboard::RemoveWatchedFigure(uint8_t index, uint8_t* pCount) {
    TSearchContext& ctx = *m_pContext;
    uint8_t& count = pCount ? *pCount : ctx.m_nWatchedFigureCount;
    const uint8_t n = count > 8 ? 8 : count;
    if (index >= n) return; // nothing listed there
    for (uint8_t i = index; i + 1 < n; ++i) {
        ctx.m_aWatchedFigureSquares[i] = ctx.m_aWatchedFigureSquares[i + 1];
        ctx.m_aWatchedFigureRootSquares[i] = ctx.m_aWatchedFigureRootSquares[i + 1];
        m_aWatchedFigures[i] = m_aWatchedFigures[i + 1];
    }
    // Free slots hold 255 so that tests may scan all eight.
    ctx.m_aWatchedFigureSquares[n - 1] = kNoSquare;
    ctx.m_aWatchedFigureRootSquares[n - 1] = kNoSquare;
    m_aWatchedFigures[n - 1] = kNoSquare;
    --count;
}
