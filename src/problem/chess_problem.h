// One problem with its solving state. Only the fields the position core reads
// exist so far.
#pragma once

#include <cstdint>
#include <cstring>

class TChessProblem {
public:
    TChessProblem() { std::memset(m_aRelaxationState, 0, sizeof(m_aRelaxationState)); }

    // Set while a mate search runs from a position reached by moves on the
    // board: the moves before the root are then real history.
    uint8_t m_bReachedPositionSearch = 0;
    // Plies of the running search; repetitions count only at or below it.
    uint16_t m_shSearchPlies = 3;
    // Two squares of the key diagonal (low and high byte); 64 or more: none.
    uint16_t m_shKeyDiagonal = 0xFFFF;
    // State that the heuristic relaxation may change.
    uint8_t m_bSeaSnakeRelaxed = 0;
    uint8_t m_aRelaxationState[64][8];
};
