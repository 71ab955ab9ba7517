// Flight-shape tests that need no position.
#pragma once

#include <cstdint>

// The flights hug a corner: the list holds a corner and two squares next to a
// corner on the edge, or one such square with another edge square beside it.
bool HasCornerEdgeSquarePattern(const uint8_t* squares, uint8_t count);
inline bool DoFlightsFormCornerPocket(const uint8_t* squares, uint8_t count) {
    return HasCornerEdgeSquarePattern(squares, count);
}
