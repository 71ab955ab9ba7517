// The FindForcedMate root node: the entry that reaches a root variant's
// instance (ffm_root_impl.h) through the table of root instances, and the
// parts of the root that every instance shares.
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/ffm_root.h"
#include "search/ffm_root_instances.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_variant_table.h"
#include "search/line_repetition.h"
#include "search/mini_search_memo.h"
#include "search/search_context.h"
#include "search/search_results.h"

std::atomic<TFFMRootReplySearchHook> g_pfnFFMRootReplySearchHook{nullptr};

namespace {

constexpr uint32_t kCycleMemoEntries = 1u << 15; // short-search memo room of a thread that runs the cycle

// The root instances, indexed as the root rows are.
#include "search/ffm_root_table.inc"

} // namespace

// The root's name for the search line's rule.
bool TChessboard::IsRepetition() const { return IsRepeatedPosition(); }

void TChessboard::StoreProvedRootPosition() {
    const TSearchContext& c = *m_pContext;
    TChessProblem& pr = *m_pProblem;
    const uint16_t plies =
        uint16_t(m_shPliesLeft + (c.m_bMateBeyondIteration ? 2 * c.m_shDeepeningExtraMoves : 0));
    if (m_shPliesAtRoot <= 9 || m_shPliesLeft < 3) return;
    if (pr.m_nRunState.load(std::memory_order_relaxed) >= RS_HAND_OVER &&
        IsAimedAt(pr.m_nStopTargetId.load(std::memory_order_relaxed), c))
        return;
    if (LoadPauseRequest(c) > 1 || IsSearchCancelled(c)) return;
    if (!line_repetition::AreRightsImpliedBySquares(*this)) return;
    TAggregatedTemporaryChessboardRegister& reg = pr.m_tempRegister;
    TMoveRestrictionKeyMarker marker(*this);
    if (reg.HasRoomForInsert()) reg.Insert(plies, *this, true);
}

uint8_t FindMateFFMRoot(TChessboard& position, const TFFMRootVariant& variant) {
    if (!IsFFMRootVariant(variant) || !position.m_pContext || !position.m_pProblem)
        return MR_NO_MATE;
    // The next pass of the kind cycle asks most of this pass's short
    // questions again: room for a pass's worth of answers.
    mini_search_memo::Reserve(*position.m_pContext, kCycleMemoEntries);
    const TFFMRootRow* row = FindFFMRootVariant(variant);
    return kFFMRootInstances[std::size_t(row - FFMRootRows().data())](position);
}
