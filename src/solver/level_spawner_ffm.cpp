// The runner of a FindForcedMate node: the split of the node's candidates
// over the threads of a multithreading level, with the split body of the
// white nodes. Each worker runs the node's own variant, as a split worker,
// on its copy of the node.
#include <exception>

#include "search/ffm_search.h"
#include "search/ffm_variant_table.h"
#include "search/search_results.h"
#include "solver/level_spawner.h"

namespace {

void WriteVariant(TLevelWorkItem& item, const void* values) {
    const TFFMVariant& variant = *static_cast<const TFFMVariant*>(values);
    item.m_bLogMoves = variant.m_bLogMoves;
    item.m_shLookForQuickerMateDepth = variant.m_shBound;
    item.m_bUseRegister = variant.m_bRegister;
    item.m_nFFMKind = variant.m_nKind;
    item.m_nVerifyHeuristics = variant.m_nVerify;
    item.m_bQueenCap = variant.m_bQueenCap;
}

// A brute-force run gets no pairs here, and the stops after a mate are aimed
// without g_csLevelStopRequests.
constexpr TLevelSplitRules kFFMSplitRules{&FindMateMultithreadingLevelThreadProcFFM, false, false, true, false};
// The runner copies of block 7 end their ended-thread reports at an observer
// found switched off.
constexpr TLevelSplitRules kFFMBlock7SplitRules{&FindMateMultithreadingLevelThreadProcFFM, false, false, true, true};
constexpr uint8_t kBlockObserverOffEndsReports = 7;

} // namespace

const TLevelSplitRules& FFMSplitRules(const TFFMVariant& variant) {
    const TFFMVariantRow* row = FindFFMVariant(variant);
    return row && row->m_nRunnerBlock == kBlockObserverOffEndsReports ? kFFMBlock7SplitRules : kFFMSplitRules;
}

uint8_t FindMateMultithreadingLevelFFM(TChessboard& node, const TFFMVariant& variant, uint8_t count,
                                       TChessMove* moves, uint16_t /*moveCap*/) {
    return SplitLevelNode<TLevelWorkItem>(node, count, moves, FFMSplitRules(variant), &WriteVariant, &variant);
}

void FindMateMultithreadingLevelThreadProcFFM(void* argument) {
    TLevelWorkItem& item = *static_cast<TLevelWorkItem*>(argument);
    if (!BeginLevelWorker(item)) return;
    uint8_t result = MR_NO_MATE;
    try {
        result = ChooseFFMThreadDispatcher(item)(item);
    } catch (...) {
        // Quietly: the worker's share of the candidates counts as searched
        // without a mate.
        result = MR_NO_MATE;
    }
    EndLevelWorker(item, result);
}
