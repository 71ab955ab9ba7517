/*
 * Rebuilds the special heuristic set from the position on the board, then its state word, and
 * records the black pawn squares in ascending order.
 */
#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"

void TChessboard::PrepareZugzwangPosition(TSquareList& record) {
    m_nSpecialHeuristics = 0;
    uint8_t whiteOfficers = 0;
    for (int i = PC_WQ; i <= PC_WN; i += 2) whiteOfficers = uint8_t(whiteOfficers + m_aPieceCounts[i]);
    if (CountBlackKingFlightSquares() < 2 && whiteOfficers > 1) m_nSpecialHeuristics |= SH_ASSERTBLACKKINGSURROUNDED;
    // Reads the set assigned above, so it has to come after it.
    m_nHeuristicStateWord = ComputeHeuristicStateWord();
    record.Clear();
    for (uint8_t s = 0; s < 64 && record.m_nCount < sizeof(record.m_aSquares); ++s)
        if (IsBlackPawnKind(m_aSquares[s])) record.m_aSquares[record.m_nCount++] = s;
}
