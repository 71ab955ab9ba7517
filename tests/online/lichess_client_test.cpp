// Starting tablebase queries: the gate, the single query slot, the answer
// map's prefix look-ups and a whole query from start to cache file.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <pthread.h>
#include <sched.h>

#include "online/lichess_client.h"
#include "platform/settings.h"
#include "support/local_http_server.h"
#include "support/sanitized_build.h"
#include "support/scoped_temp_dir.h"
#include "support/tablebase_queries.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

const char* const kAnswer =
    "{\"dtz\":1,\"dtm\":5,\"category\":\"win\",\"moves\":[{\"uci\":\"e7e8q\",\"dtz\":-2,\"dtm\":-4,"
    "\"category\":\"loss\"}]}";

// What the completion callback saw (the callback is a plain function).
struct TCompletions {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, uint8_t>> calls;
};
TCompletions g_completions;

void Record(const char* key, uint8_t result) {
    std::lock_guard hold(g_completions.mutex);
    g_completions.calls.emplace_back(key, result);
    g_completions.changed.notify_all();
}

bool WaitForCompletions(size_t count) {
    std::unique_lock hold(g_completions.mutex);
    return g_completions.changed.wait_for(hold, std::chrono::seconds(5 * kSanitizerSlowdown),
                                          [&] { return g_completions.calls.size() >= count; });
}

class LiChessClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearLiChessAnswerMap();
        std::lock_guard hold(g_completions.mutex);
        g_completions.calls.clear();
        m_savedLevels = LichessLevels.load();
        m_savedHost = LichessHost;
    }
    void TearDown() override {
        EXPECT_TRUE(WaitForNoQuery());
        LichessLevels = m_savedLevels;
        LichessHost = m_savedHost;
        LiChessClient().SetTimeouts(HTTPConnect::kConnectTimeoutMs, HTTPConnect::kTotalTimeoutMs);
        ClearLiChessAnswerMap();
    }
    int16_t m_savedLevels = 1;
    std::string m_savedHost;
};

} // namespace

TEST(LiChessAnswerMap, PrefixLookUpIgnoresOnlyTheMoveNumber) {
    TLiChessAnswerMap map;
    for (const char* key : {"4k3/8/8/8/8/8/8/4K3_w_-_-_0_64", "4k3/8/8/8/8/8/8/4K3_w_-_-_10_64",
                            "4k3/8/8/8/8/8/8/4K3_b_-_-_0_64"})
        map[key] = std::make_shared<const TLiChessAnswer>();
    const struct {
        const char* key;
        const char* found; // nullptr: none
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3_w_-_-_0_1", "4k3/8/8/8/8/8/8/4K3_w_-_-_0_64"},
        {"4k3/8/8/8/8/8/8/4K3_b_-_-_0_200", "4k3/8/8/8/8/8/8/4K3_b_-_-_0_64"},
        {"4k3/8/8/8/8/8/8/4K3_w_-_-_1_64", nullptr},
        {"4k3/8/8/8/8/8/8/4K3_w_-_-_10_3", "4k3/8/8/8/8/8/8/4K3_w_-_-_10_64"},
        {"3k4/8/8/8/8/8/8/4K3_w_-_-_0_64", nullptr},
        {"no-underscore", nullptr},
    };
    for (const auto& c : cases) {
        const auto it = FindLiChessAnswerByPrefix(c.key, map);
        if (!c.found)
            EXPECT_EQ(it, map.end()) << c.key;
        else
            EXPECT_TRUE(it != map.end() && it->first == c.found) << c.key;
    }
}

TEST_F(LiChessClientTest, GateRefusesWithoutStartingAndLeavesTheCountAsItWas) {
    TestPosition eightMen("4k3/pppppp2/8/8/8/8/8/4K3");
    TestPosition threeMen("8/4P1k1/8/8/8/8/8/4K3");
    EXPECT_EQ(StartLiChessQueryThread(&*eightMen, Record), 0);
    LichessLevels = -1;
    EXPECT_EQ(StartLiChessQueryThread(&*threeMen, Record), 0);
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 0);

    // The problem's own level opens the gate, but the query still honours
    // the switched-off service: it ends at once, without a callback.
    threeMen.m_problem.m_shLichessLevels = 2;
    TLocalHttpServer server([](const std::string&) { return JsonOk(kAnswer); });
    LichessHost = server.Origin();
    EXPECT_EQ(StartLiChessQueryThread(&*threeMen, Record), 1);
    EXPECT_TRUE(WaitForNoQuery());
    EXPECT_EQ(server.RequestCount(), 0u);
    EXPECT_TRUE(g_completions.calls.empty());
}

TEST_F(LiChessClientTest, QueryStoresTheAnswerAppendsItAndAsksOnce) {
    TScopedTempDir dir;
    std::filesystem::create_directory("SavedTmpSyzygyData");
    TLocalHttpServer server([](const std::string&) { return JsonOk(kAnswer); });
    LichessHost = server.Origin();
    TestPosition position("8/4P1k1/8/8/8/8/8/4K3", 3);
    // The cache file is named after the problem's start position.
    std::memcpy(position.m_problem.m_pStartPosition->m_aSquares, position->m_aSquares, 64);

    ASSERT_EQ(StartLiChessQueryThread(&*position, Record), 1);
    ASSERT_TRUE(WaitForCompletions(1));
    ASSERT_TRUE(WaitForNoQuery());
    EXPECT_EQ(g_completions.calls[0], std::make_pair(std::string("8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_64"), uint8_t(1)));

    // Found under the position's own move number.
    const auto answer = FindLiChessAnswer(&*position);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->m_nWdl, LICHESS_WIN);
    EXPECT_EQ(answer->m_shMoveCount, 1);

    // Asked again: answered from the map.
    ASSERT_EQ(StartLiChessQueryThread(&*position, Record), 1);
    ASSERT_TRUE(WaitForCompletions(2));
    EXPECT_EQ(g_completions.calls[1].second, 2);
    EXPECT_EQ(server.RequestCount(), 1u);

    // It came over plain HTTP: no cache file holds it after a clear.
    ClearLiChessAnswerMap();
    EXPECT_FALSE(LoadLiChessCacheFile(nullptr, &*position));
    EXPECT_FALSE(FindLiChessAnswer(&*position));
}

