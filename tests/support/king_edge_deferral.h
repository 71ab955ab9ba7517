// A position whose king-edge rule defers a violation: a search that asks the
// cut-off test with the reply would arm the context's deadline (set to 77
// here, so that a test sees whether it moved).
#pragma once

#include "heuristics/special_heuristics.h"
#include "support/test_position.h"

namespace testing_support {

inline void ArmKingEdgeDeferral(TestPosition& p) {
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    p.m_pContext->m_shEdgeRelaxDeferMoves = 4;
    p.m_pContext->m_nEdgeRelaxCaptureCount = 3;
    p.m_pContext->m_bStrictKingOnEdge = 0;
    p.m_pContext->m_bDontLetKingMoveExceptions = 0;
    p.m_pContext->m_shEdgeRelaxCheckPly = 77;
}

} // namespace testing_support
