// Switching SH_DONTLETFIGUREUNBLOCK on with the context's watched list.
#include <algorithm>
#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"

void TChessboard::ActivateDontLetFigureUnblock() {
    m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    std::memset(m_aWatchedFigures, 255, sizeof(m_aWatchedFigures));
    if (TSearchContext* ctx = m_pContext) {
        // The lists hold 8 squares: a longer count is cut to them.
        const uint8_t count = std::min<uint8_t>(ctx->m_nWatchedFigureCount, 8);
        ctx->m_nWatchedFigureCount = count;
        const bool atRoot = m_shPliesLeft == m_shPliesAtRoot;
        uint8_t pawns = 0;
        for (uint8_t i = 0; i < count; ++i) {
            const uint8_t square = ctx->m_aWatchedFigureSquares[i];
            m_aWatchedFigures[i] = square;
            if (square >= 64) continue;
            if (m_aSquares[square] == BP) ++pawns;
            // Root square: where the piece on the square stood at the root.
            uint8_t root = square;
            if (!atRoot)
                for (const TChessboard* p = this; p->m_pParent; p = p->m_pParent)
                    if (p->m_move.m_nTo == root) root = p->m_move.m_nFrom;
            ctx->m_aWatchedFigureRootSquares[i] = root;
        }
        ctx->m_bWatchSetAtRoot = atRoot ? 1 : 0;
        ctx->m_shWatchStartPlies = m_shPliesLeft;
        if (atRoot) ctx->m_bWatchedBlackPawns = pawns != 0 ? 1 : 0;
    }
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
}

void TChessboard::SetDontLetFigureUnblockList(uint8_t count, const uint8_t* squares) {
    // Problems solved as a whole game or help play keep no watched list.
    if (m_nRootKind >= 2) return;
    m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    if (TSearchContext* ctx = m_pContext) {
        // The context holds 8 squares: a longer list is cut to them.
        const uint8_t n = std::min<uint8_t>(count, 8);
        ctx->m_nWatchedFigureCount = n;
        for (uint8_t i = 0; i < n; ++i) ctx->m_aWatchedFigureSquares[i] = squares[i];
    }
    ActivateDontLetFigureUnblock();
}
