// The node move filter: its frame and the order of its stages.
#include "search/node_filter.h"

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/filter_opening_stages.h"
#include "search/node_filter_frame.h"
#include "search/search_context.h"

namespace {

// The nodes below a running filter neither split nor hand work away; the
// count must come back down on every way out.
class TFilterNestingGuard {
public:
    explicit TFilterNestingGuard(TSearchContext& context) : m_context(context) { ++m_context.m_nFilterNesting; }
    ~TFilterNestingGuard() { --m_context.m_nFilterNesting; }
    TFilterNestingGuard(const TFilterNestingGuard&) = delete;
    TFilterNestingGuard& operator=(const TFilterNestingGuard&) = delete;

private:
    TSearchContext& m_context;
};

// A stop for every thread: the main loop left early with its input count.
bool IsStopForAllThreads(const TChessboard& node) {
    TChessProblem* problem = node.m_pProblem;
    if (!problem || problem->m_nRunState.load(std::memory_order_relaxed) < RS_STOP) return false;
    problem->LockRunState();
    const bool all = problem->m_nRunState.load(std::memory_order_relaxed) > RS_HAND_OVER &&
                     problem->m_nStopTargetId.load(std::memory_order_relaxed) == -1;
    problem->UnlockRunState();
    return all;
}

} // namespace

int CapWorstWhiteMoves(const TChessboard& node, int kept) {
    if (!node.HasSpecialHeuristic(SH_SKIPWORSTWHITEMOVES) || kept < 25) return kept;
    const int capped = 4 * kept / 5;
    return capped > 25 ? capped : 25;
}

uint8_t TChessboard::FilterNodeMoves(uint8_t count, TChessMove* moves, uint8_t& decided, uint8_t& schedulerLevel,
                                     bool light, uint8_t& relaxation) {
    decided = 0;
    schedulerLevel = 0;
    // The plain search, and positions outside a search, keep the list.
    if (SpecialHeuristicsOff.load(std::memory_order_relaxed) || !m_pContext) return count;

    TFilterNestingGuard nesting(*m_pContext);
    TChessboard& node = *this;
    TNodeFilterFrame f;
    f.nMoves = count;
    f.pMoves = moves;
    f.bShortWindow = light;
    f.pMarkedCount = &schedulerLevel;
    f.pDecided = &decided;

    ApplyQueenPromotionGuard(node);
    if (RunTablebaseStage(node, f)) return f.nMoves;
    ApplyNoForcedPromotionFlag(node);
    ComputeMoveOrderingValues(node, f);
    ComputeWhiteKingRoute(node, f);
    ComputeOfficerCounts(node, f);
    (void)relaxation; // only a figure watch started by the filter would set it
    ComputeMaterialPatternValues(node, f);

    if (ChooseFirstPass(node, f)) {
        bool toMainPass = false;
        const int n = RunFilterFirstPass(node, f, toMainPass);
        if (!toMainPass) return uint8_t(CapWorstWhiteMoves(node, n));
    }
    ComputeMainPassPreLoopValues(node, f);
    const int n = RunFilterMainLoop(node, f);
    if (IsStopForAllThreads(node)) return uint8_t(n);
    return uint8_t(CapWorstWhiteMoves(node, n));
}
