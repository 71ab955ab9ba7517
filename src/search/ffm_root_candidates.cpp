// The candidate lists of the FindForcedMate roots. A root plays only the
// stored root move, so its list decides whether that move is examined at all:
// the search list of the kind, with the threat-or-king-restricting moves and
// the stored root move itself (when White threatens mate after it) added
// before the list's closing stages.
#include <algorithm>

#include "problem/move_notation.h"
#include "board/trial_moves.h"
#include "search/ffm_generator_helpers.h"
#include "search/ffm_root.h"
#include "search/search_context.h"

namespace {

// The stored root move, when it is not listed yet, is legal and White then
// threatens mate: a king walking from afar to two squares from the black king
// by any mate, every other move by a mate in one.
uint8_t AppendRootMoveIfThreatening(TChessboard& root, uint8_t count, TChessMove* moves,
                                    const TChessMove& rootMove) {
    // A full list has no room for it, and a move off the board (none stored)
    // would be played from outside the squares.
    if (count >= kMaxMoves || rootMove.m_nFrom >= 64 || rootMove.m_nTo >= 64) return count;
    if (ffm_generators::IsListed(moves, count, rootMove)) return count;
    TChessboard& child = root.m_pContext->m_aBoardStack[root.m_shPliesLeft];
    child = root;
    child.m_pParent = &root;
    TChessMove move = rootMove;
    if (!child.MakeWhiteMove(move)) return count;
    const uint8_t blackKing = root.BlackKingSquare();
    const bool kingApproach = root.m_aSquares[rootMove.m_nFrom] == WK &&
                              KingDistance(rootMove.m_nFrom, blackKing) > 2 &&
                              KingDistance(rootMove.m_nTo, blackKing) == 2;
    const bool threat =
        kingApproach ? child.DoesWhiteThreatenMate() : child.DoesWhiteThreatenMateInOne();
    if (threat) moves[count++] = rootMove;
    return count;
}

} // namespace

uint8_t TChessboard::AppendFFMRootStages(uint8_t count, TChessMove* moves, const TChessMove& extra) {
    if (count < kMaxMoves) count = AppendWhiteThreatOrKingRestrictingMoves(count, moves);
    return AppendRootMoveIfThreatening(*this, count, moves, extra);
}

uint8_t TChessboard::ProbeFFMRootStages(uint8_t count, TChessMove* moves, const TChessMove& extra) {
    if (ffm_generators::IsListed(moves, count, extra)) return count;
    if (count < kMaxMoves) {
        TChessMove all[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(*this, all);
        for (int i = 0; i < n; ++i) {
            if (!IsSameMove(all[i], extra) || !IsThreatOrKingRestrictingWhiteMove(all[i])) continue;
            moves[count] = all[i];
            return uint8_t(count + 1);
        }
    }
    return AppendRootMoveIfThreatening(*this, count, moves, extra);
}

int8_t TChessboard::ProbeFFMRootCandidates(uint8_t kind, bool bVerify, const TChessMove& rootMove, uint8_t flag,
                                           TChessMove* pEntry) {
    if (!m_pContext || kind > 9) return kind > 9 ? -1 : -2;
    const TChessMove stored = rootMove;
    TChessMove list[kMaxMoves];
    uint8_t count = 0;
#define QV_FFM_ROOT_PROBE(K)                                                                       \
    case K:                                                                                        \
        count = bVerify ? ProbeFFMRootCandidates<K, true>(list, stored, flag)                      \
                        : ProbeFFMRootCandidates<K, false>(list, stored, flag);                    \
        break;
    switch (kind) {
        QV_FFM_ROOT_PROBE(0)
        QV_FFM_ROOT_PROBE(1)
        QV_FFM_ROOT_PROBE(2)
        QV_FFM_ROOT_PROBE(3)
        QV_FFM_ROOT_PROBE(4)
        QV_FFM_ROOT_PROBE(5)
        QV_FFM_ROOT_PROBE(6)
        QV_FFM_ROOT_PROBE(7)
        QV_FFM_ROOT_PROBE(8)
        QV_FFM_ROOT_PROBE(9)
    }
#undef QV_FFM_ROOT_PROBE
    // The full list is this one with the root stages' other moves added; no
    // stage lists a move twice, and each later stage only adds what it finds
    // that is not listed yet. So the stored move's membership agrees unless
    // a cap could bind in the full list: then only the full list decides.
    TChessMove all[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, all);
    if (int(count) + std::max(n, 0) + 1 > kMaxMoves) return -2;
    int copies = 0;
    uint8_t at = 0;
    for (uint8_t i = 0; i < count; ++i)
        if (IsSameMove(list[i], stored)) {
            ++copies;
            at = i;
        }
    if (copies > 1) return -2;
    if (copies == 1) {
        if (pEntry) *pEntry = list[at];
        return 1;
    }
    if (count > 0) return 0;
    // Only the root stages could fill the list.
    return AppendFFMRootStages(0, list, stored) > 0 ? 0 : -1;
}

uint8_t TChessboard::GenerateFFMRootCandidates(uint8_t kind, bool bVerify, TChessMove* moves,
                                               const TChessMove& rootMove, uint8_t flag) {
    if (!m_pContext) return 0;
    // Taken before the list is written: the caller may pass its own stored move.
    const TChessMove stored = rootMove;
#define QV_FFM_ROOT_KIND(K)                                                                        \
    case K:                                                                                        \
        return bVerify ? GenerateFFMRootCandidates<K, true>(moves, stored, flag)                   \
                       : GenerateFFMRootCandidates<K, false>(moves, stored, flag);
    switch (kind) {
        QV_FFM_ROOT_KIND(0)
        QV_FFM_ROOT_KIND(1)
        QV_FFM_ROOT_KIND(2)
        QV_FFM_ROOT_KIND(3)
        QV_FFM_ROOT_KIND(4)
        QV_FFM_ROOT_KIND(5)
        QV_FFM_ROOT_KIND(6)
        QV_FFM_ROOT_KIND(7)
        QV_FFM_ROOT_KIND(8)
        QV_FFM_ROOT_KIND(9)
    default:
        return 0;
    }
#undef QV_FFM_ROOT_KIND
}
