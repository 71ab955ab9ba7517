// The white king's next step towards the black king in king-march mode.
#include "search/filter_opening_stages.h"
#include "search/search_context.h"

namespace {

constexpr uint16_t kKingMarchMode = 0x4000; // bit of m_shStateFlags

} // namespace

bool TChessboard::IsKingRouteStepAfterLifting(uint8_t square) {
    const uint8_t code = LiftPiece(square);
    const uint8_t step = GetWhiteKingRouteStepToBlackKing();
    PutPiece(square, code);
    return step == square;
}

bool TChessboard::FindRouteOpeningMove(uint8_t square, TChessMove& move) {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 1 || m_shPliesLeft >= kBoardStackSize)
        return false;
    TChessMove moves[kMaxMoves];
    const uint8_t n = GenerateWhitePieceMoves(square, moves);
    for (uint8_t i = 0; i < n; ++i) {
        TChessboard& child = m_pContext->m_aBoardStack[m_shPliesLeft];
        child = *this;
        child.m_pParent = this;
        TChessMove m = moves[i];
        if (!child.MakeWhiteMove(m)) continue;
        if (child.GetWhiteKingRouteStepToBlackKing() != kNoSquare) {
            move = moves[i];
            return true;
        }
    }
    return false;
}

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
    // mode (this call still counts as a king-march node). A pass took
    // nothing, though its square is not empty.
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
    const uint8_t step = node.GetWhiteKingRouteStepToBlackKing();
    if (step != kNoSquare) {
        f.nKingRouteStep = int8_t(step);
        return;
    }
    // A trapped white piece blocks the route: the king steps round a piece
    // that covers it, or the piece moves out of the way.
    uint8_t trapped[64];
    const uint8_t n = node.CountTrappedWhitePieces(trapped);
    const uint8_t wk = node.WhiteKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = trapped[i];
        if (KingDistance(s, wk) <= 1 && node.DoesPieceAttackSquare(wk, s)) {
            const uint8_t v = node.FindSafeSquareInBox(wk, s);
            if (v != kNoSquare && node.IsKingRouteStepAfterLifting(s)) {
                f.nKingRouteStep = int8_t(v);
                return;
            }
        }
        TChessMove m{};
        if (node.FindRouteOpeningMove(s, m)) {
            f.kingRouteMove = TChessMove{m.m_nFrom, m.m_nTo, 0, 0};
            return;
        }
    }
}
