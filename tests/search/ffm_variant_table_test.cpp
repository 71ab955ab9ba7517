// The FindForcedMate variant table: the set of variants, the counts per block,
// the targets each variant calls, and the checked-in listing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <tuple>
#include <vector>

#include "search/ffm_root.h"
#include "search/ffm_variant_table.h"

namespace {

using TKey = std::tuple<int, int, int, int, int, int>;

// Gives a variant an ordering for std::set and a form that can be compared with literal keys. The
// order is kind, verify, log, register, queen cap, bound, and the literals below rely on it.
TKey Key(const TFFMVariant& v) {
    return {v.m_nKind, v.m_nVerify, v.m_bLogMoves, v.m_bRegister, v.m_bQueenCap, v.m_shBound};
}

// Uses EXPECT because the ASSERT macros return without a value and cannot stand in a function that
// returns a reference. A link of -1 means no row, so the tests compare it directly and do not look
// it up here.
const TFFMVariantRow& Row(int16_t index) {
    EXPECT_GE(index, 0);
    EXPECT_LT(index, static_cast<int>(FFMVariantRows().size()));
    return FFMVariantRows()[index];
}

TEST(FFMVariantTable, HoldsEveryCombinationOnceAndTheSixKindTwoRelatives) {
    std::set<TKey> keys;
    int relatives = 0;
    for (const TFFMVariantRow& r : FFMVariantRows()) {
        // The insertion reports false for a key already present, which is how a duplicate row
        // shows up.
        EXPECT_TRUE(keys.insert(Key(r.m_variant)).second) << FFMVariantName(r.m_variant);
        if (r.m_variant.m_shBound < 0) {
            ++relatives;
            EXPECT_EQ(r.m_variant.m_nKind, 2);
            EXPECT_EQ(r.m_variant.m_bLogMoves, 0);
            EXPECT_EQ(r.m_variant.m_bRegister, 1);
            EXPECT_EQ(r.m_variant.m_bQueenCap, 0);
        }
    }
    // 10 kinds * 3 verify values * 2 * 2 * 2 flags * 3 bounds = 720, plus the 6 relatives. With
    // unique keys, this size and the lookups below leave no room for a row outside the expected
    // set.
    EXPECT_EQ(FFMVariantRows().size(), 726u);
    EXPECT_EQ(relatives, 6);
    for (int k = 0; k <= 9; ++k)
        for (int v = -1; v <= 1; ++v)
            for (int l = 0; l <= 1; ++l)
                for (int reg = 0; reg <= 1; ++reg)
                    for (int q = 0; q <= 1; ++q)
                        for (int b : {9, 11, 32767})
                            EXPECT_TRUE(keys.count({k, v, l, reg, q, b}))
                                << k << ' ' << v << ' ' << l << ' ' << reg << ' ' << q << ' ' << b;
    for (int v = -1; v <= 1; ++v)
        for (int b : {-11, -32767}) EXPECT_TRUE(keys.count({2, v, 0, 1, 0, b})) << v << ' ' << b;
}

TEST(FFMVariantTable, CountsPerBlockAreTheBlocksOwn) {
    // Search instance blocks 1 to 19 and runner blocks 1 to 13, as each block counts its members.
    const std::vector<int> search = {32, 34, 35, 31, 40, 40, 40, 38, 38, 42, 40, 36, 44, 40, 40, 40, 36, 40, 40};
    // The search counts add up to 726, one for each table row. The runner counts add up to 729, so
    // the runner-only rows must supply the other 3.
    const std::vector<int> runner = {55, 54, 56, 60, 49, 57, 58, 60, 50, 60, 60, 50, 60};
    // Blocks are numbered from 1, so each vector has one extra slot and slot 0 stays empty.
    std::vector<int> searchSeen(search.size() + 1), runnerSeen(runner.size() + 1);
    for (const TFFMVariantRow& r : FFMVariantRows()) {
        ASSERT_GE(r.m_nBlock, 1);
        ASSERT_LE(r.m_nBlock, search.size());
        ASSERT_GE(r.m_nRunnerBlock, 1);
        ASSERT_LE(r.m_nRunnerBlock, runner.size());
        ++searchSeen[r.m_nBlock];
        ++runnerSeen[r.m_nRunnerBlock];
    }
    // These rows count towards a runner block but have no search variant, so the lookup must not
    // find them.
    for (const TFFMRunnerOnlyRow& r : FFMRunnerOnlyRows()) {
        ASSERT_LE(r.m_nRunnerBlock, runner.size());
        ++runnerSeen[r.m_nRunnerBlock];
        EXPECT_EQ(FindFFMVariant(r.m_variant), nullptr) << FFMVariantName(r.m_variant);
    }
    for (std::size_t b = 1; b <= search.size(); ++b) EXPECT_EQ(searchSeen[b], search[b - 1]) << "block " << b;
    for (std::size_t b = 1; b <= runner.size(); ++b) EXPECT_EQ(runnerSeen[b], runner[b - 1]) << "runner block " << b;
    ASSERT_EQ(FFMBlockCounts().size(), search.size());
    for (const TFFMBlockCount& c : FFMBlockCounts()) EXPECT_EQ(c.m_nCount, search[c.m_nBlock - 1]);
}

TEST(FFMVariantTable, LookupFindsEveryRowAndRefusesOtherValues) {
    for (const TFFMVariantRow& r : FFMVariantRows()) {
        // Compares addresses, not values: the lookup must return the row inside the table, because
        // the index function on the next line is checked against that same row.
        ASSERT_EQ(FindFFMVariant(r.m_variant), &r) << FFMVariantName(r.m_variant);
        EXPECT_EQ(&FFMVariantRows()[FFMVariantRowIndex(r)], &r);
    }
    // The first seven entries have one value out of range each. The last three carry a negative
    // bound with log on, with kind 3, and with register off. Unlike the dispatcher, the lookup
    // does not fold flags, so log 2 is refused.
    const TFFMVariant outside[] = {
        {10, 1, 0, 1, 0, 9}, {0, 2, 0, 1, 0, 9}, {0, 1, 2, 1, 0, 9}, {0, 1, 0, 2, 0, 9}, {0, 1, 0, 1, 2, 9},
        {0, 1, 0, 1, 0, 10}, {0, 1, 0, 1, 0, 0}, {2, 1, 1, 1, 0, -11}, {3, 1, 0, 1, 0, -11}, {2, 1, 0, 0, 0, -32767},
    };
    for (const TFFMVariant& v : outside) EXPECT_EQ(FindFFMVariant(v), nullptr) << FFMVariantName(v);
    EXPECT_EQ(FindFFMRootVariant({10, 1, 0, 0}), nullptr);
    EXPECT_EQ(FindFFMRootVariant({0, -2, 0, 0}), nullptr);
}

TEST(FFMVariantTable, PartnerFallbackAndChildAreVariantsOfTheTable) {
    for (const TFFMVariantRow& r : FFMVariantRows()) {
        const TFFMVariant& v = r.m_variant;
        // The bound without its sign, so -11 becomes 11. Negation yields an int, hence the cast
        // back to the field's type.
        const int16_t positive = static_cast<int16_t>(v.m_shBound < 0 ? -v.m_shBound : v.m_shBound);
        SCOPED_TRACE(FFMVariantName(v));
        // The kind-3 re-check belongs to kinds 0 to 2 and keeps the other five values.
        if (v.m_nKind <= 2) {
            // Kind 3 has no negative bounds, so a relative's re-check uses the positive one: kind
            // 2 with bound -11 leads to kind 3 with bound 11.
            EXPECT_EQ(Key(Row(r.m_nPartner).m_variant),
                      Key({3, v.m_nVerify, v.m_bLogMoves, v.m_bRegister, v.m_bQueenCap, positive}));
        } else {
            EXPECT_EQ(r.m_nPartner, -1);
        }
        // The heuristics fallback of kinds 7 to 9: kind 2, log and queen cap off.
        if (v.m_nKind >= 7) {
            // Register and bound carry over. Kind 8 with log 1, cap 1 and bound 11 falls back to
            // kind 2 with log 0, cap 0 and bound 11.
            EXPECT_EQ(Key(Row(r.m_nFallback).m_variant), Key({2, v.m_nVerify, 0, v.m_bRegister, 0, v.m_shBound}));
        } else {
            EXPECT_EQ(r.m_nFallback, -1);
        }
        // Deeper nodes run the variant itself; a relative hands them to the positive bound.
        EXPECT_EQ(Key(Row(r.m_nChild).m_variant),
                  Key({v.m_nKind, v.m_nVerify, v.m_bLogMoves, v.m_bRegister, v.m_bQueenCap, positive}));
        // A child never has a negative bound, so a relative is used for one node at most and is
        // not reached again from below.
        EXPECT_GE(Row(r.m_nChild).m_variant.m_shBound, 0);
    }
}

TEST(FFMVariantTable, RootsPointToTheirSearchVariants) {
    std::set<std::tuple<int, int, int, int>> roots;
    for (const TFFMRootRow& r : FFMRootRows()) {
        const TFFMRootVariant& v = r.m_variant;
        SCOPED_TRACE(FFMRootVariantName(v));
        EXPECT_TRUE(roots.insert({v.m_nKind, v.m_nVerify, v.m_bLogMoves, v.m_bQuickerMate}).second);
        EXPECT_EQ(FindFFMRootVariant(v), &r);
        // A kind 8 root without the quicker-mate flag searches with bound 11 and has a relative
        // with bound -11. With the flag set, the two are 32767 and -32767.
        const int16_t bound = v.m_bQuickerMate ? 32767 : (v.m_nKind >= 7 ? 11 : 9);
        EXPECT_EQ(Key(Row(r.m_nSearch).m_variant), Key({v.m_nKind, v.m_nVerify, v.m_bLogMoves, 1, 0, bound}));
        if (v.m_nKind <= 2)
            EXPECT_EQ(r.m_nPartner, Row(r.m_nSearch).m_nPartner);
        else
            EXPECT_EQ(r.m_nPartner, -1);
        // The relative drops the root's log flag and kind, so the roots of kinds 7 to 9 share
        // relatives: 3 verify values * 2 bounds give the 6 in the table.
        if (v.m_nKind >= 7)
            EXPECT_EQ(Key(Row(r.m_nRelative).m_variant),
                      Key({2, v.m_nVerify, 0, 1, 0, static_cast<int16_t>(-bound)}));
        else
            EXPECT_EQ(r.m_nRelative, -1);
    }
    // 10 kinds * 3 verify values * 2 log values * 2 quicker-mate values.
    EXPECT_EQ(roots.size(), 120u);
    // Root instance blocks 1 to 3 hold forty roots each.
    int perBlock[4] = {};
    for (const TFFMRootRow& r : FFMRootRows()) {
        ASSERT_GE(r.m_nBlock, 1);
        ASSERT_LE(r.m_nBlock, 3);
        ++perBlock[r.m_nBlock];
    }
    EXPECT_EQ(perBlock[1], 40);
    EXPECT_EQ(perBlock[2], 40);
    EXPECT_EQ(perBlock[3], 40);
}

// The root's searches are the rows its own row names; the root dispatchers
// reach every root row and only those.
TEST(FFMVariantTable, RootsRunTheSearchesOfTheirRows) {
    // The functions derive each variant from the root's values, while the row stores indexes into
    // the table. Both routes must end at the same variant.
    for (const TFFMRootRow& r : FFMRootRows()) {
        const TFFMRootVariant& v = r.m_variant;
        SCOPED_TRACE(FFMRootVariantName(v));
        EXPECT_TRUE(IsFFMRootVariant(v));
        EXPECT_EQ(FFMRootReplySearchVariant(v), Row(r.m_nSearch).m_variant);
        if (r.m_nPartner >= 0) {
            EXPECT_EQ(FFMRootRecheckVariant(v), Row(r.m_nPartner).m_variant);
        }
        if (r.m_nRelative >= 0) {
            EXPECT_EQ(FFMRootRelativeVariant(v), Row(r.m_nRelative).m_variant);
        }
        // A root without a re-check or relative gets values no node accepts.
        if (r.m_nPartner < 0) {
            EXPECT_EQ(FindFFMVariant(FFMRootRecheckVariant(v)), nullptr);
        }
        if (r.m_nRelative < 0) {
            EXPECT_EQ(FindFFMVariant(FFMRootRelativeVariant(v)), nullptr);
        }
    }
    // Each root has one value out of range, and the reply search derived from it must not turn
    // into a valid table row.
    for (const TFFMRootVariant& v : {TFFMRootVariant{10, 1, 0, 0}, TFFMRootVariant{0, 2, 0, 0},
                                     TFFMRootVariant{0, 1, 2, 0}, TFFMRootVariant{0, 1, 0, 2}}) {
        EXPECT_FALSE(IsFFMRootVariant(v));
        EXPECT_EQ(FindFFMVariant(FFMRootReplySearchVariant(v)), nullptr);
    }
}

// What a root reaches: its search variant, re-check and relative, and what those call.
TEST(FFMVariantTable, ReachedFromRootIsTheClosureOfTheRoots) {
    std::vector<bool> reached(FFMVariantRows().size());
    std::vector<int16_t> todo;
    // Missing links go in as -1 and are dropped when they are taken out again.
    for (const TFFMRootRow& r : FFMRootRows()) todo.insert(todo.end(), {r.m_nSearch, r.m_nPartner, r.m_nRelative});
    while (!todo.empty()) {
        const int16_t i = todo.back();
        todo.pop_back();
        // The sign test must come first, since -1 cannot index the vector. Skipping visited rows
        // is what ends the loop, because a row with a positive bound is its own child.
        if (i < 0 || reached[i]) continue;
        reached[i] = true;
        const TFFMVariantRow& r = FFMVariantRows()[i];
        todo.insert(todo.end(), {r.m_nPartner, r.m_nFallback, r.m_nChild});
    }
    int count = 0;
    for (std::size_t i = 0; i < reached.size(); ++i) {
        const TFFMVariantRow& r = FFMVariantRows()[i];
        // Checked for every row in both directions, so a flag set on an unreached row fails just
        // like one missing from a reached row.
        EXPECT_EQ(r.m_bReachedFromRoot != 0, reached[i]) << FFMVariantName(r.m_variant);
        if (reached[i]) {
            ++count;
            // Roots run with the register on and without the queen cap.
            EXPECT_EQ(r.m_variant.m_bRegister, 1);
            EXPECT_EQ(r.m_variant.m_bQueenCap, 0);
        }
    }
    // 120 root search variants, 6 relatives, and the kind-2 fallback of the
    // bound 11 with its kind-3 re-check for each verify value.
    EXPECT_EQ(count, 132);
}

TEST(FFMVariantTable, ListingMatchesTheCheckedInFile) {
    const std::filesystem::path path =
        std::filesystem::path(QUORVANE_SOURCE_DIR) / "tests" / "data" / "ffm_variants.txt";
    // Binary mode keeps line endings as they are stored, so the listing must match the file byte
    // for byte. Any change to the rows or to the listing's format needs a matching change in the
    // file.
    std::ifstream in(path, std::ios::binary);
    ASSERT_TRUE(in) << path;
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(ListFFMVariants(), expected.str());
}

} // namespace
