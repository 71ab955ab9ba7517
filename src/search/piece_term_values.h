// Values of the bishop, queen, knight, pawn, rook and king move terms.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

// Node values the piece terms read that the pre-loop analysis and the main
// loop's node features compute.
struct TPieceTermNodeValuesBorrowed {
    // Node features of the main loop.
};

struct TPieceTermNodeValues : TPieceTermNodeValuesBorrowed {
};

// Move values of the capture and common terms that run before the piece terms.
struct TPieceTermMoveValuesBorrowed {
};

struct TPieceTermMoveValues : TPieceTermMoveValuesBorrowed {
};
