// The candidate lists of the FindForcedMate roots. A root plays only the
// stored root move, so its list decides whether that move is examined at all:
// the kind's stages, the threat-or-king-restricting moves and the stored root
// move itself when White threatens mate after it.
#include "problem/move_notation.h"
#include "search/ffm_generator_helpers.h"
#include "search/ffm_root.h"
#include "search/search_context.h"

namespace {

// The stored root move, when it is not listed yet, is legal and White then
// threatens mate: a king walking from afar to two squares from the black king
// by any mate, every other move by a mate in one.
uint8_t AppendRootMoveIfThreatening(TChessboard& root, uint8_t count, TChessMove* moves,
                                    const TChessMove& rootMove) {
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

// Kinds 1 to 9 until their own root lists exist: the kind's generator of the
// search, then the root's two stages. The set of moves is the one the root
// lists will hold; only their order differs.
uint8_t GenerateKindStages(TChessboard& root, uint8_t kind, bool bVerify, TChessMove* moves,
                           uint8_t flag) {
    const bool f = flag != 0;
#define QV_FFM_ROOT_KIND(K)                                                                        \
    case K:                                                                                        \
        return bVerify ? root.GenerateFFMCandidates<K, true>(moves, f)                             \
                       : root.GenerateFFMCandidates<K, false>(moves, f);
    switch (kind) {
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

} // namespace

uint8_t TChessboard::GenerateFFMRootCandidates(uint8_t kind, bool bVerify, TChessMove* moves,
                                               const TChessMove& rootMove, uint8_t flag) {
    if (kind > 9 || !m_pContext) return 0;
    // Taken before the list is written: the caller may pass its own stored move.
    const TChessMove stored = rootMove;
    if (kind != 0) {
        uint8_t count = GenerateKindStages(*this, kind, bVerify, moves, flag);
        if (count < kMaxMoves) count = AppendWhiteThreatOrKingRestrictingMoves(count, moves);
        return AppendRootMoveIfThreatening(*this, count, moves, stored);
    }
    // Kind 0 reads no flag and has no verified form.
    uint8_t count = GenerateWhiteCheckingMoves(moves);
    if (count > 0) count = RemoveIllegalWhiteMoves(moves, count);
    if (count < kMaxMoves) count = AppendWhiteThreatOrKingRestrictingMoves(count, moves);
    count = AppendRootMoveIfThreatening(*this, count, moves, stored);
    if (m_aPieceCounts[PC_WQ] > 1 && count < kMaxMoves)
        count = AppendWhiteQueenAndCheckerCaptures(count, moves);
    if (count < kMaxMoves) count = AppendSortIndicationMove(count, moves);
    return count;
}
