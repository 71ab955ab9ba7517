#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/ini_file.h"
#include "platform/process_info.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/autosave.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/sort_indications.h"
#include "register/register_memory.h"
#include "register/temporary_register.h"
#include "support/log_lines.h"
#include "support/mate_in_two_problem.h"
#include "platform/ticks.h"

namespace fs = std::filesystem;
using testing_support::SetUpMateInTwo;

namespace {

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// Runs each test with the start-up directory in a fresh temporary folder
// and the autosave settings at known values.
class AutoSaveTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_saved = GetStartupDirectory();
        m_root = fs::temp_directory_path() / ("quorvane_autosave_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "SavedTmpRegisterData");
        SetStartupDirectory(m_root);
        m_nMinutes = AutoSaveMinutes.load();
        m_nMB = AutoSaveMB.load();
        AutoSaveMinutes = 240;
        AutoSaveMB = 256;
    }
    void TearDown() override {
        SetStartupDirectory(m_saved);
        AutoSaveMinutes = m_nMinutes;
        AutoSaveMB = m_nMB;
        std::error_code ec;
        fs::remove_all(m_root, ec);
    }
    // Settings file naming a process.
    void WriteOwner(uint32_t pid, const std::string& image) {
        TIniFile ini;
        ini.Set("AutoSave", "ProcessId", std::to_string(pid));
        ini.Set("AutoSave", "ProcessFileName", image);
        ASSERT_TRUE(ini.Save(GetAutoSaveSettingsPath()));
    }

    fs::path m_root, m_saved;
    int32_t m_nMinutes = 0, m_nMB = 0;
};

} // namespace

TEST_F(AutoSaveTest, PathsLieInTheFolderBelowTheStartupDirectory) {
    const fs::path folder = m_root / "SavedTmpRegisterData";
    EXPECT_EQ(GetAutoSaveFolder(), folder);
    EXPECT_EQ(GetAutoSavePendingPath(), folder / "AutoSavePending.tmp");
    EXPECT_EQ(GetAutoSaveRegisterPath(), folder / "AutoSave.tmpReg");
    EXPECT_EQ(GetAutoSaveSettingsPath(), folder / "AutoSave.tmpReg.ini");
    EXPECT_EQ(GetAutoSaveProblemPath(), folder / "AutoSave.cp");
    EXPECT_EQ(GetAutoSaveRetiredPath(), folder / "AutoSave.tmpReg.BAK");
}

