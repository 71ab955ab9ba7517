// The reduced cut-off test of the FindForcedMate reply orderings.
#include "search/reply_tests.h"

#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

struct TNestingGuard {
    uint8_t& m_nNesting;
    explicit TNestingGuard(uint8_t& nesting) : m_nNesting(nesting) { ++m_nNesting; }
    ~TNestingGuard() { --m_nNesting; }
};

} // namespace

template <int LogMoves>
bool TestAssertBlackKingSurroundedCutOff(TChessboard* pPosition, const TChessMove*) {
    TChessboard& b = *pPosition;
    TSearchContext& context = *b.m_pContext;
    const TNestingGuard guard(context.m_nCutOffNesting);

    if (!b.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED)) return false;
    if (trial_moves::CountBlackKingFlightsKingLifted(b) < 5) return false;
    // A position without a parent has no flights before the reply to count.
    if (!b.m_pParent) return false;
    // The parent is only read; the count lifts its king and puts it back.
    TChessboard& before = *const_cast<TChessboard*>(b.m_pParent);
    if (trial_moves::CountBlackKingFlightsKingLifted(before) < 5) return false;

    const bool mate = trial_moves::IsQuickMateByCheckForWhite(b);
    if (mate) return false;
    if constexpr (LogMoves != 0) context.m_nCutOffHeuristicBit = int32_t(SH_ASSERTBLACKKINGSURROUNDED);
    return true;
}

template bool TestAssertBlackKingSurroundedCutOff<0>(TChessboard*, const TChessMove*);
template bool TestAssertBlackKingSurroundedCutOff<1>(TChessboard*, const TChessMove*);
