#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <unistd.h>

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

} // namespace