TEST_F(AutoSaveTest, SettingsAndProblemFileContents) {
    // A problem with options of its own: the autosave keeps all of them.
    TProblemMap source;
    ParseProblemFileText("UTF-8\n\n7 #2 StopOnDual THREADS 3^2 SH_KEYSQUARE (e4, f5)\n//#TAGS\n//#Miniature\n"
                         "//@SortIndications: Rg8\n{\n\tFEN: 7k/8/5K2/8/8/8/8/6R1\n}\n",
                         source);
    ASSERT_EQ(source.size(), 1u);
    TChessProblem& problem = *source.begin()->second;
    problem.m_description = L"Test \u0142\u00f3d\u017a";
    struct Case {
        uint8_t hybridStage, solveMode;
        uint32_t modeFlags; // the solve's mode among the options read back
        const char* allSolutions;
    } cases[] = {
        {0, SM_FIRST_SOLUTION, 0, "0"},
        {0, SM_ALL_SOLUTIONS, OF_ALLSOLUTIONS, "1"},
        {1, SM_FIRST_SOLUTION, OF_HYBRIDBRUTEFORCE, "0"},
        {2, SM_FIRST_SOLUTION, OF_HYBRIDBRUTEFORCE, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.modeFlags);
        problem.m_nHybridStage = c.hybridStage;
        problem.m_nSolveMode = c.solveMode;
        WriteAutoSave(problem, GetAutoSaveSettingsPath(), GetAutoSaveProblemPath());
        TIniFile ini;
        ASSERT_TRUE(ini.Load(GetAutoSaveSettingsPath()));
        EXPECT_EQ(ini.Get("AutoSave", "FEN"), "7k/8/5K2/8/8/8/8/6R1");
        EXPECT_EQ(ini.Get("autosave", "stipulation"), "2");
        EXPECT_EQ(ini.Get("AutoSave", "Description"), "Test \xC5\x82\xC3\xB3\x64\xC5\xBA");
        EXPECT_EQ(ini.Get("AutoSave", "HybridBruteForce"), std::to_string(c.hybridStage));
        EXPECT_EQ(ini.Get("AutoSave", "AllSolutions"), c.allSolutions);
        EXPECT_EQ(ini.Get("AutoSave", "MaxMemRatioForPrecalculatedData"),
                  std::to_string(MaxMemRatioForPrecalculatedData.load()));
        EXPECT_EQ(ini.Get("AutoSave", "MaxMemRatioPerProblem"), std::to_string(MaxMemRatioForTempReg.load()));
        EXPECT_EQ(ini.Get("AutoSave", "ProcessId"), std::to_string(::getpid()));
        EXPECT_EQ(ini.Get("AutoSave", "ProcessFileName"), fs::read_symlink("/proc/self/exe").string());

        // The problem file reads back as the whole problem, with the mode
        // of the solve among its options.
        TProblemMap problems;
        LoadProblemFile(GetAutoSaveProblemPath(), problems, false);
        ASSERT_EQ(problems.size(), 1u);
        const TChessProblem& read = *problems.begin()->second;
        EXPECT_EQ(read.m_shPlies, 3);
        EXPECT_EQ(ToFENString(*read.m_pStartPosition, true), "7k/8/5K2/8/8/8/8/6R1");
        EXPECT_EQ(read.m_nOptionFlags, problem.m_nOptionFlags | c.modeFlags);
        EXPECT_TRUE(read.m_nOptionFlags & OF_STOPONDUAL);
        EXPECT_EQ(read.m_nThreads, 3);
        EXPECT_EQ(read.m_nThreadLevels, 2);
        EXPECT_EQ(read.m_heuristicParams, problem.m_heuristicParams);
        EXPECT_FALSE(read.m_heuristicParams.empty());
        EXPECT_EQ(read.m_tags, problem.m_tags);
        EXPECT_EQ(SortIndicationsToText(read.m_sortIndications), "Rg8");
        EXPECT_EQ(read.m_description, problem.m_description);
    }

    // Without a problem path only the settings are written.
    fs::remove(GetAutoSaveProblemPath());
    WriteAutoSave(problem, GetAutoSaveSettingsPath(), fs::path());
    EXPECT_FALSE(fs::exists(GetAutoSaveProblemPath()));
}

// The file a solve writes is the problem as the solve found it: the search
// changes the start position meanwhile (the one-colour reduction takes a
// bishop off it).
TEST_F(AutoSaveTest, TheProblemFileIsTheProblemAsItsSolveStarted) {
    TChessProblem problem;
    SetUpMateInTwo(problem);
    problem.m_sAutoSaveProblemText = AutoSaveProblemText(problem);
    problem.m_pStartPosition->m_aSquares[SquareOf(6, 0)] = 0; // the rook is gone meanwhile
    WriteAutoSave(problem, GetAutoSaveSettingsPath(), GetAutoSaveProblemPath());
    TProblemMap problems;
    LoadProblemFile(GetAutoSaveProblemPath(), problems, false);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(ToFENString(*problems.begin()->second->m_pStartPosition, true), "7k/8/5K2/8/8/8/8/6R1");
}

// A problem text larger than the reader takes would make a file no resume
// could read: there is then no problem file, only the settings.
TEST_F(AutoSaveTest, AProblemTooLargeToReadBackHasNoProblemText) {
    TChessProblem problem;
    SetUpMateInTwo(problem);
    const std::string text = AutoSaveProblemText(problem);
    ASSERT_FALSE(text.empty());
    SetProblemFileLimitForTest(text.size());
    EXPECT_EQ(AutoSaveProblemText(problem), text);
    SetProblemFileLimitForTest(text.size() - 1);
    EXPECT_EQ(AutoSaveProblemText(problem), "");
    SetProblemFileLimitForTest(0);
}

