// The watched-figure lists of SH_DONTLETFIGUREUNBLOCK: narrowing them, bulk
// additions and the neighbourhood test.
#include <cstdlib>

#include "board/chessboard.h"
#include "search/search_context.h"

void TChessboard::KeepOnlyWatchedFigure(uint8_t square) {
    TSearchContext& ctx = *m_pContext;
    // A count above eight would run past the three lists.
    if (ctx.m_nWatchedFigureCount > 8) ctx.m_nWatchedFigureCount = 8;
    for (uint8_t i = 0; i < ctx.m_nWatchedFigureCount;) {
        if (m_aWatchedFigures[i] != square)
            RemoveWatchedFigure(i, nullptr); // the next entry moves into slot i
        else
            ++i;
    }
    for (uint8_t i = ctx.m_nWatchedFigureCount; i < 8; ++i) {
        m_aWatchedFigures[i] = kNoSquare;
        ctx.m_aWatchedFigureSquares[i] = kNoSquare;
        ctx.m_aWatchedFigureRootSquares[i] = kNoSquare;
    }
}

namespace {

template <typename Pred>
uint8_t WatchAll(TChessboard& position, Pred wanted) {
    uint8_t accepted = 0;
    for (uint8_t s = 0; s < 64; ++s)
        if (wanted(position.m_aSquares[s]) && position.AddDontLetFigureUnblockSquare(s) != kNoSquare) ++accepted;
    // The addition may switch the rule on even when it refuses the figure.
    position.m_nHeuristicStateWord = position.ComputeHeuristicStateWord();
    return accepted;
}

} // namespace

uint8_t TChessboard::WatchAllBlackOfficers() {
    return WatchAll(*this, [](uint8_t code) { return code == BQ || code == BR || code == BB || code == BN; });
}

uint8_t TChessboard::WatchAllBlackPawns() {
    return WatchAll(*this, [](uint8_t code) { return IsBlackPawnKind(code); });
}

bool TChessboard::IsSquareAdjacentToWatchedFigure(uint8_t square) const {
    // No square (64 or more) has no neighbours.
    if (!(m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) || square >= 64) return false;
    for (uint8_t w : m_aWatchedFigures)
        if (w < 64 && KingDistance(w, square) <= 1) return true;
    return false;
}
