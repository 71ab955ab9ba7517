// Square sets and line tables of the attack tests, computed at compile time,
// and the 64-bit square sets read from the board in one pass. Bit s stands
// for square s (a1 = bit 0).
#pragma once

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "board/board_geometry.h"
#include "board/chess_types.h"

namespace attack_tables {

constexpr uint64_t Bit(int square) { return uint64_t(1) << square; }

// Squares in a set. Without the POPCNT instruction std::popcount calls into
// libgcc; the flight counts run it in every restricted node, so the bit
// count is done in place.
constexpr int CountSquares(uint64_t set) {
#if defined(__POPCNT__)
    return std::popcount(set);
#else
    set -= (set >> 1) & 0x5555555555555555ULL;
    set = (set & 0x3333333333333333ULL) + ((set >> 2) & 0x3333333333333333ULL);
    set = (set + (set >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((set * 0x0101010101010101ULL) >> 56);
#endif
}

// Squares reached from each square by the given steps, one step each.
constexpr std::array<uint64_t, 64> StepSets(const int (&steps)[8][2]) {
    std::array<uint64_t, 64> sets{};
    for (int s = 0; s < 64; ++s)
        for (const auto& step : steps) {
            const int f = FileOf(s) + step[0], r = RankOf(s) + step[1];
            if (IsOnBoard(f, r)) sets[s] |= Bit(SquareOf(f, r));
        }
    return sets;
}

inline constexpr std::array<uint64_t, 64> kKingZone = StepSets(kKingStepsBelowAbove);
inline constexpr std::array<uint64_t, 64> kKnightZone = StepSets(kKnightJumpsClockwise);

inline constexpr uint64_t kFileA = 0x0101010101010101ULL, kFileH = kFileA << 7;

// The squares the white pawns of a set take, and those the black pawns take.
constexpr uint64_t WhitePawnTakes(uint64_t pawns) {
    return ((pawns & ~kFileA) << 7) | ((pawns & ~kFileH) << 9);
}
constexpr uint64_t BlackPawnTakes(uint64_t pawns) {
    return ((pawns & ~kFileA) >> 9) | ((pawns & ~kFileH) >> 7);
}

// The squares a white pawn attacks the square from. The attack tests read
// pawns only for targets on the third rank and above.
inline constexpr std::array<uint64_t, 64> kWhitePawnAttackers = [] {
    std::array<uint64_t, 64> sets{};
    for (int s = 16; s < 64; ++s) {
        if (FileOf(s) > 0) sets[s] |= Bit(s - 9);
        if (FileOf(s) < 7) sets[s] |= Bit(s - 7);
    }
    return sets;
}();

enum : uint8_t { kNotAligned = 0, kOnFileOrRank = 1, kOnDiagonal = 2 };

struct TLineTables {
    uint8_t relation[64][64];  // kNotAligned for a square and itself
    uint64_t between[64][64];  // squares strictly between two aligned squares
};

inline constexpr TLineTables kLines = [] {
    TLineTables t{};
    for (int a = 0; a < 64; ++a)
        for (int b = 0; b < 64; ++b) {
            const int df = FileOf(b) - FileOf(a), dr = RankOf(b) - RankOf(a);
            if (a == b) continue;
            const bool straight = df == 0 || dr == 0, diagonal = df == dr || df == -dr;
            if (!straight && !diagonal) continue;
            t.relation[a][b] = straight ? kOnFileOrRank : kOnDiagonal;
            const int step = 8 * Sign(dr) + Sign(df);
            for (int s = a + step; s != b; s += step) t.between[a][b] |= Bit(s);
        }
    return t;
}();

// The squares beyond a square in each of eight directions: 0 east, 1 north,
// 2 north-east, 3 north-west (raising the index: the nearest square is the
// lowest), 4 west, 5 south, 6 south-west, 7 south-east (the nearest is the
// highest).
inline constexpr int kRaySteps[8][2] = {{1, 0}, {0, 1}, {1, 1}, {-1, 1}, {-1, 0}, {0, -1}, {-1, -1}, {1, -1}};
struct TRayTables {
    uint64_t ray[8][64];
    uint8_t length[8][64]; // how many squares each ray holds
};
inline constexpr TRayTables kRays = [] {
    TRayTables t{};
    for (int d = 0; d < 8; ++d)
        for (int s = 0; s < 64; ++s)
            for (int f = FileOf(s) + kRaySteps[d][0], r = RankOf(s) + kRaySteps[d][1]; IsOnBoard(f, r);
                 f += kRaySteps[d][0], r += kRaySteps[d][1]) {
                t.ray[d][s] |= Bit(SquareOf(f, r));
                ++t.length[d][s];
            }
    return t;
}();

// The squares on a square's diagonals, and on its file and rank.
struct TLineSets {
    uint64_t diagonal[64], straight[64];
};
inline constexpr TLineSets kLineSets = [] {
    TLineSets t{};
    for (int s = 0; s < 64; ++s) {
        t.straight[s] = kRays.ray[0][s] | kRays.ray[1][s] | kRays.ray[4][s] | kRays.ray[5][s];
        t.diagonal[s] = kRays.ray[2][s] | kRays.ray[3][s] | kRays.ray[6][s] | kRays.ray[7][s];
    }
    return t;
}();

// The direction of a step of -1, 0 or 1 on file and rank (not both 0).
inline int RayDirection(int fileStep, int rankStep) {
    static constexpr int8_t kByStep[9] = {6, 4, 3, 5, -1, 1, 7, 0, 2}; // index (fileStep + 1) * 3 + rankStep + 1
    return kByStep[(fileStep + 1) * 3 + rankStep + 1];
}

// The first occupied square of a ray, or -1.
inline int FirstOnRay(int direction, int square, uint64_t occupied) {
    const uint64_t blockers = kRays.ray[direction][square] & occupied;
    if (!blockers) return -1;
    return direction < 4 ? std::countr_zero(blockers) : 63 - std::countl_zero(blockers);
}

// The board read as square sets in one pass.
struct TSquareSets {
    uint64_t occupied;
    uint64_t black;       // codes with the black colour bit
    uint64_t whitePawns;  // exactly WP
    uint64_t whiteKnights; // exactly WN
};

#if defined(__SSE2__)
// The 64 squares as four 16-byte vectors.
inline void LoadSquares(const uint8_t* squares, __m128i (&q)[4]) {
    const __m128i* p = reinterpret_cast<const __m128i*>(squares);
    q[0] = _mm_loadu_si128(p);
    q[1] = _mm_loadu_si128(p + 1);
    q[2] = _mm_loadu_si128(p + 2);
    q[3] = _mm_loadu_si128(p + 3);
}

inline uint64_t MaskOf(__m128i q0, __m128i q1, __m128i q2, __m128i q3) {
    return uint64_t(uint16_t(_mm_movemask_epi8(q0))) | uint64_t(uint16_t(_mm_movemask_epi8(q1))) << 16 |
           uint64_t(uint16_t(_mm_movemask_epi8(q2))) << 32 | uint64_t(uint16_t(_mm_movemask_epi8(q3))) << 48;
}

inline uint64_t EqualMask(const __m128i (&q)[4], __m128i c) {
    return MaskOf(_mm_cmpeq_epi8(q[0], c), _mm_cmpeq_epi8(q[1], c), _mm_cmpeq_epi8(q[2], c), _mm_cmpeq_epi8(q[3], c));
}

// The squares whose code has every bit of `mask`.
inline uint64_t MaskedSet(const __m128i (&q)[4], uint8_t mask) {
    const __m128i m = _mm_set1_epi8(char(mask));
    return MaskOf(
        _mm_cmpeq_epi8(_mm_and_si128(q[0], m), m), _mm_cmpeq_epi8(_mm_and_si128(q[1], m), m),
        _mm_cmpeq_epi8(_mm_and_si128(q[2], m), m), _mm_cmpeq_epi8(_mm_and_si128(q[3], m), m));
}
#endif

// The squares whose code has bit `bit` set (6 white, 7 black).
inline uint64_t ReadColourSet(const uint8_t* squares, int bit) {
#if defined(__SSE2__)
    __m128i q[4];
    LoadSquares(squares, q);
    // The byte mask reads bit 7: one 16-bit shift brings bit 6 there in both bytes.
    if (bit == 6)
        for (__m128i& v : q) v = _mm_slli_epi16(v, 1);
    return MaskOf(q[0], q[1], q[2], q[3]);
#else
    uint64_t set = 0;
    for (int word = 0; word < 8; ++word) {
        uint64_t eight;
        std::memcpy(&eight, squares + 8 * word, sizeof eight);
        // One bit per byte (square s is byte s of its word), gathered into the word's eight low bits.
        const uint64_t bits = (eight >> bit) & 0x0101010101010101ull;
        set |= ((bits * 0x0102040810204080ull) >> 56) << (8 * word);
    }
    return set;
#endif
}

// Always inlined: a call returns the four sets through memory.
[[gnu::always_inline]] inline TSquareSets ReadSquareSets(const uint8_t* squares) {
#if defined(__SSE2__)
    __m128i q[4];
    LoadSquares(squares, q);
    return {~EqualMask(q, _mm_setzero_si128()), MaskOf(q[0], q[1], q[2], q[3]), EqualMask(q, _mm_set1_epi8(char(WP))),
            EqualMask(q, _mm_set1_epi8(char(WN)))};
#else
    TSquareSets sets{0, ReadColourSet(squares, 7), 0, 0};
    for (int s = 0; s < 64; ++s) {
        if (squares[s]) sets.occupied |= Bit(s);
        if (squares[s] == WP) sets.whitePawns |= Bit(s);
        if (squares[s] == WN) sets.whiteKnights |= Bit(s);
    }
    return sets;
#endif
}

// The occupied squares alone, for tests that read no piece kinds.
inline uint64_t ReadOccupied(const uint8_t* squares) {
#if defined(__SSE2__)
    __m128i q[4];
    LoadSquares(squares, q);
    return ~EqualMask(q, _mm_setzero_si128());
#else
    return ReadSquareSets(squares).occupied;
#endif
}

} // namespace attack_tables
