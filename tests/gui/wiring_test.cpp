/*
 * Drives a real TMainWindow against a headless host and a problem file in a temporary directory,
 * and checks what reloading, minimising and closing do. SetUp writes a one-problem file and
 * publishes the host before a test builds its window. The reload tests open the file through the
 * start-up hook, rewrite it with a later time and then reload by the file watch or by a direct
 * call. Results are read mostly from process-wide state, so the fixture resets window state, host
 * pointer and tray setting after each test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QSystemTrayIcon>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "gui/app_reload.h"
#include "gui/app_startup.h"
#include "gui/app_window_hooks.h"
#include "gui/main_window.h"
#include "gui/problem_search.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "platform/global_objects.h"
#include "online/lichess_client.h"
#include "support/counting_tablebase.h"
#include "support/tablebase_queries.h"
#include "gui/tray.h"
#include "gui/window_state.h"
#include "window_state_reset.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"

namespace {

constexpr const char* kOneProblem = "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
constexpr const char* kTwoProblems = "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n"
                                     "2 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n";

// Runs the event loop by hand, since no exec() does it here. The body comes before the test, so
// Settle() with 0 ms still makes one pass.
void Settle(int ms = 0) {
    QElapsedTimer timer;
    timer.start();
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    } while (timer.elapsed() < ms);
}

// Writes the file and moves its time clearly past the previous one.
void Rewrite(const std::filesystem::path& path, const char* text) {
    // The old time is read before the write, because writing changes it. Two rewrites thus move
    // the file from t to t+5 s and then t+10 s, whatever the clock says.
    const auto before = std::filesystem::last_write_time(path);
    std::ofstream(path, std::ios::trunc) << text;
    // The temporary stream above is closed at the end of its statement, so no late flush can
    // overwrite the time set here.
    std::filesystem::last_write_time(path, before + std::chrono::seconds(5));
}

class WiringTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time out of each other's
        // directory.
        m_dir = std::filesystem::temp_directory_path() / ("quorvane_wiring_" + std::to_string(getpid()));
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        m_path = m_dir / "problems.cp";
        std::ofstream(m_path) << kOneProblem;
        g_pWindowHost.store(&m_host);
        m_minimizeToTray = MinimizeToTray.load();
    }
    void TearDown() override {
        // The test's window is a local of the test body and is already destroyed here, so it never
        // outlives the host pointer cleared next.
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        MinimizeToTray = m_minimizeToTray;
        std::filesystem::remove_all(m_dir);
    }
    // What the start-up thread hands over for a file of the command line.
    void OpenAtStartup(TMainWindow& window) {
        // Loads the file on the test's own thread and passes it to the same hook, so no start-up
        // thread has to be awaited.
        TStartupFile file;
        LoadProblemFile(m_path, file.m_problems, false);
        file.m_path = m_path;
        MakeStartupHooks(window).m_showFile(file);
    }
    // Adds one for each question event; warnings stay in the event list but are not counted.
    size_t Questions() const {
        size_t n = 0;
        for (const auto& event : m_host.Events()) n += event.m_kind == L"question";
        return n;
    }

    THeadlessWindowHost m_host{true}; // answers Yes
    std::filesystem::path m_dir, m_path;
    uint8_t m_minimizeToTray = 2;
};

TEST_F(WiringTest, OutsideChangeIsReportedOnceAndTheReloadReplacesTheCollection) {
    TMainWindow window;
    OpenAtStartup(window);
    TMainWindowState& state = WindowState();
    ASSERT_EQ(state.m_collection.Count(), 1u);
    ASSERT_EQ(window.OutsideChangeWatch()->Path(), m_path);
    const TChessProblem* before = CurrentProblem();
    ASSERT_NE(before, nullptr);

    // The file watch itself brings the question, once.
    Rewrite(m_path, kTwoProblems);
    // Waits at most 3 s for the watch and leaves at the first question, so a quick watch costs
    // little time.
    QElapsedTimer timer;
    timer.start();
    while (Questions() == 0 && timer.elapsed() < 3000) Settle(20);
    ASSERT_EQ(Questions(), 1u);
    EXPECT_EQ(state.m_collection.Count(), 2u);
    EXPECT_NE(CurrentProblem(), before);
    // The current problem must be the new collection's own first entry, not a leftover of the
    // replaced one.
    EXPECT_EQ(CurrentProblem(), state.m_collection.m_problems.begin()->second.get());
    EXPECT_EQ(state.m_history, std::vector<int32_t>{1});
    EXPECT_FALSE(IsProblemModified());
    // Leaves the watch another 400 ms to ask again; the event total must still be 1 afterwards.
    Settle(400);
    EXPECT_FALSE(window.OutsideChangeWatch()->Poll());
    EXPECT_EQ(m_host.Events().size(), 1u);

    // Unsaved edits: only the warning, the problems in memory stay.
    state.m_editCopy.m_description += L"x";
    const TChessProblem* edited = CurrentProblem();
    Rewrite(m_path, kOneProblem);
    // Polled directly: no events run between the rewrite and this call, so the watch cannot have
    // reported the change already.
    EXPECT_TRUE(window.OutsideChangeWatch()->Poll());
    ASSERT_EQ(m_host.Events().size(), 2u);
    EXPECT_EQ(m_host.Events()[1].m_kind, L"warning");
    EXPECT_EQ(state.m_collection.Count(), 2u);
    EXPECT_EQ(CurrentProblem(), edited);
}

TEST_F(WiringTest, FailedReloadKeepsTheProblemsAndWatchesTheNewTime) {
    TMainWindow window;
    OpenAtStartup(window);
    const TChessProblem* before = CurrentProblem();
    // An empty text holds no problem, which makes the reload fail.
    Rewrite(m_path, "");
    EXPECT_FALSE(window.ReloadOpenFile());
    EXPECT_EQ(WindowState().m_collection.Count(), 1u);
    EXPECT_EQ(CurrentProblem(), before);
    EXPECT_TRUE(IsProblemModified());
    // The failed attempt re-armed the watch: the same change is not asked again.
    EXPECT_FALSE(window.OutsideChangeWatch()->Poll());
    EXPECT_EQ(Questions(), 0u);
}

// A reload shows its first problem as any other (the online tablebase is
// asked about it) and forgets what a search found in the old file.
TEST_F(WiringTest, ReloadAsksTheTablebaseAndForgetsTheSearchResults) {
    {
        // Declared before the window and so destroyed after it: the window never runs without this
        // tablebase.
        testing_support::TCountingTablebase tablebase;
        TMainWindow window;
        OpenAtStartup(window);
        // Opening the file may start a query of its own. It has to finish before the count is
        // reset, or it would be added to the reload's single request.
        ASSERT_TRUE(WaitForNoQuery());
        tablebase.ResetCount();
        // Both files begin with the same position, so a remembered answer could otherwise take the
        // place of the expected request.
        ClearLiChessAnswerMap();
        g_problemSearchResults.m_found = {1};
        g_problemSearchResults.m_nCurrent = 1;
        Rewrite(m_path, kTwoProblems);
        ASSERT_TRUE(window.ReloadOpenFile());
        ASSERT_TRUE(WaitForNoQuery());
        EXPECT_EQ(tablebase.Requests(), 1);
        EXPECT_TRUE(g_problemSearchResults.m_found.empty());
        EXPECT_EQ(g_problemSearchResults.m_nCurrent, 0u);
    }
    ResetSearchResults(g_problemSearchResults);
}

// The reload's status lines are status messages as any other: the panel
// leaves its plain text and the lines of the old file go.
TEST_F(WiringTest, AReloadSetsItsStatusAsAStatusMessage) {
    TMainWindow window;
    OpenAtStartup(window);
    // Plain text mode and two progress lines are set up first, so that the checks at the end can
    // see the reload remove them.
    SetProgressPanelPlainText(L"");
    {
        std::lock_guard<TCriticalSection> hold(g_csWindowState);
        g_aProgressLine.resize(2);
    }
    Rewrite(m_path, kTwoProblems);
    ASSERT_TRUE(window.ReloadOpenFile());
    EXPECT_EQ(GetStatusMessage(), FileOpenedStatusText(2, LanguageId.load()));
    // Taken after the window and so released before the window is destroyed.
    std::lock_guard<TCriticalSection> hold(g_csWindowState);
    EXPECT_FALSE(g_progressPanelData.m_bPlainTextMode);
    EXPECT_TRUE(g_aProgressLine.empty());
}

TEST_F(WiringTest, ShowProgramBringsTheWindowBack) {
    TMainWindow window;
    window.show();
    Settle();
    window.showMinimized();
    Settle();
    // The window is now both minimised and hidden; command 300 has to undo both.
    window.hide();
    window.OnCommand(300);
    Settle();
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

TEST_F(WiringTest, MinimiseGoesToTheTrayOnlyWhenTheSettingAsks) {
    struct TCase {
        uint8_t m_nSetting;
        bool m_bToTray; // no Ctrl held in the test
    };
    for (const TCase c : {TCase{0, false}, TCase{1, true}, TCase{2, false}}) {
        SCOPED_TRACE(int(c.m_nSetting));
        MinimizeToTray = c.m_nSetting;
        std::vector<QString> boxes;
        // Records the text and answers Ok at once, so no modal box can stop the test.
        TMainWindow::s_messageBoxHook = [&boxes](const QString& text, const QString&, int, int) {
            boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        TMainWindow window;
        window.show();
        Settle();
        window.showMinimized();
        Settle(20);
        // The hook refers to this round's boxes, so it is removed before they go out of scope.
        TMainWindow::s_messageBoxHook = nullptr;
        EXPECT_EQ(window.TrayIcon() != nullptr, c.m_bToTray);
        if (!c.m_bToTray) continue;
        // The expected result depends on the desktop the test runs on, so both outcomes are
        // covered.
        if (QSystemTrayIcon::isSystemTrayAvailable()) {
            EXPECT_FALSE(window.isVisible());
            EXPECT_TRUE(window.TrayIcon()->IsIconShown());
            window.OnCommand(300);
            Settle();
            EXPECT_FALSE(window.TrayIcon()->IsIconShown());
        } else {
            // Without a notification area the user is told and the
            // minimised window stays reachable.
            EXPECT_EQ(boxes, std::vector<QString>{QStringLiteral("Unable to Set Tray Icon")});
            EXPECT_TRUE(window.isVisible());
        }
    }
}

TEST_F(WiringTest, CloseProgramAsksOnceAndClosesTheWindow) {
    TMainWindow window;
    window.show();
    Settle();
    int asked = 0;
    bool agree = false;
    window.m_fnConfirmQuit = [&] {
        ++asked;
        return agree;
    };
    // The command and a plain close() each ask once and are refused, which gives 2 and leaves the
    // window open.
    window.OnCommand(310);
    EXPECT_TRUE(window.isVisible());
    window.close();
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(asked, 2);

    agree = true;
    // One more question, 3 in all: the command must not ask a second time when it closes the
    // window.
    window.OnCommand(310);
    Settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(asked, 3);
}

} // namespace
