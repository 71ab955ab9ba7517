// Resuming an interrupted analysis at start-up: the autosaved problem file
// is opened, its description and register come back, and the window is
// asked to start the solve after its first complete paint.
#include <gtest/gtest.h>

#include <filesystem>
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
