// Switching SH_DONTLETFIGUREUNBLOCK on with the context's watched list.
#include <algorithm>
#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Where the piece now on the square stood at the root: the parent chain is
// walked back, each move arriving on the square handing it its from square.
uint8_t RootSquareOf(const TChessboard& b, uint8_t square) {
    if (b.m_shPliesLeft == b.m_shPliesAtRoot) return square;
    for (const TChessboard* p = &b; p->m_pParent; p = p->m_pParent)
        if (p->m_move.m_nTo == square) square = p->m_move.m_nFrom;
    return square;
}

} // namespace

void TChessboard::ActivateDontLetFigureUnblock() {
    m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    std::memset(m_aWatchedFigures, 255, sizeof(m_aWatchedFigures));
    if (TSearchContext* ctx = m_pContext) {
        // The lists hold 8 squares: a longer count is cut to them.
        uint8_t count = std::min<uint8_t>(ctx->m_nWatchedFigureCount, 8);
        const bool atRoot = m_shPliesLeft == m_shPliesAtRoot;
        uint8_t pawns = 0, minors = 0;
        auto countKind = [&](uint8_t square) {
            if (square >= 64) return;
            const uint8_t code = m_aSquares[square];
            if (code == BN || code == BB) ++minors;
            if (code == BP) ++pawns; // exact code: a marked pawn is not counted
        };
        for (uint8_t i = 0; i < count; ++i) {
            m_aWatchedFigures[i] = ctx->m_aWatchedFigureSquares[i];
            countKind(m_aWatchedFigures[i]);
        }
        // The set-up's further figures join while the list has room.
        const uint8_t extraCount =
            std::min<uint8_t>(ctx->m_nExtraWatchedFigureCount, sizeof(ctx->m_aExtraWatchedFigures));
        for (uint8_t j = 0; j < extraCount && count < 8; ++j) {
            const uint8_t square = ctx->m_aExtraWatchedFigures[j];
            if (FindWatchedFigureIndex(square) != kNoSquare) continue;
            ctx->m_aWatchedFigureSquares[count] = square;
            m_aWatchedFigures[count] = square;
            ctx->m_aWatchedFigureRootSquares[count] = RootSquareOf(*this, square);
            ++count;
            countKind(square);
        }
        ctx->m_nWatchedFigureCount = count;
        ctx->m_nWatchedMinorCount = minors;
        // At the root too: a list set there would otherwise keep the root
        // squares of the list before it, and the counts below the root would
        // look at the wrong figures.
        for (uint8_t i = 0; i < count; ++i)
            if (m_aWatchedFigures[i] < 64) ctx->m_aWatchedFigureRootSquares[i] = RootSquareOf(*this, m_aWatchedFigures[i]);
        ctx->m_bWatchedListSetAtRoot = atRoot ? 1 : 0;
        ctx->m_shWatchedListPlies = m_shPliesLeft;
        if (atRoot) ctx->m_bWatchedPawnAtRoot = pawns != 0 ? 1 : 0;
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
