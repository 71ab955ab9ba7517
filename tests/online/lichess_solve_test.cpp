// Whole solves of a problem with few men while the online tablebase (a local
// server) answers: the root is decided by the answer, the keys are those of
// the solve without it, and a solve long enough to ask before its search
// waits for the answer outside its solving time.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <set>
#include <string>
#include <thread>

#include "online/lichess_client.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "support/local_http_server.h"
#include "support/problem_solving.h"
#include "support/scoped_temp_dir.h"

using namespace testing_support;

namespace {

const char* const kPlacement = "7k/8/8/8/8/8/8/K1Q5";
const char* const kRequestFen = "7k/8/8/8/8/8/8/K1Q5_w_-_-_0_64";

// King and queen against king: every white first move of the position with
// the length (in moves, the first one included) of White's fastest mate after
// it, as an exhaustive search gives them. No move stalemates or loses the queen.
const struct {
    const char* uci;
    int moves;
} kMateLengths[] = {
    {"a1b1", 9},  {"a1b2", 9}, {"a1a2", 9}, {"c1d1", 10}, {"c1e1", 9}, {"c1f1", 9}, {"c1g1", 7}, {"c1h1", 10},
    {"c1b1", 9},  {"c1c2", 9}, {"c1c3", 8}, {"c1c4", 9},  {"c1c5", 9}, {"c1c6", 9}, {"c1c7", 7}, {"c1c8", 9},
    {"c1d2", 10}, {"c1e3", 9}, {"c1f4", 9}, {"c1g5", 7},  {"c1h6", 9}, {"c1b2", 8}, {"c1a3", 10},
};

// The service's compact answer: the position wins in 13 plies; after a move
// mating in n moves Black is to move and loses in 2n - 2 plies (no capture
// or pawn move on the way, so the zeroing distance is the same).
std::string TablebaseBody() {
    std::string body = "{\"checkmate\":false,\"stalemate\":false,\"dtz\":13,\"precise_dtz\":13,\"dtm\":13,"
                       "\"category\":\"win\",\"moves\":[";
    bool first = true;
    for (const auto& m : kMateLengths) {
        const std::string plies = std::to_string(-(2 * m.moves - 2));
        if (!first) body += ",";
        first = false;
        body += "{\"uci\":\"" + std::string(m.uci) + "\",\"san\":\"-\",\"zeroing\":false,\"checkmate\":false,"
                "\"stalemate\":false,\"dtz\":" + plies + ",\"precise_dtz\":" + plies + ",\"dtm\":" + plies +
                ",\"category\":\"loss\"}";
    }
    return body + "]}";
}

// Answers the problem's position only; anything else is not found.
THttpReply AnswerPosition(const std::string& request, std::chrono::milliseconds delay = {}) {
    std::this_thread::sleep_for(delay);
    if (request.rfind(std::string("GET /standard?fen=") + kRequestFen + " ", 0) != 0) return HttpReply(404, "{}");
    return JsonOk(TablebaseBody());
}

class LiChessSolveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_nLevels = LichessLevels.load();
        m_sHost = LichessHost;
        m_nTempLimit = TempRegisterLimitMiB.load();
        m_nThreadCap = SchedulerThreadCap.load();
        m_nPrecalcLimit = PrecalcMemoryLimitBytes.load();
        // The solve's registers get room as in the program (1 GiB machine).
        ComputeDerivedLimits(uint64_t(1) << 30);
        std::filesystem::create_directory("SavedTmpSyzygyData");
        ClearLiChessAnswerMap();
    }
    void TearDown() override {
        LichessLevels = m_nLevels;
        LichessHost = m_sHost;
        TempRegisterLimitMiB = m_nTempLimit;
        SchedulerThreadCap = m_nThreadCap;
        PrecalcMemoryLimitBytes = m_nPrecalcLimit;
        ClearLiChessAnswerMap();
    }

    TScopedTempDir m_dir;
    int16_t m_nLevels = 1;
    std::string m_sHost;
    uint32_t m_nTempLimit = 0, m_nThreadCap = 0;
    uint64_t m_nPrecalcLimit = 0;
};

} // namespace

