/*
 * Checks the news download from the host setting to the page handed over. NewsTarget turns the
 * setting into a URL or refuses it, FetchNewsPage transfers one page within scheme, size and time
 * limits, and TNewsFetch runs such a transfer on a thread and posts the page to a window host,
 * which runs the handler. The fixture serves pages from a temp file. Counters captured by the
 * handlers are read after Join, so the thread can no longer change them.
 */
#include "platform/news_fetch.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <unistd.h>

#include "platform/ini_file.h"
#include "platform/options_file.h"
#include "platform/settings.h"
#include <vector>

namespace fs = std::filesystem;

namespace {

// A local file stands in for the server: only these tests widen the
// schemes, so no test touches the network.
TNewsFetchOptions LocalFileOptions(size_t maxBytes) {
    TNewsFetchOptions options;
    options.m_protocols = "file";
    options.m_nMaxBytes = maxBytes;
    return options;
}

class NewsFetchFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The name holds just the process id, so the fixture's tests share one path and rely on
        // running one after another within a process.
        m_path =
            fs::temp_directory_path() / ("quorvane_news_" + std::to_string(::getpid()) + ".cfg");
    }
    void TearDown() override { fs::remove(m_path); }
    std::string Write(size_t bytes) {
        // Whole 12-byte lines are added until the size is reached, then the surplus is cut: 100
        // bytes take nine lines, 108 bytes, less 8. The returned body is exactly what the file
        // holds.
        std::string body;
        while (body.size() < bytes) body += "14;*;x;News\n";
        body.resize(bytes);
        std::ofstream(m_path, std::ios::binary) << body;
        return body;
    }
    std::string Url() const { return "file://" + m_path.string(); }
    fs::path m_path;
};

} // namespace

TEST(NewsTarget, BuildsTheNewsFileUrlOrRefuses) {
    struct TCase {
        const char* setting;
        const char* url; // nullptr: nothing is fetched
        const char* host;
    };
    // A bare host gets https and the fixed path; outer spaces, one trailing slash and the case of
    // the scheme do not matter. The port stays in m_host. Another scheme, user data, a path, a
    // query, an inner space or a leading dash refuses the setting.
    const TCase cases[] = {
        {"", nullptr, nullptr},
        {"   ", nullptr, nullptr},
        {"news.example.com", "https://news.example.com/cfg/config.cfg", "news.example.com"},
        {" news.example.com/ ", "https://news.example.com/cfg/config.cfg", "news.example.com"},
        {"HTTPS://news.example.com:8443", "https://news.example.com:8443/cfg/config.cfg",
         "news.example.com:8443"},
        {"[::1]:8443", "https://[::1]:8443/cfg/config.cfg", "[::1]:8443"},
        {"http://news.example.com", nullptr, nullptr},
        {"ftp://news.example.com", nullptr, nullptr},
        {"file:///etc/passwd", nullptr, nullptr},
        {"https://", nullptr, nullptr},
        {"user:secret@news.example.com", nullptr, nullptr},
        {"news.example.com/other/path", nullptr, nullptr},
        {"news.example.com?x=1", nullptr, nullptr},
        {"news example.com", nullptr, nullptr},
        {"-opt", nullptr, nullptr},
    };
    for (const TCase& c : cases) {
        const auto target = NewsTarget(c.setting);
        // The null case leaves the loop early, because comparing a std::string with a null pointer
        // is undefined.
        if (!c.url) {
            EXPECT_FALSE(target.has_value()) << c.setting;
            continue;
        }
        ASSERT_TRUE(target.has_value()) << c.setting;
        EXPECT_EQ(target->m_url, c.url);
        EXPECT_EQ(target->m_host, c.host);
    }
}

TEST(NewsFetch, RefusesEverySchemeButHttps) {
    // Default options apply here. The last two entries have no scheme at all and must be refused
    // too, not completed with one.
    for (const char* url : {"http://127.0.0.1:1/cfg/config.cfg", "file:///etc/hostname",
                            "ftp://127.0.0.1/x", "127.0.0.1/cfg/config.cfg", ""}) {
        const TNewsFetchResult result = FetchNewsPage(url);
        EXPECT_FALSE(result.m_bOk) << url;
        EXPECT_TRUE(result.m_body.empty()) << url;
    }
}

TEST(NewsFetch, UnreachablePortFailsQuickly) {
    TNewsFetchOptions options;
    options.m_nConnectTimeoutMs = 300;
    options.m_nTotalTimeoutMs = 500;
    const auto start = std::chrono::steady_clock::now();
    const TNewsFetchResult result = FetchNewsPage("https://127.0.0.1:1/cfg/config.cfg", options);
    EXPECT_FALSE(result.m_bOk);
    EXPECT_FALSE(result.m_error.empty());
    // The bound is far above the 500 ms total limit, so a slow machine does not fail the test
    // while a missing timeout would.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3));
}

