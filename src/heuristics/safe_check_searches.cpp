// Safe checks for either side: a black check that White cannot answer by
// taking the checker, and a cheap white test that judges each check without
// playing it. Tried moves are played on the stack slot of the position's
// children, so nothing has to be undone.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/search_context.h"

namespace {

using trial_moves::IsWhiteKingStepDiscoveringCheck;

} // namespace

bool TChessboard::HasBlackSafeCheck() {
    if (!m_pContext) return false;
    if (IsWhiteToMove()) {
        if (m_nWhiteChecker != kNoSquare) return true;
        TChessboard& pass = trial_moves::ChildSlot(*this);
        return pass.MakeWhiteNullMove() && pass.HasBlackSafeCheck();
    }
    TChessMove moves[2 * kMaxMoves];
    const uint8_t count = GenerateBlackCheckingMoves(moves);
    const uint8_t whiteKing = WhiteKingSquare();
    for (uint8_t i = 0; i < count; ++i) {
        TChessMove move = moves[i];
        TChessboard& child = trial_moves::ChildSlot(*this);
        const uint8_t made = child.MakeBlackMove(move, false);
        if (made == 0) continue;
        if (made == 255) return true; // refutes at once
        uint8_t square = child.m_nWhiteChecker;
        uint8_t found = kNoSquare;
        if (square == 64) {
            square = moves[i].m_nTo; // double check: only the king can answer
        } else if (square >= 64) {
            continue;
        } else if (child.FindUnpinnedWhiteAttackerExceptKing(int8_t(FileOf(square)), int8_t(RankOf(square)), &found)) {
            continue;
        }
        if (KingDistance(whiteKing, square) > 1) return true;
        if (child.FindBlackAttacker(int8_t(FileOf(square)), int8_t(RankOf(square)), &found)) return true;
    }
    return false;
}

bool TChessboard::HasWhiteSafeCheckStatic() {
    if (!m_pContext) return false;
    if (!IsWhiteToMove()) {
        // In check Black cannot pass: no check is claimed then.
        TChessboard& pass = trial_moves::ChildSlot(*this);
        return pass.MakeBlackNullMoveIfNotInCheck() && pass.HasWhiteSafeCheckStatic();
    }
    TChessMove moves[2 * kMaxMoves];
    uint8_t count = GenerateWhiteCheckingMoves(moves);
    count = RemoveIllegalWhiteMoves(moves, count);
    for (uint8_t i = 0; i < count; ++i) {
        const TChessMove& move = moves[i];
        if ((m_aSquares[move.m_nFrom] & 0x5F) == WK && KingDistance(move.m_nFrom, move.m_nTo) == 1 &&
            !IsWhiteKingStepDiscoveringCheck(*this, move))
            continue;
        if (!CanBlackCaptureWithPieceRemoved(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo)), move.m_nFrom))
            return true;
    }
    return false;
}
