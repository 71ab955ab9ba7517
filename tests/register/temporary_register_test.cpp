#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <filesystem>

#include "platform/file_ops.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "register/register_memory.h"
#include "register/temporary_register.h"

namespace {

// Distinct placements from a number: three bits per square on the first
// eight squares.
TChessboard MakeBoard(uint32_t id) {
    static const uint8_t kCodes[8] = {0, WP, WN, WB, WR, WQ, BP, BN};
    TChessboard b{};
    for (int k = 0; k < 8; ++k) b.m_aSquares[k] = kCodes[(id >> (3 * k)) & 7];
    b.m_aSquares[60] = BK;
    b.m_aSquares[62] = WK;
    return b;
}

// Registers with a real capacity (the budget is 0 until the options are read).
class TemporaryRegisterTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedBudget = TempRegisterLimitMiB.load();
        m_nSavedCoherency = CheckTempRegCoherency.load();
        TempRegisterLimitMiB.store(1024);
        CheckTempRegCoherency.store(0);
        ResetLastRemovedPlyCount();
    }
    void TearDown() override {
        TempRegisterLimitMiB.store(m_nSavedBudget);
        CheckTempRegCoherency.store(m_nSavedCoherency);
        SetRegisterMessageHook(nullptr);
    }
    uint32_t m_nSavedBudget = 0;
    uint8_t m_nSavedCoherency = 0;
};

std::pair<uint16_t, uint16_t> Entry(TAggregatedTemporaryChessboardRegister& reg, const TChessboard& b) {
    uint16_t mate = 0, noMate = 0;
    if (!reg.FindExactEntry(b, mate, noMate)) return {0xFFFF, 0xFFFF};
    return {mate, noMate};
}

std::string g_message;
void CaptureMessage(const char* title, const char* text) { g_message = std::string(title) + "|" + text; }

} // namespace

TEST_F(TemporaryRegisterTest, ExactVerdictsAndTheContradictionRule) {
    struct Store {
        uint16_t plies;
        bool mate;
    };
    struct Probe {
        uint16_t plies;
        uint8_t code;
    };
    struct Case {
        const char* name;
        uint8_t rootKind;
        std::vector<Store> stores;
        uint16_t movesMate, movesNoMate;
        std::vector<Probe> probes;
    } cases[] = {
        {"mate 5 then no mate 5: repaired", 0, {{5, true}, {5, false}}, 5, 3, {{5, 1}, {3, 0}, {4, 254}, {7, 1}}},
        {"mate 1 then no mate 3: repaired to 0", 0, {{1, true}, {3, false}}, 1, 0, {{1, 1}, {3, 1}}},
        {"no mate grows, mate shrinks", 0, {{7, false}, {9, false}, {15, true}, {13, true}}, 13, 9,
         {{9, 0}, {11, 254}, {13, 1}}},
        {"kept contradiction (root kind 2)", 2, {{5, true}, {5, false}}, 5, 5, {{5, 0}, {7, 1}}},
        {"nothing stored", 0, {}, 0xFFFF, 0xFFFF, {{5, 254}}},
    };
    for (const Case& c : cases) {
        TAggregatedTemporaryChessboardRegister reg;
        reg.Resize(64, true);
        TChessboard b = MakeBoard(77);
        b.m_nRootKind = c.rootKind;
        for (const Store& s : c.stores) reg.Insert(s.plies, b, s.mate);
        EXPECT_EQ(Entry(reg, b), std::make_pair(c.movesMate, c.movesNoMate)) << c.name;
        for (const Probe& p : c.probes) EXPECT_EQ(reg.Lookup(p.plies, b, 0, 0), p.code) << c.name << " @" << p.plies;
    }
}

TEST_F(TemporaryRegisterTest, KeptContradictionIsReportedWhenCoherencyIsChecked) {
    CheckTempRegCoherency.store(1);
    SetRegisterMessageHook(CaptureMessage);
    g_message.clear();
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    TChessboard b = MakeBoard(5);
    b.m_nRootKind = 2;
    reg.Insert(5, b, true);
    EXPECT_TRUE(g_message.empty());
    reg.Insert(5, b, false);
    EXPECT_NE(g_message.find("Error|"), std::string::npos);
    EXPECT_NE(g_message.find("\n\nnMoves=5, bThereIsMate=0\nMovesMate=5, MovesNoMate=5"), std::string::npos)
        << g_message;
}

TEST_F(TemporaryRegisterTest, ShortEntriesAreSkippedWhileNotKept) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    reg.SetKeepShortEntries(false);
    const TChessboard a = MakeBoard(1), b = MakeBoard(2);
    reg.Insert(3, a, true);
    reg.Insert(5, b, false);
    reg.InsertDoubtful(3, a, 0x4, 1);
    EXPECT_EQ(reg.Lookup(3, a, 0x4, 1), 254);
    EXPECT_EQ(reg.Lookup(5, b, 0, 0), 0);
    EXPECT_EQ(reg.GetElementCount(), 1u);
    // A clear keeps short entries again.
    reg.Clear(1, true);
    EXPECT_TRUE(reg.KeepsShortEntries());
    reg.Insert(3, a, true);
    EXPECT_EQ(reg.Lookup(3, a, 0, 0), 1);
}

