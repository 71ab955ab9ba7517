// The thread dispatch of a FindForcedMate split worker: the six values its
// runner wrote into the work item lead back to the variant of the node that
// split. The kind, VerifyHeuristics and LogMoves bytes choose one of sixty
// dispatchers; the dispatcher completes the choice by the register and
// queen-cap bytes and the quicker-mate bound, as a row of the variant table.
#include <stdexcept>

#include "search/ffm_search.h"
#include "search/ffm_variant_table.h"
#include "solver/level_work_items.h"

namespace {

constexpr uint16_t kWorkerMoveCap = 32767;

// Dispatchers in the order kind, VerifyHeuristics (-1, 0, 1), LogMoves (on
// before off): index kind * 6 + (verify + 1) * 2 + (1 - log), 0 to 59.
int ChooseThreadDispatcher(const TLevelWorkItem& item) {
    const int kind = item.m_nFFMKind;
    if (kind > 9)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for bAllowExceptions");
    const int verify = item.m_nVerifyHeuristics;
    if (verify < -1 || verify > 1)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for VerifyHeuristics");
    const int log = item.m_bLogMoves != 0 ? 1 : 0;
    return kind * 6 + (verify + 1) * 2 + (1 - log);
}

// The dispatcher of one index: its own kind, VerifyHeuristics and LogMoves,
// the item's register, queen cap and bound, and the table's row of these six
// values. A bound the row set lacks (the kind-2 relatives' negative bounds
// exist only with the log off, the register on and the queen cap off) is the
// dispatcher's error.
const TFFMVariantRow& ChooseVariantRow(int index, const TLevelWorkItem& item) {
    TFFMVariant variant;
    variant.m_nKind = uint8_t(index / 6);
    variant.m_nVerify = int8_t(index % 6 / 2 - 1);
    variant.m_bLogMoves = uint8_t(1 - index % 2);
    variant.m_bRegister = item.m_bUseRegister != 0 ? 1 : 0;
    variant.m_bQueenCap = item.m_bQueenCap != 0 ? 1 : 0;
    variant.m_shBound = item.m_shLookForQuickerMateDepth;
    const TFFMVariantRow* row = FindFFMVariant(variant);
    if (!row)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for m_shLookForQuickerMateDepth");
    return *row;
}

} // namespace

const TFFMVariantRow& ChooseFFMThreadVariant(const TLevelWorkItem& item) {
    return ChooseVariantRow(ChooseThreadDispatcher(item), item);
}

uint8_t DispatchFindMateFFMThread(TChessboard& node, const TLevelWorkItem& item) {
    return FindMateFFM(node, ChooseFFMThreadVariant(item).m_variant, kWorkerMoveCap);
}