TEST_F(LiChessClientTest, PlainHttpAnswerLeavesTheMapOnceThePlainHostIsRefused) {
    TLocalHttpServer server([](const std::string&) { return JsonOk(kAnswer); });
    LichessHost = server.Origin();
    TestPosition position("8/4P1k1/8/8/8/8/8/4K3", 3);
    ASSERT_EQ(StartLiChessQueryThread(&*position, Record), 1);
    ASSERT_TRUE(WaitForCompletions(1));
    ASSERT_TRUE(WaitForNoQuery());
    ASSERT_TRUE(FindLiChessAnswer(&*position));

    // The map is not cleared in between, as when the options change while
    // a problem stays shown.
    AllowPlainHttp = 0;
    ASSERT_EQ(StartLiChessQueryThread(&*position, Record), 1);
    ASSERT_TRUE(WaitForCompletions(2));
    ASSERT_TRUE(WaitForNoQuery());
    EXPECT_EQ(g_completions.calls[1].second, 0);
    EXPECT_EQ(server.RequestCount(), 1u);
    const auto left = FindLiChessAnswer(&*position);
    ASSERT_TRUE(left);
    EXPECT_EQ(left->m_shMoveCount, -1); // the placeholder of the refused query
}

TEST_F(LiChessClientTest, SecondStartWaitsBoundedlyWhileAQueryIsInFlight) {
    TLocalHttpServer server([](const std::string&) { return NeverAnswer(); });
    LichessHost = server.Origin();
    // The first query outlasts the second start's wait however slow the run.
    const int scale = TimingScale();
    LiChessClient().SetTimeouts(200 * scale, 400 * scale);
    TestPosition first("8/4P1k1/8/8/8/8/8/4K3");
    TestPosition second("8/4P1k1/8/8/8/8/8/3K4");

    ASSERT_EQ(StartLiChessQueryThread(&*first, Record), 1);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(StartLiChessQueryThread(&*second, Record, 150), 255);
    const auto waited = std::chrono::steady_clock::now() - start;
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::seconds(2 * scale));
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 1);

    // The first query ends by its timeout: no answer, the placeholder stays.
    ASSERT_TRUE(WaitForCompletions(1));
    ASSERT_TRUE(WaitForNoQuery());
    EXPECT_EQ(g_completions.calls[0].second, 0);
    const auto placeholder = FindLiChessAnswer(&*first);
    ASSERT_TRUE(placeholder);
    EXPECT_EQ(placeholder->m_shMoveCount, -1);
    EXPECT_FALSE(FindLiChessAnswer(&*second));
}

// Busy threads on the waiting thread's processor make each of its yields
// last a time slice: the wait for a running query still ends near its limit.
TEST(LiChessQuerySlot, WaitForARunningQueryKeepsItsLimitOnABusyProcessor) {
    ASSERT_TRUE(AcquireLiChessQuerySlot(0)); // a query in flight
    cpu_set_t saved;
    ASSERT_EQ(pthread_getaffinity_np(pthread_self(), sizeof saved, &saved), 0);
    cpu_set_t one;
    CPU_ZERO(&one);
    CPU_SET(sched_getcpu(), &one);
    ASSERT_EQ(pthread_setaffinity_np(pthread_self(), sizeof one, &one), 0);
    std::atomic<bool> stop{false};
    std::vector<std::thread> busy;
    for (int i = 0; i < 2; ++i)
        busy.emplace_back([&] {
            pthread_setaffinity_np(pthread_self(), sizeof one, &one);
            while (!stop.load(std::memory_order_relaxed)) {
            }
        });
    const auto start = std::chrono::steady_clock::now();
    const bool acquired = AcquireLiChessQuerySlot(150);
    const auto waited = std::chrono::steady_clock::now() - start;
    stop = true;
    for (std::thread& t : busy) t.join();
    pthread_setaffinity_np(pthread_self(), sizeof saved, &saved);
    g_nLiChessQueriesInFlight = 0;
    EXPECT_FALSE(acquired);
    EXPECT_GE(waited, std::chrono::milliseconds(140));
    EXPECT_LT(waited, std::chrono::milliseconds(150 + 500 * TimingScale()));
}

TEST(LiChessQuerySlot, ReleaseNeverGoesBelowZero) {
    // A query run without a starter's slot must not leave a negative count
    // (every later start would then wait for nothing).
    TChessboard::CLiChess client("");
    TLiChessAnswerMap map;
    std::mutex lock;
    EXPECT_EQ(QueryLiChessAnswer(client, "8/4P1k1/8/8/8/8/8/4K3 w - - 0 64", {}, lock, map, nullptr), 0);
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 0);
    EXPECT_TRUE(AcquireLiChessQuerySlot(0));
    EXPECT_FALSE(AcquireLiChessQuerySlot(0));
    EXPECT_EQ(QueryLiChessAnswer(client, "8/4P1k1/8/8/8/8/8/4K3 w - - 0 64", {}, lock, map, nullptr), 2);
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 0);
}
