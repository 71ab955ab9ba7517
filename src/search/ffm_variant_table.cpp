/*
 * Finds the row of a search or root variant in constant time and prints the generated table as
 * text. A key function packs a variant's values into one dense integer, or -1 when a value is out
 * of range. Two index arrays, built at compile time, turn that key into a row number, with -1
 * where no row has those values. The lookups go from key to index to row and answer null on either
 * -1. Rows name each other by row number, which the listing resolves into variant names. All of
 * this is constant data, so nothing has to be set up before a lookup.
 */
#include "search/ffm_variant_table.h"

#include <array>
#include <cstdio>

namespace {

#include "search/ffm_variant_table.inc"

// Dense key over the six values; the bound takes one of five values.
constexpr int BoundCode(int16_t bound) {
    switch (bound) {
    case 9: return 0;
    case 11: return 1;
    case 32767: return 2;
    case -11: return 3;
    case -32767: return 4;
    // An unlisted bound makes SearchKey answer -1, so it cannot share a key with a real variant.
    default: return -1;
    }
}

// Ten kinds, three verify values, three flags and five bounds give 1200 keys. The factors must
// match the multipliers in SearchKey, or keys would collide or leave the index.
constexpr int kKeyCount = 10 * 3 * 2 * 2 * 2 * 5;

// A mixed-radix number with the bound as its lowest digit. Kind 4, verify 0, log 1, register 1,
// queen cap 0 and bound 9 give 13, 27, 55, 110 and finally 550; the highest key is 1199. The range
// checks come first because a value that is too large would run into the next digit.
constexpr int SearchKey(const TFFMVariant& v) {
    const int bound = BoundCode(v.m_shBound);
    if (v.m_nKind > 9 || v.m_nVerify < -1 || v.m_nVerify > 1 || v.m_bLogMoves > 1 || v.m_bRegister > 1 ||
        v.m_bQueenCap > 1 || bound < 0)
        return -1;
    return ((((v.m_nKind * 3 + (v.m_nVerify + 1)) * 2 + v.m_bLogMoves) * 2 + v.m_bRegister) * 2 + v.m_bQueenCap) * 5 +
           bound;
}

// Same scheme with four digits, keys 0 to 119: kind 2, verify -1, log 1 and quicker mate off give
// 6, 13 and then 26.
constexpr int RootKey(const TFFMRootVariant& v) {
    if (v.m_nKind > 9 || v.m_nVerify < -1 || v.m_nVerify > 1 || v.m_bLogMoves > 1 || v.m_bQuickerMate > 1) return -1;
    return ((v.m_nKind * 3 + (v.m_nVerify + 1)) * 2 + v.m_bLogMoves) * 2 + v.m_bQuickerMate;
}

constexpr auto BuildSearchIndex() {
    std::array<int16_t, kKeyCount> index{};
    // Row 0 is a real row, so an empty entry has to be -1 and not the zero the array starts with.
    // A row with values outside the key range would index out of bounds, which stops the constant
    // evaluation and with it the build.
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kFFMVariantRows); ++i)
        index[SearchKey(kFFMVariantRows[i].m_variant)] = static_cast<int16_t>(i);
    return index;
}

constexpr auto BuildRootIndex() {
    std::array<int16_t, 10 * 3 * 2 * 2> index{};
    index.fill(-1);
    for (std::size_t i = 0; i < std::size(kFFMRootRows); ++i)
        index[RootKey(kFFMRootRows[i].m_variant)] = static_cast<int16_t>(i);
    return index;
}

constexpr auto kSearchIndex = BuildSearchIndex();
constexpr auto kRootIndex = BuildRootIndex();

// A missing link prints as "-", so each line keeps the same number of columns.
std::string RowName(int16_t row) {
    return row < 0 ? std::string("-") : FFMVariantName(kFFMVariantRows[row].m_variant);
}

} // namespace

std::span<const TFFMVariantRow> FFMVariantRows() { return kFFMVariantRows; }
std::span<const TFFMRootRow> FFMRootRows() { return kFFMRootRows; }
std::span<const TFFMBlockCount> FFMBlockCounts() { return kFFMBlockCounts; }
std::span<const TFFMRunnerOnlyRow> FFMRunnerOnlyRows() { return kFFMRunnerOnlyRows; }

const TFFMVariantRow* FindFFMVariant(const TFFMVariant& variant) {
    const int key = SearchKey(variant);
    // The key is tested before it is used as an index; the second test catches values that are in
    // range but have no row. The pointer returned leads into the static table and stays valid.
    if (key < 0 || kSearchIndex[key] < 0) return nullptr;
    return &kFFMVariantRows[kSearchIndex[key]];
}

