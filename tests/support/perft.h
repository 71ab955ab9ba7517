// Move-path enumeration by copy-make with the engine's own generators and
// make-moves: White plays its piece moves (its evasions when in check) as
// accepted by MakeWhiteMove; Black plays GenerateLegalBlackMoves through
// MakeBlackMove.
#pragma once

#include <cstdint>

#include "board/chessboard.h"
#include "search/search_context.h"

namespace testing_support {

inline uint64_t Perft(const TChessboard& pos, int depth) {
    if (depth == 0) return 1;
    TChessMove moves[kMaxMoves];
    TChessboard* child = &pos.m_pContext->m_aBoardStack[pos.m_shPliesLeft];
    uint64_t total = 0;
    if (pos.IsWhiteToMove()) {
        TChessboard& scratch = const_cast<TChessboard&>(pos);
        int count = 0;
        if (pos.m_nWhiteChecker != 255) {
            count = scratch.GenerateWhiteCheckEvasions(moves);
        } else {
            for (int sq = 0; sq < 64; ++sq)
                if (IsWhitePiece(pos.m_aSquares[sq]))
                    count += scratch.GenerateWhitePieceMoves(uint8_t(sq), moves + count);
        }
        for (int i = 0; i < count; ++i) {
            *child = pos;
            child->m_pParent = &pos;
            if (!child->MakeWhiteMove(moves[i])) continue;
            total += depth == 1 ? 1 : Perft(*child, depth - 1);
        }
    } else {
        int count = const_cast<TChessboard&>(pos).GenerateLegalBlackMoves(moves);
        for (int i = 0; i < count; ++i) {
            *child = pos;
            child->m_pParent = &pos;
            if (child->MakeBlackMove(moves[i], false) == 0) continue;
            total += depth == 1 ? 1 : Perft(*child, depth - 1);
        }
    }
    return total;
}

} // namespace testing_support
