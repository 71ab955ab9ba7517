#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <thread>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/app_reload.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/problem_collection.h"
#include "gui/menu_state_source.h"
#include "gui/navigation.h"
#include "gui/problem_files.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/file_ops.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/problem_file.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/tags_variants.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

namespace {

// Placements of four different legal positions (saving asks about an
// illegal one, such as Black in check with White to move).
constexpr const char* kF1 = "k7/8/1K6/8/8/8/8/6Q1";
constexpr const char* kF2 = "7k/8/6K1/8/8/8/8/1Q6";
constexpr const char* kF3 = "k7/8/2K5/8/8/8/8/1R6";
constexpr const char* kF4 = "7k/8/5K2/8/8/8/8/6R1";

struct TEntry {
    int number, moves;
    const char* fen;
    const char* description;
};

std::string FileText(std::initializer_list<TEntry> entries) {
    std::string text = "UTF-8\n";
    for (const TEntry& e : entries)
        text += std::to_string(e.number) + " #" + std::to_string(e.moves) + "\n{\n\tDescription: " + e.description +
                "\n\tFEN: " + e.fen + "\n}\n";
    return text;
}

std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

void Settle(int ms) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

std::vector<int> Numbers() {
    std::vector<int> numbers;
    for (const auto& [number, problem] : WindowState().m_collection.m_problems) numbers.push_back(number);
    return numbers;
}

std::string PlacementOf(int number) {
    const auto& problems = WindowState().m_collection.m_problems;
    const auto it = problems.find(number);
    if (it == problems.end()) return {};
    return ToFENString(*it->second->GetStartPosition(), true);
}

struct TBox {
    std::wstring text, caption;
    int buttons;
};

// What the answer to the question about a problem's changes left.
struct TChangesAnswered {
    int current;              // the problem shown
    bool written;             // the file was written
    std::wstring description; // of problem 1
};

class ProblemFilesTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("quorvane_files_" + std::to_string(getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_startup = GetStartupDirectory();
        SetStartupDirectory(m_dir);
        m_language = LanguageId.load();
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString& caption, int, int buttons) {
            m_boxes.push_back({text.toStdWString(), caption.toStdWString(), buttons});
            if (m_answers.empty()) return int(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
            const int answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        };
        g_fileDialogHook = [this](bool save, const std::wstring& extension) {
            m_dialogs.push_back({save, extension});
            return m_dialogPath;
        };
        m_window = std::make_unique<TMainWindow>();
    }
    void TearDown() override {
        m_window.reset();
        TMainWindow::s_messageBoxHook = nullptr;
        g_fileDialogHook = nullptr;
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        LanguageId = m_language;
        SetStartupDirectory(m_startup);
        fs::remove_all(m_dir);
    }

    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = m_dir / name;
        std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
        return path;
    }
    // Opens the file through the open command and its dialog.
    void Open(const fs::path& path) {
        m_dialogPath = path.wstring();
        m_window->OnCommand(122);
        m_boxes.clear();
        m_dialogs.clear();
    }
    // "chooser.cp" with problems 1 to 3, opened; problem 1 is "one".
    fs::path OpenChooserFile() {
        const fs::path file =
            Write("chooser.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}, {3, 2, kF3, "three"}}));
        Open(file);
        return file;
    }
    // After the answer about problem 1's change of its description to
    // "edited": the problem shown, whether the file was written since
    // `before`, and problem 1's description.
    void ExpectChangesAnswered(const fs::path& file, const std::string& before, const TChangesAnswered& expected) {
        ASSERT_NE(CurrentProblem(), nullptr);
        EXPECT_EQ(int(CurrentProblem()->m_nNumber), expected.current);
        EXPECT_EQ(ReadText(file) != before, expected.written);
        EXPECT_EQ(WindowState().m_collection.m_problems.at(1)->m_description, expected.description);
    }

    THeadlessWindowHost m_host{false};
    std::unique_ptr<TMainWindow> m_window;
    fs::path m_dir, m_startup;
    int m_language = 1;
    std::vector<TBox> m_boxes;
    std::vector<int> m_answers; // answers in order, then Yes or OK
    std::vector<std::pair<bool, std::wstring>> m_dialogs;
    std::wstring m_dialogPath;
};

// ---- The collection ----

TEST(ProblemCollection, PathsSplitAtTheLastSlashOrBackslash) {
    const struct {
        const wchar_t *path, *directory, *name;
    } cases[] = {
        {L"problems.cp", L".", L"problems.cp"},
        {L"/home/u/problems.cp", L"/home/u", L"problems.cp"},
        {L"C:\\Dir\\sub/x.cp", L"C:\\Dir\\sub", L"x.cp"},
        {L"C:\\Dir\\", L"C:\\Dir", L""},
        {L"", L".", L""},
    };
    for (const auto& c : cases) {
        std::wstring directory, name;
        SplitCollectionPath(c.path, directory, name);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST_F(ProblemFilesTest, OnlyTheWindowCollectionArmsTheWatchAndAMissingFileHasTimeZero) {
    const fs::path file = Write("a.cp", FileText({{1, 2, kF1, "one"}}));
    const fs::path missing = m_dir / "missing.cp";

    TProblemCollection local;
    local.SetFilePath(file.wstring());
    EXPECT_NE(local.m_nLastWriteTime, 0u);
    EXPECT_EQ(local.m_fileName, L"a.cp");
    EXPECT_TRUE(m_window->OutsideChangeWatch()->Path().empty());

    TProblemCollection& open = WindowState().m_collection;
    open.SetFilePath(missing.wstring());
    EXPECT_EQ(open.m_nLastWriteTime, 0u);
    EXPECT_EQ(open.m_directory, m_dir.wstring());
    EXPECT_EQ(m_window->OutsideChangeWatch()->Path(), missing);
    open.SetFilePath(L"");
    EXPECT_TRUE(m_window->OutsideChangeWatch()->Path().empty());
}

// ---- Opening ----

TEST_F(ProblemFilesTest, OpenShowsTheFirstProblemNamesTheFileAndWatchesIt) {
    const fs::path file = Write("two.cp", FileText({{4, 2, kF1, "first"}, {9, 3, kF2, "second"}}));
    m_dialogPath = file.wstring();
    m_window->OnCommand(637);
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_EQ(m_dialogs[0], std::make_pair(false, std::wstring(L"cp")));
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Numbers(), (std::vector<int>{4, 9}));
    ASSERT_NE(CurrentProblem(), nullptr);
    EXPECT_EQ(CurrentProblem()->m_nNumber, 4u);
    EXPECT_EQ(WindowState().m_pShownPosition.load()->m_pProblem, CurrentProblem());
    EXPECT_FALSE(IsProblemModified());
    EXPECT_EQ(WindowState().m_collection.m_path, file.wstring());
    EXPECT_EQ(m_window->OutsideChangeWatch()->Path(), file);
    EXPECT_EQ(m_window->windowTitle().toStdWString(), g_wsMainWindowTitle + L" - " + file.wstring());
}

// The position an opened file shows, its first problem's or the default
// kings when the file cannot be read, is asked of the online tablebase.
TEST_F(ProblemFilesTest, TheShownPositionOfAnOpenedFileIsAskedOfTheTablebase) {
    const struct {
        const char* name;
        const char* text;
    } cases[] = {{"empty.cp", ""}, {"first.cp", "1 #1\n{\n\tFEN: 7k/8/6K1/8/8/8/8/Q7\n}\n"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ClearLiChessAnswerMap();
        m_dialogPath = Write(c.name, c.text).wstring();
        m_window->OnCommand(122);
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        ASSERT_NE(shown, nullptr);
        // The query's thread puts its placeholder in at once; the closed
        // proxy makes it fail, and the placeholder stays.
        QElapsedTimer timer;
        timer.start();
        while (!FindLiChessAnswer(shown) && timer.elapsed() < 3000) std::this_thread::yield();
        EXPECT_NE(FindLiChessAnswer(shown), nullptr);
        m_boxes.clear();
    }
}

// The window asks about an outside change only while no solver start, no
// file opening and no problem search is under way.
TEST_F(ProblemFilesTest, OutsideChangeWaitsForEverySolverStartAndTheFileOpening) {
    TSolverStartIndicators& s = g_solverStartIndicators;
    const std::function<bool()>& canAsk = m_window->OutsideChangeWatch()->m_canAsk;
    ASSERT_TRUE(canAsk);
    EXPECT_TRUE(canAsk());
    const std::vector<std::function<void(int)>> indicators = {
        [](int v) { g_mainWindowFlags.m_bSolveStartPending = uint8_t(v); },
        [&s](int v) { s.m_nMateSearchStarting = v; },
        [&s](int v) { s.m_nBlackDefenceStarting = v; },
        [&s](int v) { s.m_nThreadsStarting = v; },
        [&s](int v) { s.m_bRegressionStarting = uint8_t(v); },
        [&s](int v) { s.m_bFileOpening = uint8_t(v); },
        [&s](int v) { s.m_bProblemSearch = uint8_t(v); },
    };
    for (size_t i = 0; i < indicators.size(); ++i) {
        indicators[i](1);
        EXPECT_FALSE(canAsk()) << i;
        indicators[i](0);
        EXPECT_TRUE(canAsk()) << i;
    }

    // Opening holds its flag until the file's first problem is shown: the box
    // about a problem left out comes before that.
    const fs::path file = Write("two.cp", FileText({{4, 2, kF1, "first"}, {9, 3, "k7/8/1K6/8/8/8/8/P5Q1", "bad"}}));
    std::vector<bool> heldAtBox;
    TMainWindow::s_messageBoxHook = [&](const QString&, const QString&, int, int) {
        heldAtBox.push_back(!canAsk());
        return int(QMessageBox::Ok);
    };
    Open(file);
    EXPECT_EQ(heldAtBox, std::vector<bool>{true});
    EXPECT_EQ(Numbers(), (std::vector<int>{4}));
    EXPECT_TRUE(canAsk());
}

// Opening waits for work that still holds problems of the file, however
// long it takes, and then opens without a word of its own.
TEST_F(ProblemFilesTest, OpenWaitsForStoppedWorkToEnd) {
    const fs::path file = Write("two.cp", FileText({{4, 2, kF1, "first"}, {9, 3, kF2, "second"}}));
    g_nMoveAnimations = 1;
    std::atomic<bool> released{false};
    std::thread animation([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        released = true;
        g_nMoveAnimations = 0;
    });
    m_dialogPath = file.wstring();
    m_window->OnCommand(122);
    animation.join();
    EXPECT_TRUE(released.load());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Numbers(), (std::vector<int>{4, 9}));
}

TEST_F(ProblemFilesTest, TheSampleFileOfTheStartupDirectoryOpens) {
    const fs::path file = Write("sample_problems.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}}));
    m_window->OnCommand(121);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
    EXPECT_EQ(fs::path(WindowState().m_collection.m_path), file);
}

TEST_F(ProblemFilesTest, AFileThatCannotBeReadLeavesTheOpenFileAsItWas) {
    const fs::path ok = Write("ok.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}}));
    // The reader reports a file without problems as an error too.
    const struct {
        const char* name;
        const char* text; // null: no such file
    } cases[] = {{"empty.cp", ""},
                 {"broken.cp", "//!default  #2 AllSolutions\n1 #2\n{\n\tFEN: this is no position\n}\n"},
                 {"missing.cp", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Open(ok);
        SetCurrentProblemByNumber(2);
        LoadProblemEditCopy(false);
        PushHistory(2);
        const std::wstring title = m_window->windowTitle().toStdWString();
        const size_t history = WindowState().m_history.size();
        m_dialogPath = c.text ? Write(c.name, c.text).wstring() : (m_dir / c.name).wstring();
        m_window->OnCommand(122);
        ASSERT_EQ(m_boxes.size(), 1u) << m_boxes[0].text;
        EXPECT_EQ(m_boxes[0].caption, L"An error occurred");
        EXPECT_EQ(g_sStatusText, L"Error opening file");
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
        EXPECT_EQ(PlacementOf(1), kF1);
        ASSERT_NE(CurrentProblem(), nullptr);
        EXPECT_EQ(CurrentProblem()->m_nNumber, 2u);
        EXPECT_EQ(WindowState().m_collection.m_path, ok.wstring());
        EXPECT_EQ(m_window->OutsideChangeWatch()->Path(), ok);
        EXPECT_EQ(m_window->windowTitle().toStdWString(), title);
        EXPECT_EQ(WindowState().m_history.size(), history);
        m_boxes.clear();
    }
}

// The box of a file that cannot be read says what is wrong and where, in the
// language of the window.
TEST_F(ProblemFilesTest, AFileThatCannotBeReadSaysWhatIsWrongAndWhere) {
    const fs::path ok = Write("ok.cp", FileText({{1, 2, kF1, "one"}}));
    const std::string byteOrderMark = "\xEF\xBB\xBF" "7 #2 {";
    const struct {
        const char* name;
        int language;
        std::string bytes;
        std::wstring reason; // the box text up to "\nwhen loading file "
    } cases[] = {
        {"byte-order mark", 1, byteOrderMark, L"Alphanumeric identifier expected. Found: \u010F\nLine 1"},
        {"byte-order mark, Polish", 0, byteOrderMark, L"Alphanumeric identifier expected. Found: \u010F\nWiersz 1"},
        {"UTF-16", 1, std::string("\xFF\xFE" "1\0 \0#\0" "2\0\n\0", 10),
         L"The file is in UTF-16; a problem file is UTF-8 (or Windows-1250) text. Save it as UTF-8."},
        {"binary", 2, std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16),
         L"Файл містить двійкові дані (нульовий байт у рядку 3), а не текст файлу задач."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LanguageId = 1;
        Open(ok);
        LanguageId = c.language;
        const fs::path bad = Write("bad.cp", c.bytes);
        m_dialogPath = bad.wstring();
        m_window->OnCommand(122);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, c.reason + L"\nwhen loading file " + bad.wstring());
        EXPECT_EQ(Numbers(), (std::vector<int>{1}));
        EXPECT_EQ(WindowState().m_collection.m_path, ok.wstring());
        m_boxes.clear();
    }
    LanguageId = 1;
    // A fault inside one problem opens the file without that problem; the
    // box names it with the reader's text and its line.
    const std::string wholeFen = "UTF-8\n1 #2\n{\n\tFEN: " + std::string(kF1) + "\n}\n\n2 #2\n{\n\tFEN: " + kF2 +
                                 " w - - 0 1\n}\n";
    const fs::path bad = Write("bad.cp", wholeFen);
    m_dialogPath = bad.wstring();
    m_window->OnCommand(122);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find(L"Problem 2, line 9: Closing bracket expected.\n"),
              std::wstring::npos)
        << QString::fromStdWString(m_boxes[0].text).toStdString();
    EXPECT_EQ(Numbers(), (std::vector<int>{1}));
    EXPECT_EQ(WindowState().m_collection.m_path, bad.wstring());
}

TEST_F(ProblemFilesTest, UnsavedChangesAreAskedForAndCancelKeepsTheOpenFile) {
    const fs::path first = Write("first.cp", FileText({{1, 2, kF1, "one"}}));
    const fs::path second = Write("second.cp", FileText({{1, 2, kF2, "two"}}));
    Open(first);
    CurrentProblem()->m_description = L"edited";
    m_dialogPath = second.wstring();

    m_answers = {QMessageBox::Cancel};
    m_window->OnCommand(122);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"There are changes in the current problem.\nDo you want to save them?");
    EXPECT_EQ(m_boxes[0].buttons, int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
    EXPECT_EQ(WindowState().m_collection.m_path, first.wstring());
    EXPECT_EQ(CurrentProblem()->m_description, L"edited");

    // No drops the edit and opens the other file; the first file is untouched.
    m_answers = {QMessageBox::No};
    m_window->OnCommand(122);
    EXPECT_EQ(WindowState().m_collection.m_path, second.wstring());
    EXPECT_EQ(PlacementOf(1), kF2);
    EXPECT_EQ(ReadText(first).find("edited"), std::string::npos);
}

// ---- Saving ----

TEST_F(ProblemFilesTest, SaveWritesTheEditsAndIsNotTakenForAnOutsideChange) {
    const fs::path file = Write("save.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}}));
    Open(file);
    CurrentProblem()->m_description = L"Changed text";
    ASSERT_TRUE(IsProblemModified());
    m_window->OnCommand(638);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_FALSE(IsProblemModified());
    const std::string text = ReadText(file);
    EXPECT_NE(text.find("Changed text"), std::string::npos);
    EXPECT_NE(text.find(kF2), std::string::npos);
    Settle(400);
    EXPECT_TRUE(m_host.Events().empty());
    EXPECT_EQ(m_window->OutsideChangeWatch()->Path(), file);

    // A change by another program is still offered for reloading.
    const auto before = fs::last_write_time(file);
    std::ofstream(file, std::ios::app) << "\n";
    fs::last_write_time(file, before + std::chrono::seconds(5));
    EXPECT_TRUE(m_window->OutsideChangeWatch()->Poll());
    ASSERT_EQ(m_host.Events().size(), 1u);
    EXPECT_NE(m_host.Events()[0].m_text.find(L"changed by an external application"), std::wstring::npos);
}

// Another program appends a problem to the open file and the user keeps the
// window's problems (No to the reload, or a reload that fails): the save
// asks before it goes over that text. No keeps the file and the edits; Yes
// writes the window's problems and the other program's text is the .BAK.
TEST_F(ProblemFilesTest, ASaveOverAnOutsideChangeAsksFirst) {
    const struct {
        const char* name;
        bool failedReload;
        int answer;
    } cases[] = {
        {"reload declined, save declined", false, QMessageBox::No},
        {"reload declined, save confirmed", false, QMessageBox::Yes},
        {"reload failed, save declined", true, QMessageBox::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write(std::string(c.name) + ".cp", FileText({{1, 2, kF1, "one"}}));
        Open(file);
        const size_t seen = m_host.Events().size();
        // The other program's text, a second later than the window's read.
        const auto read = fs::last_write_time(file);
        const std::string outside = c.failedReload ? std::string() : FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "theirs"}});
        std::ofstream(file, std::ios::binary | std::ios::trunc) << outside;
        fs::last_write_time(file, read + std::chrono::seconds(1));
        if (c.failedReload) {
            EXPECT_FALSE(m_window->ReloadOpenFile());
        } else {
            EXPECT_TRUE(m_window->OutsideChangeWatch()->Poll());
            ASSERT_EQ(m_host.Events().size(), seen + 1);
            EXPECT_EQ(m_host.Events()[seen].m_kind, L"question"); // answered No by the host
            EXPECT_EQ(Numbers(), std::vector<int>{1});
        }
        m_boxes.clear();
        CurrentProblem()->m_description = L"window's edit";

        m_answers = {c.answer};
        m_window->OnCommand(638);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"The opened file has been changed by an external application since it was read.\n"
                                   L"Saving will overwrite the changes of that application.\n\n"
                                   L"Do you want to save changes anyway?");
        EXPECT_EQ(m_boxes[0].buttons, int(QMessageBox::Yes | QMessageBox::No));
        if (c.answer == QMessageBox::No) {
            EXPECT_EQ(ReadText(file), outside);
            EXPECT_TRUE(IsProblemModified());
            // Asked again at the next save: the file is still the other program's.
            m_answers = {QMessageBox::No};
            m_window->OnCommand(638);
            EXPECT_EQ(m_boxes.size(), 2u);
            EXPECT_EQ(ReadText(file), outside);
        } else {
            EXPECT_NE(ReadText(file).find("window's edit"), std::string::npos);
            EXPECT_EQ(ReadText(fs::path(file.string() + ".BAK")), outside);
            EXPECT_FALSE(IsProblemModified());
            // The window's own write is what it read now: no question again.
            CurrentProblem()->m_description = L"second edit";
            m_window->OnCommand(638);
            EXPECT_EQ(m_boxes.size(), 1u);
            EXPECT_NE(ReadText(file).find("second edit"), std::string::npos);
        }
        // The next row's opening drops the edits kept here.
        m_answers.clear();
        if (IsProblemModified()) m_answers = {QMessageBox::No};
    }
}

// The move-comment editor ends with the save: the comment typed so far is
// in the file and the editor is closed.
TEST_F(ProblemFilesTest, SaveClosesTheMoveCommentEditor) {
    const fs::path file = Write("comment.cp", FileText({{1, 2, kF1, "one"}}));
    Open(file);
    TChessProblem& problem = *CurrentProblem();
    TProblemVariant& main = problem.m_variants[MainVariantName(LanguageId.load())];
    main.m_sName = MainVariantName(LanguageId.load());
    main.m_moves.push_back(TVariantMove{MakeMove(SquareOf(6, 0), SquareOf(6, 6)), "Qg7", L""});
    PlayMoveOnBoard(MakeMove(SquareOf(6, 0), SquareOf(6, 6)), 0);
    m_window->OnCommand(176);
    ASSERT_NE(CommentEditBox(), nullptr);
    CommentEditBox()->setText("quiet key");
    m_window->OnCommand(638);
    EXPECT_EQ(CommentEditBox(), nullptr);
    EXPECT_NE(ReadText(file).find("quiet key"), std::string::npos);
    EXPECT_FALSE(IsProblemModified());
}

// A save the reader could not open again is told by the writer's box in the
// user's language, then as every failed write, and leaves the file and the
// edits as they were. The watch stays closed after the failed write; a
// change by another program meanwhile is still asked for by the next save.
TEST_F(ProblemFilesTest, ASaveTooLargeToReopenIsAFailedWriteAndKeepsTheFile) {
    const fs::path file = Write("big.cp", FileText({{1, 2, kF1, "one"}}));
    const std::string old = ReadText(file);
    Open(file);
    LanguageId = 0;
    CurrentProblem()->m_description = std::wstring(200, L'\u0105');
    SetProblemFileLimitForTest(200);
    m_window->OnCommand(638);
    SetProblemFileLimitForTest(0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Błąd zapisu do pliku");
    m_boxes.clear();
    ASSERT_EQ(m_host.Events().size(), 1u);
    EXPECT_EQ(m_host.Events()[0].m_caption, L"Błąd");
    EXPECT_EQ(m_host.Events()[0].m_text.rfind(L"Pliku nie zapisano: ", 0), 0u);
    EXPECT_EQ(ReadText(file), old);
    EXPECT_TRUE(IsProblemModified());
    EXPECT_TRUE(m_window->OutsideChangeWatch()->Path().empty());

    const std::string outside = FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "theirs"}});
    const auto read = fs::last_write_time(file);
    std::ofstream(file, std::ios::binary | std::ios::trunc) << outside;
    fs::last_write_time(file, read + std::chrono::seconds(1));
    EXPECT_FALSE(m_window->OutsideChangeWatch()->Poll());
    EXPECT_EQ(m_host.Events().size(), 1u);
    LanguageId = 1;
    m_answers = {QMessageBox::No};
    m_window->OnCommand(638);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.rfind(L"The opened file has been changed by an external application since it was "
                                    L"read.",
                                    0),
              0u);
    EXPECT_EQ(ReadText(file), outside);
    EXPECT_TRUE(IsProblemModified());
}

