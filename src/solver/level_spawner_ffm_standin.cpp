// Stand-in for the FindForcedMate search node until it is built: a split
// worker searches the shared list's moves with the plain white node (a full
// search, so its mates are real); elsewhere it proves nothing.
#include "search/ffm_search.h"
#include "search/search_context.h"
#include "search/search_results.h"

// Test hook: told of every entry, before the node reads its worker mode.
void (*g_pfnFindMateFFMEntered)(const TChessboard& node, const TFFMVariant& variant, uint16_t moveCap) = nullptr;

uint8_t FindMateFFM(TChessboard& position, const TFFMVariant& variant, uint16_t moveCap) {
    if (g_pfnFindMateFFMEntered) g_pfnFindMateFFMEntered(position, variant, moveCap);
    if (position.m_pContext->m_nWorkerMode != 3) return MR_NO_MATE;
    return IsMateResult(position.FindMateWhite<0, 0>(true)) ? MR_MATE : MR_NO_MATE;
}
