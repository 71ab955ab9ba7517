// The tablebase connection: plain HTTP only with its own setting, and a
// log line either way; an unreachable service is said once per outage.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "online/http_connect.h"
#include "online/lichess_client.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "support/local_http_server.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"

using namespace testing_support;

namespace {

// The plain-HTTP switch and the log path are shared by the whole process, so the fixture saves
// both and puts them back after each test. Every test gets a new fixture with its own directory,
// so its line counts start from an empty log.
class PlainHttpTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_savedAllow = AllowPlainHttp.load();
        m_savedLog = GetGuiLogPath();
        SetGuiLogPath(m_dir.Path() / "chessGUI.log");
    }
    void TearDown() override {
        AllowPlainHttp = m_savedAllow;
        SetGuiLogPath(m_savedLog);
    }
    // Reads the file again on each call, so a test can compare the log before and after a step.
    std::vector<std::string> LogLines() const { return ReadLines(m_dir.Path() / "chessGUI.log"); }

    TScopedTempDir m_dir;
    uint8_t m_savedAllow = 0;
    std::filesystem::path m_savedLog;
};

// Counts lines, not occurrences: a line that holds the text twice still adds one.
size_t CountContaining(const std::vector<std::string>& lines, const std::string& part) {
    size_t n = 0;
    for (const std::string& line : lines) n += line.find(part) != std::string::npos;
    return n;
}

} // namespace

// The switch matters only for settings that spell out http, in whatever case and after leading
// blanks. A bare host name becomes an https origin whether the switch is on or off.
TEST_F(PlainHttpTest, AnHttpServerSettingIsRefusedUnlessPlainHttpIsAllowed) {
    const struct {
        const char* setting;
        uint8_t allow;
        const char* origin; // empty: no connection
    } cases[] = {
        {"http://127.0.0.1:8080", 0, ""},
        {"HTTP://127.0.0.1:8080", 0, ""},
        {"  hTtP://tablebase.example.org/", 0, ""},
        {"http://127.0.0.1:8080", 1, "http://127.0.0.1:8080"},
        {"HTTP://127.0.0.1:8080", 1, "http://127.0.0.1:8080"},
        {"tablebase.example.org", 0, "https://tablebase.example.org"},
        {"https://tablebase.example.org", 1, "https://tablebase.example.org"},
        {"tablebase.example.org", 1, "https://tablebase.example.org"},
    };
    for (const auto& c : cases) {
        // Has to be set before the client is built, because the constructor already tries the
        // setting it is given.
        AllowPlainHttp = c.allow;
        HTTPConnect client(c.setting);
        EXPECT_EQ(client.ServerOrigin(), c.origin) << c.setting << " allow " << int(c.allow);
    }
}

TEST_F(PlainHttpTest, RefusalAndPlainUseAreLoggedOncePerSetting) {
    AllowPlainHttp = 0;
    // Built with an empty setting, so that the refusals counted below come from the Connect calls
    // alone.
    HTTPConnect client("");
    for (int i = 0; i < 3; ++i) EXPECT_FALSE(client.Connect("http://127.0.0.1:8080"));
    EXPECT_EQ(CountContaining(LogLines(), "Plain HTTP refused for the server \"http://127.0.0.1:8080\""), 1u);

    AllowPlainHttp = 1;
    // The same client now accepts the setting it has just refused, so the switch is looked at on
    // each call and an earlier refusal does not stick.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(client.Connect("http://127.0.0.1:8080"));
    EXPECT_EQ(CountContaining(LogLines(), "127.0.0.1:8080 go over plain HTTP"), 1u);

    // HTTPS leaves the log alone.
    const size_t before = LogLines().size();
    EXPECT_TRUE(client.Connect("127.0.0.1:8443"));
    EXPECT_EQ(LogLines().size(), before);
}

