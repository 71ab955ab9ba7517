// Position questions of the closing work of the start-position analysis.
#include "board/chessboard.h"
#include "search/search_context.h"

void TChessboard::RemoveSeaSnakeSquaresFromWatchedList() {
    if (!m_pContext) return;
    const TSeaSnakeParameters& record = m_pContext->m_seaSnakeParams;
    if (record.m_nPendulumPieceCode == 0 || record.m_nPendulumPieceCode == kNoSquare) return;
    const uint8_t pair[2] = {record.m_nPendulumSquare2, record.m_nPendulumSquare1};
    RemoveWatchedFiguresOnSquares(pair);
}