TEST_F(TemporaryRegisterTest, FullBucketBecomesASortedVector) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(1, true); // every position in the one bucket
    std::vector<TChessboard> boards;
    for (uint32_t i = 0; i < 30; ++i) boards.push_back(MakeBoard(i * 7919u + 3));
    for (size_t i = 0; i < boards.size(); ++i) {
        reg.Insert(uint16_t(2 * i + 1), boards[i], i % 2 == 0);
        const TRegisterBucket& bucket = reg.ExactTable().m_pBuckets[0];
        EXPECT_EQ(bucket.IsVector(), i >= 8) << i;
        if (i == 8) {
            EXPECT_GE(static_cast<const TRegisterSortedVector*>(bucket.Pointer())->capacity(), 12u);
        }
    }
    EXPECT_EQ(reg.GetElementCount(), 30u);
    for (size_t i = 0; i < boards.size(); ++i)
        EXPECT_EQ(reg.Lookup(uint16_t(2 * i + 1), boards[i], 0, 0), i % 2 == 0 ? 1 : 0) << i;
    const auto* v = static_cast<const TRegisterSortedVector*>(reg.ExactTable().m_pBuckets[0].Pointer());
    EXPECT_TRUE(std::is_sorted(v->begin(), v->end(), [](const TRegisterEntry& a, const TRegisterEntry& b) {
        return IsChessboardKeyLess(a.m_aSquares, b.m_aSquares);
    }));
}

TEST_F(TemporaryRegisterTest, DoubtfulResultsBelongToTheirHeuristicKey) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    const TChessboard b = MakeBoard(9);
    reg.InsertDoubtful(7, b, 0x80, 12);
    EXPECT_EQ(reg.Lookup(7, b, 0x80, 12), 255);
    EXPECT_EQ(reg.Lookup(5, b, 0x80, 12), 255);
    EXPECT_EQ(reg.Lookup(9, b, 0x80, 12), 254);
    EXPECT_EQ(reg.Lookup(7, b, 0x80, 13), 254); // another state word
    EXPECT_EQ(reg.Lookup(7, b, 0x40, 12), 254); // another set
    EXPECT_EQ(reg.GetDoubtfulElementCount(), 1u);
    EXPECT_EQ(reg.GetElementCount(), 1u);
    // An exact answer goes first.
    reg.Insert(7, b, true);
    EXPECT_EQ(reg.Lookup(7, b, 0x80, 12), 1);
    // LookupDoubtful asks only the sub-register.
    EXPECT_EQ(reg.LookupDoubtful(7, 9, b, 0x80, 12), 0);
    EXPECT_EQ(reg.LookupDoubtful(7, 9, b, 0x80, 99), 255);
    reg.InsertDoubtfulVerdict(11, b, 0x80, 12, false); // a mate at 11 under the key
    EXPECT_EQ(reg.LookupDoubtful(9, 11, b, 0x80, 12), 1);
    EXPECT_EQ(reg.LookupDoubtful(9, 13, b, 0x80, 12), 0);
    EXPECT_EQ(reg.LookupDoubtful(9, 11, MakeBoard(10), 0x80, 12), 255);
    // The sub-register keeps the larger counts.
    reg.InsertDoubtful(5, b, 0x80, 12);
    EXPECT_EQ(reg.Lookup(7, b, 0x80, 99), 1);
    uint16_t mate = 0, noMate = 0;
    ASSERT_NE(reg.FindSubRegister(0x80, 12), nullptr);
    EXPECT_TRUE(reg.FindSubRegister(0x80, 12)->FindExactEntry(b, mate, noMate));
    EXPECT_EQ(mate, 11);
    EXPECT_EQ(noMate, 7);
    EXPECT_EQ(reg.GetDoubtfulElementCount(), 1u);
}

TEST_F(TemporaryRegisterTest, RangeAndShortestMate) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    const TChessboard b = MakeBoard(11);
    reg.Insert(7, b, true);
    reg.Insert(3, b, false);
    struct Case {
        uint16_t p, q;
        uint8_t code;
    } cases[] = {{5, 9, 2}, {5, 7, 2}, {5, 5, 254}, {7, 9, 1}, {3, 9, 0}, {1, 9, 0}};
    for (const Case& c : cases) EXPECT_EQ(reg.LookupRange(c.p, c.q, b, 0, 0), c.code) << c.p << "," << c.q;
    EXPECT_EQ(reg.FindShortestKnownMate(9, b, 0, 0), 7);
    EXPECT_EQ(reg.FindShortestKnownMate(5, b, 0, 0), -2); // unknown
    EXPECT_EQ(reg.FindShortestKnownMate(3, b, 0, 0), 0);
    TAggregatedTemporaryChessboardRegister other;
    other.Resize(64, true);
    other.Insert(5, b, true);
    EXPECT_EQ(other.FindShortestKnownMate(9, b, 0, 0), 5);
    other.Insert(1, b, true);
    EXPECT_EQ(other.FindShortestKnownMate(9, b, 0, 0), 1);
}