// A setting the client cannot use at all is refused as a plain-HTTP one
// is: no connection, no request, one log line that names it.
TEST_F(PlainHttpTest, AServerSettingOfAnotherSchemeIsRefusedWithALogLine) {
    TLocalHttpServer server([](const std::string&) { return JsonOk("{}"); });
    ASSERT_TRUE(server.IsRunning());
    std::string origin = server.Origin();
    // Skips the three characters of "://" and keeps host and port. The ftp, gopher and user@
    // settings thus point at a server that is really listening, and the request count of 0 at the
    // end shows that none of them was contacted.
    const std::string hostPort = origin.substr(origin.find("://") + 3);
    const std::string settings[] = {"file:///etc/passwd", "ftp://" + hostPort, "gopher://" + hostPort,
                                    "user@" + hostPort, "https://"};
    for (const uint8_t allow : {uint8_t(0), uint8_t(1)}) {
        AllowPlainHttp = allow;
        for (const std::string& setting : settings) {
            SCOPED_TRACE(setting + " allow " + std::to_string(allow));
            HTTPConnect client("");
            for (int i = 0; i < 2; ++i) EXPECT_FALSE(client.Connect(setting));
            EXPECT_EQ(client.ServerOrigin(), "");
            EXPECT_EQ(client.GetHTMLPage("standard?fen=x"), "");
            // The log lives as long as the test, while each round uses a new client. Two attempts
            // by one client add one line, so a setting has 1 line after the round with the switch
            // off and 2 after the round with it on.
            EXPECT_EQ(CountContaining(LogLines(), "The server \"" + setting + "\" is refused"), size_t(allow + 1));
        }
    }
    EXPECT_EQ(server.RequestCount(), 0u);
    // No setting at all is no refusal.
    const size_t before = LogLines().size();
    // Neither an empty setting nor one of blanks names a server, so Connect fails without a log
    // line.
    HTTPConnect none("");
    EXPECT_FALSE(none.Connect("  "));
    EXPECT_EQ(LogLines().size(), before);
}

TEST_F(PlainHttpTest, NoRequestReachesAPlainServerWithoutTheSetting) {
    TLocalHttpServer server([](const std::string&) { return JsonOk("{}"); });
    ASSERT_TRUE(server.IsRunning());
    AllowPlainHttp = 0; // the server opted in; take it back
    HTTPConnect client(server.Origin());
    EXPECT_EQ(client.GetHTMLPage("standard?fen=x"), "");
    EXPECT_EQ(server.RequestCount(), 0u);

    AllowPlainHttp = 1;
    // The constructor refused the address while the switch was off, so the client has no
    // connection, and turning the switch on does not create one. It takes a new Connect before the
    // page can be fetched.
    ASSERT_TRUE(client.Connect(server.Origin()));
    EXPECT_EQ(client.GetHTMLPage("standard?fen=x"), "{}");
    EXPECT_EQ(server.RequestCount(), 1u);
}

namespace {

// The handler is a plain function with nothing but the origin passed in, so it leaves what it saw
// in these globals for the test to read.
std::atomic<int> g_nUnreachableCalls{0};
std::string g_lastUnreachableOrigin;
void CountUnreachable(const std::string& origin) {
    g_lastUnreachableOrigin = origin;
    ++g_nUnreachableCalls;
}

} // namespace

TEST_F(PlainHttpTest, AnUnreachableTablebaseIsSaidOncePerOutage) {
    AllowPlainHttp = 1;
    g_nUnreachableCalls = 0;
    // The exchange installs the counting handler and hands back the previous one in a single step;
    // the last line of the test puts that one back.
    const TLiChessUnreachableHandler saved = g_pfnLiChessUnreachable.exchange(CountUnreachable);
    const std::string key = "8/4P1k1/8/8/8/8/8/4K3_w_-_-_0_64";
    const std::string closed = "http://127.0.0.1:1"; // nothing listens on port 1
    TChessboard::CLiChess client(closed);
    client.SetTimeouts(500, 1000);
    // Every failed query reports a move count of -1, but only the first of the three calls the
    // handler and writes the log line.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(client.Query(key).m_shMoveCount, -1);
    EXPECT_EQ(g_nUnreachableCalls.load(), 1);
    EXPECT_EQ(g_lastUnreachableOrigin, closed);
    EXPECT_EQ(CountContaining(LogLines(), "The online tablebase cannot be reached: " + closed), 1u);

    // An answer of any kind ends the outage; the next one is said again.
    {
        // A 503 carries no tablebase result, yet it proves that the service can be reached. The
        // call count therefore stays at 1, and the client is ready to report the next outage.
        TLocalHttpServer server([](const std::string&) { return HttpReply(503, "busy"); });
        ASSERT_TRUE(client.Connect(server.Origin()));
        client.Query(key);
        EXPECT_EQ(server.RequestCount(), 1u);
    }
    EXPECT_EQ(g_nUnreachableCalls.load(), 1);
    // Back at the closed port, two more failures make one new outage, which takes the handler
    // calls and the log lines from 1 to 2.
    ASSERT_TRUE(client.Connect(closed));
    client.Query(key);
    client.Query(key);
    EXPECT_EQ(g_nUnreachableCalls.load(), 2);
    EXPECT_EQ(CountContaining(LogLines(), "cannot be reached"), 2u);

    // A stop of our own is no outage.
    client.RequestStop();
    client.Query(key);
    client.ClearStop();
    EXPECT_EQ(g_nUnreachableCalls.load(), 2);
    g_pfnLiChessUnreachable = saved;
}
