// Cautious stand-ins for the services the FindForcedMate root needs that are
// being built elsewhere: the search proves only what the plain search proves,
// the stages drop no legal move.
#include "problem/move_notation.h"
#include "search/ffm_search.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

// The plain white node without any special heuristic: true only for a mate.
bool PlainMate(TChessboard& position) {
    if (position.m_shPliesLeft == 0) return false;
    const TSpecialHeuristics savedSet = position.m_nSpecialHeuristics;
    const uint32_t savedWord = position.m_nHeuristicStateWord;
    position.m_nSpecialHeuristics = 0;
    position.m_nHeuristicStateWord = position.ComputeHeuristicStateWord();
    const uint8_t r = position.FindMateWhite<0, 0>(true);
    position.m_nSpecialHeuristics = savedSet;
    position.m_nHeuristicStateWord = savedWord;
    return IsMateResult(r);
}

// Whether the move forces mate within the plies left, every reply searched.
bool ForcesMate(TChessboard& position, const TChessMove& move) {
    TSearchContext& context = *position.m_pContext;
    TChessboard& child = context.m_aBoardStack[position.m_shPliesLeft];
    child = position;
    child.m_pParent = &position;
    TChessMove m = move;
    if (!child.MakeWhiteMove(m)) return false;
    const bool inCheck = child.m_nBlackChecker != kNoSquare;
    if (inCheck && !child.CanBlackEscapeCheck()) return true;
    if (child.m_shPliesLeft == 0) return false;
    TChessMove replies[fixed_depth_mates::kListSize];
    const int n = fixed_depth_mates::GenerateBlackReplies(child, replies);
    int played = 0;
    for (int j = 0; j < n; ++j) {
        TChessboard& reply = context.m_aBoardStack[child.m_shPliesLeft];
        reply = child;
        reply.m_pParent = &child;
        TChessMove r = replies[j];
        const uint8_t made = reply.MakeBlackMove(r, false);
        if (made == 0) continue;
        if (made != 1 || !PlainMate(reply)) return false;
        ++played;
    }
    return inCheck || played > 0;
}

} // namespace

// The plain search; a node move list (worker modes 1 and 2) is searched move
// by move, as the search node takes it.
uint8_t FindMateFFM(TChessboard& position, const TFFMVariant&, uint16_t) {
    if (position.m_shPliesLeft == 0 || !position.m_pContext) return 0;
    TSearchContext& context = *position.m_pContext;
    const uint8_t mode = context.m_nWorkerMode;
    context.m_nWorkerMode = 0;
    if (mode == 1 || mode == 2) {
        for (uint8_t i = 0; i < context.m_nWorkerListCount && context.m_pWorkerList; ++i)
            if (ForcesMate(position, context.m_pWorkerList[i])) return 1;
        return 0;
    }
    return PlainMate(position) ? 1 : 0;
}

// Every legal white move not listed yet.
uint8_t TChessboard::AppendWhiteThreatOrKingRestrictingMoves(uint8_t count, TChessMove* moves) {
    TChessMove all[2 * kMaxMoves];
    const uint8_t n = GenerateAllLegalWhiteMoves(all);
    for (uint8_t k = 0; k < n && count < kMaxMoves; ++k) {
        bool listed = false;
        for (uint8_t i = 0; i < count && !listed; ++i) listed = IsSameMove(moves[i], all[k]);
        if (!listed) moves[count++] = all[k];
    }
    return count;
}

uint8_t TChessboard::AppendWhiteQueenAndCheckerCaptures(uint8_t count, TChessMove*) {
    return count;
}

uint8_t TChessboard::AppendSortIndicationMove(uint8_t count, TChessMove*) {
    return count;
}

// Lists the move, as a threat would.
bool TChessboard::DoesWhiteThreatenMate() {
    return true;
}
