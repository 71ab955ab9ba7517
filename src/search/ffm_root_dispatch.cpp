// The root dispatchers of the FindForcedMate search: a root call's
// VerifyHeuristics and log setting, with the context's kind and the
// problem's quicker-mate setting, name a root variant of the variant table;
// the row gives the root its search variant, kind-3 re-check and kind-2
// relative.
#include "problem/chess_problem.h"
#include "search/ffm_candidates.h"
#include "search/ffm_root.h"
#include "search/ffm_search.h"
#include "search/ffm_variant_table.h"
#include "search/search_context.h"
#include "search/search_results.h"

namespace {

// What a root gets for a target its row lacks: values no node accepts, so
// the node answers no mate.
constexpr TFFMVariant kNoVariant{10, 1, 0, 1, 0, 9};

TFFMVariant RowVariant(const TFFMRootVariant& root, int16_t TFFMRootRow::*target) {
    const TFFMRootRow* row = FindFFMRootVariant(root);
    if (!row || row->*target < 0) return kNoVariant;
    return FFMVariantRows()[std::size_t(row->*target)].m_variant;
}

} // namespace

int ChooseFFMRootVerify(const TSearchContext& context) {
    if (context.m_nVerifyHeuristics == 1 || context.m_bFFMCycleTwice || context.m_bFFMPreliminaryPass)
        return 1;
    return context.m_nVerifyHeuristics == 0 ? 0 : -1;
}

bool IsFFMRootVariant(const TFFMRootVariant& v) { return FindFFMRootVariant(v) != nullptr; }

TFFMVariant FFMRootReplySearchVariant(const TFFMRootVariant& root) {
    return RowVariant(root, &TFFMRootRow::m_nSearch);
}

TFFMVariant FFMRootRecheckVariant(const TFFMRootVariant& root) {
    return RowVariant(root, &TFFMRootRow::m_nPartner);
}

TFFMVariant FFMRootRelativeVariant(const TFFMRootVariant& root) {
    return RowVariant(root, &TFFMRootRow::m_nRelative);
}

bool SelectFFMRootVariant(const TChessboard& position, int verify, int logMoves,
                          TFFMRootVariant& variant) {
    if (verify < -1 || verify > 1 || logMoves < 0 || logMoves > 1) return false;
    if (!position.m_pContext || !position.m_pProblem) return false;
    const uint8_t kind = position.m_pContext->m_nFFMKind;
    if (kind > 9) return false;
    variant = TFFMRootVariant{kind, int8_t(verify), uint8_t(logMoves),
                              uint8_t(position.m_pProblem->m_shLFQMDepth >= 0 ? 1 : 0)};
    return FindFFMRootVariant(variant) != nullptr;
}

template <int Verify, int LogMoves> uint8_t DispatchFindMateFFMRoot(TChessboard* pPosition) {
    TFFMRootVariant variant;
    if (!pPosition || !SelectFFMRootVariant(*pPosition, Verify, LogMoves, variant))
        return MR_NO_MATE;
    return FindMateFFMRoot(*pPosition, FindFFMRootVariant(variant)->m_variant);
}

template uint8_t DispatchFindMateFFMRoot<-1, 0>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<0, 0>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<1, 0>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<-1, 1>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<0, 1>(TChessboard*);
template uint8_t DispatchFindMateFFMRoot<1, 1>(TChessboard*);
