// The node move filter: its frame and the order of its stages.
#include "search/node_filter.h"

#include <algorithm>

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/filter_main_loop.h"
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

} // namespace

uint8_t TChessboard::FilterNodeMoves(uint8_t count, TChessMove* moves, uint8_t& decided, uint8_t& markedCount,
                                     bool bShortWindow, uint8_t& relaxation) {
    decided = 0;
    markedCount = 0;
    // The plain search (also a brute-force pass), and positions outside a
    // search, keep the list: a filtered list there would pass a narrowed
    // search off as the plain one.
    if (SpecialHeuristicsOff.load(std::memory_order_relaxed) || !m_pContext ||
        (m_pProblem && m_pProblem->IsPlainSearchPass()))
        return count;

    TFilterNestingGuard nesting(*m_pContext);
    TChessboard& node = *this;
    TNodeFilterFrame f;
    f.nMoves = count;
    f.pMoves = moves;
    f.bShortWindow = bShortWindow;
    f.pMarkedCount = &markedCount;
    f.pDecided = &decided;

    ApplyQueenPromotionGuard(node);
    if (RunTablebaseStage(node, f)) return f.nMoves;
    ApplyNoForcedPromotionFlag(node);
    ComputeMoveOrderingValues(node, f);
    ComputeWhiteKingRoute(node, f);
    StartLateFigureWatch(node, f, &relaxation);
    ComputeOfficerCounts(node, f);
    ComputeMaterialPatternValues(node, f);

    // Each pass sorts its list and caps it under SH_SKIPWORSTWHITEMOVES
    // itself (a stop for every thread leaves the main loop's list as it was).
    if (ChooseFirstPass(node, f)) {
        bool toMainPass = false;
        const int n = RunFilterFirstPass(node, f, toMainPass);
        if (!toMainPass) return uint8_t(n);
    }
    ComputeMainPassPreLoopValues(node, f);
    return uint8_t(RunFilterMainLoop(node, f));
}
