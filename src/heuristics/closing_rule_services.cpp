// Position questions of the closing work of the start-position analysis.
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

uint8_t TChessboard::CountWhiteOfficersWithSafeMove() {
    const bool skipKey = (m_nSpecialHeuristics & SH_KEYWHITEFIGURE) && m_pContext;
    const uint8_t key = skipKey ? m_pContext->m_nKeyWhiteFigureSquare : kNoSquare;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || code == WK || code == WP || s == key) continue;
        if (HasWhitePieceSafeMove(s)) return 1; // one is all the callers ask
    }
    return 0;
}

void TChessboard::RemoveSeaSnakeSquaresFromWatchedList() {
    if (!m_pContext) return;
    const TSeaSnakeParameters& record = m_pContext->m_seaSnakeParams;
    if (record.m_nPendulumPieceCode == 0 || record.m_nPendulumPieceCode == kNoSquare) return;
    const uint8_t pair[2] = {record.m_nPendulumSquare2, record.m_nPendulumSquare1};
    RemoveWatchedFiguresOnSquares(pair);
}