TEST_F(LiChessSolveTest, TablebaseDecidesTheRootAndKeepsTheKeys) {
    // Without the server: the service is asked, nothing answers.
    LichessLevels = 1;
    LichessHost = "http://127.0.0.1:9";
    auto plain = MakeProblem(kPlacement, 7);
    const std::set<std::string> keysPlain = UciSet(Solve(*plain));
    const uint64_t nodesPlain = plain->m_nNodeCount.load();
    EXPECT_EQ(keysPlain, UciSet({"c1c7", "c1g1", "c1g5"}));

    TLocalHttpServer server([](const std::string& request) { return AnswerPosition(request); });
    ASSERT_TRUE(server.IsRunning());
    LichessHost = server.Origin();
    auto asked = MakeProblem(kPlacement, 7);
    const std::set<std::string> keysAsked = UciSet(Solve(*asked));
    EXPECT_EQ(keysAsked, keysPlain);
    // The root alone is asked, once; its answer spares the search.
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_LT(asked->m_nNodeCount.load() * 10, nodesPlain);
    EXPECT_EQ(g_nLiChessQueriesInFlight.load(), 0);

    // The solve empties the answer map; over plain HTTP no cache file was written.
    EXPECT_FALSE(FindLiChessAnswer(asked->m_pStartPosition));
    EXPECT_FALSE(LoadLiChessCacheFile(nullptr, asked->m_pStartPosition));
}

// A server that claims a wrong move wins: over plain HTTP its answer serves
// the solve that asked, and no later one.
TEST_F(LiChessSolveTest, ForgedPlainHttpAnswerServesOneSolveOnly) {
    TLocalHttpServer server([](const std::string& request) {
        if (request.rfind(std::string("GET /standard?fen=") + kRequestFen + " ", 0) != 0) return HttpReply(404, "{}");
        std::string body = "{\"dtz\":3,\"dtm\":3,\"category\":\"win\",\"moves\":[";
        for (const auto& m : kMateLengths) {
            const bool claimed = std::string(m.uci) == "a1b1";
            if (body.back() != '[') body += ",";
            body += "{\"uci\":\"" + std::string(m.uci) + "\",\"dtz\":" + (claimed ? "-2" : "0") +
                    ",\"dtm\":" + (claimed ? "-2" : "null") + ",\"category\":\"" + (claimed ? "loss" : "draw") +
                    "\"}";
        }
        return JsonOk(body + "]}");
    });
    ASSERT_TRUE(server.IsRunning());
    LichessLevels = 1;
    LichessHost = server.Origin();
    auto forged = MakeProblem(kPlacement, 7);
    const std::set<std::string> keysForged = UciSet(Solve(*forged));
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_NE(keysForged, UciSet({"c1c7", "c1g1", "c1g5"}));
    EXPECT_FALSE(LoadLiChessCacheFile(nullptr, forged->m_pStartPosition));

    AllowPlainHttp = 0;
    auto later = MakeProblem(kPlacement, 7);
    EXPECT_EQ(UciSet(Solve(*later)), UciSet({"c1c7", "c1g1", "c1g5"}));
    EXPECT_EQ(server.RequestCount(), 1u);
}

TEST_F(LiChessSolveTest, LongSolveAsksBeforeItsSearchAndWaitsOutsideItsTime) {
    // Slow enough that a query from within the search would show in the
    // solving time.
    constexpr auto kDelay = std::chrono::milliseconds(800);
    TLocalHttpServer server([&](const std::string& request) { return AnswerPosition(request, kDelay); });
    ASSERT_TRUE(server.IsRunning());
    LichessLevels = 1;
    LichessHost = server.Origin();
    auto problem = MakeProblem(kPlacement, 8);
    std::vector<TChessMove> result;
    int64_t elapsed = -1;
    const auto begin = std::chrono::steady_clock::now();
    SolveProblem(*problem, result, nullptr, &elapsed, false, nullptr, nullptr, 0, 0, nullptr);
    // Every move that mates in at most eight.
    EXPECT_EQ(UciSet(result), UciSet({"c1c3", "c1b2", "c1c7", "c1g1", "c1g5"}));
    EXPECT_EQ(server.RequestCount(), 1u);
    EXPECT_GE(std::chrono::steady_clock::now() - begin, kDelay);
    EXPECT_GE(elapsed, 0);
    EXPECT_LT(elapsed, 700);
    EXPECT_EQ(problem->m_shPendingQueries.load(), 0);
}
