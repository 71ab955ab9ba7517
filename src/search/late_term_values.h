// Values of the lone-queen, passed-pawn, pawn-race and probe terms.
#pragma once

#include <array>
#include <cstdint>

#include "board/chess_types.h"

constexpr std::array<uint8_t, 64> NoRouteSteps() {
    std::array<uint8_t, 64> steps{};
    for (uint8_t& s : steps) s = 255;
    return steps;
}

// Node values the late terms read but other stages compute.
struct TLateTermNodeValuesBorrowed {
    // Lone queen against a runaway pawn and a minor piece.
    // King walk.
    // Black pawn facts.
    // Locked minor-piece pattern: loose pawns and the white king's routes
    // (per pawn square the route's first step, 255 none).
    // Material-winning first moves found before the loop.
    // Black pawn targets of the pawn race at the node.
    // The scoring loop has been restarted once.
};

struct TLateTermNodeValues : TLateTermNodeValuesBorrowed {
};

// Move values the late terms read but earlier stages of the move compute.
struct TLateTermMoveValuesBorrowed {
};

struct TLateTermMoveValues : TLateTermMoveValuesBorrowed {
};