TEST_F(ProblemFilesTest, ASamePositionElsewhereIsAskedForAndNoWritesNothing) {
    const fs::path file = Write("dup.cp", FileText({{1, 2, kF1, "one"}, {7, 3, kF1, "seven"}}));
    Open(file);
    CurrentProblem()->m_description = L"edited";
    const std::string before = ReadText(file);
    m_answers = {QMessageBox::No};
    m_window->OnCommand(123);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"The same position already exists in this file as the following problem:\n7. #3 "
                               L"seven\n\nDo you want to save changes anyway?");
    EXPECT_EQ(ReadText(file), before);
    EXPECT_TRUE(IsProblemModified());
}

// A new problem that copies another one's position, left with Yes to saving
// and No to saving it anyway, goes as after No: the next save writes no copy.
TEST_F(ProblemFilesTest, ANewCopyTheUserWouldNotSaveIsDroppedWhenLeft) {
    const fs::path file = Write("copy.cp", FileText({{1, 2, kF1, "one"}, {7, 3, kF3, "seven"}}));
    Open(file);
    const std::string before = ReadText(file);
    m_window->OnCommand(CMD_LAST_PROBLEM);
    m_window->OnCommand(CMD_NEW_PROBLEM);
    ASSERT_EQ(Numbers(), (std::vector<int>{1, 7, 8}));
    std::memcpy(CurrentProblem()->m_pStartPosition->m_aSquares,
                WindowState().m_collection.m_problems.at(7)->m_pStartPosition->m_aSquares, 64);
    ASSERT_TRUE(IsProblemModified());
    m_boxes.clear();
    m_answers = {QMessageBox::Yes, QMessageBox::No};
    m_window->OnCommand(CMD_FIRST_PROBLEM);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, L"There are changes in the current problem.\nDo you want to save them?");
    EXPECT_EQ(m_boxes[1].text.rfind(L"The same position already exists in this file as the following problem:\n7.", 0),
              0u);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 7}));
    EXPECT_EQ(ReadText(file), before);

    // The next save of another edit writes the file's own problems alone.
    m_window->OnCommand(CMD_FIRST_PROBLEM);
    CurrentProblem()->m_description = L"edited";
    m_answers = {};
    m_window->OnCommand(CMD_SAVE);
    TProblemMap again;
    LoadProblemFile(file, again, false, nullptr, nullptr);
    std::vector<int> saved;
    for (const auto& [number, problem] : again) saved.push_back(number);
    EXPECT_EQ(saved, (std::vector<int>{1, 7}));
}

