// The FindForcedMate variant table: every search and root variant that the
// dispatchers and runners name, with the variants each of them calls.
//
// The rows are generated (scripts/ffm_variants.py) into ffm_variant_table.inc;
// nothing here lists a variant by hand. A search variant's runner copy carries
// the same six values, so the row of a variant is also the row of its runner.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "search/ffm_search.h"

struct TFFMVariantRow {
    TFFMVariant m_variant;
    uint8_t m_nBlock = 0;           // instance block that owns the variant
    uint8_t m_nRunnerBlock = 0;     // block of its runner copy
    int16_t m_nPartner = -1;        // row of the kind-3 re-check variant, -1: none
    int16_t m_nFallback = -1;       // row of the heuristics-fallback kind-2 variant, -1: none
    int16_t m_nChild = -1;          // row of the variant of the next White-to-move node
    uint8_t m_bReachedFromRoot = 0; // a root reaches it (others only through a dispatcher)
};

struct TFFMRootRow {
    TFFMRootVariant m_variant;
    uint8_t m_nBlock = 0;    // root instance block that owns the variant
    int16_t m_nSearch = -1;  // row of the search variant run after each Black reply
    int16_t m_nPartner = -1; // row of the kind-3 re-check variant, -1: none
    int16_t m_nRelative = -1; // row of the kind-2 relative of the heuristics fallback, -1: none
};

// A runner copy whose search node no dispatcher names: that node is entered
// with a small move cap only and never splits, so its runner never runs.
struct TFFMRunnerOnlyRow {
    TFFMVariant m_variant;
    uint8_t m_nRunnerBlock = 0;
};

struct TFFMBlockCount {
    uint8_t m_nBlock = 0;
    uint16_t m_nCount = 0;
};

// All search variants, block by block.
std::span<const TFFMVariantRow> FFMVariantRows();
// All root variants.
std::span<const TFFMRootRow> FFMRootRows();
// The runner copies of search nodes outside the table.
std::span<const TFFMRunnerOnlyRow> FFMRunnerOnlyRows();
// Number of search variants of each instance block.
std::span<const TFFMBlockCount> FFMBlockCounts();

// The row of a search variant, or null when no variant has these values.
const TFFMVariantRow* FindFFMVariant(const TFFMVariant& variant);
// The row of a root variant, or null.
const TFFMRootRow* FindFFMRootVariant(const TFFMRootVariant& variant);
// Index of a row of FFMVariantRows() (a row pointer from this table).
std::size_t FFMVariantRowIndex(const TFFMVariantRow& row);

// "FindMateFFM<k,v,l,r,q,b>" and "FindMateFFMRoot<k,v,l,on|off>".
std::string FFMVariantName(const TFFMVariant& variant);
std::string FFMRootVariantName(const TFFMRootVariant& variant);

// The whole table as text: counts per block, one line per search variant
// and one per root variant.
std::string ListFFMVariants();