const TFFMRootRow* FindFFMRootVariant(const TFFMRootVariant& variant) {
    const int key = RootKey(variant);
    if (key < 0 || kRootIndex[key] < 0) return nullptr;
    return &kFFMRootRows[kRootIndex[key]];
}

// Pointer subtraction, so the argument must be the table's own row; a copy of a row has no index.
std::size_t FFMVariantRowIndex(const TFFMVariantRow& row) { return static_cast<std::size_t>(&row - kFFMVariantRows); }

std::string FFMVariantName(const TFFMVariant& v) {
    char text[64];
    std::snprintf(text, sizeof text, "FindMateFFM<%d,%d,%d,%d,%d,%d>", v.m_nKind, v.m_nVerify, v.m_bLogMoves,
                  v.m_bRegister, v.m_bQueenCap, v.m_shBound);
    return text;
}

std::string FFMRootVariantName(const TFFMRootVariant& v) {
    char text[64];
    std::snprintf(text, sizeof text, "FindMateFFMRoot<%d,%d,%d,%s>", v.m_nKind, v.m_nVerify, v.m_bLogMoves,
                  v.m_bQuickerMate ? "on" : "off");
    return text;
}

std::string ListFFMVariants() {
    std::string out;
    char line[256];
    std::snprintf(line, sizeof line, "search variants: %zu\n", std::size(kFFMVariantRows));
    out += line;
    for (const TFFMBlockCount& c : kFFMBlockCounts) {
        std::snprintf(line, sizeof line, "block %2d: %d\n", c.m_nBlock, c.m_nCount);
        out += line;
    }
    // Runner counts take in the table rows and the runner-only rows, since both own a runner copy.
    // The remainder by 32 keeps the index inside the array.
    uint16_t runnerCounts[32] = {};
    for (const TFFMVariantRow& r : kFFMVariantRows) ++runnerCounts[r.m_nRunnerBlock % 32];
    for (const TFFMRunnerOnlyRow& r : kFFMRunnerOnlyRows) ++runnerCounts[r.m_nRunnerBlock % 32];
    for (int b = 0; b < 32; ++b) {
        if (runnerCounts[b] == 0) continue;
        std::snprintf(line, sizeof line, "runner block %2d: %d\n", b, runnerCounts[b]);
        out += line;
    }
    out += "row block variant runner-block runner kind-3-partner fallback child root\n";
    for (std::size_t i = 0; i < std::size(kFFMVariantRows); ++i) {
        const TFFMVariantRow& r = kFFMVariantRows[i];
        const std::string name = FFMVariantName(r.m_variant);
        // The runner's name is the variant's name from its '<' onwards behind another prefix, so
        // FFMVariantName must keep that character. The temporary strings live until snprintf has
        // returned.
        std::snprintf(line, sizeof line, "%3zu %2d %s %2d %s %s %s %s %s\n", i, r.m_nBlock, name.c_str(),
                      r.m_nRunnerBlock,
                      ("FindMateMultithreadingLevelFFM" + name.substr(name.find('<'))).c_str(),
                      RowName(r.m_nPartner).c_str(), RowName(r.m_nFallback).c_str(), RowName(r.m_nChild).c_str(),
                      r.m_bReachedFromRoot ? "yes" : "no");
        out += line;
    }
    std::snprintf(line, sizeof line, "runner copies outside the table: %zu\n", std::size(kFFMRunnerOnlyRows));
    out += line;
    for (const TFFMRunnerOnlyRow& r : kFFMRunnerOnlyRows) {
        const std::string name = FFMVariantName(r.m_variant);
        std::snprintf(line, sizeof line, "%2d FindMateMultithreadingLevelFFM%s\n", r.m_nRunnerBlock,
                      name.substr(name.find('<')).c_str());
        out += line;
    }
    std::snprintf(line, sizeof line, "root variants: %zu\n", std::size(kFFMRootRows));
    out += line;
    uint16_t rootCounts[32] = {};
    for (const TFFMRootRow& r : kFFMRootRows) ++rootCounts[r.m_nBlock % 32];
    for (int b = 0; b < 32; ++b) {
        if (rootCounts[b] == 0) continue;
        std::snprintf(line, sizeof line, "root block %2d: %d\n", b, rootCounts[b]);
        out += line;
    }
    out += "block root search kind-3-partner fallback-relative\n";
    for (const TFFMRootRow& r : kFFMRootRows) {
        std::snprintf(line, sizeof line, "%d %s %s %s %s\n", r.m_nBlock, FFMRootVariantName(r.m_variant).c_str(),
                      RowName(r.m_nSearch).c_str(), RowName(r.m_nPartner).c_str(), RowName(r.m_nRelative).c_str());
        out += line;
    }
    return out;
}
