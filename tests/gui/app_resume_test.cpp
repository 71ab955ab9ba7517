// Resuming an interrupted analysis at start-up: the autosaved problem file
// is opened, its description and register come back, and the window is
// asked to start the solve after its first complete paint.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/app_main.h"
#include "gui/app_startup.h"
#include "gui/app_window_hooks.h"
#include "gui/commands.h"
#include "gui/solving_commands.h"
#include "platform/gui_log.h"
#include "platform/running_problems.h"
#include <QCoreApplication>
#include <chrono>
#include "gui/main_window.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/ini_file.h"
#include "platform/options_file.h"
#include "precalc/global_register.h"
#include "register/register_memory.h"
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

namespace {

// A start-up directory of its own with its autosave folder; what a resume
// changes is put back at the end.
class TAutoSaveFolder {
public:
    explicit TAutoSaveFolder(const char* name)
        : m_dir(fs::temp_directory_path() / (std::string(name) + std::to_string(getpid()))),
          m_previousStartup(GetStartupDirectory()), m_clearBefore(ClearRegisterOnStartSolving.load()) {
        fs::remove_all(m_dir);
        SetStartupDirectory(m_dir);
        fs::create_directories(GetAutoSaveFolder());
    }
    ~TAutoSaveFolder() {
        g_pWindowHost.store(nullptr);
        g_bAcceptThreadRequestOnce = 0;
        g_bSolveAfterFirstPaint = false;
        ClearRegisterOnStartSolving = m_clearBefore;
        SetStartupDirectory(m_previousStartup);
        ResetWindowState();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    TAutoSaveFolder(const TAutoSaveFolder&) = delete;
    TAutoSaveFolder& operator=(const TAutoSaveFolder&) = delete;
    const fs::path& Dir() const { return m_dir; }

private:
    fs::path m_dir, m_previousStartup;
    uint8_t m_clearBefore;
};

} // namespace

TEST(AppResume, InterruptedAnalysisComesBackWithItsRegister) {
    const TAutoSaveFolder folder("quorvane_resume_");
    const fs::path& dir = folder.Dir();
    fs::copy_file(fs::path(QUORVANE_SOURCE_DIR) / "samples" / "myChessProblems.cp",
                  GetAutoSaveProblemPath());
    ASSERT_EQ(WriteSmallRegisterDump(GetAutoSaveRegisterPath()), 1);
    WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "Description", "Analysis of the long key");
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
}

// The memory ratios the autosave recorded hold for the resumed analysis: the
// temporary-register budget of every open problem, and the copy of the
// precalculated-data ratio that the search reads.
TEST(AppResume, TheAutosavedMemoryRatiosReachTheRegistersAndTheSearch) {
    const uint8_t tempRatio = MaxMemRatioForTempReg.load(), precalcRatio = MaxMemRatioForPrecalculatedData.load();
    const uint8_t searchRatio = g_nMaxMemRatioForPrecalculatedData;
    const uint32_t tempLimit = TempRegisterLimitMiB.load();
    const uint64_t precalcLimit = PrecalcMemoryLimitBytes.load();
    {
        const TAutoSaveFolder folder("quorvane_resume_ratios_");
        fs::copy_file(fs::path(QUORVANE_SOURCE_DIR) / "samples" / "myChessProblems.cp", GetAutoSaveProblemPath());
        MaxMemRatioForTempReg = 20;
        MaxMemRatioForPrecalculatedData = 20;
        g_nMaxMemRatioForPrecalculatedData = 20;
        RecomputeTempRegisterLimit(TProblemMap{});
        WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "MaxMemRatioForPrecalculatedData", "0");
        WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "MaxMemRatioPerProblem", "40");

        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        TStartupOptions options;
        options.m_startupDirectory = folder.Dir();
        options.m_bResume = true;
        TStartupFile file = OpenStartupFile(options, host, L"Title");
        ASSERT_TRUE(file.m_bResumed);
        EXPECT_EQ(MaxMemRatioForPrecalculatedData.load(), 0);
        EXPECT_EQ(g_nMaxMemRatioForPrecalculatedData, 0);
        EXPECT_EQ(MaxMemRatioForTempReg.load(), 40);
        const uint64_t budget = ComputeRegisterMemoryLimit(GetTotalPhysicalMemory(), TempRegisterLimitMiB.load()).m_nLimit;
        ASSERT_GT(file.m_problems.size(), 1u);
        for (const auto& [number, problem] : file.m_problems)
            EXPECT_EQ(problem->m_tempRegister.m_nMemoryLimit, budget) << number;
    }
    MaxMemRatioForTempReg = tempRatio;
    MaxMemRatioForPrecalculatedData = precalcRatio;
    g_nMaxMemRatioForPrecalculatedData = searchRatio;
    TempRegisterLimitMiB = tempLimit;
    PrecalcMemoryLimitBytes = precalcLimit;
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
    const TAutoSaveFolder folder("quorvane_resume_nodes_");
    const fs::path& dir = folder.Dir();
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

    g_bSkipAutoSaveRetirement = 0;
    TempRegisterLimitMiB = limitBefore;
}

