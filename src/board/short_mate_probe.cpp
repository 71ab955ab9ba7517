// The cheap refutation probe on the position after a black reply: a small
// bounded search that may show at once that the reply holds, long before
// the full search would.
#include <algorithm>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "problem/chess_problem.h"
#include "search/reply_services.h"
#include "search/search_context.h"

namespace {

// A promotion, or a capture of a bishop, rook, queen or knight, among the
// moves that led to `b` (its own and those of up to eight ancestors).
bool HadRecentMaterialChange(const TChessboard& b) {
    const TChessboard* p = &b;
    for (int k = 0; k < 9 && p->m_pParent; ++k, p = p->m_pParent) {
        const TChessMove& mv = p->m_move;
        if (mv.PromotionKind() != 0) return true;
        if ((p->m_pParent->m_aSquares[mv.m_nTo] & 0x1F) >= PK_BISHOP) return true;
    }
    return false;
}

} // namespace

uint8_t TChessboard::ProbeShortMate() {
    TSearchContext* ctx = m_pContext;
    if (!ctx) return 0;
    const int a = m_shPliesAtRoot, h = m_shPliesLeft;
    if (HasMateInOne()) return 0;
    if (a <= 11 || h <= 9) return 0;
    if (ctx->m_nDeepeningNesting != 0 || ctx->m_nMiniSearchNesting != 0) return 0;
    const uint8_t restriction = m_nMoveRestriction & MR_MODE;
    if (HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE) && (restriction == 1 || restriction == 2)) return 0;
    // Loaded precalculated data answer this position anyway; a register that
    // is held but not loaded answers nothing yet.
    if (const TGlobalRegister* held = PeekGlobalRegister(*this); held && held->IsLoaded()) return 0;

    int c = a >= 15 ? 2 : 1;
    const int b = a >= 21 ? std::min((a - 15) / 2, 51) : 0;
    const int m = std::max(c, b);
    const uint8_t* counts = m_aPieceCounts;
    int officers = 0;
    for (int k = PC_WQ; k <= PC_BN; ++k) officers += counts[k];
    const bool changed = officers <= 1 && HadRecentMaterialChange(*this);
    if (h < a - 2 * m && (!changed || h < 7)) c = 1;
    int bound = std::min(h - 1, 2 * c);
    if (a >= 31) {
        if (h == a - 2) bound += 4;
        else if (h >= a - 6 || changed) bound += 2;
    }
    if (bound > 6 && officers + counts[PC_WP] + counts[PC_BP] + 2 <= 7) {
        // A pawn race close to promotion: deeper bounds would not pay.
        int racers = 0;
        for (int f = 0; f < 8; ++f) {
            racers += m_aSquares[SquareOf(f, 6)] == WP;
            racers += IsBlackPawnKind(m_aSquares[SquareOf(f, 1)]);
        }
        if (racers >= 2) bound = 6;
    }
    if (m_pProblem && m_pProblem->m_bDefenceAnalysis && bound > 4) bound = 4;
    ctx->m_shShortProbeBound = uint16_t(bound);
    return reply_services::FindShortestMateInRange(*this, 2, uint16_t(bound), false);
}
