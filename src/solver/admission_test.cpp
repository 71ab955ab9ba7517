#include "solver/admission_test.h"

#include <algorithm>

#include "search/search_context.h"

template <bool LogMoves, bool WriteLine>
bool AdmitWhiteMove(TChessboard& c) {
    // The white node's post-move rules decide; the drivers add only the log.
    const uint32_t bit = c.RefusingPostMoveRule();
    if (bit == 0) return true;
    if constexpr (LogMoves) {
        c.m_pContext->m_nCutOffHeuristicBit = int32_t(bit);
        if constexpr (WriteLine) c.LogSearchTreeResult(255);
    }
    return false;
}

template bool AdmitWhiteMove<false, false>(TChessboard&);
template bool AdmitWhiteMove<true, true>(TChessboard&);
template bool AdmitWhiteMove<true, false>(TChessboard&);

uint8_t TChessboard::GetZugzwangTriangleQueenMoves(TChessMove* moves, const uint8_t* boxSquares) {
    if (m_aPieceCounts[PC_WQ] != 1 || m_aPieceCounts[PC_BR] == 0) {
        m_nSpecialHeuristics &= ~uint32_t(SH_ZUGZWANGTRIANGLES);
        m_nHeuristicStateWord = ComputeHeuristicStateWord();
        return 0;
    }
    if (!boxSquares) return 0;
    uint8_t queen = m_bPieceSquaresValid ? m_aWhitePieceSquares[WPS_QUEEN] : kNoSquare;
    // A stale table entry would make a move from a square the queen left.
    if (queen > 63 || m_aSquares[queen] != WQ) {
        queen = kNoSquare;
        for (uint8_t s = 0; s < 64; ++s)
            if (m_aSquares[s] == WQ) queen = s;
    }
    if (queen > 63) return 0;
    moves[0] = moves[1] = TChessMove{queen, queen, 0, 0};
    const uint8_t s1 = boxSquares[0], s2 = boxSquares[1], s3 = boxSquares[2], s4 = boxSquares[3];
    if (queen != s4) {
        const uint8_t target = queen == s1 ? s4 : s1;
        // The box is all "none" until the pinned-rook probe fills it: a move
        // to square 255 would leave the board.
        if (target > 63) return 0;
        moves[0].m_nTo = target;
        return 1;
    }
    uint8_t count = 0;
    for (uint8_t target : {s3, s2})
        if (target < 64) moves[count++].m_nTo = target;
    if (count == 2 && !TestZugzwangTriangleQueenMove(moves[0])) std::swap(moves[0], moves[1]);
    return count;
}