TEST_F(TemporaryRegisterTest, RemoveDoubtfulUsesUpProtectionsFirst) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    for (uint32_t i = 0; i < 20; ++i) reg.InsertDoubtful(9, MakeBoard(i), 0x4, 2);
    reg.InsertDoubtful(9, MakeBoard(1), 0x8, 2);
    EXPECT_EQ(reg.GetDoubtfulElementCount(), 21u);
    reg.ProtectDoubtful(0x4, 2);
    reg.ProtectDoubtful(0x4, 2);
    EXPECT_EQ(reg.RemoveDoubtful(0x4, 2), 0u);
    EXPECT_EQ(reg.RemoveDoubtful(0x4, 2), 0u);
    EXPECT_EQ(reg.Lookup(9, MakeBoard(3), 0x4, 2), 255);
    EXPECT_EQ(reg.RemoveDoubtful(0x4, 2), 20u);
    EXPECT_EQ(reg.Lookup(9, MakeBoard(3), 0x4, 2), 254);
    EXPECT_EQ(reg.GetDoubtfulElementCount(), 1u);
    EXPECT_EQ(reg.Lookup(9, MakeBoard(1), 0x8, 2), 255) << "other keys untouched";
    // The emptied sub-register stays and takes new entries.
    ASSERT_NE(reg.FindSubRegister(0x4, 2), nullptr);
    reg.InsertDoubtful(9, MakeBoard(3), 0x4, 2);
    EXPECT_EQ(reg.Lookup(9, MakeBoard(3), 0x4, 2), 255);
    EXPECT_EQ(reg.RemoveDoubtful(0x40, 0), 0u) << "no such sub-register";
    // RemoveAllDoubtful empties only keys of the protection map at count 0.
    EXPECT_EQ(reg.RemoveAllDoubtful(), 1u);
    EXPECT_EQ(reg.Lookup(9, MakeBoard(1), 0x8, 2), 255);
}

TEST_F(TemporaryRegisterTest, ResizeKeepsOrDropsEntries) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(16, true);
    for (uint32_t i = 0; i < 300; ++i) reg.Insert(5, MakeBoard(i), i % 3 == 0);
    for (uint32_t i = 0; i < 50; ++i) reg.InsertDoubtful(7, MakeBoard(i + 1000), 0x4, 0);
    EXPECT_EQ(reg.GetElementCount(), 350u);
    reg.Resize(1024, true);
    EXPECT_EQ(reg.ExactTable().m_nBucketCount, 1024u);
    EXPECT_EQ(reg.FindSubRegister(0x4, 0)->GetBucketCount(), 1024u);
    EXPECT_EQ(reg.GetElementCount(), 350u);
    EXPECT_EQ(reg.ExactTable().CountEntries(), 300u);
    for (uint32_t i = 0; i < 300; ++i) ASSERT_EQ(reg.Lookup(5, MakeBoard(i), 0, 0), i % 3 == 0 ? 1 : 0) << i;
    for (uint32_t i = 0; i < 50; ++i) ASSERT_EQ(reg.Lookup(7, MakeBoard(i + 1000), 0x4, 0), 255) << i;
    reg.Resize(1024, true); // same size, kept
    EXPECT_EQ(reg.Lookup(5, MakeBoard(3), 0, 0), 1);
    reg.Resize(64, false); // dropped, and the counts follow
    EXPECT_EQ(reg.Lookup(5, MakeBoard(3), 0, 0), 254);
    EXPECT_EQ(reg.GetElementCount(), 0u);
    EXPECT_EQ(reg.GetBucketCount(), 64u);
}

// A resize with keep set while other threads look up (the root proof refits
// the register inside a search): every stored result is found throughout.
TEST_F(TemporaryRegisterTest, ResizeBesideLookupsKeepsEveryEntryFound) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(16, true);
    constexpr uint32_t kEntries = 400;
    for (uint32_t i = 0; i < kEntries; ++i) reg.Insert(5, MakeBoard(i), true);
    std::atomic<int> running{4};
    std::atomic<uint32_t> missed{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&, t] {
            for (uint32_t round = 0; round < 100; ++round)
                for (uint32_t i = uint32_t(t); i < kEntries; i += 4)
                    if (reg.Lookup(5, MakeBoard(i), 0, 0) != 1) missed.fetch_add(1);
            running.fetch_sub(1);
        });
    for (int i = 0; running.load() > 0 && i < 100000; ++i) reg.Resize(i % 2 ? 4096 : 16, true);
    for (std::thread& t : readers) t.join();
    EXPECT_EQ(missed.load(), 0u);
    EXPECT_EQ(reg.ExactTable().CountEntries(), kEntries);
}

TEST_F(TemporaryRegisterTest, ClearParts) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    const TChessboard b = MakeBoard(4);
    auto fill = [&] {
        reg.Insert(5, b, true);
        reg.InsertDoubtful(5, b, 0x4, 0);
    };
    fill();
    reg.Clear(-1, true);
    EXPECT_EQ(reg.Lookup(5, b, 0, 0), 1);
    EXPECT_EQ(reg.FindSubRegister(0x4, 0), nullptr);
    EXPECT_EQ(reg.GetElementCount(), 1u);
    fill();
    reg.Clear(1, true);
    EXPECT_EQ(reg.Lookup(5, b, 0x4, 0), 255);
    EXPECT_EQ(reg.Lookup(5, b, 0, 0), 254);
    EXPECT_EQ(reg.ExactTable().m_nBucketCount, 64u);
    reg.Clear(0, true);
    EXPECT_FALSE(reg.ExactTable().HasBuckets());
    EXPECT_EQ(reg.GetElementCount(), 0u);
    // Without buckets nothing is stored and nothing is found.
    reg.Insert(5, b, true);
    EXPECT_EQ(reg.Lookup(5, b, 0, 0), 254);
    reg.Resize(64, true);
    reg.Insert(5, b, true);
    EXPECT_EQ(reg.Lookup(5, b, 0, 0), 1);
}

// The whole-table walks repaint the window as they go (the first time at
// the first 1,024 buckets), unless the clear is asked without a repaint.
std::atomic<int> g_nRepaints{0};
void CountRepaint() { ++g_nRepaints; }

