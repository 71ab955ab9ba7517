// Resuming an interrupted analysis at start-up: the autosaved problem file
// is opened, its description and register come back, and the window is
// asked to start the solve after its first complete paint.
#include <gtest/gtest.h>

#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/app_startup.h"
#include "gui/app_window_hooks.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/autosave.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "register/register_dump.h"
#include "register_dump_fixture.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

TEST(AppResume, InterruptedAnalysisComesBackWithItsRegister) {
    const fs::path dir = fs::temp_directory_path() / ("quorvane_resume_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path previousStartup = GetStartupDirectory();
    SetStartupDirectory(dir);
    fs::create_directories(GetAutoSaveFolder());
    fs::copy_file(fs::path(QUORVANE_SOURCE_DIR) / "samples" / "myChessProblems.cp",
                  GetAutoSaveProblemPath());
    ASSERT_EQ(WriteSmallRegisterDump(GetAutoSaveRegisterPath()), 1);
    WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "Description", "Analysis of the long key");
    const uint8_t clearBefore = ClearRegisterOnStartSolving.load();
    ClearRegisterOnStartSolving = 1;

    THeadlessWindowHost host(true);
    g_pWindowHost.store(&host);
    TStartupOptions options;
    options.m_startupDirectory = dir;
    options.m_bResume = true;
    TStartupFile file = OpenStartupFile(options, host, L"Title");
    ASSERT_FALSE(file.m_problems.empty());
    EXPECT_TRUE(file.m_bResumed);
    TChessProblem& first = *file.m_problems.begin()->second;
    EXPECT_EQ(first.m_description, L"Analysis of the long key");
    // The resumed analysis keeps what it had found.
    EXPECT_EQ(ClearRegisterOnStartSolving.load(), 0);

    {
        TMainWindow window;
        const TStartupHooks hooks = MakeStartupHooks(window);
        ASSERT_TRUE(hooks.m_resume);
        g_bSolveAfterFirstPaint = false;
        hooks.m_resume(first);
        EXPECT_EQ(first.m_tempRegister.GetElementCount(), 2u);
        EXPECT_TRUE(g_bSolveAfterFirstPaint.load());
        EXPECT_TRUE(host.Events().empty());
        g_bSolveAfterFirstPaint = false;
    }

    g_pWindowHost.store(nullptr);
    ClearRegisterOnStartSolving = clearBefore;
    SetStartupDirectory(previousStartup);
    ResetWindowState();
    std::error_code ec;
    fs::remove_all(dir, ec);
}

namespace {

// The solves of the window keep their register when they end; this one
// asks nothing.
class TQuietSolveWindow : public TSolveWindow {
public:
    bool AskYesNo(const std::wstring&, const std::wstring&) override { return true; }
    void ShowInformation(const std::wstring&, const std::wstring&) override {}
    void PrepareProblemForDisplay(TChessProblem& problem) override { problem.PrepareForSolving(0); }
};

std::vector<TChessMove> SolveInWindow(TChessProblem& problem) {
    TQuietSolveWindow window;
    problem.m_solvedRegister.m_bNoFiles = 1;
    problem.PrepareForSolving(0);
    std::vector<TChessMove> keys;
    SolveProblem(problem, keys, &window, nullptr, false, nullptr, nullptr, 0, 0, nullptr);
    return keys;
}

bool SameMoves(const std::vector<TChessMove>& a, const std::vector<TChessMove>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!IsSameMove(a[i], b[i])) return false;
    return true;
}

} // namespace

// An analysis autosaved and interrupted comes back as the problem it was,
// options included, and the register it had saves the resumed solve its
// work: fewer nodes than a solve from nothing, the same keys.
TEST(AppResume, TheAutosavedRegisterServesTheResumedSolveOfTheWholeProblem) {
    const fs::path dir = fs::temp_directory_path() / ("quorvane_resume_nodes_" + std::to_string(getpid()));
    fs::remove_all(dir);
    const fs::path previousStartup = GetStartupDirectory();
    SetStartupDirectory(dir);
    fs::create_directories(GetAutoSaveFolder());
    const uint8_t clearBefore = ClearRegisterOnStartSolving.load();
    const uint32_t limitBefore = TempRegisterLimitMiB.load();
    TempRegisterLimitMiB = 256;

    // A mate in 6, long enough for the register to be used.
    TProblemMap source;
    ParseProblemFileText("UTF-8\n\n5 #6 AllSolutions THREADS 1 StopOnDual\n{\n\tDescription: Resumed\n"
                         "\tFEN: 3R4/K7/B6p/kP1p2pP/rp1P1pP1/qp2pP2/rp2P3/bN6\n}\n",
                         source);
    TChessProblem& interrupted = *source.begin()->second;
    const std::vector<TChessMove> keys = SolveInWindow(interrupted);
    ASSERT_FALSE(keys.empty());
    const uint64_t freshNodes = interrupted.m_nNodeCount.load();
    const uint32_t entries = interrupted.m_tempRegister.GetElementCount();
    ASSERT_GT(entries, 0u);
    RunAutoSave(interrupted);
    // The writer has ended without closing its analysis.
    const pid_t writer = ::fork();
    if (writer == 0) ::_exit(0);
    ::waitpid(writer, nullptr, 0);
    WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "ProcessId", std::to_string(writer));
    ASSERT_TRUE(IsInterruptedAutoSavePending());

    THeadlessWindowHost host(true);
    g_pWindowHost.store(&host);
    TStartupOptions options;
    options.m_startupDirectory = dir;
    options.m_bResume = true;
    TStartupFile file = OpenStartupFile(options, host, L"Title");
    ASSERT_TRUE(file.m_bResumed);
    TChessProblem& resumed = *file.m_problems.begin()->second;
    EXPECT_EQ(resumed.m_nOptionFlags, interrupted.m_nOptionFlags);
    EXPECT_EQ(resumed.m_nThreads, 1);
    EXPECT_EQ(resumed.m_description, L"Resumed");
    {
        TMainWindow window;
        MakeStartupHooks(window).m_resume(resumed);
        g_bSolveAfterFirstPaint = false;
    }
    EXPECT_EQ(resumed.m_tempRegister.GetElementCount(), entries);
    g_bSkipAutoSaveRetirement = 1;
    EXPECT_TRUE(SameMoves(SolveInWindow(resumed), keys));
    EXPECT_LT(resumed.m_nNodeCount.load(), freshNodes);

    // The same problem without the register costs what the first solve did.
    TProblemMap again;
    LoadProblemFile(GetAutoSaveProblemPath(), again, false);
    EXPECT_TRUE(SameMoves(SolveInWindow(*again.begin()->second), keys));
    EXPECT_EQ(again.begin()->second->m_nNodeCount.load(), freshNodes);

    g_pWindowHost.store(nullptr);
    g_bSkipAutoSaveRetirement = 0;
    g_bAcceptThreadRequestOnce = 0;
    ClearRegisterOnStartSolving = clearBefore;
    TempRegisterLimitMiB = limitBefore;
    SetStartupDirectory(previousStartup);
    ResetWindowState();
    std::error_code ec;
    fs::remove_all(dir, ec);
}