TEST_F(AutoSaveTest, RenameWithRetriesNeverReplaces) {
    const fs::path a = m_root / "a", b = m_root / "b";
    WriteAll(a, "first");
    WriteAll(b, "second");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_NE(RenameWithRetries(a, b, 2), 0); // waits 0 + 100 ms
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(100));
    EXPECT_EQ(ReadAll(a), "first");
    EXPECT_EQ(ReadAll(b), "second");
    fs::remove(b);
    EXPECT_EQ(RenameWithRetries(a, b, 10), 0);
    EXPECT_FALSE(fs::exists(a));
    EXPECT_EQ(ReadAll(b), "first");
}

TEST_F(AutoSaveTest, RetirementOfOwnDumpReplacesTheOlderRetiredDump) {
    WriteAll(GetAutoSaveRegisterPath(), "current");
    WriteAll(GetAutoSaveRetiredPath(), "older");
    WriteOwner(CurrentProcessId(), CurrentProcessImagePath());
    RetireOwnAutoSave(true);
    EXPECT_FALSE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_EQ(ReadAll(GetAutoSaveRetiredPath()), "current");
    // Settings and problem files are not retired.
    EXPECT_TRUE(fs::exists(GetAutoSaveSettingsPath()));
}

TEST_F(AutoSaveTest, ProcessCheckLeavesDumpsOfOtherProcessesAlone) {
    // A settings file without ProcessId counts as process 0.
    WriteAll(GetAutoSaveRegisterPath(), "dump");
    TIniFile().Save(GetAutoSaveSettingsPath());
    RetireOwnAutoSave(true);
    EXPECT_TRUE(fs::exists(GetAutoSaveRegisterPath()));
    // Nothing names a writer that still runs: it is offered.
    EXPECT_TRUE(IsInterruptedAutoSavePending());

    // A process that has ended: its dump is an interrupted analysis, kept by
    // the process check, retired without it.
    pid_t child = ::fork();
    if (child == 0) ::_exit(0);
    ::waitpid(child, nullptr, 0);
    WriteOwner(uint32_t(child), CurrentProcessImagePath());
    EXPECT_TRUE(IsInterruptedAutoSavePending());
    RetireOwnAutoSave(true);
    EXPECT_TRUE(fs::exists(GetAutoSaveRegisterPath()));
    RetireOwnAutoSave(false);
    EXPECT_FALSE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_TRUE(fs::exists(GetAutoSaveRetiredPath()));
}

TEST_F(AutoSaveTest, DumpOfAnotherRunningInstanceIsNeverRetired) {
    // Another "instance": a running child with the image of this test.
    pid_t child = ::fork();
    if (child == 0) {
        ::pause();
        ::_exit(0);
    }
    WriteAll(GetAutoSaveRegisterPath(), "theirs");
    WriteOwner(uint32_t(child), CurrentProcessImagePath());
    EXPECT_TRUE(IsAutoSaveOfOtherInstance());
    EXPECT_FALSE(IsInterruptedAutoSavePending());
    RetireOwnAutoSave(false);
    RetireOwnAutoSave(true);
    EXPECT_EQ(ReadAll(GetAutoSaveRegisterPath()), "theirs");

    // Our own autosave leaves their files alone too.
    TChessProblem problem;
    SetUpMateInTwo(problem);
    problem.m_bAutoSaveAllowed = 1;
    problem.m_nLastAutoSaveTick = TickCount32() - 241u * 60000u;
    EXPECT_TRUE(AutoSaveIfDue(problem.m_tempRegister));
    EXPECT_EQ(ReadAll(GetAutoSaveRegisterPath()), "theirs");
    EXPECT_FALSE(fs::exists(GetAutoSavePendingPath()));
    EXPECT_FALSE(fs::exists(GetAutoSaveProblemPath()));

    // A process with the same id but another image is not an instance.
    WriteOwner(uint32_t(child), "/nonexistent/quorvane");
    EXPECT_FALSE(IsAutoSaveOfOtherInstance());
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
}