// Saving an illegal position warns with the rule it breaks; No keeps the
// edits in the window and the file as it was, Yes saves them.
TEST_F(ProblemFilesTest, SavingAnIllegalPositionNamesItsRuleAndNoKeepsEditing) {
    // kF3: black king a8, white king c6, white rook b1.
    const struct {
        const char* name;
        std::function<void(uint8_t*)> edit;
        std::wstring rule;
    } cases[] = {
        {"no black king", [](uint8_t* sq) { sq[56] = 0; }, L"No black king."},
        {"pawn on a1", [](uint8_t* sq) { sq[0] = WP; }, L"A pawn on the first or eighth rank: a1."},
        {"black in check", [](uint8_t* sq) { std::swap(sq[0], sq[1]); },
         L"The black king is in check with White to move."},
        {"kings side by side", [](uint8_t* sq) { std::swap(sq[56], sq[49]); }, L"Both kings are in check."},
        {"eighteen white men", [](uint8_t* sq) { std::memset(sq + 8, WP, 16); }, L"White has more than 16 men: 18."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write("illegal.cp", FileText({{1, 2, kF3, "one"}}));
        m_answers = {QMessageBox::No}; // the edits of the case before are dropped
        Open(file);
        const std::string before = ReadText(file);
        c.edit(CurrentProblem()->m_pStartPosition->m_aSquares);
        ASSERT_TRUE(IsProblemModified());
        m_answers = {QMessageBox::No};
        m_window->OnCommand(123);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"The position of this problem is illegal:\n" + c.rule +
                                       L"\n\nDo you want to save changes anyway?");
        EXPECT_EQ(m_boxes[0].caption, L"Question");
        EXPECT_EQ(m_boxes[0].buttons, int(QMessageBox::Yes | QMessageBox::No));
        EXPECT_EQ(ReadText(file), before);
        EXPECT_TRUE(IsProblemModified());
        m_boxes.clear();
    }

    // Yes saves; the saved file opens again with the edited position left
    // out as the refused problem it is (no black king), its text kept.
    const fs::path file = Write("illegal.cp", FileText({{1, 2, kF3, "one"}}));
    m_answers = {QMessageBox::No};
    Open(file);
    CurrentProblem()->m_pStartPosition->m_aSquares[56] = 0;
    m_answers = {QMessageBox::Yes};
    m_window->OnCommand(123);
    EXPECT_FALSE(IsProblemModified());
    TProblemMap again;
    TSkippedProblems skipped;
    LoadProblemFile(file, again, false, nullptr, &skipped);
    EXPECT_TRUE(again.empty());
    ASSERT_EQ(skipped.size(), 1u);
    EXPECT_EQ(skipped[0].m_sReason, "Improper FEN code\nNo black king.");
    EXPECT_NE(skipped[0].m_sText.find("White: Rb1, Kc6"), std::string::npos) << skipped[0].m_sText;

    // Through the unsaved-changes question: keeping on editing ends the
    // command without an error box and without losing the edits.
    const fs::path other = Write("other.cp", FileText({{1, 2, kF4, "four"}}));
    CurrentProblem()->m_pStartPosition->m_aSquares[0] = WP;
    m_boxes.clear();
    m_dialogPath = other.wstring();
    m_answers = {QMessageBox::Yes, QMessageBox::No};
    m_window->OnCommand(122);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, L"There are changes in the current problem.\nDo you want to save them?");
    EXPECT_NE(m_boxes[1].text.find(L"A pawn on the first or eighth rank: a1."), std::wstring::npos);
    EXPECT_EQ(WindowState().m_collection.m_path, file.wstring());
    EXPECT_TRUE(IsProblemModified());
    EXPECT_EQ(CurrentProblem()->m_pStartPosition->m_aSquares[0], WP);

    // The same for a collection without a file: the save goes through Save As.
    WindowState().m_collection.m_path.clear();
    const fs::path named = m_dir / "named.cp";
    m_boxes.clear();
    m_dialogPath = named.wstring();
    m_answers = {QMessageBox::Yes, QMessageBox::No};
    m_window->OnCommand(122);
    ASSERT_EQ(m_boxes.size(), 2u) << "no error box after keeping on editing";
    EXPECT_NE(m_boxes[1].text.find(L"A pawn on the first or eighth rank: a1."), std::wstring::npos);
    EXPECT_FALSE(fs::exists(named));
    EXPECT_TRUE(IsProblemModified());
}

