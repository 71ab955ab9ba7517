// Small scans of the board for one piece or one colour, shared by the
// make-moves, the ending verdicts, the mate-in-one test and the reply generators.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

#include "board/attack_tables.h"
#include "board/chessboard.h"

// The squares whose code has the colour bit (WHITE or BLACK) as a 64-bit
// set, bit s for square s: the scans that run at every node read the board
// sixteen squares at a time instead of square by square.
inline uint64_t SquaresOfColour(const TChessboard& b, uint8_t colour) {
    static_assert(std::endian::native == std::endian::little, "square s is byte s of its word");
    return attack_tables::ReadColourSet(b.m_aSquares, colour == WHITE ? 6 : 7);
}

// First square (from a1) holding exactly `code`; 255 when none does.
inline uint8_t FirstSquareHolding(const TChessboard& b, uint8_t code) {
#if defined(__SSE2__)
    // The ending verdicts ask this at every make-move of an ending.
    __m128i q[4];
    attack_tables::LoadSquares(b.m_aSquares, q);
    const uint64_t holding = attack_tables::EqualMask(q, _mm_set1_epi8(char(code)));
    return holding != 0 ? uint8_t(std::countr_zero(holding)) : kNoSquare;
#else
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == code) return s;
    return kNoSquare;
#endif
}

// The squares of the colour (WHITE or BLACK) holding a piece that is neither
// its king nor a pawn, as a 64-bit set.
inline uint64_t OfficerSquares(const TChessboard& b, uint8_t colour) {
#if defined(__SSE2__)
    // The reply orderings ask this at the start of most nodes: one read of the board.
    __m128i q[4], kinds[4], colourBit[4];
    attack_tables::LoadSquares(b.m_aSquares, q);
    for (int i = 0; i < 4; ++i) {
        kinds[i] = _mm_and_si128(q[i], _mm_set1_epi8(0x1F));
        // The byte mask reads bit 7; one 16-bit shift brings the white bit 6 there.
        colourBit[i] = colour == WHITE ? _mm_slli_epi16(q[i], 1) : q[i];
    }
    const uint64_t kingsAndPawns = attack_tables::EqualMask(kinds, _mm_set1_epi8(char(PK_KING))) |
                                   attack_tables::EqualMask(kinds, _mm_set1_epi8(char(PK_PAWN)));
    return attack_tables::MaskOf(colourBit[0], colourBit[1], colourBit[2], colourBit[3]) &
           ~kingsAndPawns;
#else
    uint64_t officers = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t c = b.m_aSquares[s];
        if ((c & colour) && (c & 0x1F) != PK_KING && (c & 0x1F) != PK_PAWN)
            officers |= uint64_t(1) << s;
    }
    return officers;
#endif
}

// First square (from a1) of such a piece; 255 when there is none.
inline uint8_t FirstOfficerSquare(const TChessboard& b, uint8_t colour) {
    const uint64_t officers = OfficerSquares(b, colour);
    return officers != 0 ? uint8_t(std::countr_zero(officers)) : kNoSquare;
}

// White's first bishop: the officer table's first entry when the table is
// complete, else the first white bishop from a1; 255 when there is none.
inline uint8_t FirstWhiteBishopSquare(const TChessboard& b) {
    return b.m_bPieceSquaresValid ? b.m_aWhitePieceSquares[WPS_BISHOP1] : FirstSquareHolding(b, WB);
}

inline uint8_t FirstWhitePawnSquare(const TChessboard& b) { return FirstSquareHolding(b, WP); }

// Out of line: the table answers nearly every call, and the callers in the
// reply scoring keep their own inlining.
[[gnu::noinline]] inline uint8_t ScanForWhiteQueen(const TChessboard& b) {
    return FirstSquareHolding(b, WQ);
}

// White's queen: its table entry when the table is complete and the entry
// still holds the queen, else the first white queen from a1; 255 when none.
inline uint8_t WhiteQueenSquare(const TChessboard& b) {
    const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
    if (b.m_bPieceSquaresValid && q < 64 && b.m_aSquares[q] == WQ) return q;
    return ScanForWhiteQueen(b);
}

// The officer table after White's officer moved from `from` to `to` (pawns
// and the king have no entry).
inline void MoveWhiteOfficerSquare(TChessboard& b, uint8_t moving, uint8_t from, uint8_t to) {
    int first;
    switch (moving) {
    case WB: first = WPS_BISHOP1; break;
    case WR: first = WPS_ROOK1; break;
    case WN: first = WPS_KNIGHT1; break;
    case WQ: b.m_aWhitePieceSquares[WPS_QUEEN] = to; return;
    default: return;
    }
    b.m_aWhitePieceSquares[b.m_aWhitePieceSquares[first] == from ? first : first + 1] = to;
}
