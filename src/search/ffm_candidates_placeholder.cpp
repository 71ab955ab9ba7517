// Empty forms of the FindForcedMate candidate generators and root until those
// searches are built: nothing is pruned (every legal white move is a
// candidate) and nothing is proven.
#include "search/ffm_candidates.h"

uint8_t TChessboard::GenerateAllLegalWhiteMoves(TChessMove* moves) {
    // The evasion generator leaves the king's steps to the make-move.
    if (m_nWhiteChecker != 255)
        return RemoveIllegalWhiteMoves(moves, GenerateWhiteCheckEvasions(moves));
    uint8_t count = 0;
    for (uint8_t square = 0; square < 64; ++square) {
        if ((m_aSquares[square] & 0xC0) != 0x40) continue;
        count = uint8_t(count + GenerateWhitePieceMoves(square, moves + count));
    }
    return RemoveIllegalWhiteMoves(moves, count);
}

// Empty form until the FindForcedMate generators are built: all legal moves.
template <int Kind, bool Verify>
uint8_t TChessboard::GenerateFFMCandidates(TChessMove* moves, bool) {
    return GenerateAllLegalWhiteMoves(moves);
}

// Empty form until the FindForcedMate generators are built: all legal moves,
// and no value to report.
template <int Kind, bool Verify>
uint8_t TChessboard::GenerateFFMCandidates(TChessMove* moves, uint8_t* pOutValue, bool) {
    if (pOutValue) *pOutValue = 0;
    return GenerateAllLegalWhiteMoves(moves);
}

// Empty form until the FindForcedMate generators are built: all legal moves.
uint8_t TChessboard::GenerateFFMCandidatesByKind(uint8_t, TChessMove* moves, bool) {
    return GenerateAllLegalWhiteMoves(moves);
}

// Empty form until the FindForcedMate generators are built: all legal moves.
uint8_t TChessboard::GenerateFFMCandidatesVerifiedByKind(uint8_t, TChessMove* moves, bool) {
    return GenerateAllLegalWhiteMoves(moves);
}

// Empty form until the FindForcedMate generators are built: all legal moves.
template <int Level, bool Strict>
uint8_t GenerateFFMLevelCandidates(TChessboard& position, TChessMove* moves, uint8_t, uint8_t) {
    return position.GenerateAllLegalWhiteMoves(moves);
}

#define QV_FFM_KIND(K)                                                                             \
    template uint8_t TChessboard::GenerateFFMCandidates<K, false>(TChessMove*, bool);              \
    template uint8_t TChessboard::GenerateFFMCandidates<K, true>(TChessMove*, bool);               \
    template uint8_t TChessboard::GenerateFFMCandidates<K, false>(TChessMove*, uint8_t*, bool);    \
    template uint8_t TChessboard::GenerateFFMCandidates<K, true>(TChessMove*, uint8_t*, bool);     \
    template uint8_t GenerateFFMLevelCandidates<K, false>(TChessboard&, TChessMove*, uint8_t,      \
                                                          uint8_t);                                \
    template uint8_t GenerateFFMLevelCandidates<K, true>(TChessboard&, TChessMove*, uint8_t,       \
                                                         uint8_t);
QV_FFM_KIND(0)
QV_FFM_KIND(1)
QV_FFM_KIND(2)
QV_FFM_KIND(3)
QV_FFM_KIND(4)
QV_FFM_KIND(5)
QV_FFM_KIND(6)
QV_FFM_KIND(7)
QV_FFM_KIND(8)
QV_FFM_KIND(9)
#undef QV_FFM_KIND