TEST_F(AutoSaveTest, AutoSaveRunsOnlyWhenDueAndRotatesTheDumps) {
    TChessProblem problem;
    SetUpMateInTwo(problem);
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    const uint32_t longAgo = TickCount32() - 241u * 60000u;

    struct Case {
        int32_t minutes, mb;
        uint8_t allowed;
        uint32_t lastTick;
    } notDue[] = {
        {0, 256, 1, longAgo},               // switched off by the interval
        {240, 0, 1, longAgo},               // switched off by the size
        {240, 256, 0, longAgo},             // no solve driver runs
        {240, 256, 1, TickCount32()},   // too early
    };
    for (const Case& c : notDue) {
        AutoSaveMinutes = c.minutes;
        AutoSaveMB = c.mb;
        problem.m_bAutoSaveAllowed = c.allowed;
        problem.m_nLastAutoSaveTick = c.lastTick;
        EXPECT_FALSE(AutoSaveIfDue(reg));
    }
    EXPECT_FALSE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_FALSE(fs::exists(GetAutoSaveSettingsPath()));

    AutoSaveMinutes = 240;
    AutoSaveMB = 256;
    problem.m_bAutoSaveAllowed = 1;
    problem.m_nLastAutoSaveTick = longAgo;
    ASSERT_TRUE(AutoSaveIfDue(reg));
    EXPECT_TRUE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_FALSE(fs::exists(GetAutoSavePendingPath()));
    EXPECT_FALSE(fs::exists(GetAutoSaveRetiredPath()));
    EXPECT_TRUE(fs::exists(GetAutoSaveProblemPath()));
    EXPECT_EQ(ReadIniInt(GetAutoSaveSettingsPath(), "AutoSave", "ProcessId", 0), int32_t(::getpid()));
    EXPECT_LT(TickCount32() - problem.m_nLastAutoSaveTick, 60000u);
    const std::string first = ReadAll(GetAutoSaveRegisterPath());

    // The next autosave retires the previous dump.
    problem.m_nLastAutoSaveTick = longAgo;
    ASSERT_TRUE(AutoSaveIfDue(reg));
    EXPECT_TRUE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_EQ(ReadAll(GetAutoSaveRetiredPath()), first);

    // At the end of the solve this process retires its own dump.
    RetireOwnAutoSave(true);
    EXPECT_FALSE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_TRUE(fs::exists(GetAutoSaveRetiredPath()));
}

// A kill at any rename of an autosave leaves a whole "AutoSave.tmpReg" (the
// old dump or the new one) and the offer to resume.
TEST_F(AutoSaveTest, KillDuringTheRotationKeepsAWholeDumpAndTheResumeOffer) {
    struct TKilled {};
    TChessProblem problem;
    SetUpMateInTwo(problem);
    RunAutoSave(problem);
    const std::string fresh = ReadAll(GetAutoSaveRegisterPath());
    ASSERT_FALSE(fresh.empty());
    const std::string old = "an older whole dump";
    for (int killAt = 0;; ++killAt) {
        SCOPED_TRACE(killAt);
        WriteAll(GetAutoSaveRegisterPath(), old);
        fs::remove(GetAutoSaveRetiredPath());
        fs::remove(GetAutoSavePendingPath());
        int renames = 0;
        SetFileRenameHookForTests([&](const fs::path&, const fs::path&) {
            if (renames++ == killAt) throw TKilled{};
        });
        bool killed = false;
        try {
            RunAutoSave(problem);
        } catch (const TKilled&) {
            killed = true;
        }
        SetFileRenameHookForTests(nullptr);
        const std::string dump = ReadAll(GetAutoSaveRegisterPath());
        EXPECT_TRUE(dump == old || dump == fresh) << "dump of " << dump.size() << " bytes";
        EXPECT_TRUE(IsInterruptedAutoSavePending());
        if (!killed) {
            EXPECT_EQ(dump, fresh);
            EXPECT_EQ(ReadAll(GetAutoSaveRetiredPath()), old);
            break;
        }
    }
}

