#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

#include "platform/file_ops.h"
#include "platform/gui_log.h"

namespace {

TEST(GuiLogTest, MessageExpandsOneTextArgumentOnly) {
    struct Case {
        const char* format;
        const char* text;
        std::string expected;
    };
    const Case cases[] = {
        {"Program opened (%s)", "/opt/q/quorvane", "Program opened (/opt/q/quorvane)"},
        {"Program opened (%s)", "/tmp/100%s%d/q", "Program opened (/tmp/100%s%d/q)"},
        {"100%% done %s", "x", "100% done x"},
        {"%s and %s", "a", "a and %s"},
        {"no text %s %d %%", nullptr, "no text %s %d %%"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatGuiLogMessage(c.format, c.text), c.expected) << c.format;
}

TEST(GuiLogTest, LinesAreAppendedWithTimeAndProcessId) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvane_guilog_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir); // an earlier process of the same id may have left its log
    std::filesystem::create_directories(dir);
    const std::filesystem::path log = dir / "chessGUI.log";
    SetGuiLogPath(log);
    WriteGuiLog("Program opened (%s)", "/a/b");
    WriteGuiLog("Program close (%s)", "/a/b");
    std::ifstream in(log);
    std::string first, second, more;
    std::getline(in, first);
    std::getline(in, second);
    EXPECT_FALSE(std::getline(in, more));
    const std::string pid = std::to_string(getpid());
    EXPECT_TRUE(std::regex_match(
        first, std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d, )" + pid + R"(: Program opened \(/a/b\))")))
        << first;
    EXPECT_TRUE(std::regex_match(second, std::regex(R"(.*, )" + pid + R"(: Program close \(/a/b\))"))) << second;

    // A log that cannot be opened is passed over silently.
    SetGuiLogPath(dir / "missing" / "chessGUI.log");
    WriteGuiLog("x", nullptr);
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    std::filesystem::remove_all(dir);
}

// A detached thread (the tablebase query) may still log while the process
// exits: the paths it reads must survive the exit handlers. The sanitizer
// build reports the use after free this guards against.
TEST(GuiLogTest, PathsOutliveTheExitForALoggingThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> running{false};
            SetGuiLogPath(std::filesystem::temp_directory_path() / "quorvane_exit_test.log");
            std::thread([] {
                for (;;) {
                    const std::filesystem::path log = GetGuiLogPath();
                    const std::filesystem::path start = GetStartupDirectory();
                    running = !log.empty() && !start.empty();
                }
            }).detach();
            while (!running) std::this_thread::yield();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
