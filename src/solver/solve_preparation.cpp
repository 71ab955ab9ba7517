// The start position of a solve: derived fields, the rejection of positions
// that cannot start the task, the problem's counters and start material.
#include "solver/solve_preparation.h"

#include <cassert>

#include "board/chessboard.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"

void TChessboard::PrepareSolvingStart(uint16_t plies, bool bClearHeuristics, const TChessboard* pMaterial) {
    m_shPliesLeft = plies;
    m_shPliesAtRoot = plies;
    // The board's selection mark must stay in the GUI: the rules that look
    // for exact piece codes would not see a marked piece.
#ifndef NDEBUG
    for (uint8_t code : m_aSquares) assert(code == 0 || (code & 0x20) == 0);
#endif
    SetUpFromSquares(bClearHeuristics);

    if (plies & 1) {
        if (IsSquareAttackedByWhite(m_nBlackKingFile, m_nBlackKingRank))
            throw ChessException("Black king cannot be checked in the mate task starting postition.");
    } else {
        if (IsSquareAttackedByBlack(m_nWhiteKingFile, m_nWhiteKingRank))
            throw ChessException("White king cannot be checked in the mate-defence task starting postition.");
    }

    if (!m_pProblem) return;
    TChessProblem& problem = *m_pProblem;
    // Worker threads of an earlier solve may still read the counters.
    problem.m_fProgressPercent.exchange(0.0f);
    problem.m_nNodeCount.exchange(0);
    problem.m_nProofNodeCount.exchange(0);
    problem.m_nFFMNodeCount.exchange(0);
    problem.m_passAccount.Clear();
    if (m_pContext) {
        m_pContext->m_nPassSlot = 0;
        StartPassCountOnThread(*m_pContext);
    }

    uint8_t* m = problem.m_startMaterial;
    TChessboard counted = pMaterial ? *pMaterial : *this;
    counted.CountPiecesAndPawns(m[0], m[1], m[2], m[3]);
    m[4] = uint8_t(m[0] - m[2]);
    m[5] = uint8_t(m[1] - m[3]);
    m[6] = uint8_t(m[0] + m[1]);
    m[7] = uint8_t(m[2] + m[3]);
    m[8] = uint8_t(m[4] + m[5]);
    m[9] = m_aPieceCounts[PC_BQ];
    // The lost-figures rule measures White's losses from here.
    problem.m_nStartWhitePieces = m[2];
}