TEST_F(NewsFetchFileTest, BodyUpToTheCapIsReadWholeAndALargerOneIsAFailure) {
    const std::string body = Write(4000);
    // The cap is inclusive: 4000 bytes pass with a cap of 4000. With 3999 the result is a failure
    // with an empty body, not the first 3999 bytes.
    TNewsFetchResult result = FetchNewsPage(Url(), LocalFileOptions(4000));
    ASSERT_TRUE(result.m_bOk) << result.m_error;
    EXPECT_EQ(result.m_body, body);

    result = FetchNewsPage(Url(), LocalFileOptions(3999));
    EXPECT_FALSE(result.m_bOk);
    EXPECT_TRUE(result.m_body.empty());

    // Larger than curl's buffer, so the cap is met in the middle of a transfer.
    Write(300 * 1024);
    result = FetchNewsPage(Url(), LocalFileOptions(256 * 1024));
    EXPECT_FALSE(result.m_bOk);
    EXPECT_TRUE(result.m_body.empty());
}

TEST_F(NewsFetchFileTest, ThreadHandsThePageOverThroughTheHost) {
    const std::string body = Write(100);
    // Declared before the fetch, so the host and the captured variables outlive the thread that
    // uses them.
    THeadlessWindowHost host;
    std::string received;
    int calls = 0;
    {
        TNewsFetch fetch;
        ASSERT_TRUE(fetch.Start(
            Url(), host,
            [&](const std::string& page) {
                received = page;
                ++calls;
            },
            LocalFileOptions(1000)));
        // Must be refused even if the short first transfer is already over, since nothing has
        // joined it yet.
        EXPECT_FALSE(fetch.Start(Url(), host, {}, LocalFileOptions(1000))) << "one fetch at a time";
        fetch.Join();
        EXPECT_TRUE(fetch.Finished());
    }
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(received, body);
}

TEST_F(NewsFetchFileTest, FailuresAndThrowingHandlersStayInsideTheThread) {
    Write(100);
    THeadlessWindowHost host;
    int calls = 0;
    {
        // Not an allowed scheme: no thread at all.
        TNewsFetch refused;
        EXPECT_FALSE(refused.Start(Url(), host, [&](const std::string&) { ++calls; }));
        EXPECT_TRUE(refused.Finished());

        // Nothing listens there: nothing is handed over.
        TNewsFetchOptions quick;
        quick.m_nConnectTimeoutMs = 300;
        quick.m_nTotalTimeoutMs = 500;
        TNewsFetch unreachable;
        ASSERT_TRUE(unreachable.Start(
            "https://127.0.0.1:1/cfg/config.cfg", host, [&](const std::string&) { ++calls; },
            quick));

        // A handler that throws does not end the process.
        TNewsFetch throwing;
        ASSERT_TRUE(throwing.Start(
            Url(), host,
            [&](const std::string&) {
                ++calls;
                throw std::runtime_error("handler failed");
            },
            LocalFileOptions(1000)));
        unreachable.Join();
        throwing.Join();
    }
    // The one call comes from the throwing handler, which counts before it throws; the refused and
    // the unreachable fetch add none.
    EXPECT_EQ(calls, 1);
}

// Keeps posted tasks, as the GUI thread's queue does until its loop runs.
class TQueueingHost : public THeadlessWindowHost {
public:
    // Runs on the fetch thread. The vector needs no lock because the test looks at it only after
    // Join.
    void Post(std::function<void()> task) override { m_tasks.push_back(std::move(task)); }
    std::vector<std::function<void()>> m_tasks;
};

TEST_F(NewsFetchFileTest, PageQueuedBeforeAStopIsDropped) {
    Write(100);
    TQueueingHost host;
    int calls = 0;
    TNewsFetch fetch;
    ASSERT_TRUE(fetch.Start(
        Url(), host, [&](const std::string&) { ++calls; }, LocalFileOptions(1000)));
    fetch.Join();
    ASSERT_EQ(host.m_tasks.size(), 1u);
    // The page is already queued when the stop comes, so the queued task itself has to notice the
    // stop when it runs.
    fetch.RequestStop();
    host.m_tasks.front()();
    EXPECT_EQ(calls, 0);
}

TEST_F(NewsFetchFileTest, HostSettingIsReadAndWrittenOnlyWhenSet) {
    std::ofstream(m_path, std::ios::binary) << "[chess]\nnewshost= news.example.com \n";
    ReadOptions(m_path, 0);
    EXPECT_EQ(NewsHost, "news.example.com");
    ASSERT_TRUE(WriteOptions(m_path));
    EXPECT_EQ(ReadIniString(m_path, "chess", "NewsHost", "?"), "news.example.com");

    std::ofstream(m_path, std::ios::binary) << "[chess]\nQuickMode=1\n";
    ReadOptions(m_path, 0);
    EXPECT_EQ(NewsHost, "");
    ASSERT_TRUE(WriteOptions(m_path));
    // An empty setting writes no key at all. The default "absent" tells a missing key from an
    // empty one, for which "" would be read.
    EXPECT_EQ(ReadIniString(m_path, "chess", "NewsHost", "absent"), "absent");
}