namespace {

// An autosave of the mate in 2 "Kb6 Qa1 / Kb8" left by a killed process, in
// a start-up directory of its own.
class TInterruptedAutoSave : public TAutoSaveFolder {
public:
    explicit TInterruptedAutoSave(const char* name) : TAutoSaveFolder(name) {
        std::ofstream(GetAutoSaveProblemPath()) << "1 #2 \n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
        EXPECT_EQ(WriteSmallRegisterDump(GetAutoSaveRegisterPath()), 1);
        const pid_t writer = ::fork();
        if (writer == 0) ::_exit(0);
        ::waitpid(writer, nullptr, 0);
        WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "ProcessId", std::to_string(writer));
        WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "Description", "Interrupted");
        ClearRegisterOnStartSolving = 1;
    }
};

} // namespace

// A program started with a file resumes the killed solve on the analysed
// problem: in the named file when it holds it, else as a problem added to
// the named file, numbered after its last one (a problem left out on
// reading included); never on another problem of the named file.
TEST(AppResume, StartWithAFileResumesTheAnalysedProblem) {
    struct TCase {
        const char* file;
        size_t problems;     // in the collection opened
        int resumed;         // number of the resumed problem
        bool added;          // the resumed problem is in no file but the autosave
    } cases[] = {
        {"1 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n2 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n"
         "3 #3\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n",
         3, 2, false},
        {"1 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n", 2, 2, true},
        {"4 #2\n{\n\tWhite: Kc6, Qa1\n\tBlack: Kc8\n}\n9 #2\n{\n\tWhite: Kc6\n\tBlack: \n}\n", 2, 10, true},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.file);
        TInterruptedAutoSave autosave("quorvane_resume_file_");
        const fs::path named = autosave.Dir() / "named.cp";
        std::ofstream(named) << c.file;
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        ASSERT_TRUE(AskAboutInterruptedAnalysis(host));

        TStartupOptions options;
        options.m_startupDirectory = autosave.Dir();
        options.m_commandLine = named;
        options.m_bResume = true;
        TStartupFile file = OpenStartupFile(options, host, L"Title");
        ASSERT_TRUE(file.m_bResumed);
        EXPECT_EQ(file.m_problems.size(), c.problems);
        ASSERT_EQ(file.m_nResumedNumber, c.resumed);
        EXPECT_EQ(file.m_bResumedUnsaved, c.added);
        // The named file stays the open file, with its title.
        EXPECT_EQ(file.m_title, L"Title - " + named.wstring());
        EXPECT_EQ(file.m_path, named);
        TChessProblem& resumed = *file.m_problems.at(c.resumed);
        EXPECT_EQ(resumed.m_nNumber, uint32_t(c.resumed));
        EXPECT_EQ(resumed.m_shPlies, 3);
        EXPECT_EQ(resumed.m_pStartPosition->m_aSquares[SquareOf(1, 5)], uint8_t(WHITE) | uint8_t(PK_KING));
        EXPECT_EQ(resumed.m_description, L"Interrupted");
        EXPECT_EQ(ClearRegisterOnStartSolving.load(), 0);
        // The other problems of the named file keep what they were.
        for (const auto& [number, problem] : file.m_problems) {
            if (number != c.resumed) {
                EXPECT_NE(problem->m_description, L"Interrupted");
            }
        }

        TMainWindow window;
        MakeStartupHooks(window).m_showFile(file);
        ASSERT_NE(CurrentProblem(), nullptr);
        EXPECT_EQ(CurrentProblem()->m_nNumber, c.resumed);
        // An added problem is a new one: leaving it asks to save it.
        EXPECT_EQ(IsProblemModified(), c.added);
        MakeStartupHooks(window).m_resume(resumed);
        EXPECT_EQ(resumed.m_tempRegister.GetElementCount(), 2u);
        EXPECT_TRUE(g_bSolveAfterFirstPaint.load());
        g_pWindowHost.store(nullptr);
    }
}

