// Does White have a double check that leaves the black king fewer than three
// flights? A double check needs a discovered check, so only white pieces that
// stand alone between a white line piece and the black king, and can check by
// leaving the line, get their moves tried.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/double_check_candidates.h"

bool TChessboard::HasWhiteDoubleCheckConfiningKing(uint8_t) {
    if (m_nWhiteChecker == 64) return false;
    if (m_aPieceCounts[PC_WQ] + m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WB] == 0) return false;

    // A queen on the king's file or rank is not looked at as a line piece here.
    TChessMove moves[kMaxMoves];
    const int count = double_check::CollectCandidateMoves(*this, false, moves);

    for (int i = 0; i < count; ++i) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove move = moves[i];
        move.m_nPromotion &= 0x1F;
        if (!child.MakeWhiteMove(move) || child.m_nBlackChecker != 64) continue;
        if (trial_moves::CountBlackKingFlightsKingLifted(child) < 3) return true;
    }
    return false;
}
