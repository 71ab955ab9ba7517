// Static safe-check test for one white piece: its legal checks are judged,
// without being made, by whether Black can take the moved piece once it has
// left its square. With Black to move, Black passes first on the ply stack.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

bool TChessboard::HasWhitePieceSafeCheckStatic(uint8_t square) {
    if (square >= 64) return false;
    if (!IsWhiteToMove()) {
        // In check Black cannot pass: no answer for White's next turn. The pass
        // is made on the children's slot, which must exist.
        if (m_nBlackChecker != kNoSquare || !m_pContext || !m_pContext->m_aBoardStack || m_shPliesLeft == 0 ||
            m_shPliesLeft >= kBoardStackSize)
            return false;
        TChessboard& pass = m_pContext->m_aBoardStack[m_shPliesLeft];
        pass = *this;
        pass.m_pParent = this;
        return pass.MakeBlackNullMoveIfNotInCheck() && pass.HasWhitePieceSafeCheckStatic(square);
    }
    TChessMove moves[kMaxMoves];
    const uint8_t count = RemoveIllegalWhiteMoves(moves, GenerateWhitePieceCheckingMoves(square, moves));
    for (uint8_t i = 0; i < count; ++i) {
        const TChessMove& move = moves[i];
        // A king step checks only by unmasking a line; castling is judged as
        // any other move.
        if ((m_aSquares[move.m_nFrom] & 0x5F) == WK && KingDistance(move.m_nFrom, move.m_nTo) == 1 &&
            !IsWhiteKingStepDiscoveringCheck(move))
            continue;
        if (!CanBlackCaptureWithPieceRemoved(int8_t(FileOf(move.m_nTo)), int8_t(RankOf(move.m_nTo)), move.m_nFrom))
            return true;
    }
    return false;
}