// A problem whose position the reader refuses does not block the file: the
// others open, one box names it, and saving keeps its text in the file.
TEST_F(ProblemFilesTest, ARefusedProblemIsLeftOutNamedAndKeptOnSave) {
    const std::string refused = "5 #3\n{\n\tDescription: no black king\n\tFEN: 8/8/1K6/8/8/8/8/7R\n}";
    const std::string last = FileText({{9, 2, kF2, "nine"}}).substr(6); // without its "UTF-8" line
    const fs::path file = Write("mixed.cp", FileText({{1, 2, kF1, "one"}}) + "\n" + refused + "\n" + last);
    m_dialogPath = file.wstring();
    m_window->OnCommand(122);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 9}));
    EXPECT_EQ(WindowState().m_collection.m_path, file.wstring());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"These problems were not loaded; saving keeps their texts in the file as they "
                               L"are:\nProblem 5, line 11: Improper FEN code: No black king.\n");
    EXPECT_EQ(m_boxes[0].caption, L"Information");
    m_boxes.clear();

    CurrentProblem()->m_description = L"edited";
    m_window->OnCommand(123);
    EXPECT_TRUE(m_boxes.empty());
    const std::string saved = ReadText(file);
    EXPECT_NE(saved.find("edited"), std::string::npos);
    EXPECT_NE(saved.find(refused), std::string::npos) << saved;

    // Opened again: the same problems, the same note.
    m_window->OnCommand(122);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 9}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_NE(m_boxes[0].text.find(L"Problem 5, line "), std::wstring::npos);
}

// A new problem passes the numbers of the refused ones too: its save would
// write two problems of one number.
TEST_F(ProblemFilesTest, ANewProblemTakesANumberAboveTheRefusedOnes) {
    const std::string refused = "5 #3\n{\n\tDescription: no black king\n\tFEN: 8/8/1K6/8/8/8/8/7R\n}";
    const fs::path file = Write("refused_last.cp", FileText({{1, 2, kF1, "one"}}) + "\n" + refused + "\n");
    m_dialogPath = file.wstring();
    m_window->OnCommand(122);
    ASSERT_EQ(Numbers(), (std::vector<int>{1}));
    m_boxes.clear();
    CreateNewProblem();
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 6}));
}

TEST_F(ProblemFilesTest, SaveAsWritesTheNewFileAndFollowsIt) {
    const fs::path file = Write("orig.cp", FileText({{1, 2, kF1, "one"}}));
    const fs::path copy = m_dir / "copy.cp";
    Open(file);
    CurrentProblem()->m_description = L"in the copy";
    m_dialogPath = copy.wstring();
    m_window->OnCommand(124);
    ASSERT_EQ(m_dialogs.size(), 1u);
    EXPECT_TRUE(m_dialogs[0].first);
    EXPECT_NE(ReadText(copy).find("in the copy"), std::string::npos);
    EXPECT_EQ(ReadText(file).find("in the copy"), std::string::npos);
    EXPECT_EQ(WindowState().m_collection.m_path, copy.wstring());
    EXPECT_EQ(m_window->OutsideChangeWatch()->Path(), copy);
    EXPECT_EQ(m_window->windowTitle().toStdWString(), g_wsMainWindowTitle + L" - " + copy.wstring());
}

TEST_F(ProblemFilesTest, SavingWithoutPathAndACancelledDialogReportsTheFailure) {
    Open(Write("empty.cp", "UTF-8\n\n"));
    ASSERT_TRUE(WindowState().m_collection.m_path.empty());
    CurrentProblem()->m_description = L"set up";
    m_dialogPath.clear();
    // Yes to saving the change, then the save dialog is cancelled.
    m_window->OnCommand(125);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[1].text, L"Error saving to file");
    EXPECT_EQ(m_boxes[1].caption, L"Error");
    ASSERT_EQ(m_dialogs.size(), 1u); // the save dialog of the question, no new file
    EXPECT_EQ(CurrentProblem()->m_description, L"set up");
}

TEST_F(ProblemFilesTest, NewFileWritesTheOneProblemFileAndOpensIt) {
    const fs::path created = m_dir / "new.cp";
    m_dialogPath = created.wstring();
    m_window->OnCommand(125);
    ASSERT_TRUE(fs::exists(created));
    EXPECT_EQ(m_dialogs.at(0).first, true);
    EXPECT_EQ(WindowState().m_collection.m_path, created.wstring());
    EXPECT_EQ(PlacementOf(1), "4k3/8/8/8/8/8/8/4K3");
}

// A new file over an existing one asks once, through the one question of
// the file writer; No keeps the file and opens it as it stands.
TEST_F(ProblemFilesTest, NewFileOverAnExistingOneAsksAndNoKeepsIt) {
    const std::string kept = "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
    const fs::path path = Write("old.cp", kept);
    m_dialogPath = path.wstring();
    m_window->OnCommand(125);
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_text, L"File " + path.wstring() +
                                    L" already exists.\nDo you want to replace it with a new file?");
    EXPECT_TRUE(m_boxes.empty());
    std::ifstream in(path, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), kept);
    EXPECT_EQ(PlacementOf(1), "1k6/8/1K6/8/8/8/8/Q7");
}

