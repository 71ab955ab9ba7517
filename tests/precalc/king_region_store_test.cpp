// The store of the king-region cache: final entries stay, provisional ones
// (built with fewer than 9 plies left) are replaced; concurrent stores of
// one key leave one entry.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "board/king_region.h"
#include "problem/chess_problem.h"
#include "support/test_position.h"

using testing_support::TestPosition;

namespace {

// The stored entry's step lists tell the stores apart.
int StoredMark(TKingRegionCache& cache) {
    std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
    EXPECT_EQ(cache.m_entries.size(), 1u);
    return cache.m_entries.empty() ? -100 : int(cache.m_entries.begin()->second->m_stepLists.size());
}

TEST(KingRegionStoreTest, FinalEntriesStayAndProvisionalOnesAreReplaced) {
    struct Case {
        int plies;
        bool replaced;
    };
    for (const Case c : {Case{12, false}, Case{8, true}}) {
        SCOPED_TRACE(c.plies);
        TestPosition p("7k/8/8/8/8/8/8/KR6", c.plies);
        TKingRegionCache cache;
        int8_t table[64];
        std::fill(std::begin(table), std::end(table), int8_t(1));
        std::map<uint8_t, TSquareList> steps;
        TChessProblem::CacheKingRegionAfterMove(cache, *p, table, 255, 255, 255, steps);
        EXPECT_EQ(StoredMark(cache), 0);
        steps[5] = TSquareList{};
        TChessProblem::CacheKingRegionAfterMove(cache, *p, table, 255, 255, 255, steps);
        EXPECT_EQ(StoredMark(cache), c.replaced ? 1 : 0);
        // Another white king square is the same key.
        TestPosition moved("7k/8/8/8/8/8/8/1R5K", c.plies);
        steps[6] = TSquareList{};
        TChessProblem::CacheKingRegionAfterMove(cache, *moved, table, 255, 255, 255, steps);
        EXPECT_EQ(StoredMark(cache), c.replaced ? 2 : 0);
    }
}

// A store of the per-square evaluations overwrites an entry's tables but not
// its provisional flag: a provisional entry is still rebuilt by the next store
// after a move, a new entry is final.
TEST(KingRegionStoreTest, EvaluationStoreKeepsTheEntrysProvisionalFlag) {
    for (const int plies : {8, 12}) {
        SCOPED_TRACE(plies);
        TestPosition p("7k/8/8/8/8/8/8/KR6", plies);
        TKingRegionCache cache;
        int8_t table[64];
        std::fill(std::begin(table), std::end(table), int8_t(1));
        std::map<uint8_t, TSquareList> steps;
        TChessProblem::CacheKingRegionAfterMove(cache, *p, table, 255, 255, 255, steps);
        TLockedSquareListMap map;
        map.m_stepLists[7] = TSquareList{};
        TChessProblem::StoreKingRegion(cache, *p, table, 255, 255, 255, map);
        EXPECT_EQ(StoredMark(cache), 1);
        {
            std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
            EXPECT_EQ(cache.m_entries.begin()->second->m_bProvisional, plies < 9 ? 1 : 0);
        }
        steps[5] = TSquareList{};
        steps[6] = TSquareList{};
        TChessProblem::CacheKingRegionAfterMove(cache, *p, table, 255, 255, 255, steps);
        EXPECT_EQ(StoredMark(cache), plies < 9 ? 2 : 1);
    }
    // Into an empty cache the store makes a final entry, whatever the plies.
    TestPosition near("7k/8/8/8/8/8/8/KR6", 4);
    TKingRegionCache cache;
    int8_t table[64];
    std::fill(std::begin(table), std::end(table), int8_t(1));
    TLockedSquareListMap map;
    TChessProblem::StoreKingRegion(cache, *near, table, 255, 255, 255, map);
    std::lock_guard<std::recursive_mutex> guard(cache.m_lock);
    ASSERT_EQ(cache.m_entries.size(), 1u);
    EXPECT_EQ(cache.m_entries.begin()->second->m_bProvisional, 0);
}

TEST(KingRegionStoreTest, ConcurrentStoresLeaveOneEntry) {
    TKingRegionCache cache;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&cache] {
            TestPosition p("7k/8/8/8/8/8/8/KR6", 6);
            int8_t table[64] = {};
            const std::map<uint8_t, TSquareList> steps;
            for (int k = 0; k < 50; ++k) TChessProblem::CacheKingRegionAfterMove(cache, *p, table, 255, 255, 255, steps);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(cache.m_entries.size(), 1u);
}

} // namespace
