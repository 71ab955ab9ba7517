#include "heuristics/forced_find_forced_mate.h"

#include <atomic>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "search/search_context.h"

namespace {

// kind | verify + 1 << 8 | only-pass << 16; 0xFF in the low byte: off.
std::atomic<uint32_t> g_forcedFindForcedMate{0xFF};

uint32_t Pack(const TForcedFindForcedMate& f) {
    if (f.m_nKind < 0 || f.m_nKind > 9 || f.m_nVerify < -1 || f.m_nVerify > 1) return 0xFF;
    return uint32_t(f.m_nKind) | uint32_t(f.m_nVerify + 1) << 8 | uint32_t(f.m_bOnlyFFMPass ? 1 : 0) << 16;
}

} // namespace

void SetForcedFindForcedMate(const TForcedFindForcedMate& forced) { g_forcedFindForcedMate = Pack(forced); }

TForcedFindForcedMate GetForcedFindForcedMate() {
    const uint32_t v = g_forcedFindForcedMate.load();
    TForcedFindForcedMate f;
    if ((v & 0xFF) == 0xFF) return f;
    f.m_nKind = int8_t(v & 0xFF);
    f.m_nVerify = int8_t(int((v >> 8) & 0xFF) - 1);
    f.m_bOnlyFFMPass = uint8_t((v >> 16) & 1);
    return f;
}

bool ApplyForcedFindForcedMate(TChessboard& root) {
    const TForcedFindForcedMate f = GetForcedFindForcedMate();
    // The plain search stays the reference: it gets no heuristic at all.
    if (!f.IsOn() || SpecialHeuristicsOff.load() != 0 || !root.m_pContext) return false;
    if (root.m_shPliesLeft < 3 || !root.IsWhiteToMove()) return false;
    TSearchContext& c = *root.m_pContext;
    const bool wasOn = root.HasSpecialHeuristic(SH_FINDFORCEDMATE);
    root.m_nSpecialHeuristics |= SH_FINDFORCEDMATE;
    c.m_nFFMKind = c.m_nFFMStartKind = uint8_t(f.m_nKind);
    StoreVerifyHeuristics(c, f.m_nVerify);
    c.m_bFFMPreliminaryPass = 0;
    // A second cycle would run the root verified whatever was asked for.
    StoreFFMCycleTwice(c, 0);
    // The analysis's steps of the kind are kept when it had chosen
    // FindForcedMate; a forced one gets its one kind before the later steps.
    if (!wasOn) c.m_nFFMRelaxSteps = 0;
    else if (int(c.m_nFFMRelaxSteps) + f.m_nKind > 9) c.m_nFFMRelaxSteps = uint8_t(9 - f.m_nKind);
    if (f.m_bOnlyFFMPass) {
        c.m_bLetRelaxHeuristics = 0;
        c.m_bRunFinalPass = 0;
    }
    root.m_nHeuristicStateWord = root.ComputeHeuristicStateWord();
    return true;
}
