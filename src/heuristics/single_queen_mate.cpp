// Single-queen mate pattern: detection and the blockade lists it needs.
#include "board/chessboard.h"
#include "search/search_context.h"

// A lone white queen, or the queen a white pawn is about to make, mates a
// blocked black side. Kind 0: Black is blocked once the queen is gone (its
// guarded squares make the key); kind 1: the strict form of the blockade.
bool TChessboard::DetectSingleQueenMate() {
    TSearchContext& ctx = *m_pContext;
    if (m_nBlackChecker != kNoSquare) {
        ctx.m_nSingleQueenMateKind = 255;
        return false;
    }
    if (IsBlackBlockedWithoutWhiteQueenOrPromotion(false)) {
        ctx.m_nSingleQueenTargets = MakeQueenGuardedSquaresKey();
        ctx.m_vAuxMoves.clear();
        if (ctx.m_nSingleQueenTargets != 255) {
            m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
            ctx.m_nSingleQueenMateKind = 0;
        }
    }
    if (HasSpecialHeuristic(SH_SINGLEQUEENMATE)) return true;
    if (IsBlackBlockedWithoutWhiteQueenOrPromotion(true)) {
        ctx.m_vAuxMoves.clear();
        m_nSpecialHeuristics |= SH_SINGLEQUEENMATE;
        ctx.m_nSingleQueenMateKind = 1;
        return true;
    }
    ctx.m_nSingleQueenMateKind = 255;
    return false;
}
