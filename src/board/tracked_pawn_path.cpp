// Whether a piece tracked from the root stands within one file of a square
// with a free path up the board: no black pawn beside its path can stop it.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

bool TChessboard::HasTrackedPawnWithFreePathNearFile(uint8_t square) const {
    if (!m_pContext) return false;
    const TSquareList& tracked = m_pContext->m_aSeaSnakeTrackedSquares;
    const int count = tracked.m_nCount < 23 ? tracked.m_nCount : 23;
    for (int i = 0; i < count; ++i) {
        const uint8_t c = TrackSquareSinceRoot(tracked.m_aSquares[i]);
        if (c >= 64) continue;
        const int diff = FileOf(c) - FileOf(square);
        if (diff > 1 || diff < -1) continue;
        bool free = true;
        bool first = true;
        for (int s = c + 8; s < 64 && free; s += 8, first = false) {
            const uint8_t code = m_aSquares[s];
            if (code != 0 && code != WK) free = false;
            if (!free || first) continue;
            const int f = FileOf(s);
            if ((f > 0 && IsBlackPawnKind(m_aSquares[s - 1])) || (f < 7 && IsBlackPawnKind(m_aSquares[s + 1])))
                free = false;
        }
        if (free) return true;
    }
    return false;
}
