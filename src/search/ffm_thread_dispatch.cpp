// The thread dispatch of a FindForcedMate split worker: the six values its
// runner wrote into the work item lead back to the variant of the node that
// split. The kind, VerifyHeuristics and LogMoves bytes choose one of sixty
// dispatchers; the dispatcher completes the choice by the register and
// queen-cap bytes and the quicker-mate bound.
#include <array>
#include <stdexcept>
#include <utility>

#include "search/ffm_search.h"
#include "solver/level_work_items.h"

namespace {

constexpr uint16_t kWorkerMoveCap = 32767;

// Dispatchers in the order kind, VerifyHeuristics (-1, 0, 1), LogMoves (on
// before off): index kind * 6 + (verify + 1) * 2 + (1 - log), 0 to 59.
template <std::size_t... I>
constexpr std::array<TFFMThreadDispatcher, sizeof...(I)> MakeDispatchers(std::index_sequence<I...>) {
    return {&DispatchFindMateFFMLevel<int(I / 6), int(I % 6 / 2) - 1, 1 - int(I % 2)>...};
}

constexpr auto kDispatchers = MakeDispatchers(std::make_index_sequence<60>());

} // namespace

template <int Kind, int Verify, int LogMoves> uint8_t DispatchFindMateFFM(const TLevelWorkItem& item) {
    const uint8_t reg = item.m_bUseRegister != 0 ? 1 : 0;
    const uint8_t queenCap = item.m_bQueenCap != 0 ? 1 : 0;
    const int16_t bound = item.m_shLookForQuickerMateDepth;
    const bool ordinary = bound == 9 || bound == 11 || bound == 32767;
    // The kind-2 entry variants exist only with the log off, the register on
    // and the queen cap off. Their workers search: a worker that reported
    // "no mate" for those depths would pass moves off as searched.
    const bool entry = Kind == 2 && LogMoves == 0 && reg == 1 && queenCap == 0 && (bound == -11 || bound == -32767);
    if (!ordinary && !entry)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for m_shLookForQuickerMateDepth");
    const TFFMVariant variant{uint8_t(Kind), int8_t(Verify), uint8_t(LogMoves), reg, queenCap, bound};
    return FindMateFFM(*item.m_pNode, variant, kWorkerMoveCap);
}

TFFMThreadDispatcher ChooseFFMThreadDispatcher(const TLevelWorkItem& item) {
    const int kind = item.m_nFFMKind;
    if (kind > 9)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for bAllowExceptions");
    const int verify = item.m_nVerifyHeuristics;
    if (verify < -1 || verify > 1)
        throw std::runtime_error(
            "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for VerifyHeuristics");
    const int log = item.m_bLogMoves != 0 ? 1 : 0;
    return kDispatchers[std::size_t(kind * 6 + (verify + 1) * 2 + (1 - log))];
}