// The new file's hint line is its problem's description, in the language of
// the window, and saving keeps it.
TEST_F(ProblemFilesTest, NewFileHasItsHintLineAsTheDescription) {
    const int32_t language = LanguageId.load();
    const wchar_t* hints[] = {L"Kliknij, aby zmienić opis problemu", L"Click here to change problem description",
                              L"Натисніть тут, щоб змінити опис проблеми"};
    for (int32_t id : {0, 1, 2}) {
        SCOPED_TRACE(id);
        LanguageId = id;
        const fs::path created = m_dir / ("new" + std::to_string(id) + ".cp");
        m_dialogPath = created.wstring();
        m_window->OnCommand(125);
        ASSERT_NE(CurrentProblem(), nullptr);
        EXPECT_EQ(CurrentProblem()->m_description, hints[id]);
        EXPECT_FALSE(IsProblemModified());
        CurrentProblem()->m_nThreads = 2;
        m_window->OnCommand(638);
        EXPECT_NE(ReadText(created).find("Desc"), std::string::npos) << ReadText(created);
    }
    LanguageId = language;
}

// Opening empties the history of viewed problems and records nothing: the
// first problem shown is no earlier visit to go back to.
TEST_F(ProblemFilesTest, OpeningLeavesTheViewingHistoryEmpty) {
    const fs::path other = Write("other.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}}));
    const fs::path file = Write("open.cp", FileText({{3, 2, kF1, "three"}, {4, 2, kF2, "four"}}));
    Open(other);
    NavigateToProblem(2, true, true, false);
    ASSERT_FALSE(WindowState().m_history.empty());
    Open(file);
    EXPECT_TRUE(WindowState().m_history.empty());
    EXPECT_EQ(WindowState().m_nHistoryIndex, -1);
    NavigateToProblem(4, true, true, false);
    EXPECT_EQ(WindowState().m_history, (std::vector<int>{4}));
    m_window->OnCommand(167); // back: no earlier entry
    ASSERT_NE(CurrentProblem(), nullptr);
    EXPECT_EQ(CurrentProblem()->m_nNumber, 4u);
}

// ---- Leaving a changed problem ----

namespace {

constexpr const char* kF5 = "7k/8/6K1/8/8/8/8/R7";
constexpr const char* kPasted = "7k/8/5K2/8/8/8/8/R7";

std::string FiveProblems() {
    return FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}, {3, 2, kF3, "three"}, {4, 2, kF4, "four"},
                     {5, 2, kF5, "five"}});
}

// A release on the board of the window: the palette's white queen, then b3.
void PutQueenOnB3(TMainWindow& window) {
    window.HandleMainWindowButtonUp(430 + 32 + 5, 40, false, false, false);
    window.HandleMainWindowButtonUp(75, 305, false, false, false);
}

// The problems of the file on disk: number, placement and description.
std::map<int, std::pair<std::string, std::wstring>> FileProblems(const fs::path& path) {
    TProblemMap problems;
    LoadProblemFile(path, problems, false, nullptr, nullptr);
    std::map<int, std::pair<std::string, std::wstring>> read;
    for (const auto& [number, problem] : problems)
        read[number] = {ToFENString(*problem->GetStartPosition(), true), problem->m_description};
    return read;
}

} // namespace

// Ctrl+N on the last problem of a file of five, after a new problem 6 got a
// queen or after problem 5 got one: what is shown, where a pasted problem
// goes, and what a save writes. A change goes only into the problem shown,
// and after No that is a new empty problem.
TEST_F(ProblemFilesTest, ANewProblemAfterTheChangesQuestionIsTheOneEdited) {
    const std::string kings = "4k3/8/8/8/8/8/8/4K3";
    const std::string newWithQueen = "4k3/8/8/8/8/1Q6/8/4K3";
    const std::string fiveWithQueen = "7k/8/6K1/8/8/1Q6/8/R7";
    const struct {
        const char* name;
        bool fromNewProblem;
        int answer;
        int shown;
        std::string shownPlacement;
        std::map<int, std::string> saved; // the file after the paste and Ctrl+S
    } cases[] = {
        {"new, Yes", true, QMessageBox::Yes, 7, kings,
         {{1, kF1}, {2, kF2}, {3, kF3}, {4, kF4}, {5, kF5}, {6, newWithQueen}, {7, kPasted}}},
        {"new, No", true, QMessageBox::No, 6, kings, {{1, kF1}, {2, kF2}, {3, kF3}, {4, kF4}, {5, kF5}, {6, kPasted}}},
        {"new, Cancel", true, QMessageBox::Cancel, 6, newWithQueen,
         {{1, kF1}, {2, kF2}, {3, kF3}, {4, kF4}, {5, kF5}, {6, kPasted}}},
        {"changed 5, Yes", false, QMessageBox::Yes, 6, kings,
         {{1, kF1}, {2, kF2}, {3, kF3}, {4, kF4}, {5, fiveWithQueen}, {6, kPasted}}},
        {"changed 5, No", false, QMessageBox::No, 6, kings,
         {{1, kF1}, {2, kF2}, {3, kF3}, {4, kF4}, {5, kF5}, {6, kPasted}}},
        {"changed 5, Cancel", false, QMessageBox::Cancel, 5, fiveWithQueen,
         {{1, kF1}, {2, kF2}, {3, kF3}, {4, kF4}, {5, kPasted}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write("five.cp", FiveProblems());
        Open(file);
        m_window->OnCommand(686); // Ctrl+End
        if (c.fromNewProblem) {
            m_window->OnCommand(636); // Ctrl+N
            ASSERT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        } else {
            m_window->OnCommand(137); // position setting
        }
        ASSERT_TRUE(IsPositionSettingMode());
        PutQueenOnB3(*m_window);
        ASSERT_TRUE(IsProblemModified());
        ASSERT_NE(m_window->m_mouseInput.nPieceInHand, 0);

        m_boxes.clear();
        m_answers = {c.answer};
        m_window->OnCommand(636); // Ctrl+N
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"There are changes in the current problem.\nDo you want to save them?");
        ASSERT_NE(CurrentProblem(), nullptr);
        EXPECT_EQ(int(CurrentProblem()->m_nNumber), c.shown);
        EXPECT_EQ(WindowState().m_pShownPosition.load(), CurrentProblem()->GetStartPosition());
        EXPECT_EQ(PlacementOf(c.shown), c.shownPlacement);
        EXPECT_TRUE(IsPositionSettingMode());
        // A piece in hand stays only with the problem it was taken for.
        EXPECT_EQ(m_window->m_mouseInput.nPieceInHand != 0, c.answer == QMessageBox::Cancel);

        QGuiApplication::clipboard()->setText(QStringLiteral("#2\n{  Description: pasted\n  FEN: ") +
                                              QString::fromLatin1(kPasted) + QStringLiteral("\n}"));
        m_window->OnCommand(620); // Ctrl+V
        EXPECT_EQ(PlacementOf(c.shown), kPasted);
        EXPECT_EQ(CurrentProblem()->m_description, L"pasted");
        m_window->OnCommand(638); // Ctrl+S
        EXPECT_EQ(m_boxes.size(), 1u);
        std::map<int, std::string> saved;
        for (const auto& [number, problem] : FileProblems(file)) {
            saved[number] = problem.first;
            EXPECT_EQ(problem.second == L"pasted", number == c.shown) << number;
        }
        EXPECT_EQ(saved, c.saved);
        m_answers.clear();
    }
}

// Every command that drops a never-saved problem after No ends on a problem
// the user chose, with nothing of the dropped one left to edit it: no
// position setting, no piece in hand, no undo step.
TEST_F(ProblemFilesTest, ADroppedNewProblemLeavesNothingToEditAnotherProblemWith) {
    const struct {
        const char* name;
        int command;
        int current;
        const char* typed = nullptr; // into the chooser the command opens, then Return
    } cases[] = {
        {"next", 145, 5},  {"previous", 146, 5}, {"first", 685, 1},
        {"last", 686, 5},  {"chooser", 634, 2, "2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = Write("five.cp", FiveProblems());
        Open(file);
        m_window->OnCommand(686);
        m_window->OnCommand(636);
        ASSERT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5, 6}));
        PutQueenOnB3(*m_window);
        ASSERT_FALSE(WindowState().m_undo.empty());

        m_boxes.clear();
        m_answers = {QMessageBox::No};
        m_window->OnCommand(c.command);
        if (c.typed) {
            ASSERT_NE(ProblemSelectorBox(), nullptr);
            ProblemSelectorBox()->setEditText(QString::fromLatin1(c.typed));
            QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
            QApplication::sendEvent(ProblemSelectorBox()->lineEdit(), &enter);
        }
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4, 5}));
        ASSERT_NE(CurrentProblem(), nullptr);
        EXPECT_EQ(int(CurrentProblem()->m_nNumber), c.current);
        EXPECT_FALSE(IsPositionSettingMode());

        // Clicks on the palette and on an empty square change nothing, nor
        // does Ctrl+Z.
        PutQueenOnB3(*m_window);
        EXPECT_FALSE(IsProblemModified()) << "the clicks";
        m_window->OnCommand(208);
        EXPECT_FALSE(IsProblemModified()) << "Ctrl+Z";
        EXPECT_EQ(PlacementOf(c.current), FileProblems(file).at(c.current).first);
        m_window->OnCommand(638);
        const std::map<int, std::pair<std::string, std::wstring>> five = {
            {1, {kF1, L"one"}}, {2, {kF2, L"two"}}, {3, {kF3, L"three"}}, {4, {kF4, L"four"}}, {5, {kF5, L"five"}}};
        EXPECT_EQ(FileProblems(file), five);
        CloseProblemSelector();
        m_answers.clear();
    }
}