TEST_F(TemporaryRegisterTest, LongWalksRepaintTheWindow) {
    const struct {
        const char* name;
        void (*run)(TAggregatedTemporaryChessboardRegister&);
        bool repaints;
    } kCases[] = {
        {"clear", [](TAggregatedTemporaryChessboardRegister& r) { r.Clear(1, false); }, true},
        {"clear without repaint", [](TAggregatedTemporaryChessboardRegister& r) { r.Clear(0, true); }, false},
        {"resize dropping entries", [](TAggregatedTemporaryChessboardRegister& r) { r.Resize(1024, false); }, true},
        {"resize of the same size kept", [](TAggregatedTemporaryChessboardRegister& r) { r.Resize(2048, true); }, false},
        {"removal of doubtful results", [](TAggregatedTemporaryChessboardRegister& r) { r.RemoveDoubtful(0x4, 0); }, true},
    };
    SetRegisterRepaintHook(&CountRepaint);
    for (const auto& c : kCases) {
        TAggregatedTemporaryChessboardRegister reg;
        reg.Resize(2048, true);
        for (uint32_t i = 0; i < 100; ++i) {
            reg.Insert(5, MakeBoard(i), true);
            reg.InsertDoubtful(5, MakeBoard(i), 0x4, 0);
        }
        g_nRepaints = 0;
        c.run(reg);
        EXPECT_EQ(g_nRepaints.load() > 0, c.repaints) << c.name;
    }
    SetRegisterRepaintHook(nullptr);
}

TEST_F(TemporaryRegisterTest, SwapExchangesContents) {
    TAggregatedTemporaryChessboardRegister a, b;
    a.Resize(64, true);
    b.Resize(128, true);
    const TChessboard x = MakeBoard(21), y = MakeBoard(22);
    a.Insert(5, x, true);
    a.InsertDoubtful(7, y, 0x4, 0);
    a.Swap(b);
    EXPECT_EQ(a.Lookup(5, x, 0x4, 0), 254);
    EXPECT_EQ(a.Lookup(7, y, 0x4, 0), 254);
    EXPECT_EQ(b.Lookup(5, x, 0, 0), 1);
    EXPECT_EQ(b.Lookup(7, y, 0x4, 0), 255);
    EXPECT_EQ(b.GetElementCount(), 2u);
    EXPECT_EQ(a.GetElementCount(), 0u);
    EXPECT_EQ(a.ExactTable().m_nBucketCount, 128u);
    // The sub-register now reports to its new owner.
    EXPECT_EQ(b.RemoveDoubtful(0x4, 0), 1u);
    EXPECT_EQ(b.GetDoubtfulElementCount(), 0u);
}

// ---- Memory control ----

TEST(RegisterMemory, LimitUsableBytesAndCapacity) {
    const TRegisterMemoryLimit m = ComputeRegisterMemoryLimit(uint64_t(64) << 30, 100);
    EXPECT_EQ(m.m_nLimit, 104857600u);
    EXPECT_EQ(m.m_nUsable, 76546048u);
    EXPECT_EQ(m.m_nCapacity, 797354u);
    const TRegisterMemoryLimit small = ComputeRegisterMemoryLimit(50u << 20, 100);
    EXPECT_EQ(small.m_nLimit, uint64_t(50) << 20);
    // A budget of 0 is the smallest, 1 MiB, and an unknown memory size caps
    // nothing: no capacity of 0, which the room check would read as no limit.
    EXPECT_EQ(ComputeRegisterMemoryLimit(uint64_t(64) << 30, 0).m_nCapacity, 7973u);
    EXPECT_EQ(ComputeRegisterMemoryLimit(0, 1).m_nCapacity, 7973u);
    EXPECT_EQ(ComputeRegisterMemoryLimit(0, 0).m_nLimit, uint64_t(1) << 20);
}

// The smallest limit still limits: a full register refuses a store while its
// clean-up waits out the 64 ms between two clean-ups.
TEST_F(TemporaryRegisterTest, AFullRegisterOfTheSmallestLimitRefusesStores) {
    TempRegisterLimitMiB.store(0);
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(4096, true);
    ASSERT_EQ(reg.GetCapacity(), 7973u);
    ASSERT_TRUE(reg.EmptySomeDataWhenRegisterFull(false)); // the next clean-up waits
    for (uint32_t i = 0; reg.GetReckonedElementCount() < reg.GetCapacity(); ++i) reg.Insert(21, MakeBoard(i), false);
    EXPECT_FALSE(reg.HasRoomForInsert());
}

TEST_F(TemporaryRegisterTest, RemoveNMoversKeepsLongerResults) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(1, true); // one bucket, so that it becomes a vector
    const TChessboard m5n3 = MakeBoard(1), n5 = MakeBoard(2), n7 = MakeBoard(3);
    reg.Insert(5, m5n3, true);
    reg.Insert(3, m5n3, false);
    reg.Insert(5, n5, false);
    reg.Insert(7, n7, false);
    for (uint32_t i = 10; i < 20; ++i) reg.Insert(9, MakeBoard(i), false);
    reg.InsertDoubtful(5, n5, 0x4, 0);
    reg.InsertDoubtful(7, n7, 0x4, 0);
    reg.InsertDoubtful(3, m5n3, 0x4, 0);
    EXPECT_EQ(reg.GetElementCount(), 16u);
    // Exact: (5,3) and (0,5) go, (0,7) stays; sub-register: no-mate counts up
    // to 3 go, 5 and 7 stay.
    EXPECT_EQ(reg.RemoveNMovers(5), 3u);
    EXPECT_EQ(reg.Lookup(5, m5n3, 0, 0), 254);
    EXPECT_EQ(reg.Lookup(5, n5, 0, 0), 254);
    EXPECT_EQ(reg.Lookup(7, n7, 0, 0), 0);
    EXPECT_EQ(reg.Lookup(5, n5, 0x4, 0), 255);
    EXPECT_EQ(reg.Lookup(3, m5n3, 0x4, 0), 254);
    EXPECT_EQ(reg.GetElementCount(), 13u);
    EXPECT_EQ(reg.GetDoubtfulElementCount(), 2u);
    // Everything matches: the vector is emptied and counted in full.
    EXPECT_EQ(reg.RemoveNMovers(255), 13u);
    EXPECT_EQ(reg.GetElementCount(), 0u);
}

