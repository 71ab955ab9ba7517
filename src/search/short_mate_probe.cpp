// Two look-ahead services of the node move filter: what is already known about
// a mate within the plies left (register, then the cheap short tests), and
// White's FindForcedMate candidates of the context's kind.
#include "problem/chess_problem.h"
#include "register/short_mate_tests.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"

uint8_t TChessboard::ProbeRegisterOrShortMate(uint16_t n) {
    const uint16_t plies = m_shPliesLeft;
    if (plies == 0 || !m_pContext) return MR_NO_VERDICT;
    if (short_mate_tests::ProbeConditionsHold(*this)) {
        // Mate known within p plies, or no mate known for at least p.
        const uint8_t known = short_mate_tests::ProbeExactTable(*this, plies);
        if (known != 254) return known;
    }
    // Shallow callers may not pay for the short tests.
    if (n < 6) return MR_NO_VERDICT;
    return fixed_depth_mates::IsMateWithinThreePlies(*this) ? MR_MATE : MR_NO_VERDICT;
}

uint8_t TChessboard::GenerateFFMCandidatesForContext(TChessMove* moves, bool flag) {
    const TSearchContext& context = *m_pContext;
    const bool verified = context.m_nVerifyHeuristics == 1 || context.m_bFFMCycleTwice != 0;
    // Only the kind-1 and kind-2 generators use the caller's flag.
    switch (context.m_nFFMKind) {
    case 0: return GenerateFFMCandidates<0>(moves);
#define QV_FFM_KIND(K, FLAG)                                                                                  \
    case K:                                                                                                   \
        return verified ? GenerateFFMCandidates<K, 1>(moves, FLAG)                                 \
                        : GenerateFFMCandidates<K, 0>(moves, FLAG);
        QV_FFM_KIND(1, flag)
        QV_FFM_KIND(2, flag)
        QV_FFM_KIND(3, false)
        QV_FFM_KIND(4, false)
        QV_FFM_KIND(5, false)
        QV_FFM_KIND(6, false)
        QV_FFM_KIND(7, false)
        QV_FFM_KIND(8, false)
        QV_FFM_KIND(9, false)
#undef QV_FFM_KIND
    default: return 0;
    }
}
