// Empty form of the per-heuristic candidate generator until it is built: it
// hands out every legal move, so nothing is pruned or proven.
#include "heuristics/heuristic_setup.h"

// Empty form until the generator is built: every legal move, nothing decided.
TChessboard::TCandidateListResult*
TChessboard::GenerateHeuristicWhiteCandidates(TCandidateListResult* pOut, TChessMove* moves) {
    pOut->m_nCount = GenerateAllLegalWhiteMoves(moves);
    pOut->m_bDecided = 0;
    return pOut;
}

void TChessboard::DropKeyWhiteFigureAndFindForcedMate() {
    m_nSpecialHeuristics &= ~uint32_t(SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE);
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
}
