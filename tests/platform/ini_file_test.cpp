/*
 * Exercises the ini functions and the no-overwrite rename on real files. The fixture gives a test
 * its own temp directory; the test puts exact bytes there with Write, calls the function under
 * test, and checks the parsed value, the result of the call or the raw bytes from Read. The tests
 * share no state, so they may run in any order.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

#include "platform/file_ops.h"
#include "platform/ini_file.h"

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep two runs, or two tests of one run, out of each
        // other's files.
        m_dir = fs::temp_directory_path() / ("quorvane_ini_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = m_dir / "settings.ini";
    }
    void TearDown() override {
        // The overload with an error code does not throw when the removal fails, so cleanup cannot
        // fail a test.
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Read() const {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // next read.
    void Write(const std::string& text) const { std::ofstream(m_path, std::ios::binary) << text; }

    fs::path m_dir, m_path;
};

} // namespace

TEST_F(IniFileTest, ReadsKeysWithoutRegardToCase) {
    Write("; comment\r\n[Chess]\r\nLanguageId = 2 \r\n[AutoSave]\r\nprocessid=17\r\nFEN=\"8/8 x\"\r\nEmpty=\r\n");
    EXPECT_EQ(ReadIniString(m_path, "autosave", "ProcessId", "-"), "17");
    EXPECT_EQ(ReadIniInt(m_path, "AUTOSAVE", "PROCESSID", 0), 17);
    EXPECT_EQ(ReadIniString(m_path, "AutoSave", "FEN", "-"), "8/8 x");
    EXPECT_EQ(ReadIniString(m_path, "chess", "languageid", "-"), "2");
    // A key of another section is not found; an empty value is a value.
    EXPECT_EQ(ReadIniString(m_path, "AutoSave", "LanguageId", "-"), "-");
    EXPECT_EQ(ReadIniString(m_path, "AutoSave", "Empty", "-"), "");
    // Empty text has no digits, so the integer read falls back to its default.
    EXPECT_EQ(ReadIniInt(m_path, "AutoSave", "Empty", -1), -1);
    EXPECT_EQ(ReadIniString(m_dir / "missing.ini", "AutoSave", "FEN", "-"), "-");
}

TEST_F(IniFileTest, WritingKeepsUnknownLinesAndReplacesTheKey) {
    Write("; kept comment\n[Other]\nx=1\n\n[AutoSave]\nProcessId=5\nUnknown=keep\n\n[Last]\ny=2\n");
    ASSERT_TRUE(WriteIniString(m_path, "autosave", "PROCESSID", "42"));
    ASSERT_TRUE(WriteIniString(m_path, "AutoSave", "FEN", "8/8"));
    ASSERT_TRUE(WriteIniString(m_path, "New", "Key", "line\r\nbreak"));
    // A replaced key takes the caller's spelling; FEN lands before the blank line that ends its
    // section. CR and LF become one space each, so the value cannot begin a new line.
    EXPECT_EQ(Read(), "; kept comment\n[Other]\nx=1\n\n[AutoSave]\nPROCESSID=42\nUnknown=keep\nFEN=8/8\n\n"
                      "[Last]\ny=2\n[New]\nKey=line  break\n");
    // A missing file is created.
    const fs::path fresh = m_dir / "fresh.ini";
    ASSERT_TRUE(WriteIniString(fresh, "AutoSave", "ProcessId", "1"));
    EXPECT_EQ(ReadIniInt(fresh, "AutoSave", "ProcessId", 0), 1);
}

TEST_F(IniFileTest, IntegersKeepTheirLowBits) {
    struct Case {
        const char* text;
        // 4294967297 is 2^32 + 1, whose low 32 bits are 1. Digits count up to the first other
        // character, so "25x" gives 25.
        std::optional<int32_t> value;
    } cases[] = {
        {"12", 12},      {" -7", -7},       {"+3", 3},  {"25x", 25},        {"4294967297", 1},
        {"2147483648", int32_t(0x80000000u)}, {"", std::nullopt}, {"x1", std::nullopt}, {"-", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseIniInt(c.text), c.value) << c.text;
}

TEST_F(IniFileTest, OversizedOrUnreadableFilesAreRefused) {
    Write(std::string(TIniFile::kMaxFileSize + 1, 'a'));
    TIniFile ini;
    EXPECT_FALSE(ini.Load(m_path));
    // Not rewritten either: its contents would be lost.
    EXPECT_FALSE(WriteIniString(m_path, "AutoSave", "ProcessId", "1"));
    EXPECT_EQ(fs::file_size(m_path), TIniFile::kMaxFileSize + 1);
    EXPECT_FALSE(ini.Load(m_dir)); // a directory
}

TEST_F(IniFileTest, RenameNoReplaceKeepsAnExistingTarget) {
    const fs::path a = m_dir / "a", b = m_dir / "b";
    std::ofstream(a) << "a";
    std::ofstream(b) << "b";
    EXPECT_FALSE(RenameNoReplace(a, b));
    EXPECT_TRUE(fs::exists(a));
    fs::remove(b);
    EXPECT_TRUE(RenameNoReplace(a, b));
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::exists(b));
}
