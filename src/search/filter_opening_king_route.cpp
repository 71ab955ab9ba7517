// The white king's next step towards the black king in king-march mode.
#include "search/filter_opening_stages.h"
#include "search/search_context.h"

namespace {

constexpr uint16_t kKingMarchMode = 0x4000; // bit of m_shStateFlags

} // namespace

void ComputeWhiteKingRoute(TChessboard& node, TNodeFilterFrame& f) {
    f.bKingMarch = (node.m_shStateFlags & kKingMarchMode) != 0;
    f.nKingRouteStep = -1;
    f.kingRouteMove = TChessMove{0, 0, 0, 0};
    if (!f.bKingMarch) return;
    const TSearchContext& context = *node.m_pContext;
    if (node.HasSpecialHeuristic(SH_KEYSQUARE) && context.m_nKeySquare < 64 &&
        node.BlackKingSquare() != context.m_nKeySquare)
        return;
    const bool watching = node.HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK);
    if (!watching && node.m_shPliesLeft != node.m_shPliesAtRoot) return;

    // White has just taken a watched figure: the subtree leaves king-march
    // mode (this call still counts as a king-march node).
    const TChessboard* parent = node.m_pParent;
    if (parent && parent->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK) && parent->m_pParent &&
        !parent->m_move.IsNull()) {
        const TChessboard& grand = *parent->m_pParent;
        const uint8_t to = parent->m_move.m_nTo;
        if (grand.m_aSquares[to] != 0) {
            const uint8_t n = context.m_nWatchedFigureCount < 8 ? context.m_nWatchedFigureCount : 8;
            for (uint8_t i = 0; i < n; ++i)
                if (grand.m_aWatchedFigures[i] == to) {
                    node.m_shStateFlags &= uint16_t(~kKingMarchMode);
                    return;
                }
        }
    }
    f.nKingRouteStep = int8_t(node.GetWhiteKingRouteStepToBlackKing());
}
