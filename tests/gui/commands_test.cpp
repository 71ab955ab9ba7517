/*
 * Drives commands through TMainWindow::OnCommand and checks what comes out: handlers reached,
 * boxes shown, files opened or globals changed. The fixture installs static hooks on TMainWindow
 * that log into its vectors, so no real box or file viewer is opened. Handlers run for real unless
 * a test calls RecordHandlers, and navigation works through bindings that a fake collection fills
 * in. Language, the regression flag, the start-up directory and the window host are process-wide,
 * so what a test changes there must be put back before the next one.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMessageBox>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <tuple>
#include <vector>

#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/problem_file_paths.h"
#include "gui/register_files.h"
#include "gui/small_dialogs.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "window_state_reset.h"

namespace {

struct TBox {
    QString text, caption;
};

// Records the handlers reached and the boxes shown instead of running them.
class CommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The language is a global that tests assign to, so the value found here is kept for
        // TearDown.
        m_nSavedLanguage = LanguageId.load();
        // The returned value stands for the button pressed. Every box counts as answered with Ok
        // unless a test installs a hook of its own.
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString& caption, int, int) {
            m_boxes.push_back({text, caption});
            return int(QMessageBox::Ok);
        };
        // Returning true reports a successful open; the path is only noted down.
        TMainWindow::s_openLocalFileHook = [this](const QString& path) {
            m_opened.push_back(path);
            return true;
        };
    }
    void TearDown() override {
        // The hooks are static but their lambdas capture this fixture. Left installed, they would
        // write into a destroyed object as soon as a later test showed a box.
        TMainWindow::s_messageBoxHook = nullptr;
        TMainWindow::s_openLocalFileHook = nullptr;
        TMainWindow::s_commandHook = nullptr;
        LanguageId = m_nSavedLanguage;
        // Cleared rather than restored, so a test may leave the flag set and the next one still
        // starts with no regression test running.
        g_bRegressionTestRunning = false;
    }
    // Opt-in, because a hook that returns true takes the command and the real handler does not
    // run. Tests that check the effect of a command must not call this.
    void RecordHandlers() {
        TMainWindow::s_commandHook = [this](int id, int action, int argument) {
            m_reached.emplace_back(id, action, argument);
            return true;
        };
    }

    int m_nSavedLanguage = 1;
    std::vector<TBox> m_boxes;
    std::vector<QString> m_opened;
    // Id, action and argument of each command seen by the hook, in the order of arrival.
    std::vector<std::tuple<int, int, int>> m_reached;
};

TEST_F(CommandsTest, EveryTableIdReachesItsHandlerAndOthersAreIgnored) {
    TMainWindow window;
    RecordHandlers();
    for (const TCommandEntry& entry : CommandTable()) {
        // Emptied for each entry, so a size of one proves that this id was dispatched exactly
        // once.
        m_reached.clear();
        window.OnCommand(entry.m_nId);
        // Must be an ASSERT: the next check reads element 0, which does not exist if nothing was
        // reached.
        ASSERT_EQ(m_reached.size(), 1u) << entry.m_nId;
        EXPECT_EQ(m_reached[0], std::make_tuple(int(entry.m_nId), int(entry.m_action), int(entry.m_nArgument)))
            << entry.m_nId;
    }
    // Outside the table and its ranges nothing is reached.
    m_reached.clear();
    for (int id : {0, 119, 127, 130, 186, 696, 1899, 2064}) window.OnCommand(id);
    EXPECT_TRUE(m_reached.empty());
    // The variant list and the affinity items have ranges of their own.
    window.OnCommand(1950);
    // The record expected for this id has -1 in place of a table action, and the argument 5, which
    // is what 2005 leaves when counted from 2000.
    window.OnCommand(2005);
    ASSERT_EQ(m_reached.size(), 2u);
    EXPECT_EQ(m_reached[0], std::make_tuple(1950, int(TCommandAction::NotAvailable), 0));
    EXPECT_EQ(m_reached[1], std::make_tuple(2005, -1, 5));
}

TEST_F(CommandsTest, UnboundCommandSaysSoInTheCurrentLanguage) {
    TMainWindow window;
    // Every command of the table is bound by now: unbind one to reach the
    // note a command without a handler shows.
    int unbound = -1;
    // Takes the first entry whose action is NotAvailable, so the test does not depend on a fixed
    // id. The -1 survives only if the table has no such entry, and the ASSERT below then stops the
    // test.
    for (const TCommandEntry& entry : CommandTable())
        if (entry.m_action == TCommandAction::NotAvailable) {
            unbound = entry.m_nId;
            break;
        }
    ASSERT_NE(unbound, -1);
    // Binding a null handler is how a binding is removed; the next line confirms it before the
    // note is tested.
    window.BindCommand(unbound, nullptr);
    ASSERT_FALSE(window.IsCommandBound(unbound));
    const std::tuple<int, const char*, const wchar_t*> cases[] = {
        {0, "Ta funkcja nie jest jeszcze dostępna.", L"Informacja"},
        {1, "This function is not available yet.", L"Information"},
        {2, "Ця функція ще недоступна.", L"Інформація"},
    };
    for (const auto& [language, text, caption] : cases) {
        // One window serves all the languages, so a text fixed when the window was built would
        // fail here. It has to be chosen when the command arrives.
        LanguageId = language;
        m_boxes.clear();
        window.OnCommand(unbound);
        // Without this check an empty list would let the loop below pass without comparing
        // anything.
        ASSERT_EQ(m_boxes.size(), 1u);
        for (const TBox& box : m_boxes) {
            EXPECT_EQ(box.text, QString::fromUtf8(text));
            EXPECT_EQ(box.caption, QString::fromWCharArray(caption));
        }
    }
    // Commands without a command show nothing.
    m_boxes.clear();
    // These ids have no handler either, yet they must stay silent instead of showing the note.
    window.OnCommand(CMD_NO_COMMAND_CTRL_P);
    window.OnCommand(CMD_HELPMATE);
    EXPECT_TRUE(m_boxes.empty());
    // A bound command runs its handler instead of the note; unbinding
    // brings the note back.
    int calls = 0;
    // The handler refers to a local counter that is destroyed before the window, and the second
    // unbinding takes it out again in time.
    window.BindCommand(unbound, [&calls] { ++calls; });
    window.OnCommand(unbound);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(m_boxes.empty());
    window.BindCommand(unbound, nullptr);
    window.OnCommand(unbound);
    // The count staying at 1 shows that the handler is really gone, and the single box that the
    // note took its place.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(m_boxes.size(), 1u);
}

// A collection of problems 3, 5 and 8 with a viewing history, standing in
// for the window state.
struct TFakeProblems {
    // Ascending order matters, since front and back serve as the first and last problem numbers
    // and neighbours as previous and next.
    std::vector<int> numbers{3, 5, 8};
    int current = 3;
    // The history begins with the problem already shown, so going back after one step has
    // somewhere to go.
    std::vector<int> history{3};
    int historyIndex = 0;

    // The lambdas capture this object, so it must stay alive and in place for as long as commands
    // are sent to the window.
    void Bind(TMainWindow& window) {
        auto& b = window.m_commandBindings;
        b.navigateToProblem = [this](int target, bool byNumber, bool record, bool) {
            // The target has two meanings: a problem number when byNumber is set, otherwise an
            // offset from the current problem.
            if (byNumber) {
                current = target;
            } else {
                auto it = std::find(numbers.begin(), numbers.end(), current);
                const int index = int(it - numbers.begin()) + target;
                // Adding the size before the remainder makes the ends wrap. From 3 a step of -1
                // gives (-1 + 3) % 3 = 2, problem 8; from 8 a step of +1 gives (3 + 3) % 3 = 0,
                // problem 3. An offset that takes the index below -3 would still come out
                // negative.
                current = numbers[(index + int(numbers.size())) % int(numbers.size())];
            }
            if (record) {
                // A recorded visit drops whatever lay ahead of the current history position, then
                // becomes the newest entry.
                history.resize(historyIndex + 1);
                history.push_back(current);
                historyIndex = int(history.size()) - 1;
            }
        };
        b.firstProblemNumber = [this] { return numbers.front(); };
        b.lastProblemNumber = [this] { return numbers.back(); };
        b.stepViewingHistory = [this](int delta) {
            const int index = historyIndex + delta;
            // Past either end the index stays as it was and -1 is returned, which is no problem
            // number here.
            if (index < 0 || index >= int(history.size())) return -1;
            historyIndex = index;
            return history[index];
        };
    }
};

TEST_F(CommandsTest, NavigationChangesTheShownProblem) {
    TMainWindow window;
    TFakeProblems problems;
    problems.Bind(window);
    // command -> problem shown afterwards
    const std::pair<int, int> steps[] = {
        {CMD_NEXT_PROBLEM, 5},     {688, 8},   {CMD_PREVIOUS_PROBLEM, 5}, {CMD_FIRST_PROBLEM, 3},
        {686, 8},                  {CMD_HISTORY_BACK, 3}, {CMD_HISTORY_BACK, 5},
        {CMD_HISTORY_FORWARD, 3},  {CMD_HISTORY_FORWARD, 8}, {CMD_HISTORY_FORWARD, 8},
        {689, 5},
    };
    // The order of the steps matters. The first five build the history 3, 5, 8, 5, 3, 8, so two
    // steps back show 3 and then 5. If history steps were recorded themselves, the second would
    // show 3 again. The third step forward finds nothing newer and stays on 8.
    for (const auto& [id, shown] : steps) {
        window.OnCommand(id);
        EXPECT_EQ(problems.current, shown) << "after command " << id;
    }
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(CommandsTest, LanguageCommandsSwitchUnlessARegressionTestRuns) {
    TMainWindow window;
    int menuRefreshes = 0;
    // Counts the menu updates, so the test can tell a switch that went through from one that was
    // refused.
    window.m_commandBindings.updateMenuState = [&] { ++menuRefreshes; };
    // English comes last on purpose: the refused switch to Polish (0) below is visible only if the
    // language is something else, here 1.
    const std::pair<int, int> cases[] = {{CMD_LANGUAGE_POLISH, 0}, {CMD_LANGUAGE_UKRAINIAN, 2}, {CMD_LANGUAGE_ENGLISH, 1}};
    for (const auto& [id, language] : cases) {
        window.OnCommand(id);
        EXPECT_EQ(LanguageId.load(), language);
    }
    EXPECT_EQ(menuRefreshes, 3);

    g_bRegressionTestRunning = true;
    window.OnCommand(CMD_LANGUAGE_POLISH);
    EXPECT_EQ(LanguageId.load(), 1);
    // Still three: a refused switch must not refresh the menus either.
    EXPECT_EQ(menuRefreshes, 3);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QString("Language cannot be changed during regression test."));
}

// The readme and the manual are the start-up directory's; a failure to open
// one shows nothing.
TEST_F(CommandsTest, HelpFilesAreOpenedFromTheStartupDirectoryWithoutABoxOnFailure) {
    namespace fs = std::filesystem;
    // The start-up directory is global, so it is kept here and set again at the end.
    const fs::path savedStartup = GetStartupDirectory();
    // The process id keeps test processes running at the same time out of each other's directory;
    // remove_all then clears what an earlier process with the same id may have left.
    const fs::path startup = fs::temp_directory_path() / ("quorvane_help_" + std::to_string(getpid()));
    fs::remove_all(startup);
    fs::create_directories(startup);
    SetStartupDirectory(startup);
    TMainWindow window;
    // Copies elsewhere (beside the program) are not looked for.
    EXPECT_FALSE(window.OpenReadme());
    EXPECT_FALSE(window.OpenQuickStartManual());
    // With the directory still empty, both calls fail before the open hook is reached.
    EXPECT_TRUE(m_opened.empty());
    // The sample path is built from the start-up directory without the file having to exist.
    EXPECT_EQ(fs::path(GetSampleProblemFilePath()), startup / "sample_problems.cp");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the command looks for it.
    std::ofstream(startup / "readme.txt") << "own copy\n";
    std::ofstream(startup / "help.png") << "page\n";
    window.OnCommand(CMD_OPEN_README);
    window.OnCommand(CMD_OPEN_MANUAL);
    ASSERT_EQ(m_opened.size(), 2u);
    EXPECT_EQ(fs::path(m_opened[0].toStdString()), startup / "readme.txt");
    EXPECT_EQ(fs::path(m_opened[1].toStdString()), startup / "help.png");
    // Now the file exists but opening it fails, the second way for OpenReadme to return false.
    TMainWindow::s_openLocalFileHook = [](const QString&) { return false; };
    EXPECT_FALSE(window.OpenReadme());
    // Covers both kinds of failure above, the missing files and the refused open.
    EXPECT_TRUE(m_boxes.empty());
    SetStartupDirectory(savedStartup);
    fs::remove_all(startup);
}

TEST_F(CommandsTest, BoardRotation) {
    TMainWindow window;
    // Compared with the value found rather than with a fixed one. The second rotation also
    // restores the global, so nothing needs cleaning up.
    const bool flipped = g_bBoardFlipped;
    window.OnCommand(CMD_ROTATE_BOARD);
    EXPECT_NE(g_bBoardFlipped, flipped);
    window.OnCommand(CMD_ROTATE_BOARD);
    EXPECT_EQ(g_bBoardFlipped, flipped);
}

TEST_F(CommandsTest, AcceleratorsReachTheTableUnlessTheirItemIsGrayed) {
    // An accelerator whose id is not in the table would produce a command that finds no entry.
    for (const TAccelerator& accelerator : AcceleratorTable())
        EXPECT_NE(FindCommand(accelerator.m_nId), nullptr) << accelerator.m_nId;

    TMainWindow window;
    RecordHandlers();
    window.m_commandBindings.isCommandEnabled = [](int id) { return id != 175; };
    // Triggers the window's own actions directly, so neither keyboard focus nor real key events
    // are needed.
    auto trigger = [&](QKeySequence key) {
        for (QAction* action : window.AcceleratorActions())
            if (action->shortcuts().contains(key)) action->trigger();
    };
    trigger(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right));
    trigger(QKeySequence(Qt::CTRL | Qt::Key_Equal));
    trigger(QKeySequence(Qt::CTRL | Qt::Key_Plus));
    trigger(QKeySequence(Qt::CTRL | Qt::Key_I));  // its menu item is grayed
    // Four keys but three records, as the grayed one is dropped. Ctrl+= and Ctrl++ are two
    // shortcuts for the same command, 168.
    ASSERT_EQ(m_reached.size(), 3u);
    EXPECT_EQ(std::get<0>(m_reached[0]), 145);
    EXPECT_EQ(std::get<0>(m_reached[1]), 168);
    EXPECT_EQ(std::get<0>(m_reached[2]), 168);
}

TEST_F(CommandsTest, ScalingWarningIsShownOnceAndTheMessageStillRuns) {
    TMainWindow window;
    g_bNonStandardScaling = true;
    g_bScalingWarningShown = false;
    // Kept and written back at the end, because the value is a setting shared with other tests.
    const uint8_t dismissed = ScalingWarningDismissed.load();
    ScalingWarningDismissed = 0;
    TMainWindow::s_messageBoxHook = [this](const QString& text, const QString& caption, int, int) {
        m_boxes.push_back({text, caption});
        return int(QMessageBox::Yes);
    };
    QEvent first(QEvent::WindowActivate), second(QEvent::WindowActivate);
    // sendEvent delivers before it returns, so a box caused by the first activation is already
    // noted when the second one is sent.
    QCoreApplication::sendEvent(&window, &first);
    QCoreApplication::sendEvent(&window, &second);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.startsWith("It looks like non-standard display scaling is on"));
    g_bNonStandardScaling = false;
    ScalingWarningDismissed = dismissed;
}

}  // namespace

namespace {

// The register-file and regression-test texts follow the language like
// every other text of the window.
TEST_F(CommandsTest, RegisterAndRegressionTextsComeInEachLanguage) {
    namespace fs = std::filesystem;
    const fs::path savedStartup = GetStartupDirectory();
    const fs::path startup = fs::temp_directory_path() / ("quorvane_texts_" + std::to_string(getpid()));
    fs::remove_all(startup);
    fs::create_directories(startup);
    SetStartupDirectory(startup);
    ResetWindowState();
    auto problem = std::make_shared<TChessProblem>();
    problem->m_nNumber = 4;
    // Stored under its own number, since the next line selects the problem by that number.
    WindowState().m_collection.m_problems[4] = problem;
    SetCurrentProblemByNumber(4);
    // The save finds its default file there already.
    const fs::path dump = GetDefaultRegisterFileName(*problem);
    // A file stream does not create directories, so the parent has to exist before the file is
    // written.
    fs::create_directories(dump.parent_path());
    std::ofstream(dump) << "old";
    // Dialogs are answered with 1 at once, the value of QDialog::Accepted, and none is opened.
    g_fnRunDialog = [](QDialog&) { return 1; };
    // The host lives on this test's stack, so the global pointer to it is cleared before the test
    // returns.
    THeadlessWindowHost host(false);
    g_pWindowHost.store(&host);
    // Cancel ends the regression question without a run and declines to overwrite the file.
    TMainWindow::s_messageBoxHook = [&](const QString& text, const QString&, int, int) {
        m_boxes.push_back({text, QString()});
        return int(QMessageBox::Cancel);
    };
    struct TCase {
        int language;
        const char *pending, *question, *loading, *overwrite;
    } const cases[] = {
        {0, "Rozwiązywanie w toku.", "Testy regresyjne są zwykle czasochłonne", "Wczytywanie pliku...",
         "Plik już istnieje. Czy chcesz go nadpisać?"},
        {1, "Solving is pending.", "Regression tests are usually a time-consuming operation", "Loading file...",
         "The file already exists. Do you want to overwrite it?"},
        {2, "Розв'язування триває.", "Регресійні тести зазвичай тривають довго", "Завантаження файлу...",
         "Файл уже існує. Ви хочете перезаписати його?"},
    };
    TMainWindow window;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        m_boxes.clear();
        // With the flag set, command 184 takes a test to be running already and shows the pending
        // text.
        g_bRegressionTestRunning = true;
        window.OnCommand(184);
        g_bRegressionTestRunning = false;
        window.OnCommand(184); // asks, and the Cancel ends it
        // The file must be missing for the load and present for the save, hence removed here and
        // written again before command 178.
        fs::remove(dump);
        window.OnCommand(179); // a missing file leaves the status that names the read
        EXPECT_EQ(QString::fromStdWString(GetStatusMessage()), QString::fromUtf8(c.loading));
        std::ofstream(dump) << "old";
        window.OnCommand(178);
        // One box from each of the two 184 commands and one from the save, in that order. The
        // failed load shows none and is seen only in the status text.
        ASSERT_EQ(m_boxes.size(), 3u);
        EXPECT_EQ(m_boxes[0].text, QString::fromUtf8(c.pending));
        // Only the beginning is compared, because the question goes on after it.
        EXPECT_TRUE(m_boxes[1].text.startsWith(QString::fromUtf8(c.question))) << m_boxes[1].text.toStdString();
        EXPECT_EQ(m_boxes[2].text, QString::fromUtf8(c.overwrite));
    }
    EXPECT_FALSE(g_bRegressionTestRunning.load());
    g_fnRunDialog = nullptr;
    g_pWindowHost.store(nullptr);
    SetStatusMessage(L"");
    ResetWindowState();
    SetStartupDirectory(savedStartup);
    fs::remove_all(startup);
}

} // namespace
