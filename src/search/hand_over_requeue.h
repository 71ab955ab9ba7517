// The re-queue of a node's move list when the node takes a hand-over.
#pragma once

#include <cstdint>
#include <cstring>
#include <utility>

#include "board/chessboard.h"

// A hand-over taken before the move at index: mode 1 swaps the move searched
// last (index - 1) with it, any other non-zero mode moves that move to the
// end of the list; index then points at the same move as before. False
// (nothing moved) for mode 0, index 0 or an index past the list.
inline bool RequeueBeforeHandOver(TChessMove* moves, uint8_t count, int& index, uint8_t mode) {
    if (mode == 0 || index <= 0 || index >= count) return false;
    if (mode == 1) {
        std::swap(moves[index - 1], moves[index]);
    } else {
        const TChessMove earlier = moves[index - 1];
        std::memmove(moves + index - 1, moves + index, sizeof(TChessMove) * size_t(count - index));
        moves[count - 1] = earlier;
    }
    --index;
    return true;
}
