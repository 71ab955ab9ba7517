/*
 * Caps the requested level count at half the root plies beyond 15 or 17.
 */
#include <algorithm>

#include "board/chessboard.h"

int16_t TChessboard::LimitSchedulerLevels(int16_t requested) const {
    const int bound = (m_shSearchFlags & 0x2) ? 17 : 15;
    const int cap = m_shPliesAtRoot > bound ? (m_shPliesAtRoot - bound) / 2 : 0;
    return int16_t(std::min<int>(requested, cap));
}