// No drops the interrupted analysis: the question does not come back at
// the next start, and the dump stays in the file its advice names.
TEST(AppResume, DeclinedAnalysisIsOfferedAgainAtTheNextStart) {
    TInterruptedAutoSave autosave("quorvane_resume_no_");
    THeadlessWindowHost host(false);
    EXPECT_FALSE(AskAboutInterruptedAnalysis(host));
    ASSERT_EQ(host.Events().size(), 1u);
    EXPECT_EQ(host.Events()[0].m_kind, L"question");
    EXPECT_NE(host.Events()[0].m_text.find(GetAutoSaveRegisterPath().wstring()), std::wstring::npos);
    EXPECT_TRUE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_FALSE(fs::exists(GetAutoSaveRetiredPath()));

    EXPECT_FALSE(AskAboutInterruptedAnalysis(host));
    ASSERT_EQ(host.Events().size(), 2u);
    EXPECT_EQ(host.Events()[1].m_kind, L"question");
}

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

// An every-key analysis (its dump records AllSolutions=1) killed and resumed:
// started with a file whose problem lacks the option, or without a file,
// the resumed solve looks for every key and says so in the log.
TEST(AppResume, TheResumedEveryKeyAnalysisFindsEveryKey) {
    for (const bool withFile : {true, false}) {
        SCOPED_TRACE(withFile);
        TInterruptedAutoSave autosave("quorvane_resume_all_");
        std::ofstream(GetAutoSaveProblemPath())
            << "1 #2 AllSolutions THREADS 1\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
        WriteIniString(GetAutoSaveSettingsPath(), "AutoSave", "AllSolutions", "1");
        const fs::path savedLog = GetGuiLogPath();
        SetGuiLogPath(autosave.Dir() / "chessGUI.log");
        THeadlessWindowHost host(true);
        g_pWindowHost.store(&host);
        ASSERT_TRUE(AskAboutInterruptedAnalysis(host));

        TStartupOptions options;
        options.m_startupDirectory = autosave.Dir();
        options.m_bResume = true;
        if (withFile) {
            options.m_commandLine = autosave.Dir() / "named.cp";
            std::ofstream(options.m_commandLine) << "7 #2\n{\n\tWhite: Kb6, Qa1\n\tBlack: Kb8\n}\n";
        }
        TStartupFile file = OpenStartupFile(options, host, L"Title");
        ASSERT_TRUE(file.m_bResumed);
        TChessProblem& resumed = *file.m_problems.at(file.m_nResumedNumber);
        EXPECT_EQ(resumed.m_nThreads, 1);
        {
            TMainWindow window;
            MakeStartupHooks(window).m_showFile(file);
            MakeStartupHooks(window).m_resume(resumed);
            window.resize(640, 520);
            window.show();
            window.repaint(); // its end starts the resumed solve
            const auto start = std::chrono::steady_clock::now();
            while (ReadText(autosave.Dir() / "chessGUI.log").find("Engine has completed") == std::string::npos &&
                   std::chrono::steady_clock::now() - start < std::chrono::seconds(20))
                QCoreApplication::processEvents();
            EXPECT_TRUE(StopAndWaitForSolverThreads(-1, 10000));
            QCoreApplication::processEvents();
        }
        const std::string log = ReadText(autosave.Dir() / "chessGUI.log");
        EXPECT_NE(log.find("#2 (AllSolutions) : Engine has completed: "), std::string::npos) << log;
        EXPECT_EQ(resumed.m_foundSolutions.m_moves.size(), 9u) << log;
        // The named file's problem keeps its own options.
        if (withFile) EXPECT_EQ(resumed.m_nOptionFlags & OF_ALLSOLUTIONS, 0u);
        {
            TCriticalSectionLock hold(g_csRunningProblems);
            g_runningProblems.Clear();
            g_stoppingProblems.Clear();
        }
        SetGuiLogPath(savedLog);
    }
}
