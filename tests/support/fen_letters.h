// Piece codes and FEN letters, for the test scaffolding and the brute-force
// solvers (which use no engine code beyond the piece codes).
#pragma once

#include <cstdint>
#include <string>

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

// FEN letter of a piece code, its flag bits ignored; '?' for no piece.
inline char FenLetterOf(uint8_t code) {
    const char letter = "?KP?B???R???Q???N"[code & 0x1F];
    return (code & BLACK) && letter != '?' ? char(letter - 'A' + 'a') : letter;
}

// The FEN placement field of 64 piece codes (a1 first, 0 = empty).
inline std::string PlacementOf(const uint8_t* squares) {
    std::string placement;
    for (int rank = 7; rank >= 0; --rank) {
        int empty = 0;
        for (int file = 0; file < 8; ++file) {
            const uint8_t code = squares[rank * 8 + file];
            if (!code) {
                ++empty;
                continue;
            }
            if (empty) placement += char('0' + empty);
            empty = 0;
            placement += FenLetterOf(code);
        }
        if (empty) placement += char('0' + empty);
        if (rank) placement += '/';
    }
    return placement;
}

} // namespace testing_support
