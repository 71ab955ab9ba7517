// Move comparison and notation helpers.
#pragma once

#include "board/chess_types.h"

// Same from, to and promotion kind; the score byte and the marks are ignored.
inline bool IsSameMove(const TChessMove& a, const TChessMove& b) {
    return a.m_nFrom == b.m_nFrom && a.m_nTo == b.m_nTo &&
           (a.m_nPromotion & 0x1F) == (b.m_nPromotion & 0x1F);
}