// A change made while the problem chooser is open (a click on the window
// leaves it open), then a number and Return in the chooser: the question is
// on screen before anything is written, and its answer decides.
TEST_F(ProblemFilesTest, ReturnInTheProblemChooserAsksBeforeSavingTheChanges) {
    const struct {
        const char* name;
        bool solving;
        int answer;
        TChangesAnswered expected;
    } cases[] = {
        {"Yes", false, QMessageBox::Yes, {3, true, L"edited"}},
        {"No", false, QMessageBox::No, {3, false, L"one"}},
        {"Cancel", false, QMessageBox::Cancel, {1, false, L"edited"}},
        {"solving, OK", true, QMessageBox::Ok, {3, true, L"edited"}},
        {"solving, Cancel", true, QMessageBox::Cancel, {1, false, L"edited"}},
    };
    const auto fixtureHook = TMainWindow::s_messageBoxHook;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = OpenChooserFile();
        const std::string before = ReadText(file);
        std::vector<bool> writtenAtQuestion;
        TMainWindow::s_messageBoxHook = [&](const QString& text, const QString& caption, int icon, int buttons) {
            writtenAtQuestion.push_back(ReadText(file) != before);
            return fixtureHook(text, caption, icon, buttons);
        };
        m_window->OnCommand(634); // Ctrl+G
        QComboBox* chooser = ProblemSelectorBox();
        ASSERT_NE(chooser, nullptr);
        ASSERT_TRUE(m_boxes.empty());
        CurrentProblem()->m_description = L"edited";
        if (c.solving) SetProblemSolving(true, 1);

        m_answers = {c.answer};
        chooser->setEditText(QStringLiteral("3"));
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
        QApplication::sendEvent(chooser->lineEdit(), &enter);
        SetProblemSolving(false, 1);
        TMainWindow::s_messageBoxHook = fixtureHook;

        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"There are changes in the current problem.\nDo you want to save them?");
        EXPECT_EQ(m_boxes[0].buttons, c.solving ? int(QMessageBox::Ok | QMessageBox::Cancel)
                                                : int(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel));
        EXPECT_EQ(writtenAtQuestion, std::vector<bool>{false});
        ExpectChangesAnswered(file, before, c.expected);
        DiscardProblemChanges(); // the next case opens its file without a question
        m_boxes.clear();
        m_answers.clear();
    }
}

// Ctrl+G, a number and Return typed as one gesture, through the window's
// own key path, with the program's real question box: the question about
// the changes comes after the Return, so no key typed ahead answers it, and
// its answer decides. An unchanged problem goes there without a question.
TEST_F(ProblemFilesTest, KeysTypedAheadIntoTheProblemChooserNeverAnswerTheChangesQuestion) {
    const struct {
        const char* name;
        bool changed;
        int answer;
        TChangesAnswered expected;
    } cases[] = {
        {"changed, No", true, QMessageBox::No, {3, false, L"one"}},
        {"changed, Yes", true, QMessageBox::Yes, {3, true, L"edited"}},
        {"changed, Cancel", true, QMessageBox::Cancel, {1, false, L"edited"}},
        {"unchanged", false, 0, {3, false, L"one"}},
    };
    m_window->show();
    const auto fixtureHook = TMainWindow::s_messageBoxHook;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path file = OpenChooserFile();
        m_window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(m_window.get()));
        const std::string before = ReadText(file);
        if (c.changed) CurrentProblem()->m_description = L"edited";
        ASSERT_EQ(IsProblemModified(), c.changed);
        TMainWindow::s_messageBoxHook = nullptr;

        // Each key goes to the window that takes it when it comes (a box
        // shown takes the keys), each as soon as the one before is handled
        // or waits in a box: none waits for a question.
        const std::vector<std::pair<Qt::Key, Qt::KeyboardModifiers>> keys = {
            {Qt::Key_G, Qt::ControlModifier}, {Qt::Key_3, Qt::NoModifier}, {Qt::Key_Return, Qt::NoModifier}};
        size_t started = 0, handled = 0;
        int delivering = 0;
        auto typist = std::make_unique<QObject>(); // its timers end with it
        std::function<void()> typeNext = [&] {
            if (started == keys.size()) return;
            QWidget* box = QApplication::activeModalWidget();
            const bool waitsInABox = box && box->isVisible();
            if (delivering > 0 && !waitsInABox) {
                QTimer::singleShot(0, typist.get(), typeNext);
                return;
            }
            const auto [key, modifiers] = keys[started++];
            QTimer::singleShot(0, typist.get(), typeNext);
            QWindow* target = waitsInABox ? box->windowHandle() : QGuiApplication::focusWindow();
            ++delivering;
            QTest::keyClick(target ? target : m_window->windowHandle(), key, modifiers);
            --delivering;
            ++handled;
        };
        // The box is answered once every key has come.
        std::vector<std::wstring> questions;
        QTimer answerer;
        QObject::connect(&answerer, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (started < keys.size() || !box || !box->isVisible()) return;
            questions.push_back(box->text().toStdWString());
            if (QAbstractButton* button = box->button(QMessageBox::StandardButton(c.answer)))
                button->click();
            else
                box->reject();
        });
        answerer.start(5);
        QTimer::singleShot(0, typist.get(), typeNext);
        QElapsedTimer waited;
        waited.start();
        while ((handled < keys.size() || QApplication::activeModalWidget()) && waited.elapsed() < 10000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        answerer.stop();
        typist.reset();
        TMainWindow::s_messageBoxHook = fixtureHook;
        ASSERT_EQ(handled, keys.size());

        EXPECT_EQ(questions, c.changed ? std::vector<std::wstring>{L"There are changes in the current problem.\n"
                                                                   L"Do you want to save them?"}
                                       : std::vector<std::wstring>{});
        ExpectChangesAnswered(file, before, c.expected);
        EXPECT_EQ(ProblemSelectorBox(), nullptr);
        CloseProblemSelector();
        DiscardProblemChanges(); // the next case opens its file without a question
        m_boxes.clear();
    }
}

// ---- Appending and removing ----

TEST_F(ProblemFilesTest, AppendNumbersNewPositionsAfterTheHighestAndListsOtherLengths) {
    const fs::path file = Write("open.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}}));
    const fs::path other = Write("other.cp", FileText({{1, 2, kF1, "dup"},
                                                       {2, 3, kF2, "longer"},
                                                       {5, 2, kF3, "new a"},
                                                       {7, 2, kF4, "new b"}}));
    for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        SCOPED_TRACE(answer);
        Open(file);
        SetCurrentProblemByNumber(2);
        LoadProblemEditCopy(false);
        const std::string before = ReadText(file);
        m_dialogPath = other.wstring();
        m_answers = {answer};
        m_window->OnCommand(126);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"Appended problems: 2\nMoreover some problems differ only by stipulation "
                                   L"(#n): \n2 #2 vs. #3\n\nDo you want to save changes? (select 'No' to reject them)");
        EXPECT_EQ(m_boxes[0].caption, L"Question");
        EXPECT_EQ(CurrentProblem()->m_nNumber, 2u);
        if (answer == QMessageBox::No) {
            EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
            EXPECT_EQ(ReadText(file), before);
        } else {
            EXPECT_EQ(Numbers(), (std::vector<int>{1, 2, 3, 4}));
            EXPECT_EQ(PlacementOf(3), kF3);
            EXPECT_EQ(PlacementOf(4), kF4);
            EXPECT_EQ(WindowState().m_collection.m_problems.at(3)->m_nNumber, 3u);
            const std::string text = ReadText(file);
            EXPECT_NE(text.find(kF3), std::string::npos);
            EXPECT_NE(text.find("4 #2"), std::string::npos);
        }
    }
}

TEST_F(ProblemFilesTest, AppendingOnlyKnownPositionsIsAnInformation) {
    Open(Write("open.cp", FileText({{12, 3, kF1, "one"}})));
    m_dialogPath = Write("other.cp", FileText({{1, 3, kF1, "same"}, {2, 4, kF1, "same, longer"}})).wstring();
    m_window->OnCommand(126);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text,
              L"Appended problems: 0\nMoreover some problems differ only by stipulation (#n): \n12 #3 vs. #4");
    EXPECT_EQ(m_boxes[0].caption, L"Information");
    EXPECT_EQ(Numbers(), (std::vector<int>{12}));
}