TEST_F(TemporaryRegisterTest, CleanUpIsThrottledAndSkipsWorkerRequestsWithRoom) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    // Worker request with plenty of room: nothing happens, the tick stays.
    const uint64_t tick = reg.m_nLastCleanupTick.load();
    for (uint32_t i = 0; i < 10; ++i) reg.Insert(3, MakeBoard(i), false);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(true));
    EXPECT_EQ(reg.m_nLastCleanupTick.load(), tick);
    EXPECT_EQ(reg.GetElementCount(), 10u);
    // A real clean-up removes the 3-ply results...
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.GetElementCount(), 0u);
    EXPECT_GT(reg.m_nLastCleanupTick.load(), tick);
    // ...and a second one within 64 ms only moves the tick.
    reg.SetKeepShortEntries(true);
    for (uint32_t i = 0; i < 10; ++i) reg.Insert(3, MakeBoard(i), false);
    EXPECT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    EXPECT_EQ(reg.GetElementCount(), 10u);
}

TEST_F(TemporaryRegisterTest, RoomCheckFreesSpaceWhenFull) {
    TempRegisterLimitMiB.store(1); // 1 MiB: 7,973 entries
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(4096, true);
    const uint32_t capacity = reg.GetCapacity();
    ASSERT_EQ(capacity, 7973u);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    uint32_t stored = 0;
    for (uint32_t i = 0; stored < capacity; ++i) {
        reg.Insert(i % 2 ? 5 : 21, MakeBoard(i), false);
        stored = reg.GetReckonedElementCount();
    }
    EXPECT_TRUE(reg.HasRoomForInsert());
    EXPECT_LT(reg.GetReckonedElementCount(), capacity);
    // Only the short results went.
    for (uint32_t i = 0; i < 200; i += 2) ASSERT_EQ(reg.Lookup(21, MakeBoard(i), 0, 0), 0) << i;
    EXPECT_GE(GetLastRemovedPlyCount(), 5);
}

// Each clean-up starts two plies below the count the last one removed up to:
// it repeats that round before it goes on to longer results.
TEST_F(TemporaryRegisterTest, CleanUpResumesTwoPliesBelowTheLastRemovedCount) {
    TempRegisterLimitMiB.store(1); // 7,973 entries
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(4096, true);
    constexpr uint32_t kEnough = 4200; // a round that removes more than 4,096 results is enough
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    for (uint32_t i = 0; i < kEnough; ++i) reg.Insert(11, MakeBoard(100000 + i), false);
    for (uint32_t i = 0; i < 3000; ++i) reg.Insert(21, MakeBoard(i), false);
    ASSERT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    ASSERT_EQ(GetLastRemovedPlyCount(), 11) << "the first clean-up climbs from 5 to the 11-ply results";
    ASSERT_EQ(Entry(reg, MakeBoard(100000)).first, 0xFFFF);

    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    for (uint32_t i = 0; i < kEnough; ++i) reg.Insert(9, MakeBoard(200000 + i), false);
    for (uint32_t i = 0; i < 500; ++i) reg.Insert(11, MakeBoard(300000 + i), false);
    ASSERT_TRUE(reg.EmptySomeDataWhenRegisterFull(false));
    // The round at 9 plies frees enough: the 11-ply results stay.
    EXPECT_EQ(GetLastRemovedPlyCount(), 9);
    EXPECT_EQ(Entry(reg, MakeBoard(200000)).first, 0xFFFF);
    for (uint32_t i = 0; i < 500; i += 37) EXPECT_EQ(Entry(reg, MakeBoard(300000 + i)).second, 11) << i;
}

// A full register keeps no doubtful result that its clean-up found no room
// for: a stream of stores less than 64 ms apart postpones every clean-up, and
// the stores must not pass the limit meanwhile.
TEST_F(TemporaryRegisterTest, DoubtfulStoresIntoAFullRegisterAreRefused) {
    TempRegisterLimitMiB.store(1); // 7,973 entries
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(4096, true);
    const uint32_t capacity = reg.GetCapacity();
    ASSERT_TRUE(reg.EmptySomeDataWhenRegisterFull(false)); // a clean-up now: the next ones wait
    for (uint32_t i = 0; reg.GetReckonedElementCount() < capacity; ++i) reg.Insert(21, MakeBoard(i), false);
    const uint32_t full = reg.GetReckonedElementCount();
    for (uint32_t i = 0; i < 3000; ++i) {
        reg.InsertDoubtful(9, MakeBoard(1000000 + i), 0x80, 1);
        reg.InsertDoubtfulVerdict(9, MakeBoard(2000000 + i), 0x80, 1, false);
    }
    EXPECT_LE(reg.GetReckonedElementCount(), std::max(full, capacity));
}

