// The peek at the precalculated-data set: an exact lookup of the position's
// piece-set code that neither loads nor counts a use.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <future>
#include <mutex>
#include <thread>

#include "precalc/global_register.h"
#include "support/test_position.h"

using namespace testing_support;

TEST(PrecalculatedDataPeek, ExactLookupOfThePieceSetCode) {
    TGlobalRegisterSet set;
    EXPECT_EQ(set.PeekGlobalRegister(0), nullptr); // an empty set
    TGlobalRegister a, b;
    set.PutRegister(17, &a);
    EXPECT_EQ(set.PeekGlobalRegister(17), &a);
    EXPECT_EQ(set.PeekGlobalRegister(16), nullptr);
    EXPECT_EQ(set.PeekGlobalRegister(0), nullptr);
    set.PutRegister(0, &b); // the code of positions with more than five men
    EXPECT_EQ(set.PeekGlobalRegister(0), &b);
    set.PutRegister(17, nullptr); // a load that failed
    EXPECT_EQ(set.PeekGlobalRegister(17), nullptr);
}

// Many codes answered without the lock share bits with a held one: each still
// gets its own entry's answer, null entries (loads that found no data) included.
TEST(PrecalculatedDataPeek, CodesBesideAHeldOneAnswerForThemselves) {
    TGlobalRegisterSet set;
    TGlobalRegister a, b;
    set.PutRegister(17, &a);
    for (uint64_t code = 0; code < 1000; ++code) EXPECT_EQ(set.PeekGlobalRegister(code), code == 17 ? &a : nullptr) << code;
    for (uint64_t code = 0; code < 1000; ++code)
        if (code != 17) set.PutRegister(code, nullptr);
    set.PutRegister(400, &b);
    for (uint64_t code = 0; code < 1000; ++code) {
        TGlobalRegister* const expected = code == 17 ? &a : code == 400 ? &b : nullptr;
        EXPECT_EQ(set.PeekGlobalRegister(code), expected) << code;
    }
    set.PutRegister(17, nullptr);
    EXPECT_EQ(set.PeekGlobalRegister(17), nullptr);
    EXPECT_EQ(set.PeekGlobalRegister(400), &b);
}

TEST(PrecalculatedDataPeek, PositionFormUsesTheProcessWideSet) {
    TestPosition tp("4k3/8/8/8/8/8/8/R3K3");
    const uint64_t code = tp->GetPositionTypeCode();
    EXPECT_EQ(PeekGlobalRegister(*tp), g_globalRegisterSet.PeekGlobalRegister(code));
    TGlobalRegister reg;
    TGlobalRegister* const previous = g_globalRegisterSet.PeekGlobalRegister(code);
    g_globalRegisterSet.PutRegister(code, &reg);
    EXPECT_EQ(PeekGlobalRegister(*tp), &reg);
    g_globalRegisterSet.PutRegister(code, previous);
}

TEST(PrecalculatedDataPeek, LookupsWhileAnotherThreadChangesTheSet) {
    TGlobalRegisterSet set;
    TGlobalRegister reg;
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int i = 0; i < 20000; ++i) set.PutRegister(uint64_t(i % 7), i % 2 ? &reg : nullptr);
        stop = true;
    });
    while (!stop) {
        TGlobalRegister* r = set.PeekGlobalRegister(3);
        EXPECT_TRUE(r == nullptr || r == &reg);
    }
    writer.join();
}

// The fallback of the precalculated-data flag: only a register held loaded,
// in memory and unpacked counts, and its state is read under the set's lock.
TEST(PrecalculatedDataPeek, PlainInMemoryStateIsReadUnderTheSetsLock) {
    TGlobalRegisterSet set;
    TGlobalRegister plain, unloaded, packed, onDisk;
    plain.m_bLoaded = packed.m_bLoaded = onDisk.m_bLoaded = 1;
    packed.m_nStorageKind = SK_PACKED;
    onDisk.m_pDiskFile = std::tmpfile();
    ASSERT_NE(onDisk.m_pDiskFile, nullptr);
    set.PutRegister(1, &plain);
    set.PutRegister(2, &unloaded);
    set.PutRegister(3, &packed);
    set.PutRegister(4, &onDisk);
    set.PutRegister(5, nullptr);
    const struct {
        uint64_t code;
        bool held;
    } rows[] = {{1, true}, {2, false}, {3, false}, {4, false}, {5, false}, {6, false}};
    for (const auto& row : rows) EXPECT_EQ(set.IsHeldPlainInMemory(row.code), row.held) << row.code;

    std::unique_lock<std::recursive_mutex> held(set.m_csSet);
    auto answer = std::async(std::launch::async, [&] { return set.IsHeldPlainInMemory(1); });
    EXPECT_EQ(answer.wait_for(std::chrono::milliseconds(50)), std::future_status::timeout);
    held.unlock();
    EXPECT_TRUE(answer.get());
}
