/*
 * Tests the check that compares the FEN codes in a text file with the open problems. A table tests
 * the scan of single lines; the other tests run the whole check on files in a temporary directory.
 * There the fixture parses problems into the open collection, a headless window host answers the
 * question, and the tests compare the recorded boxes and the result file beside the input.
 * Language, window state and the host pointer are global, so SetUp prepares them and TearDown
 * takes the test's values out again.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui/fen_check.h"
#include "gui/window_state.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/problem_file.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

namespace {

TEST(FenPlacementScan, FindsOnlyWholeValidPlacements) {
    const std::string start = "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR";
    // Each rank must add up to eight files: 4K2R gives 4+1+2+1 = 8, while 4K1R gives 7 and 4K2R1
    // gives 9, so those rows expect no placement.
    const struct {
        std::string line;
        std::vector<std::string> placements;
    } cases[] = {
        // The first field of a complete FEN; the other fields are no placements.
        {start + " w KQkq - 0 1\n", {start}},
        {"\t" + start + "\n", {start}},
        {"4k3/8/8/8/8/8/8/4K2R", {"4k3/8/8/8/8/8/8/4K2R"}},
        // Empty ranks written as eight 1s are still a placement.
        {"4k3/11111111/8/8/8/8/8/4K2R x", {"4k3/11111111/8/8/8/8/8/4K2R"}},
        // Directly after another character, or followed by one: none.
        {"[4k3/8/8/8/8/8/8/4K2R]", {}},
        {"\"4k3/8/8/8/8/8/8/4K2R\"", {}},
        {"4k3/8/8/8/8/8/8/4K2R, next", {}},
        {"4k3/8/8/8/8/8/8/4K2R.", {}},
        // Two white kings, no black king, nine ranks, a rank of nine files.
        {"4k3/8/8/8/8/8/8/K3K3", {}},
        {"8/8/8/8/8/8/8/4K2R", {}},
        {"4k3/8/8/8/8/8/8/8/4K2R", {}},
        {"4k3/8/8/8/8/8/8/4K2RR", {}},
        {"4k3/8/8/8/8/8/8/4K2R1", {}},
        {"4k3/8/8/8/8/8/8/4K1R", {}},
        // Two in one line, and a Windows line end.
        {"a 4k3/8/8/8/8/8/8/4K2R b 8/8/8/8/8/8/8/k6K\r\n",
         {"4k3/8/8/8/8/8/8/4K2R", "8/8/8/8/8/8/8/k6K"}},
        {"no fen here, only text 1/2", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(FindFenPlacements(c.line), c.placements) << c.line;
}

class FenCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs that run at the same time out of each other's
        // directory.
        m_dir = fs::temp_directory_path() / ("quorvane_fencheck_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        g_pWindowHost.store(&m_host);
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        ResetWindowState();
    }
    void TearDown() override {
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    void OpenProblems(const std::string& text) {
        // Parses straight into the collection that the check compares with, so no problem file has
        // to be opened.
        ParseProblemFileText(text, WindowState().m_collection.m_problems);
    }
    std::wstring Write(const std::string& name, const std::string& bytes) {
        // The stream is a temporary that closes at the end of this statement, so the file is
        // complete before its path is returned. Binary mode keeps the line ends as given.
        std::ofstream(m_dir / name, std::ios::binary) << bytes;
        return (m_dir / name).wstring();
    }
    static std::string ReadText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        // The empty braces make the end-of-stream iterator. A file that cannot be opened reads as
        // an empty string, so a missing result file shows up as a text mismatch.
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<THeadlessWindowHost::TEvent> Boxes() const { return m_host.Events(); }

    // True answers the question with Yes and lets the check go on; a test that needs No makes its
    // own host.
    THeadlessWindowHost m_host{true};
    fs::path m_dir;
    int m_nLanguage = 1;
};

constexpr const char* kOpenFile = R"(UTF-8

7 #2
{
	FEN: 7k/8/5K2/8/8/8/8/6R1
}

11 #2
{
	FEN: 2k5/8/8/8/8/8/1Q6/R3K3
}
)";

TEST_F(FenCheckTest, WritesTheLinesOfMissingPlacementsBesideTheInput) {
    OpenProblems(kOpenFile);
    const std::string missingTwice = "both 4k3/8/8/8/8/8/8/4K2R and k7/8/8/8/8/8/8/7K\n";
    // Five placements count here: one in the first line, two in missingTwice, one before the b and
    // one with the rank 11111111.
    const std::string input = "known 7k/8/5K2/8/8/8/8/6R1 w - - 0 1\n" + missingTwice +
                              "[2k5/8/8/8/8/8/1Q6/R3K3] is not examined\n"
                              "2k5/8/8/8/8/8/1Q6/R3K3 b\n"
                              "empty ranks 7k/11111111/5K2/8/8/8/8/6R1\n";
    const std::wstring path = Write("games.txt", input);
    CheckFenCodesAgainstOpenFile(path);

    // A line is written once for each missing placement in it, so missingTwice comes twice. The
    // last placement is the same board as problem 7, but 11111111 is not treated as 8, so it is
    // the third one missing.
    EXPECT_EQ(ReadText(m_dir / "games.txt.FENNotFound.txt"),
              missingTwice + missingTwice + "empty ranks 7k/11111111/5K2/8/8/8/8/6R1\n");
    const auto boxes = Boxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].m_kind, L"question");
    EXPECT_EQ(boxes[0].m_text,
              L"All the file will be searched for FEN codes and it will be verified if such positions are present in "
              L"the current .cp file opened by the program.\n\nFEN codes of the positions that were not found will be "
              L"written to file " + path + L".FENNotFound.txt");
    EXPECT_EQ(boxes[1].m_text, L"5 FEN code(s) found.\n\n3 of them were not found in the current .cp file opened in "
                               L"program window.\n\nList of these FEN codes saved to file " + path +
                                   L".FENNotFound.txt");
    EXPECT_EQ(boxes[1].m_caption, L"Information");
}

TEST_F(FenCheckTest, ReportsWithoutWritingWhenNothingIsMissing) {
    OpenProblems(kOpenFile);
    const struct {
        std::string input;
        const wchar_t* message;
    } cases[] = {
        {"7k/8/5K2/8/8/8/8/6R1 w\n2k5/8/8/8/8/8/1Q6/R3K3\n",
         L"All FEN codes found in this file are already present in the current .cp file opened in program window."},
        {"no placement at all\n8/8/8 w\n", L"No FEN codes found in this file"},
    };
    for (const auto& c : cases) {
        // A new host for each row starts with no events, so the box count belongs to this row
        // alone.
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        const std::wstring path = Write("list.txt", c.input);
        CheckFenCodesAgainstOpenFile(path);
        const auto boxes = host.Events();
        ASSERT_EQ(boxes.size(), 2u) << c.input;
        EXPECT_EQ(boxes[1].m_text, c.message);
        EXPECT_FALSE(fs::exists(m_dir / "list.txt.FENNotFound.txt"));
        // The fixture's host goes back in before the row's host leaves scope, or the global
        // pointer would dangle.
        g_pWindowHost.store(&m_host);
    }
}

TEST_F(FenCheckTest, UnreadableInputAndNoAnswerEndTheCheck) {
    const struct {
        int language;
        const wchar_t* text;
        const wchar_t* caption;
    } cases[] = {
        {1, L"Error opening file ", L"Information"},
        {0, L"Błąd otwarcia pliku ", L"Informacja"},
        {2, L"Помилка відкриття файлу ", L"Інформація"},
    };
    const std::wstring missing = (m_dir / "missing.txt").wstring();
    for (const auto& c : cases) {
        LanguageId = c.language;
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        CheckFenCodesAgainstOpenFile(missing);
        const auto boxes = host.Events();
        // The error is the only box: a file that cannot be opened is reported without asking the
        // question first.
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].m_text, c.text + missing);
        EXPECT_EQ(boxes[0].m_caption, c.caption);
        g_pWindowHost.store(&m_host);
    }
    // Answered No: nothing is written, nothing more is shown.
    LanguageId = 1;
    THeadlessWindowHost host(false);
    g_pWindowHost.store(&host);
    const std::wstring path = Write("games.txt", "4k3/8/8/8/8/8/8/4K2R\n");
    CheckFenCodesAgainstOpenFile(path);
    EXPECT_EQ(host.Events().size(), 1u);
    g_pWindowHost.store(&m_host);
    EXPECT_FALSE(fs::exists(m_dir / "games.txt.FENNotFound.txt"));
}

} // namespace
