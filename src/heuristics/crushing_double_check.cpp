// Whether White has a double check after which the black king keeps fewer
// than three flight squares, also after each escape it can make.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

bool TChessboard::HasCrushingDoubleCheck() {
    if (!m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft < 2 || m_shPliesLeft >= kBoardStackSize)
        return false;
    if (m_nWhiteChecker == 64) return false;
    if (m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WB] == 0) return false;

    // Escape squares: empty and not attacked by White before its move.
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    uint8_t escapes[8];
    int escapeCount = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if ((df == 0 && dr == 0) || !IsOnBoard(kf + df, kr + dr)) continue;
            const uint8_t s = SquareOf(kf + df, kr + dr);
            if (m_aSquares[s] == 0 && !IsSquareAttackedByWhite(int8_t(kf + df), int8_t(kr + dr)))
                escapes[escapeCount++] = s;
        }

    // Every double check comes from a piece that unmasks a line and checks
    // itself, so all of White's moves hold the candidates.
    TChessMove moves[kMaxMoves];
    const int n = trial_moves::GenerateWhiteMoves(*this, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& checked = trial_moves::ChildSlot(*this);
        if (!checked.MakeWhiteMove(moves[i]) || checked.m_nBlackChecker != 64) continue;
        if (trial_moves::CountBlackKingFlightsKingLifted(checked) >= 3) continue;
        bool crushing = true;
        for (int e = 0; e < escapeCount && crushing; ++e) {
            TChessboard& stepped = trial_moves::ChildSlot(checked);
            TChessMove step{checked.BlackKingSquare(), escapes[e], 0, 0};
            if (stepped.MakeBlackMove(step, false) == 0) continue;
            if (trial_moves::CountBlackKingFlightsKingLifted(stepped) >= 3) crushing = false;
        }
        if (crushing) return true;
    }
    return false;
}