// The room check counts what the register really holds: the arrays of the
// sub-registers and the blocks of sparse buckets, not only the entries. With
// a 1 MiB budget (765,460 usable bytes), twelve unprotected heuristic keys of
// one doubtful result each hold twelve 128 KiB arrays besides the exact
// table's: the check cleans them up until at most four arrays are left.
TEST_F(TemporaryRegisterTest, RoomCheckCountsTheSubRegistersHeldBytes) {
    TempRegisterLimitMiB.store(1); // usable 765,460 bytes
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(0x4000, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(70)); // past the clean-up throttle
    constexpr uint32_t kKeys = 12;
    for (uint32_t k = 1; k <= kKeys; ++k) {
        reg.ProtectDoubtful(k, 0);
        reg.RemoveDoubtful(k, 0); // the protection is used up: the key is unprotected now
        reg.InsertDoubtful(9, MakeBoard(k), k, 0);
    }
    reg.Insert(21, MakeBoard(999), false);
    ASSERT_LT(reg.GetElementCount(), 100u); // far below the 7,973 entries of the capacity

    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    EXPECT_TRUE(reg.HasRoomForInsert());
    uint32_t kept = 0;
    for (uint32_t k = 1; k <= kKeys; ++k)
        if (reg.LookupDoubtful(9, 9, MakeBoard(k), k, 0) == REG_NO_MATE) ++kept;
    EXPECT_LE(kept, 4u);
    EXPECT_LE(reg.GetHeldBytes(), 765460u);
    EXPECT_EQ(reg.Lookup(21, MakeBoard(999), 0, 0), REG_NO_MATE); // exact results do not go first

    // An emptied key stores again.
    reg.InsertDoubtful(9, MakeBoard(1), 1, 0);
    EXPECT_EQ(reg.LookupDoubtful(9, 9, MakeBoard(1), 1, 0), REG_NO_MATE);

    // Everything given back is counted back.
    reg.Clear(0, true);
    EXPECT_EQ(reg.GetHeldBytes(), 0u);
}

// The held bytes follow every change of the tables: stores into sparse and
// full buckets, removals that empty blocks and shrink vectors, resizes and
// swaps; they come back to the bare arrays once the entries have gone.
TEST_F(TemporaryRegisterTest, HeldBytesFollowStoresRemovalsResizesAndSwaps) {
    TAggregatedTemporaryChessboardRegister reg, other;
    reg.Resize(16, true);
    const uint64_t bareArray = 16 * sizeof(TRegisterBucket);
    EXPECT_EQ(reg.GetHeldBytes(), bareArray);
    // 40 entries per bucket: sorted vectors.
    for (uint32_t i = 0; i < 640; ++i) reg.Insert(i < 600 ? 5 : 21, MakeBoard(i), false);
    for (uint32_t i = 0; i < 64; ++i) reg.InsertDoubtful(9, MakeBoard(i), 7, 0);
    const uint64_t full = reg.GetHeldBytes();
    EXPECT_GE(full, bareArray * 2 + 704 * sizeof(TRegisterEntry));
    EXPECT_GE(reg.GetReckonedElementCount(), full / kRegisterEntryBytes);

    reg.RemoveNMovers(5); // 600 exact results go; the vectors shrink
    const uint64_t afterRemoval = reg.GetHeldBytes();
    EXPECT_LT(afterRemoval, full - 600 * sizeof(TRegisterEntry) / 2);
    for (uint32_t i = 600; i < 640; ++i) ASSERT_EQ(reg.Lookup(21, MakeBoard(i), 0, 0), REG_NO_MATE) << i;

    reg.Resize(64, true); // rehash keeps the entries
    for (uint32_t i = 600; i < 640; ++i) ASSERT_EQ(reg.Lookup(21, MakeBoard(i), 0, 0), REG_NO_MATE) << i;
    EXPECT_GE(reg.GetHeldBytes(), 2 * 64 * sizeof(TRegisterBucket));

    other.Resize(8, true);
    reg.Swap(other);
    EXPECT_EQ(reg.GetHeldBytes(), 8 * sizeof(TRegisterBucket));
    other.RemoveNMovers(255); // every entry goes, the blocks with them (small empty vectors stay)
    EXPECT_EQ(other.GetElementCount(), 0u);
    EXPECT_LE(other.GetHeldBytes(), 2 * 64 * sizeof(TRegisterBucket) +
                                        4 * (sizeof(TRegisterSortedVector) + 32 * sizeof(TRegisterEntry)));
    other.Clear(0, true);
    EXPECT_EQ(other.GetHeldBytes(), 0u);
}

// ---- Concurrency ----

// Sixteen threads store and probe while another thread cleans up: results
// that no clean-up may remove (long searches, doubtful results of a key the
// clean-up does not own) are never lost, not even for a moment.
TEST_F(TemporaryRegisterTest, StressSixteenThreadsUnderCleanUp) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(2048, true);
    #if defined(__SANITIZE_THREAD__)
    constexpr uint32_t kThreads = 16, kPerThread = 200; // the race detector is slow on spin locks
#else
    constexpr uint32_t kThreads = 16, kPerThread = 1000;
