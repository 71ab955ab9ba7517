#include "board/chessboard.h"

// Empty form of the heuristic state word: a fixed fold of the active rules and the state bits they read.
uint32_t TChessboard::ComputeHeuristicStateWord() const {
    const uint32_t rules = m_nSpecialHeuristics;
    if (rules == 0) return 0;
    uint32_t word = rules;
    word = word * 4 + (m_nMoveRestriction & MR_MODE);
    word = word * 2 + ((m_shStateFlags & STF_KING_EDGE_BROKEN) ? 1 : 0);
    word = word * 2 + ((m_shStateFlags & STF_SAVE_QUEEN_ROOK_A) ? 1 : 0);
    return word;
}
