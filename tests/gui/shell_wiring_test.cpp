/*
 * Checks how the main window, its menus and the start-up thread work together, with a headless
 * window host in place of a real desktop. The fixture writes a small problem file into a directory
 * of its own and swaps global state (language, theme table, start-up directory, window host),
 * which it puts back after the test. The window tests drive the start-up hooks directly on the
 * test's thread. The start-up tests instead run the thread with recording hooks and compare the
 * list of steps once it has been joined. The affinity tests compare the check marks in the menu
 * with processor masks, bit for bit.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QMenu>
#include <QMessageBox>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <mutex>
#include <string>
#include <stdexcept>
#include <thread>
#include <unistd.h>
#include <vector>

#include "gui/app_startup.h"
#include "gui/app_window_hooks.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "online/lichess_client.h"
#include "problem/autosave.h"
#include "problem/solve_problem.h"
#include "support/counting_tablebase.h"
#include "support/tablebase_queries.h"
#include "gui/window_state.h"
#include "window_state_reset.h"
#include "platform/file_ops.h"
#include "platform/process_control.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/tags_variants.h"
#include "solver/processor_count.h"

namespace fs = std::filesystem;

namespace {

// Content for the start-up file. Some cases write an empty string instead, which holds no problem
// and makes the start-up fall back to the default one.
constexpr const char* kOneProblem = "1 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";

// Runs the start-up thread to its end (at most about five seconds).
void RunStartupThread(const TStartupOptions& options, const TStartupHooks& hooks, TWindowHost& host) {
    // Hooks in the tests capture locals by reference, so the thread has to be joined before this
    // returns.
    TStartupThread startup;
    startup.Start(options, hooks, host, L"title");
    for (int i = 0; i < 5000 && !startup.Finished(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    startup.Join();
}

// A window opened on a one-problem file through the start-up hooks, with
// its settings file in a fresh directory.
class ShellWiringTest : public ::testing::Test {
protected:
    // Globals are saved before anything is changed. The directory name joins the process id and
    // the test name, so test processes running side by side do not share files; whatever an
    // earlier process with the same id left behind is removed first.
    void SetUp() override {
        m_savedLanguage = LanguageId.load();
        m_savedStartup = GetStartupDirectory();
        m_savedThemes = g_problemThemes;
        m_dir = fs::temp_directory_path() / ("quorvane_gaps_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        SetStartupDirectory(m_dir);
        m_path = m_dir / "problems.cp";
        std::ofstream(m_path) << kOneProblem;
        // The global points into the fixture, so TearDown has to clear it before the fixture is
        // destroyed.
        g_pWindowHost.store(&m_host);
    }
    // Runs also after a failed ASSERT has left the test body early. The message box hook is
    // cleared here for that case, since it refers to a vector local to the test. The theme table
    // is put back before it is indexed, and the name sets are emptied in between, so that no name
    // a test indexed remains in them.
    void TearDown() override {
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        TMainWindow::s_messageBoxHook = nullptr;
        g_problemThemes = m_savedThemes;
        for (auto& set : g_aThemeNameSets) set.clear();
        IndexThemeTable(g_problemThemes, g_aThemeNameSets);
        LanguageId = m_savedLanguage;
        SetStartupDirectory(m_savedStartup);
        fs::remove_all(m_dir);
    }
    // Calls three start-up hooks in the order in which the start-up thread runs them: show the
    // file, build the menus, allow their state. No thread is involved, so the window is ready when
    // this returns.
    TStartupHooks Open(TMainWindow& window) {
        TStartupHooks hooks = MakeStartupHooks(window);
        TStartupFile file;
        LoadProblemFile(m_path, file.m_problems, false);
        file.m_path = m_path;
        hooks.m_showFile(file);
        hooks.m_buildMenus();
        hooks.m_allowMenuState();
        return hooks;
    }
    // An id without an action counts as disabled, so false covers both a greyed item and an absent
    // one.
    static bool Enabled(TMainWindow& window, int id) {
        QAction* action = window.Menus()->MenuBarAction(id);
        return action && action->isEnabled();
    }
    // Turns the check marks back into a processor mask: the item at kAffinityItemBase + i gives
    // bit i. Marks on the items 0, 1 and 3 give 0b1011; a processor without an item leaves its bit
    // clear.
    static uint64_t CheckedAffinity(TMainWindow& window) {
        uint64_t mask = 0;
        // Goes over the full width of the mask. The shift below needs the 64-bit one, as an int
        // could not be shifted as far as 63.
        for (int i = 0; i < 64; ++i)
            if (QAction* action = window.Menus()->MenuBarAction(kAffinityItemBase + i); action && action->isChecked())
                mask |= uint64_t(1) << i;
        return mask;
    }

    THeadlessWindowHost m_host{true};
    int32_t m_savedLanguage = 1;
    fs::path m_savedStartup, m_dir, m_path;
    TThemeTable m_savedThemes;
};

TEST_F(ShellWiringTest, MenuStateFollowsTheWindowStateAndTheRealAffinity) {
    LanguageId = 1;
    TMainWindow window;
    Open(window);
    ASSERT_NE(CurrentProblem(), nullptr);
    // White to move on the start position, nothing edited.
    EXPECT_TRUE(Enabled(window, 140));
    EXPECT_FALSE(Enabled(window, 123));
    EXPECT_FALSE(Enabled(window, 142));
    EXPECT_FALSE(Enabled(window, 146)); // the first problem

    // Changing the edit copy alone does not touch the menus; the item is checked after an explicit
    // refresh, now that the copy differs from the problem.
    WindowState().m_editCopy.m_description += L"x";
    window.UpdateMenuState();
    EXPECT_TRUE(Enabled(window, 123));

    uint64_t process = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(process, system));
    EXPECT_EQ(CheckedAffinity(window), process);

    // A toggle against the marks of the real mask is applied, not reported
    // as changed outside; toggling back restores the mask.
    if (__builtin_popcountll(process) >= 2) {
        // The toggle takes one processor away, so this part runs only where another remains in the
        // mask.
        std::vector<QString> boxes;
        // Takes the place of the message box: it notes the text and answers Ok, so nothing waits
        // for a user.
        TMainWindow::s_messageBoxHook = [&boxes](const QString& text, const QString&, int, int) {
            boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        // Index of the top set bit: for 0b1011 there are 60 leading zeros, and 63 - 60 = 3. The
        // count is undefined for zero, which the test for two processors rules out.
        const int highest = 63 - __builtin_clzll(process);
        // The first command clears the mark and the bit of that processor, the second sets them
        // again.
        window.OnCommand(kAffinityItemBase + highest);
        window.OnCommand(kAffinityItemBase + highest);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].toStdString());
        uint64_t after = 0;
        ASSERT_TRUE(GetProcessAffinityMask(after, system));
        EXPECT_EQ(after, process);
        EXPECT_EQ(CheckedAffinity(window), process);
    }
}

TEST_F(ShellWiringTest, AProcessHeldToOneProcessorStillGetsAnItemForEach) {
    uint64_t original = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(original, system));
    // Skips before the mask is changed, so there is nothing to restore.
    if (__builtin_popcountll(original) < 2) GTEST_SKIP() << "needs two processors";
    // With an original mask of 0b1011, highest is 3, lowest is 0 and high is 0b1000; the command
    // further down then has to give 0b1001.
    const int highest = 63 - __builtin_clzll(original);
    const int lowest = __builtin_ctzll(original);
    const uint64_t high = uint64_t(1) << highest;
    ASSERT_EQ(SetProcessAffinityMask(high), TProcessControlResult::Applied);
    LanguageId = 1;
    {
        TMainWindow window;
        // As at start-up: the count of the processors the process may use.
        window.Menus()->BuildAffinityItems(int(GetProcessorCount(true, false)));
        EXPECT_EQ(CheckedAffinity(window), high);
        EXPECT_TRUE(Enabled(window, kAffinityItemBase));
        std::vector<QString> boxes;
        TMainWindow::s_messageBoxHook = [&boxes](const QString& text, const QString&, int, int) {
            boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        window.OnCommand(kAffinityItemBase + lowest);
        EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? "" : boxes[0].toStdString());
        uint64_t now = 0;
        ASSERT_TRUE(GetProcessAffinityMask(now, system));
        EXPECT_EQ(now, high | uint64_t(1) << lowest);
        // The hook refers to boxes, which is destroyed at the end of this block, before the window
        // is.
        TMainWindow::s_messageBoxHook = nullptr;
    }
    // The affinity belongs to the whole process, so later tests would otherwise run on the
    // narrowed mask.
    ASSERT_EQ(SetProcessAffinityMask(original), TProcessControlResult::Applied);
}

// Passes the masks in directly, so the outcome does not depend on the machine running the test.
TEST_F(ShellWiringTest, AffinityItemsFollowTheSystemAndProcessMasks) {
    struct TCase {
        int processors;
        bool known;
        uint64_t system, process;
        std::vector<int> ids;
        uint64_t checked;
        bool firstEnabled;
    };
    // Items follow the system mask and marks the process mask: 0b1011 has no bit 2, hence no item
    // 2002. A single processor leaves one marked item that is disabled. With unknown masks the
    // count of 4 is ignored and the menu looks the same as for one processor. An empty id list
    // stands for all 64 items, with only the top bit marked in that case.
    const TCase cases[] = {
        {4, true, 0b1011, 0b0011, {2000, 2001, 2003}, 0b0011, true},
        {1, true, 0b1, 0b1, {2000}, 0b1, false},
        {4, false, 0, 0, {2000}, 0b1, false},
        {64, true, ~uint64_t(0), uint64_t(1) << 63, {}, uint64_t(1) << 63, true},
    };
    for (const TCase& c : cases) {
        TMainWindow window;
        TMenus& menus = *window.Menus();
        menus.BuildAffinityItems(c.processors, c.known, c.system, c.process);
        const QList<QAction*> actions = menus.AffinityMenu()->actions();
        if (!c.ids.empty()) {
            // Asserted rather than expected, because the loop indexes the actions by the expected
            // ids.
            ASSERT_EQ(actions.size(), qsizetype(c.ids.size())) << c.system;
            for (size_t i = 0; i < c.ids.size(); ++i) {
                // The action carries its command id as data, and its label shows the processor
                // index: 2003 reads "Procesor 3".
                EXPECT_EQ(actions[qsizetype(i)]->data().toInt(), c.ids[i]);
                EXPECT_EQ(actions[qsizetype(i)]->text(),
                          QStringLiteral("Procesor ") + QString::number(c.ids[i] - kAffinityItemBase));
            }
        } else {
            EXPECT_EQ(actions.size(), 64);
        }
        EXPECT_EQ(CheckedAffinity(window), c.checked) << c.system;
        EXPECT_EQ(menus.MenuBarAction(kAffinityItemBase)->isEnabled(), c.firstEnabled) << c.system;
    }
}

TEST_F(ShellWiringTest, LanguageChangeTranslatesTheOpenProblems) {
    // One theme with a name for each language, in the order of LanguageId: index 0 is the name the
    // test starts with, index 1 the one it expects after the change.
    g_problemThemes = {{L"wahadło", L"pendulum", L"маятник"}};
    for (auto& set : g_aThemeNameSets) set.clear();
    IndexThemeTable(g_problemThemes, g_aThemeNameSets);
    LanguageId = 0;
    TMainWindow window;
    Open(window);
    TChessProblem* problem = CurrentProblem();
    ASSERT_NE(problem, nullptr);
    problem->m_tags = {L"wahadło"};
    // Both the tag and the name of the main variant depend on the language, so both have to be
    // renamed by the change.
    problem->m_variants[MainVariantName(0)] = TProblemVariant{};
    // The problem was altered directly, so the edit copy is loaded again; otherwise the two would
    // differ before the language changes.
    LoadProblemEditCopy(false);
    ASSERT_FALSE(IsProblemModified());

    LanguageId = 1;
    // Setting LanguageId renames nothing by itself; the translation of the open problems is
    // checked after the menus are rebuilt.
    window.BuildMenus();
    EXPECT_EQ(problem->m_tags, TTagSet{L"pendulum"});
    EXPECT_EQ(problem->m_variants.count(MainVariantName(1)), 1u);
    EXPECT_EQ(problem->m_variants.count(MainVariantName(0)), 0u);
    // The saved state followed: the change of language is no edit.
    EXPECT_FALSE(IsProblemModified());
    // The set of known tag names is shared between threads and read under its lock. The lock is
    // released when the body ends, before TearDown.
    std::lock_guard<std::mutex> hold(g_allTagNamesLock);
    EXPECT_EQ(g_allTagNames.count(L"pendulum"), 1u);
    EXPECT_EQ(g_allTagNames.count(L"wahadło"), 0u);
}

TEST_F(ShellWiringTest, StartupIndexesTheThemeTable) {
    // The third name is left empty. Start-up has to fill it from the second one and index the
    // filled name under the third language.
    g_problemThemes = {{L"wahadło", L"pendulum", L""}};
    for (auto& set : g_aThemeNameSets) set.clear();
    TStartupOptions options;
    options.m_commandLine = m_path;
    options.m_startupDirectory = m_dir;
    RunStartupThread(options, TStartupHooks{}, m_host);
    EXPECT_EQ(g_problemThemes[0][2], L"pendulum");
    EXPECT_EQ(g_aThemeNameSets[0].count(L"wahadło"), 1u);
    EXPECT_EQ(g_aThemeNameSets[2].count(L"pendulum"), 1u);
}

// The start-up runs its steps in order: an interrupted analysis gets its
// register before its problem is shown; a problem of the file is shown
// while the banner is still up, the default problem after it goes; the
// small-window relayout comes after the first paint and before the wait for
// the full board, the tooltips and the rest after it.
TEST_F(ShellWiringTest, StartupThreadRunsItsStepsInOrder) {
    // The expected lists differ in where "show" stands: before "banner off" for a problem from the
    // file, after it for the default problem, and directly after "resume" for an interrupted
    // analysis.
    const struct {
        const char* content;
        bool resume;
        std::vector<std::string> expected;
    } cases[] = {
        {kOneProblem, false, {"banner", "show", "banner off", "menus", "menu state", "relayout", "finish"}},
        {"", false, {"banner", "banner off", "show", "menus", "menu state", "relayout", "finish"}},
        {kOneProblem, true,
         {"banner", "resume", "show", "banner off", "menus", "menu state", "relayout", "finish"}},
    };
    const uint8_t clearBefore = ClearRegisterOnStartSolving.load();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        std::ofstream(m_path, std::ios::trunc) << c.content;
        if (c.resume) {
            // The autosave holds the problem of the named file.
            fs::create_directories(GetAutoSaveFolder());
            fs::copy_file(m_path, GetAutoSaveProblemPath(), fs::copy_options::overwrite_existing);
        }
        TStartupOptions options;
        options.m_commandLine = m_path; // no one-second banner wait
        options.m_startupDirectory = m_dir;
        options.m_bResume = c.resume;
        std::mutex lock;
        std::vector<std::string> steps;
        // Called from the start-up thread. The steps are compared only after RunStartupThread has
        // joined it.
        auto record = [&](const char* step) {
            std::lock_guard<std::mutex> hold(lock);
            steps.push_back(step);
        };
        // Each poll hook answers false twice and true on the third call, so the thread has to go
        // on asking. A step that runs too soon sees a lower count and records itself as "early",
        // which breaks the expected list.
        int firstPaintPolls = 0, boardPolls = 0;
        TStartupHooks hooks;
        hooks.m_startBanner = [&] { record("banner"); };
        hooks.m_stopBanner = [&] { record("banner off"); };
        hooks.m_showFile = [&](TStartupFile& file) {
            // Holds for the empty file too, because the default problem is put in before the hook
            // is called.
            EXPECT_FALSE(file.m_problems.empty());
            record("show");
        };
        hooks.m_resume = [&](TChessProblem&) { record("resume"); };
        hooks.m_buildMenus = [&] { record("menus"); };
        hooks.m_allowMenuState = [&] { record("menu state"); };
        hooks.m_firstPaintDone = [&] { return ++firstPaintPolls > 2; };
        hooks.m_relayoutSmallWindow = [&] {
            // Wants three first-paint polls and no board poll yet, which places the relayout
            // between the two waits.
            record(firstPaintPolls > 2 && boardPolls == 0 ? "relayout" : "relayout early");
        };
        hooks.m_boardPainted = [&] { return ++boardPolls > 2; };
        hooks.m_finish = [&] { record(boardPolls > 2 ? "finish" : "finish early"); };
        RunStartupThread(options, hooks, m_host);
        EXPECT_EQ(steps, c.expected);
    }
    // These flags are global and outlive the test, so they are put back for the tests that follow.
    ClearRegisterOnStartSolving = clearBefore;
    g_bAcceptThreadRequestOnce = 0;
    g_bSkipAutoSaveRetirement = 0;
}

// The first problem at start-up is shown like any other: the online
// tablebase is asked about it, also about the default problem.
TEST_F(ShellWiringTest, TheFirstProblemShownAtStartUpAsksTheOnlineTablebase) {
    for (const bool defaultProblem : {false, true}) {
        SCOPED_TRACE(defaultProblem);
        testing_support::TCountingTablebase tablebase;
        {
            TMainWindow window;
            TStartupHooks hooks = MakeStartupHooks(window);
            TStartupFile file;
            if (defaultProblem) {
                // The default problem comes without a path, as it was not read from a file.
                file.m_problems[1] = MakeDefaultProblem();
                file.m_bDefaultProblem = true;
            } else {
                LoadProblemFile(m_path, file.m_problems, false);
                file.m_path = m_path;
            }
            hooks.m_showFile(file);
            // The query may still be running when the hook returns; the count is read only after
            // none is left.
            ASSERT_TRUE(WaitForNoQuery());
        }
        // Exactly one: showing the problem must neither skip the query nor send it twice.
        EXPECT_EQ(tablebase.Requests(), 1);
        // Drops the first pass's problem, so that the second starts from a fresh window state.
        ResetWindowState();
    }
}

// A failure after the banner went up is shown, and the start-up goes on:
// without a collection with the default problem, else with the file's.
TEST_F(ShellWiringTest, StartupGoesOnAfterAFailureOfItsFileSteps) {
    // The failing step is in the list because it is recorded before it throws. A failed "show" is
    // not repeated, while a failed "banner off" is tried once more. For the empty file that gives
    // two "banner off" steps, then "default", and two warnings: the refused file and the failure.
    const struct {
        const char* content;
        const char* failing; // the hook that throws once
        std::vector<std::string> expected;
        size_t warnings; // the empty file is refused with its own first
    } cases[] = {
        {kOneProblem, "show", {"show", "banner off", "menus", "menu state", "finish"}, 1},
        // The banner is taken down again after its own failure.
        {kOneProblem, "banner off", {"show", "banner off", "banner off", "menus", "menu state", "finish"}, 1},
        {"", "banner off", {"banner off", "banner off", "default", "menus", "menu state", "finish"}, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.failing) + " / " + c.content);
        std::ofstream(m_path, std::ios::trunc) << c.content;
        TStartupOptions options;
        options.m_commandLine = m_path;
        options.m_startupDirectory = m_dir;
        std::mutex lock;
        std::vector<std::string> steps;
        bool thrown = false;
        // Throws only on the first match, so the second attempt at "banner off" succeeds. The
        // guard releases the mutex as the exception leaves; otherwise the next step would block on
        // it.
        auto record = [&](const std::string& step) {
            std::lock_guard<std::mutex> hold(lock);
            steps.push_back(step);
            if (step == c.failing && !thrown) {
                thrown = true;
                throw std::runtime_error("broken " + step);
            }
        };
        TStartupHooks hooks;
        hooks.m_stopBanner = [&] { record("banner off"); };
        hooks.m_showFile = [&](TStartupFile& file) { record(file.m_bDefaultProblem ? "default" : "show"); };
        hooks.m_buildMenus = [&] { record("menus"); };
        hooks.m_allowMenuState = [&] { record("menu state"); };
        hooks.m_finish = [&] { record("finish"); };
        // The host is shared by all cases and keeps its events, so only the growth in their number
        // is compared.
        const size_t before = m_host.Events().size();
        RunStartupThread(options, hooks, m_host);
        EXPECT_EQ(steps, c.expected);
        const auto events = m_host.Events();
        ASSERT_EQ(events.size(), before + c.warnings);
        // The failure comes last; the warning about an empty file is raised earlier, while the
        // file is being loaded.
        EXPECT_EQ(events.back().m_kind, L"warning");
        EXPECT_EQ(events.back().m_caption, L"An error occurred");
        EXPECT_EQ(events.back().m_text, L"broken " + std::wstring(c.failing, c.failing + std::strlen(c.failing)));
    }
}

// An exception on the start-up thread ends the start-up there, not the program.
TEST_F(ShellWiringTest, StartupThreadEndsWhereAnExceptionStopsIt) {
    TStartupOptions options;
    options.m_commandLine = m_path;
    options.m_startupDirectory = m_dir;
    TStartupHooks hooks;
    hooks.m_startBanner = [] { throw std::runtime_error("no banner"); };
    bool shown = false;
    hooks.m_showFile = [&shown](TStartupFile&) { shown = true; };
    TStartupThread startup;
    // Capturing begins before the thread starts and ends after it is joined, so its message cannot
    // be missed or cut short.
    testing::internal::CaptureStderr();
    startup.Start(options, hooks, m_host, L"title");
    startup.Join();
    const std::string logged = testing::internal::GetCapturedStderr();
    EXPECT_NE(logged.find("Start-up: no banner"), std::string::npos) << logged;
    // The banner hook runs before the file is shown, so its exception must keep this one from
    // being called. The plain bool can be read here because the thread has been joined.
    EXPECT_FALSE(shown);
}

} // namespace
