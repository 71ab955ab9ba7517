/*
 * Each test starts from a fresh folder, fresh window state and a new window, and process-wide
 * settings are saved on the way in and put back on the way out. The waiting helpers run on the
 * window's own thread and keep handling its events, because solver threads and jobs report back
 * through that event queue. A test normally shows a problem first, gives a command, then waits for
 * the threads to end before it looks at the results.
 */
#pragma once
// A main window on a small problem file with real solver threads and a host
// that answers the boxes, in a folder of its own; shared by the solving tests.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>

#include "gui/small_dialogs.h"
#include "gui/board_input.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/problem_files.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "precalc/precalc_jobs.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "window_state_reset.h"

class TSolvingWindowFixture : public ::testing::Test {
protected:
    using Clock = std::chrono::steady_clock;

    // The problem file's text and the folder's name.
    TSolvingWindowFixture(const char* problems, const char* folderTag)
        : m_pProblems(problems), m_sFolderTag(folderTag) {}

    // Whole milliseconds, rounded down: 5.9 ms counts as 5.
    static int64_t MsSince(Clock::time_point start) {
        return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
    }

    void SetUp() override {
        namespace fs = std::filesystem;
        m_previousDirectory = fs::current_path();
        m_previousStartup = GetStartupDirectory();
        // The process id keeps test processes running at the same time out of each other's
        // folders.
        m_dir = fs::temp_directory_path() / (m_sFolderTag + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        SetStartupDirectory(m_dir);
        m_savedLog = GetGuiLogPath();
        SetGuiLogPath(m_dir / "chessGUI.log");
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        m_nThreadCount = g_nThreadCount.load();
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        // Parsed after the reset, which would otherwise discard these problems.
        ParseProblemFileText(m_pProblems, WindowState().m_collection.m_problems);
        m_pWindow = new TMainWindow;
    }
    void TearDown() override {
        // The hooks may hold references to locals of the test body, which are gone by now, so they
        // go before anything here can call them.
        TMainWindow::s_messageBoxHook = nullptr;
        g_fnRunDialog = nullptr;
        g_fileDialogHook = nullptr;
        // Tests raise this to hold a solve before its search. A test that ended early may have
        // left it raised, so it is released before the wait for the threads.
        g_nPaintingNesting = 0;
        // An expectation, not an assertion, so that a timeout still lets the remaining clean-up
        // run. The window is deleted only after this wait.
        EXPECT_TRUE(StopAndWaitForSolverThreads(-1, 10000));
        delete m_pWindow;
        {
            TCriticalSectionLock hold(g_csRunningProblems);
            g_runningProblems.Clear();
            g_stoppingProblems.Clear();
        }
        g_nMainVariantRunState = 0;
        g_nThreadCount = m_nThreadCount;
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
        SetGuiLogPath(m_savedLog);
        // The process leaves the folder before it is removed.
        std::filesystem::current_path(m_previousDirectory);
        SetStartupDirectory(m_previousStartup);
        std::error_code ec;
        // With the error code given, a failed removal is ignored instead of throwing.
        std::filesystem::remove_all(m_dir, ec);
    }

    void Show(int number) {
        SetCurrentProblemByNumber(number);
        LoadProblemEditCopy(false);
        ShowProblem(CurrentProblem()->m_pStartPosition, false, true);
    }
    // An unknown number throws. The reference is good only until the problems are reset or
    // reloaded.
    static TChessProblem& ProblemOf(int number) { return *WindowState().m_collection.m_problems.at(number); }
    static bool Running(int number) {
        TCriticalSectionLock hold(g_csRunningProblems);
        return FindRunningProblem(g_runningProblems, number);
    }
    // Keeps the window alive for the milliseconds.
    static void Pump(int milliseconds) {
        const auto start = Clock::now();
        while (MsSince(start) < milliseconds) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    // Waits, pumping, until the problem's threads have ended.
    static bool WaitForThreads(int number, int milliseconds) {
        const auto start = Clock::now();
        while (CountSolverThreads(number) != 0) {
            // Tested after the count, so threads that ended just at the limit still count as
            // ended. Events they posted last may still be waiting when this returns true.
            if (MsSince(start) > milliseconds) return false;
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return true;
    }

    // Waits, pumping, until the precalculated-data job has ended.
    static bool WaitForJob(int milliseconds) {
        const auto start = Clock::now();
        while (IsPrecalcJobRunning()) {
            if (MsSince(start) > milliseconds) return false;
            Pump(5);
        }
        // Lets the window handle what was posted as the job ended.
        Pump(20);
        return true;
    }

    THeadlessWindowHost m_host{false};
    TMainWindow* m_pWindow = nullptr;
    std::filesystem::path m_dir, m_previousDirectory, m_previousStartup, m_savedLog;
    int32_t m_nLanguage = 1;
    uint32_t m_nThreadCount = 1;

private:
    // Only the pointer is kept, so the text must outlive the fixture, as a string literal does.
    const char* m_pProblems;
    std::string m_sFolderTag;
};
