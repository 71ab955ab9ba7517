// Piece code of a FEN letter, for the test scaffolding and the brute-force
// solver (which uses no engine code beyond the piece codes).
#pragma once

#include <cstdint>

#include "board/chess_types.h"

namespace testing_support {

inline uint8_t CodeOfFenLetter(char c) {
    switch (c) {
    case 'K': return WK;
    case 'P': return WP;
    case 'B': return WB;
    case 'R': return WR;
    case 'Q': return WQ;
    case 'N': return WN;
    case 'k': return BK;
    case 'p': return BP;
    case 'b': return BB;
    case 'r': return BR;
    case 'q': return BQ;
    case 'n': return BN;
    default: return 0;
    }
}

} // namespace testing_support
