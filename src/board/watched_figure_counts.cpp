// Counts over the watched figures of SH_DONTLETFIGUREUNBLOCK.
#include <algorithm>

#include "board/chessboard.h"
#include "search/search_context.h"

uint8_t TChessboard::CountWatchedBlackPawns() {
    const TSearchContext* ctx = m_pContext;
    const bool atRoot = m_shPliesLeft == m_shPliesAtRoot;
    // Below the root a watched pawn may have moved or been taken: the root
    // position tells which watched figures started as pawns.
    const TChessboard* board = this;
    const uint8_t* squares = m_aWatchedFigures;
    if (!atRoot && ctx && ctx->m_pRootBoard) {
        board = ctx->m_pRootBoard;
        squares = ctx->m_aWatchedFigureRootSquares;
    }
    const uint8_t count = ctx ? std::min<uint8_t>(ctx->m_nWatchedFigureCount, 8) : 8;
    uint8_t pawns = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (squares[i] < 64 && IsBlackPawnKind(board->m_aSquares[squares[i]])) ++pawns;
    return pawns;
}

uint8_t TChessboard::FindWatchedFigureIndex(uint8_t square) const {
    for (uint8_t i = 0; i < 8; ++i)
        if (m_aWatchedFigures[i] == square) return i;
    return kNoSquare;
}

uint8_t TChessboard::CountWatchedBlackRooksAndQueens() const {
    const TSearchContext* ctx = m_pContext;
    const uint8_t count = ctx ? std::min<uint8_t>(ctx->m_nWatchedFigureCount, 8) : 8;
    uint8_t heavy = 0;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t s = m_aWatchedFigures[i];
        if (s < 64 && (m_aSquares[s] & 0x88) == 0x88) ++heavy;
    }
    return uint8_t(heavy + (ctx ? ctx->m_nWatchedHeavyAside : 0));
}