#endif
    std::atomic<bool> stop{false};
    std::atomic<uint32_t> failures{0};
    std::thread cleaner([&] {
        while (!stop.load()) {
            reg.RemoveNMovers(5);
            reg.ProtectDoubtful(0x4, 1);
            reg.RemoveDoubtful(0x4, 1); // uses up the protection
            reg.RemoveDoubtful(0x4, 1); // empties the volatile key
            reg.RemoveAllDoubtful();
            std::this_thread::yield();
        }
    });
    std::vector<std::thread> workers;
    for (uint32_t t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (uint32_t i = 0; i < kPerThread; ++i) {
                const uint32_t id = t * kPerThread + i + 1;
                const TChessboard b = MakeBoard(id);
                const bool mate = (id & 1) != 0;
                reg.Insert(mate ? 19 : 21, b, mate);
                reg.Insert(3, b, false);             // may be removed
                reg.InsertDoubtful(5, b, 0x4, 1);    // may be removed
                reg.InsertDoubtful(21, b, 0x10, 1);  // never removed
                if (reg.Lookup(mate ? 19 : 21, b, 0, 0) != (mate ? 1 : 0)) failures.fetch_add(1);
                if (reg.LookupDoubtful(21, 0, b, 0x10, 1) != 0) failures.fetch_add(1);
                const uint8_t shortAnswer = reg.Lookup(3, b, 0x4, 1);
                if (shortAnswer != 0 && shortAnswer != 254) failures.fetch_add(1);
            }
        });
    }
    for (auto& w : workers) w.join();
    stop.store(true);
    cleaner.join();
    EXPECT_EQ(failures.load(), 0u);
    for (uint32_t id = 1; id <= kThreads * kPerThread; ++id) {
        const TChessboard b = MakeBoard(id);
        const bool mate = (id & 1) != 0;
        ASSERT_EQ(reg.Lookup(mate ? 19 : 21, b, 0, 0), mate ? 1 : 0) << id;
        ASSERT_EQ(reg.LookupDoubtful(21, 0, b, 0x10, 1), 0) << id;
    }
    // The counters agree with the contents.
    uint64_t subEntries = 0;
    for (auto& [key, sub] : reg.SubRegisterSnapshot()) {
        EXPECT_EQ(sub->GetElementCount(), sub->ExactTable().CountEntries());
        subEntries += sub->ExactTable().CountEntries();
    }
    EXPECT_EQ(reg.m_nEntries.load(), reg.ExactTable().CountEntries());
    EXPECT_EQ(reg.GetDoubtfulElementCount(), subEntries);
}

// A lookup in progress holds the table lock shared; an insert of another
// thread must not wait for it, or every search thread queues behind each
// store. A sub-register whose array a clean-up freed is made again.
TEST_F(TemporaryRegisterTest, InsertsRunBesideAHeldLookup) {
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(256, true);
    reg.InsertDoubtful(21, MakeBoard(7), 0x4, 1);
    reg.RemoveDoubtful(0x4, 1); // frees the sub-register's array
    auto insertsFinish = [&](TReadWriteSpinLock& held, auto insert) {
        std::atomic<bool> done{false};
        TSharedLockGuard lookup(held);
        std::thread writer([&] {
            insert();
            done.store(true);
        });
        for (int waited = 0; waited < 2000 && !done.load(); ++waited)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const bool finished = done.load();
        lookup.Release();
        writer.join();
        return finished;
    };
    EXPECT_TRUE(insertsFinish(reg.m_tableLock, [&] { reg.Insert(19, MakeBoard(1), true); }));
    EXPECT_EQ(reg.Lookup(19, MakeBoard(1), 0, 0), 1);
    reg.InsertDoubtful(21, MakeBoard(2), 0x4, 1); // makes the array again
    TTemporaryChessboardRegister<1>* sub = nullptr;
    for (auto& [key, entry] : reg.SubRegisterSnapshot()) sub = entry;
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(insertsFinish(sub->m_tableLock, [&] { reg.InsertDoubtful(21, MakeBoard(3), 0x4, 1); }));
    EXPECT_EQ(reg.LookupDoubtful(21, 0, MakeBoard(2), 0x4, 1), 0);
    EXPECT_EQ(reg.LookupDoubtful(21, 0, MakeBoard(3), 0x4, 1), 0);
}

namespace {
std::atomic<int> g_nAutoSaves{0};
bool CountAutoSave(TAggregatedTemporaryChessboardRegister&) {
    g_nAutoSaves.fetch_add(1);
    return true;
}
std::atomic<int> g_nBlockedCleanUp{0}; // 1 inside the clean-up, 2 let it go on
bool BlockInsideTheCleanUp(TAggregatedTemporaryChessboardRegister&) {
    g_nBlockedCleanUp.store(1);
    while (g_nBlockedCleanUp.load() != 2) std::this_thread::yield();
    return false;
}
} // namespace

// While another register's clean-up runs (only one runs in the process), a
// full register refuses exact and doubtful stores instead of taking them.
TEST_F(TemporaryRegisterTest, AFullRegisterRefusesStoresWhileAnotherCleanUpRuns) {
    TempRegisterLimitMiB.store(1);
    TChessProblem problem;
    TAggregatedTemporaryChessboardRegister other;
    other.m_pProblem = &problem; // its clean-up calls the autosave hook
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(4096, true);
    for (uint32_t i = 0; reg.GetReckonedElementCount() < reg.GetCapacity(); ++i) reg.Insert(21, MakeBoard(i), false);
    const uint32_t full = reg.GetReckonedElementCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(70)); // past both clean-up throttles
    SetRegisterAutoSaveHook(BlockInsideTheCleanUp);
    g_nBlockedCleanUp.store(0);
    std::thread cleaning([&other] { other.EmptySomeDataWhenRegisterFull(false); });
    while (g_nBlockedCleanUp.load() != 1) std::this_thread::yield();
    EXPECT_FALSE(reg.HasRoomForInsert());
    reg.InsertDoubtful(9, MakeBoard(0xFFFFFF), 0x80, 1);
    EXPECT_EQ(reg.GetDoubtfulElementCount(), 0u);
    EXPECT_EQ(reg.GetReckonedElementCount(), full);
    g_nBlockedCleanUp.store(2);
    cleaning.join();
    SetRegisterAutoSaveHook(nullptr);
}

