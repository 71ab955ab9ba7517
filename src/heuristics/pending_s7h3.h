// The king-region entry of the problem's cache, as far as the sea-snake
// generator reads it: three 64-byte tables and the reached squares.
#pragma once

#include <cstdint>

struct TKingRegion {
    int8_t m_aSquareTable[64];  // positive: the white king may stand there
    int8_t m_aRouteLength[64];  // -1 (0xFF): no value
    uint8_t m_aNextStep[64];    // 0xFF: none
    uint8_t m_aReachable[64];
    uint8_t m_nReachableCount;
    uint8_t m_bProvisional;
};