// The disk fills while an autosave's dump is written: the earlier dump
// stays, every failed autosave is a line of "chessGUI.log" and the first
// of the run a box; a stopped one is none.
TEST_F(AutoSaveTest, AFailedDumpIsLoggedAndShownOncePerRun) {
    const fs::path savedLog = GetGuiLogPath();
    SetGuiLogPath(m_root / "chessGUI.log");
    THeadlessWindowHost host;
    TWindowHost* const previous = g_pWindowHost.exchange(&host);
    ForgetPostedNotices();
    TChessProblem problem;
    SetUpMateInTwo(problem);
    RunAutoSave(problem);
    const std::string whole = ReadAll(GetAutoSaveRegisterPath());
    ASSERT_FALSE(whole.empty());
    ASSERT_TRUE(testing_support::ReadLines(m_root / "chessGUI.log").empty());

    SetFileWriteHookForTests([](const fs::path& target, std::FILE* written) {
        if (target != GetAutoSavePendingPath()) return;
        // From here on every write of the dump meets a full disk.
        const int full = ::open("/dev/full", O_WRONLY);
        ASSERT_GE(full, 0);
        ::dup2(full, ::fileno(written));
        ::close(full);
        std::fputc('x', written);
    });
    RunAutoSave(problem);
    RunAutoSave(problem);
    // A stop ends the dump on purpose: no failure.
    problem.m_nRunState = RS_STOP;
    RunAutoSave(problem);
    SetFileWriteHookForTests(nullptr);
    ForgetPostedNotices();
    g_pWindowHost = previous;
    SetGuiLogPath(savedLog);

    EXPECT_EQ(ReadAll(GetAutoSaveRegisterPath()), whole);
    EXPECT_FALSE(fs::exists(GetAutoSavePendingPath()));
    const std::vector<std::string> log = testing_support::ReadLines(m_root / "chessGUI.log");
    ASSERT_EQ(log.size(), 2u);
    for (const std::string& line : log)
        EXPECT_NE(line.find("Autosave failed: " + GetAutoSavePendingPath().string()), std::string::npos) << line;
    const std::vector<THeadlessWindowHost::TEvent> boxes = host.Events();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].m_kind, L"warning");
    EXPECT_NE(boxes[0].m_text.find(L"could not be autosaved"), std::wstring::npos);
}

TEST_F(AutoSaveTest, ClaimWritesThisProcessIntoTheSettings) {
    TIniFile ini;
    ini.Set("AutoSave", "Description", "kept");
    ini.Set("AutoSave", "ProcessId", "1");
    ini.Set("Other", "Key", "kept too");
    ASSERT_TRUE(ini.Save(GetAutoSaveSettingsPath()));
    ASSERT_TRUE(ClaimAutoSave());
    ASSERT_TRUE(ini.Load(GetAutoSaveSettingsPath()));
    EXPECT_EQ(ini.Get("AutoSave", "ProcessId"), std::to_string(::getpid()));
    EXPECT_EQ(ini.Get("AutoSave", "ProcessFileName"), CurrentProcessImagePath());
    EXPECT_EQ(ini.Get("AutoSave", "Description"), "kept");
    EXPECT_EQ(ini.Get("Other", "Key"), "kept too");
}

TEST_F(AutoSaveTest, RegisterCleanUpWritesTheAutoSaveThroughTheHook) {
    TChessProblem problem;
    SetUpMateInTwo(problem);
    problem.m_tempRegister.Resize(0x4000, true);
    problem.m_bAutoSaveAllowed = 1;
    problem.m_nLastAutoSaveTick = TickCount32() - 241u * 60000u;
    problem.m_tempRegister.EmptySomeDataWhenRegisterFull(false);
    EXPECT_FALSE(fs::exists(GetAutoSaveRegisterPath())); // no hook installed yet

    InstallAutoSaveHook();
    // The clean-up skips calls that follow the last one within 64 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    problem.m_tempRegister.EmptySomeDataWhenRegisterFull(false);
    SetRegisterAutoSaveHook(nullptr);
    EXPECT_TRUE(fs::exists(GetAutoSaveRegisterPath()));
    EXPECT_TRUE(fs::exists(GetAutoSaveProblemPath()));
    EXPECT_LT(TickCount32() - problem.m_nLastAutoSaveTick, 60000u);
}