// Two problems with one number: the later one opens, as the reader has it;
// the earlier is named in the same box and saved back before it, so that
// the file opens the same way again and loses nothing.
TEST_F(ProblemFilesTest, TheEarlierOfTwoProblemsWithOneNumberIsNamedAndKeptOnSave) {
    const std::string earlier = "1 #2\n{\n\tDescription: earlier\n\tFEN: " + std::string(kF1) + "\n}";
    const fs::path file =
        Write("twice.cp", "UTF-8\n" + earlier + "\n" + FileText({{9, 2, kF2, "nine"}, {1, 2, kF3, "later"}}).substr(6));
    m_dialogPath = file.wstring();
    m_window->OnCommand(122);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 9}));
    EXPECT_EQ(WindowState().m_collection.m_problems.at(1)->m_description, L"later");
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"These problems were not loaded; saving keeps their texts in the file as they "
                               L"are:\nProblem 1, line 2: The problem at line 12 has the same number; that later "
                               L"one is loaded.\n");
    m_boxes.clear();

    m_window->OnCommand(123);
    const std::string saved = ReadText(file);
    const size_t kept = saved.find(earlier), later = saved.find("Description: later");
    ASSERT_NE(kept, std::string::npos) << saved;
    EXPECT_LT(kept, later) << saved;
    m_dialogPath = file.wstring();
    m_window->OnCommand(122);
    EXPECT_EQ(WindowState().m_collection.m_problems.at(1)->m_description, L"later");
    ASSERT_EQ(WindowState().m_collection.m_skipped.size(), 1u);
    EXPECT_EQ(WindowState().m_collection.m_skipped[0].m_sText, earlier);
}

// A refused problem keeps its place on saving: problem 2 of three, whose
// piece list the reader cannot take, is written back between 1 and 3.
TEST_F(ProblemFilesTest, ARefusedProblemIsSavedBackBetweenItsNeighbours) {
    const std::string refused = "2 #2\n{\n\tDescription: two\n\tWhite: Kf6, Xf7\n\tBlack: Kh8\n}";
    const std::string first = FileText({{1, 2, kF1, "one"}});
    const fs::path file = Write("three.cp", first + refused + "\n" + FileText({{3, 2, kF2, "three"}}).substr(6));
    m_dialogPath = file.wstring();
    m_window->OnCommand(122);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 3}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text.rfind(L"These problems were not loaded; saving keeps their texts in the file as they "
                                    L"are:\nProblem 2, line ",
                                    0),
              0u)
        << m_boxes[0].text;
    m_boxes.clear();

    ASSERT_EQ(CurrentProblem()->m_nNumber, 1u);
    CurrentProblem()->m_description = L"changed";
    m_window->OnCommand(638);
    EXPECT_TRUE(m_boxes.empty());
    const std::string saved = ReadText(file);
    const size_t one = saved.find("Description: changed"), two = saved.find(refused),
                 three = saved.find("Description: three");
    ASSERT_NE(one, std::string::npos) << saved;
    ASSERT_NE(two, std::string::npos) << saved;
    ASSERT_NE(three, std::string::npos) << saved;
    EXPECT_LT(one, two) << saved;
    EXPECT_LT(two, three) << saved;
}

// A refused problem of the other file is named and the others are appended.
TEST_F(ProblemFilesTest, AppendingReadsPastARefusedProblemOfTheOtherFile) {
    Open(Write("open.cp", FileText({{1, 2, kF1, "one"}})));
    m_dialogPath = Write("other.cp", FileText({{1, 2, kF2, "two"}, {2, 2, "8/8/8/8/8/8/8/K6R", "no kings"},
                                               {3, 2, kF3, "three"}}))
                       .wstring();
    m_answers = {QMessageBox::Ok, QMessageBox::No};
    m_window->OnCommand(126);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].text, L"These problems of the other file were not read:\nProblem 2, line 10: Improper "
                               L"FEN code: No black king.\n");
    EXPECT_EQ(m_boxes[0].caption, L"Information");
    EXPECT_EQ(m_boxes[1].text.rfind(L"Appended problems: 2", 0), 0u) << m_boxes[1].text;
}

TEST_F(ProblemFilesTest, RemoveKeepsTheCurrentProblemAndNoPutsTheOthersBack) {
    const fs::path file = Write("open.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}, {3, 2, kF3, "three"}}));
    const fs::path other = Write("other.cp", FileText({{8, 5, kF3, "x"}, {9, 2, kF1, "y"}}));
    for (const int answer : {int(QMessageBox::No), int(QMessageBox::Yes)}) {
        SCOPED_TRACE(answer);
        Open(file);
        m_dialogPath = other.wstring();
        m_answers = {answer};
        m_window->OnCommand(128);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"Removed problems: 1\nWarning: the current problem cannot be removed.\n\nDo you "
                                   L"want to save changes? (select 'No' to reject them)");
        EXPECT_EQ(CurrentProblem()->m_nNumber, 1u);
        EXPECT_EQ(Numbers(), answer == QMessageBox::No ? (std::vector<int>{1, 2, 3}) : (std::vector<int>{1, 2}));
        EXPECT_EQ(ReadText(file).find(kF3) == std::string::npos, answer == QMessageBox::Yes);
    }
}

// The window runs queued tasks while its dialogs are open (a solving
// thread shows its key, the regression test moves on): the problem current
// when the other file has been read is the one kept.
TEST_F(ProblemFilesTest, RemoveKeepsTheProblemThatIsCurrentWhenTheOtherFileIsRead) {
    Open(Write("open.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}})));
    const std::wstring other = Write("other.cp", FileText({{9, 2, kF2, "y"}})).wstring();
    g_fileDialogHook = [other](bool, const std::wstring&) {
        SetCurrentProblemByNumber(2);
        return other;
    };
    m_window->OnCommand(128);
    ASSERT_NE(CurrentProblem(), nullptr);
    EXPECT_EQ(CurrentProblem()->m_nNumber, 2u);
    EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text,
              L"Removed problems: 0\nWarning: the current problem cannot be removed.");
}

TEST_F(ProblemFilesTest, AnUnreadableOtherFileLeavesTheCollection) {
    Open(Write("open.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}})));
    m_dialogPath = (m_dir / "missing.cp").wstring();
    for (int id : {126, 128}) {
        m_boxes.clear();
        m_window->OnCommand(id);
        ASSERT_EQ(m_boxes.size(), 1u) << id;
        EXPECT_EQ(m_boxes[0].caption, L"An error occurred");
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
    }
}

// A FIFO or a device chosen in the window's file commands (open, remove,
// append, tag import) gives its box at once and leaves the open file: no
// command waits for a writer or reads a device.
TEST_F(ProblemFilesTest, AFifoOrADeviceIsRefusedWithoutWaiting) {
    const fs::path open = Write("open.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}}));
    const fs::path fifo = m_dir / "pipe.cp", zero = m_dir / "zero.cp", null = m_dir / "null.cp";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", zero);
    fs::create_symlink("/dev/null", null);
    // Should a command block on the FIFO, a writer that comes and goes ends
    // the wait, so the test fails instead of hanging.
    std::atomic<bool> done{false}, blocked{false};
    std::thread watchdog([&] {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done.load()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < limit) continue;
            const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer >= 0) {
                blocked = true;
                ::close(writer);
            }
        }
    });
    struct TJoin {
        std::atomic<bool>& done;
        std::thread& thread;
        ~TJoin() {
            done = true;
            thread.join();
        }
    } join{done, watchdog};
    SetProblemFileLimitForTest(1000);
    Open(open);
    const struct {
        int command;
        fs::path path;
        std::wstring box;
    } cases[] = {
        {122, fifo, L"This is not a regular file: " + fifo.wstring()},
        {122, zero, L"This is not a regular file: " + zero.wstring()},
        {126, fifo, L"This is not a regular file: " + fifo.wstring()},
        {128, zero, L"This is not a regular file: " + zero.wstring()},
        {163, fifo, L"Error reading file."},
        {163, null, L"Error reading file."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + " " + c.path.string());
        m_boxes.clear();
        m_dialogPath = c.path.wstring();
        m_window->OnCommand(c.command);
        EXPECT_EQ(m_boxes.size(), 1u);
        if (!m_boxes.empty()) EXPECT_EQ(m_boxes[0].text, c.box);
        EXPECT_EQ(Numbers(), (std::vector<int>{1, 2}));
        EXPECT_EQ(WindowState().m_collection.m_path, open.wstring());
    }
    SetProblemFileLimitForTest(0);
    EXPECT_EQ(GetFileLastWriteTime(fifo.wstring()), 0u);
    EXPECT_FALSE(blocked.load()) << "a command waited for a writer of the FIFO";
}

// ---- Solver threads and the file commands ----

// A stand-in solver thread: runs until its problem is asked to stop, then
// still reads the problem a little while before it ends.
std::atomic<TChessProblem*> g_pStandInProblem{nullptr};
std::atomic<bool> g_bStandInSawStop{false};
std::atomic<bool> g_bStandInEnded{false};

void StandInSolver() {
    TChessProblem* problem = g_pStandInProblem.load();
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (problem->m_nRunState.load() != RS_STOP && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    g_bStandInSawStop = problem->m_nRunState.load() == RS_STOP;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    SetProblemSolving(false, int(problem->m_nNumber));
    g_bStandInEnded = true;
}

TEST_F(ProblemFilesTest, ReplacingProblemsStopsAndWaitsForTheSolverThreads) {
    const fs::path first = Write("first.cp", FileText({{1, 2, kF1, "one"}}));
    const fs::path second = Write("second.cp", FileText({{1, 2, kF2, "two"}}));
    Open(first);

    // Declining the stop question keeps everything.
    SetProblemSolving(true, 1);
    m_dialogPath = second.wstring();
    m_answers = {QMessageBox::No};
    m_window->OnCommand(122);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"All pending threads of mate search will be stopped.\nDo you want to continue?");
    EXPECT_EQ(WindowState().m_collection.m_path, first.wstring());

    auto record = std::make_shared<TSolverThreadRecord>();
    record->m_nNumber = 1;
    record->m_keepAlive = WindowState().m_collection.m_problems.at(1);
    record->m_pProblem = record->m_keepAlive.get();
    record->m_pfnProc = &StandInSolver;
    g_pStandInProblem = record->m_pProblem;
    g_bStandInSawStop = false;
    g_bStandInEnded = false;
    ASSERT_TRUE(StartSolverThread(record, size_t(1) << 20, 1));
    record.reset();
    m_boxes.clear();
    m_window->OnCommand(122);
    EXPECT_EQ(m_boxes.size(), 1u); // the stop question, answered Yes
    EXPECT_TRUE(g_bStandInSawStop);
    EXPECT_TRUE(g_bStandInEnded);
    EXPECT_EQ(CountSolverThreads(-1), 0u);
    EXPECT_EQ(WindowState().m_collection.m_path, second.wstring());
    EXPECT_EQ(PlacementOf(1), kF2);
    SetProblemSolving(false, 1);
}

// ---- Tags ----

TEST_F(ProblemFilesTest, ImportedTagsComeOnlyFromTagBlocks) {
    {
        std::lock_guard<std::mutex> hold(g_allTagNamesLock);
        g_allTagNames.clear();
    }
    m_dialogPath = Write("tags.cp", "UTF-8\r\n//#TAGS\r\n//#Zugzwang\r\n//#Échec\r\nplain\r\n//#NotTag\r\n"
                                    "//#TAGS \n//#NotTagEither\n1 #2\n//#TAGS\n//#Battery\n")
                       .wstring();
    m_window->OnCommand(163);
    {
        std::lock_guard<std::mutex> hold(g_allTagNamesLock);
        EXPECT_EQ(g_allTagNames, (std::set<std::wstring>{L"Zugzwang", L"Échec", L"Battery"}));
    }
    m_dialogPath = (m_dir / "missing.cp").wstring();
    m_window->OnCommand(163);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"Error reading file.");
}