TEST_F(TemporaryRegisterTest, CleanUpOfAProblemsRegisterCallsTheAutoSave) {
    SetRegisterAutoSaveHook(CountAutoSave);
    g_nAutoSaves.store(0);
    TChessProblem problem;
    TAggregatedTemporaryChessboardRegister reg;
    reg.Resize(64, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    reg.EmptySomeDataWhenRegisterFull(false); // a private register: no autosave
    EXPECT_EQ(g_nAutoSaves.load(), 0);
    reg.m_pProblem = &problem;
    std::this_thread::sleep_for(std::chrono::milliseconds(70));
    reg.EmptySomeDataWhenRegisterFull(false);
    EXPECT_EQ(g_nAutoSaves.load(), 1);
    SetRegisterAutoSaveHook(nullptr);
}

// The log goes to the start-up directory, whatever the working directory.
TEST_F(TemporaryRegisterTest, RegisterLogLines) {
    const std::filesystem::path old = GetStartupDirectory();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "regcore_log_test";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    SetStartupDirectory(dir);
    const std::filesystem::path log = dir / "registerInfo.log";
    const uint8_t saved = RegisterInfoLog.load();
    {
        TAggregatedTemporaryChessboardRegister reg;
        reg.Resize(64, true);
        reg.RemoveDoubtful(5, 6); // logging off: no file
        EXPECT_FALSE(std::filesystem::exists(log));
        RegisterInfoLog.store(1);
        reg.InsertDoubtful(7, MakeBoard(1), 0x4, 0);
        reg.RemoveDoubtful(5, 6);
    }
    RegisterInfoLog.store(saved);
    std::string text;
    if (std::FILE* f = std::fopen(log.c_str(), "r")) {
        char buffer[512];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0) text.append(buffer, n);
        std::fclose(f);
    }
    SetStartupDirectory(old);
    std::filesystem::remove_all(dir);
    EXPECT_EQ(text,
              "RemoveDoubtful start., msg params: 5, 6\n\t\t\tElementsIn= 0, DoubtfulElementsIn=1\n"
              "RemoveDoubtful complete., msg params: 5, 6\n\t\t\tElementsIn= 0, DoubtfulElementsIn=1\n");
}

// A table of 1,024 buckets makes its key filter at 4 MB: the stores of four
// threads run while one of them makes it, and afterwards every key stored is
// found and the keys never stored are not; removals, a rehash and a release
// keep the answers those of the buckets.
TEST(RegisterKeyFilter, LookupsAnswerAsTheBucketsAcrossItsMaking) {
    constexpr uint32_t kBuckets = 1024, kPerThread = 40000, kThreads = 4;
    auto key = [](uint32_t id) {
        TChessboard b = MakeBoard(id);
        b.m_aSquares[40] = uint8_t(id >> 24); // ids above 2^24 are the keys never stored
        return b;
    };
    auto find = [&](const TRegisterCombinedMap& map, uint32_t id) {
        const TChessboard b = key(id);
        uint16_t mate = 0, noMate = 0;
        return map.Find(b.m_aSquares, b.ComputeRegisterHash(), mate, noMate);
    };
    TRegisterCombinedMap map;
    ASSERT_TRUE(map.AllocateBuckets(kBuckets));
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < kPerThread; ++i) {
                const uint32_t id = t * kPerThread + i;
                const TChessboard b = key(id);
                // Odd ids: no mate within 3 plies, removed below.
                map.Store(b.m_aSquares, b.ComputeRegisterHash(), id % 2 ? 3 : 9, false,
                          TRegisterStoreRule::Largest);
            }
        });
    for (auto& th : threads) th.join();
    const uint32_t stored = kThreads * kPerThread;
    ASSERT_TRUE(map.HasKeyFilter());
    uint32_t rejected = 0;
    for (uint32_t id = 0; id < stored; ++id) {
        ASSERT_TRUE(find(map, id)) << id;
        const TChessboard never = key(id | (1u << 24));
        EXPECT_FALSE(find(map, id | (1u << 24)));
        if (!map.MayHoldKey(never.m_aSquares)) ++rejected;
    }
    EXPECT_GT(rejected, stored * 9 / 10); // the filter does spare the searches

    EXPECT_EQ(map.RemoveMatching(0, 3), stored / 2);
    for (uint32_t id = 0; id < stored; ++id) EXPECT_EQ(find(map, id), id % 2 == 0) << id;

    ASSERT_TRUE(map.Rehash(kBuckets / 2));
    for (uint32_t id = 0; id < stored; ++id) EXPECT_EQ(find(map, id), id % 2 == 0) << id;
    const TChessboard late = key(stored);
    map.Store(late.m_aSquares, late.ComputeRegisterHash(), 9, false, TRegisterStoreRule::Largest);
    EXPECT_TRUE(map.HasKeyFilter()); // made again for the new array
    EXPECT_TRUE(find(map, stored));
    EXPECT_TRUE(find(map, 0));

    map.ReleaseAll(0);
    EXPECT_FALSE(map.HasKeyFilter());
    EXPECT_FALSE(find(map, 0));
}
