// Moves that the position tests try on the thread's position stack: the
// child slot of a position, and the full move lists of either side, bounded
// by the size of a move list.
#pragma once

#include "board/chessboard.h"
#include "search/search_context.h"

namespace trial_moves {

constexpr int kPieceRoom = 28; // one piece never adds more moves

// The stack slot below the position, filled with a copy whose parent it is.
inline TChessboard& ChildSlot(const TChessboard& b) {
    TChessboard& child = b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    child = b;
    child.m_pParent = &b;
    return child;
}

// White's moves: the evasions in check, else every piece's moves in square
// order. -1 when they do not fit the list.
inline int GenerateWhiteMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nWhiteChecker != kNoSquare) return b.GenerateWhiteCheckEvasions(moves);
    int count = 0;
    for (int s = 0; s < 64; ++s) {
        if (!IsWhitePiece(b.m_aSquares[s])) continue;
        if (count > kMaxMoves - kPieceRoom) {
            count = b.RemoveIllegalWhiteMoves(moves, uint8_t(count));
            if (count > kMaxMoves - kPieceRoom) return -1;
        }
        count += b.GenerateWhitePieceMoves(uint8_t(s), moves + count);
    }
    return count;
}

// Black's moves, with the pass of one-colour play when not in check. -1
// when they do not fit the list.
inline int GenerateBlackMoves(TChessboard& b, TChessMove* moves) {
    if (b.m_nBlackChecker != kNoSquare) return b.GenerateBlackCheckEvasions(moves);
    int count = 0;
    for (int s = 0; s < 64; ++s) {
        if (!IsBlackPiece(b.m_aSquares[s])) continue;
        if (count > kMaxMoves - kPieceRoom - 1) {
            count = b.RemoveIllegalBlackMoves(moves, uint8_t(count));
            if (count > kMaxMoves - kPieceRoom - 1) return -1;
        }
        count += b.GenerateBlackPieceMoves(uint8_t(s), moves + count);
    }
    if (b.m_nMoveRestriction & MR_MODE) {
        const uint8_t king = b.BlackKingSquare();
        moves[count++] = TChessMove{king, king, 0, 0};
    }
    return count;
}

} // namespace trial_moves
