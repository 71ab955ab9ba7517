// The reduced cut-off test of the FindForcedMate reply orderings.
#include "search/reply_tests.h"

#include "search/search_context.h"

namespace {

// Flight squares of the black king with its own square emptied, so that a
// square behind the king on a white line counts as attacked. The position is
// a stack slot of this thread; it is left as it was found.
uint8_t CountFlightsKingLifted(const TChessboard& position) {
    TChessboard& b = const_cast<TChessboard&>(position);
    const uint8_t king = b.BlackKingSquare();
    b.m_aSquares[king] = 0;
    const uint8_t n = b.CountBlackKingFlightSquares();
    b.m_aSquares[king] = BK;
    return n;
}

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
    const TNestingGuard guard(context.m_nCutOffTestNesting);

    if (!b.HasSpecialHeuristic(SH_ASSERTBLACKKINGSURROUNDED)) return false;
    if (CountFlightsKingLifted(b) < 5) return false;
    if (!b.m_pParent || CountFlightsKingLifted(*b.m_pParent) < 5) return false;

    bool mate;
    if (b.m_shPliesLeft == 1) {
        mate = b.HasMateInOne();
    } else if (b.m_shPliesLeft <= 3) {
        mate = b.IsMateInTwoByCheck();
    } else {
        // The short test runs on a three-ply copy in the scratch slot below.
        TChessboard& copy = context.m_aBoardStack[b.m_shPliesLeft];
        copy = b;
        copy.m_shPliesLeft = 3;
        mate = copy.IsMateInTwoByCheck();
    }
    if (mate) return false;
    if constexpr (LogMoves != 0) context.m_nCutOffHeuristicBit = int32_t(SH_ASSERTBLACKKINGSURROUNDED);
    return true;
}

template bool TestAssertBlackKingSurroundedCutOff<0>(TChessboard*, const TChessMove*);
template bool TestAssertBlackKingSurroundedCutOff<1>(TChessboard*, const TChessMove*);
