// Where a white queen can go to check the black king: per (king square,
// queen square) the squares on the queen's rays that share a line with the
// king. Built once before main and read-only afterwards.
#pragma once

#include <cstdint>

constexpr int kQueenCheckPairCount = 3612;  // distinct, non-adjacent square pairs
constexpr int kQueenCheckListBytes = 25924; // count bytes included
constexpr int kQueenCheckMaxListLength = 12;

// Index entry k * 64 + q (black king k, queen q): 0xFFFF when k and q are the
// same or neighbouring squares; else bits 0-14 the offset of the pair's list
// and bit 15 set when q and k share a rank, file or diagonal.
constexpr uint16_t kQueenCheckNoList = 0xFFFF;
constexpr uint16_t kQueenCheckAligned = 0x8000;
constexpr uint16_t kQueenCheckOffsetMask = 0x7FFF;
// A listed square carrying this bit is the first square of a new ray.
constexpr uint8_t kQueenCheckRayStart = 64;

// A list: a count byte, then that many squares. The rays run south-west,
// west, north-west, south, north, south-east, east, north-east (the ray
// toward an aligned king and its opposite left out), each outward from the
// queen.
extern const uint16_t (&g_aQueenCheckSquareIndex)[4096];
extern const uint8_t* const g_aQueenCheckSquareLists;

// Fills the index and the lists; returns the lists.
const uint8_t* BuildCheckSquareTable();
// The mate-in-one tables' name for it.
inline const uint8_t* BuildQueenCheckSquareTables() {
    return BuildCheckSquareTable();
}
// The start-up name for it (the result is not needed there).
inline void BuildQueenCheckTable() {
    BuildCheckSquareTable();
}
