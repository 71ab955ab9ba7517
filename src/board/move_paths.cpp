/*
 * Walks the move tree to a fixed depth, plays each generated move on a copy of the position and
 * adds up the leaves.
 */
#include "board/move_paths.h"

#include "board/chessboard.h"
#include "search/search_context.h"

uint64_t CountMovePaths(const TChessboard& pos, int depth) {
    if (depth <= 0) return 1;
    TChessMove moves[kMaxMoves];
    // The generators lift and put back pieces while they test; the position
    // reads the same afterwards.
    TChessboard& scratch = const_cast<TChessboard&>(pos);
    // The slot is picked by m_shPliesLeft and refilled from pos for each move of this node.
    TChessboard* child = &pos.m_pContext->m_aBoardStack[pos.m_shPliesLeft];
    const bool white = pos.IsWhiteToMove();
    int count = 0;
    if (!white) {
        count = scratch.GenerateLegalBlackMoves(moves);
    } else if (pos.m_nWhiteChecker != 255) {
        count = scratch.GenerateWhiteCheckEvasions(moves);
    } else {
        for (int sq = 0; sq < 64; ++sq)
            if (IsWhitePiece(pos.m_aSquares[sq])) count += scratch.GenerateWhitePieceMoves(uint8_t(sq), moves + count);
    }
    uint64_t total = 0;
    for (int i = 0; i < count; ++i) {
        *child = pos;
        child->m_pParent = &pos;
        const bool made = white ? child->MakeWhiteMove(moves[i]) : child->MakeBlackMove(moves[i], false) != 0;
        // At depth 1 an accepted move counts as one leaf without a further call; a refused move
        // adds nothing.
        if (made) total += depth == 1 ? 1 : CountMovePaths(*child, depth - 1);
    }
    return total;
}
