// The node gate of the precalculated data: a search node may have the data
// of its type loaded only where the plies left make the load pay; a type
// already in the set is handed out at once.
#include "board/chessboard.h"
#include "platform/settings.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "precalc/precalc_display.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

namespace {

// Special heuristics under which the search narrows so much that the data
// pay only at deeper nodes.
constexpr uint32_t kNarrowingHeuristics =
    SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE | SH_DONTLETFIGUREUNBLOCK | SH_ASSERTBLACKKINGSURROUNDED;

} // namespace

bool MayNodeLoadPrecalculatedData(const TChessboard& b) {
    const unsigned p = b.m_shPliesLeft;
    unsigned men = 0;
    for (uint8_t c : b.m_aPieceCounts) men += c;
    const bool fewMen = men <= 2;
    const bool queen = b.m_aPieceCounts[PC_WQ] > 0;
    const bool all = b.m_pProblem && (b.m_pProblem->m_nSolveMode & SM_ALL_SOLUTIONS);
    const bool simple = (b.m_nSpecialHeuristics & kNarrowingHeuristics) == 0 && queen;
    if (simple) {
        const unsigned free = all ? 13 : 19;
        if (p >= free) return true;
        return p >= free - 4 && fewMen;
    }
    const unsigned free = all ? 15 : 21;
    if (p >= free) return true;
    if (p >= free - 2) return fewMen;
    if (p >= free - 4) return queen && fewMen;
    return false;
}

TGlobalRegister* GetGlobalRegisterForNode(TGlobalRegisterSet* pSet, const TChessboard* pPosition) {
    if (!pSet || !pPosition) return nullptr; // nothing to look in or for: a null read
    TSquareList64 fixed{}, pawns{};
    const uint64_t key = pPosition->GetRegisterTypeCode(fixed, pawns);
    if (key == 0) return nullptr;
    // A loaded type is handed out without the gate; a type whose load failed
    // answers null either way (the lookup below finds its entry).
    if (TGlobalRegister* present = pSet->PeekGlobalRegister(key)) return pSet->AcquireUse(present) ? present : nullptr;
    if (!MayNodeLoadPrecalculatedData(*pPosition)) return nullptr;
    unsigned men = 2;
    for (uint8_t c : pPosition->m_aPieceCounts) men += c;
    const TSearchContext* ctx = pPosition->m_pContext;
    if (ctx && ctx->m_nFilterNesting != 0) {
        // Inside a move filter only small data, packed data only when read
        // at random. The node filter and the root-move filter both count in
        // this one nesting byte.
        if (men >= 6 || (men >= 5 && UseDataPackedForRandomAccess.load() <= 1)) return nullptr;
    } else if (men >= 8 && fixed.m_nCount == 0) {
        return nullptr;
    }
    return pSet->LookUpOrLoad(key, *pPosition, fixed, IsQuickerMateDeepeningStep(*pPosition));
}

uint16_t ProbeGlobalRegisterMate(const TChessboard* pBoard) {
    TGlobalRegister* r = GetGlobalRegister(pBoard);
    if (!r) return 0xFFFF;
    uint16_t v = uint16_t(r->IsMateByIndex(pBoard));
    // One-byte values hold mates of at most 126 moves: 127 and the marks
    // above it are a run's working values, 2-bit states are no lengths.
    // Read as lengths they would show false mates (of 128 moves and more, or
    // a state as a mate in one or two).
    const unsigned width = r->GetPackedBuffer() ? r->GetPackedBuffer()->GetElementSize() : r->m_nElementSize;
    if (r->m_bBitData || (width == 1 && v != 0xFFFF && v > 2 * 126 - 1)) v = 0xFFFF;
    g_globalRegisterSet.ReleaseRegister(r, false);
    return v;
}