// A language switch translates the open file's tags and keeps the names read
// from other files: the selector still offers them.
TEST_F(ProblemFilesTest, LanguageSwitchKeepsTheTagNamesReadFromOtherFiles) {
    const TThemeTable savedThemes = g_problemThemes;
    g_problemThemes = {{L"wahadło", L"pendulum", L"маятник"}, {L"roszada", L"castling", L"рокіровка"}};
    for (auto& set : g_aThemeNameSets) set.clear();
    IndexThemeTable(g_problemThemes, g_aThemeNameSets);
    {
        std::lock_guard<std::mutex> hold(g_allTagNamesLock);
        g_allTagNames.clear();
    }
    m_window->m_fnMenuLanguageChanged = [](int languageId) { TranslateOpenProblems(languageId); };
    m_window->BuildMenus();
    Open(Write("open.cp", FileText({{1, 2, kF1, "one"}, {2, 2, kF2, "two"}})));
    TChessProblem& other = *WindowState().m_collection.m_problems.at(2);
    other.m_tags = {L"pendulum"};
    AddToAllTagNames(L"pendulum");
    m_dialogPath = Write("tags.cp", "UTF-8\n//#TAGS\n//#Battery\n//#castling\n").wstring();
    m_window->OnCommand(163);
    ASSERT_TRUE(m_boxes.empty());

    LanguageId = 0;
    m_window->BuildMenus();
    EXPECT_EQ(other.m_tags, TTagSet{L"wahadło"});
    m_window->OnCommand(161);
    QComboBox* box = TagSelectorBox();
    ASSERT_NE(box, nullptr);
    std::set<std::wstring> offered;
    for (int i = 0; i < box->count(); ++i) offered.insert(box->itemText(i).toStdWString());
    CloseTagSelector();
    // Only the file's own tags are translated; names read elsewhere stay as read.
    EXPECT_EQ(offered, (std::set<std::wstring>{L"wahadło", L"Battery", L"castling"}));

    g_problemThemes = savedThemes;
    for (auto& set : g_aThemeNameSets) set.clear();
    IndexThemeTable(g_problemThemes, g_aThemeNameSets);
    std::lock_guard<std::mutex> hold(g_allTagNamesLock);
    g_allTagNames.clear();
}

// ---- Variants ----

TVariantMove Entry(uint8_t from, uint8_t to, const char* text, const wchar_t* comment = L"") {
    return TVariantMove{TChessMove{from, to, 0, 0}, text, comment};
}

TEST(ProblemVariants, MirroringSwapsFilesAndStopsAtCastling) {
    TProblemVariant plain{L"A", {Entry(12, 28, "e2-e4"), Entry(7, 56, "Qh1:a8")}};
    EXPECT_TRUE(plain.MirrorFiles());
    ASSERT_EQ(plain.m_moves.size(), 2u);
    EXPECT_EQ(plain.m_moves[0].m_sText, "d2-d4");
    EXPECT_EQ(plain.m_moves[0].m_move.m_nFrom, 11);
    EXPECT_EQ(plain.m_moves[0].m_move.m_nTo, 27);
    EXPECT_EQ(plain.m_moves[1].m_sText, "Qa1:h8");
    EXPECT_EQ(plain.m_moves[1].m_move.m_nFrom, 0);
    EXPECT_EQ(plain.m_moves[1].m_move.m_nTo, 63);

    TVariantMap map;
    map[L"A"] = {L"A", {Entry(12, 28, "e2-e4"), Entry(4, 6, "0-0"), Entry(51, 35, "d7-d5")}};
    map[L"B"] = {L"B", {Entry(1, 18, "Nb1-c3")}};
    EXPECT_FALSE(MirrorVariantMap(map));
    ASSERT_EQ(map[L"A"].m_moves.size(), 1u);
    EXPECT_EQ(map[L"A"].m_moves[0].m_sText, "d2-d4");
    EXPECT_EQ(map[L"B"].m_moves[0].m_sText, "Ng1-f3"); // mirrored after the failure
    TVariantMap empty;
    EXPECT_TRUE(MirrorVariantMap(empty));

    // A lower-case promotion letter read from a file comes back unchanged.
    TProblemVariant promotion{L"P", {Entry(52, 60, "e7-e8q")}};
    EXPECT_TRUE(promotion.MirrorFiles());
    EXPECT_EQ(promotion.m_moves[0].m_sText, "d7-d8q");
    EXPECT_TRUE(promotion.MirrorFiles());
    EXPECT_EQ(promotion.m_moves[0].m_sText, "e7-e8q");
    EXPECT_EQ(promotion.m_moves[0].m_move.m_nFrom, 52);
}

TEST(ProblemVariants, EqualityByMovesOrByTextsAndComments) {
    const TProblemVariant a{L"A", {Entry(12, 28, "e2-e4", L"good")}};
    TProblemVariant otherText = a;
    otherText.m_moves[0].m_sText = "e4";
    TProblemVariant otherComment = a;
    otherComment.m_moves[0].m_sComment = L"bad";
    TProblemVariant otherName = a;
    otherName.m_sName = L"B";
    EXPECT_TRUE(a == otherText);
    EXPECT_FALSE(a.EqualsByTextAndComments(otherText, true));
    EXPECT_FALSE(a == otherComment);
    EXPECT_FALSE(a.EqualsByTextAndComments(otherComment, false));
    EXPECT_FALSE(a == otherName);
    EXPECT_TRUE(a.EqualsByTextAndComments(otherName, false));
    EXPECT_FALSE(a.EqualsByTextAndComments(otherName, true));
}

TEST(ProblemVariants, MoveCommentOfThePositionReached) {
    const TProblemVariant v{L"A", {Entry(12, 28, "e2-e4", L"first"), Entry(52, 36, "e7-e5", L"second")}};
    const struct {
        uint16_t pliesLeft;
        const wchar_t* comment;
    } cases[] = {{5, L""}, {4, L"first"}, {3, L"second"}, {2, L""}};
    for (const auto& c : cases) {
        std::wstring comment = L"stale";
        v.GetMoveComment(5, uint16_t(c.pliesLeft + 1), comment);
        EXPECT_EQ(comment, c.comment) << c.pliesLeft;
    }
}

} // namespace
