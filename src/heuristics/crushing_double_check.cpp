// Whether White has a double check after which the black king keeps fewer
// than three flight squares, also after each escape it can make.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/double_check_candidates.h"
#include "search/search_context.h"

bool TChessboard::HasCrushingDoubleCheck() {
    // The check and the king's step need two stack slots below the position.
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

    // The moves of the pieces that stand alone between a white line piece
    // (the queen on any of her lines) and the black king.
    TChessMove moves[kMaxMoves];
    const int n = double_check::CollectCandidateMoves(*this, true, moves);
    for (int i = 0; i < n; ++i) {
        TChessboard& checked = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        move.m_nPromotion &= 0x1F;
        if (!checked.MakeWhiteMove(move) || checked.m_nBlackChecker != 64) continue;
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
