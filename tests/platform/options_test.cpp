/*
 * Checks how options.ini becomes the program's settings and how they are written back. A typical
 * test writes a file, calls ReadOptions with a chosen memory size, and looks at the settings, the
 * limits derived from that size, the messages shown through the window host and the lines in the
 * log. The settings are globals shared by the whole process, so the fixture redirects the log and
 * the host to its own and puts things back afterwards. Writing is checked by the file's text or by
 * reading it again.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <tuple>
#include <unistd.h>
#include <vector>

#include "platform/file_ops.h"
#include "platform/global_objects.h"
#include "platform/gui_log.h"
#include "platform/ini_file.h"
#include "platform/options_file.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"

namespace fs = std::filesystem;

namespace {

// The cast makes the shift 64 bits wide; 16 << 30 does not fit a 32-bit int.
constexpr uint64_t k16GiB = uint64_t(16) << 30;

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("quorvane_options_" + std::to_string(::getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = m_dir / "options.ini";
        // Taken before anything is changed: startup directory, log path and thread count are
        // process-wide, and TearDown puts these values back.
        m_savedStartup = GetStartupDirectory();
        m_savedLog = GetGuiLogPath();
        SetGuiLogPath(m_dir / "chessGUI.log");
        m_nSavedThreads = g_nThreadsPerLevel.load();
        // Warnings raised while reading go to this host, which records them as events for the test
        // to count and compare.
        g_pWindowHost = &m_host;
    }
    void TearDown() override {
        // Later tests of this process start from the defaults again.
        g_pWindowHost = nullptr;
        // Reading a file that does not exist sets the defaults. The thread count has no fixed
        // default and stays as it is without its key, so it is restored separately. The log path
        // goes back only after this read, which keeps the read's output in the test directory.
        ReadOptions(m_dir / "absent.ini", GetTotalPhysicalMemory());
        g_nThreadsPerLevel = m_nSavedThreads;
        SetGuiLogPath(m_savedLog);
        SetStartupDirectory(m_savedStartup);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    std::string Read() const {
        std::ifstream in(m_path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    void Write(const std::string& text) const { std::ofstream(m_path, std::ios::binary) << text; }

    // A log that was never created gives an empty list, the same as a log without lines. Tests
    // that count lines therefore delete the file first and need no further setup.
    std::vector<std::string> LogLines() const {
        std::ifstream in(m_dir / "chessGUI.log");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);) lines.push_back(line);
        return lines;
    }
    fs::path m_dir, m_path, m_savedStartup, m_savedLog;
    uint64_t m_nSavedThreads = 1;
    THeadlessWindowHost m_host;
};

} // namespace

TEST_F(OptionsTest, WithoutAFileEverySettingTakesItsDefault) {
    // Start from values unlike every default.
    LanguageId = 7;
    QuickMode = 0;
    WarningOnLichessDataRepetition = 1;
    SchedulerLevels = 0;
    CheckTempRegCoherency = 0;
    CustomScheduler = 0;
    ObserverLevels = 9;
    LichessLevels = 9;
    WarnAboutSecondInstanceOfProgram = 0;
    PromptHeuristics = 1;
    MaxMemRatioForTempReg = 1;
    ClearRegisterOnStartSolving = 1;
    MaxMemRatioForPrecalculatedData = 1;
    LetAnalyzeTheSameMoveInTwoThreads = 0;
    CommentCompatibilityMode = 1;
    ShowMainVariant = 0;
    UseMainVariantAsSortIndications = 2;
    LogMoves = 0;
    RegisterInfoLog = 1;
    TryRelaxSpecialHeuristicsLog = 1;
    MinimizeToTray = 0;
    AskForGlobalRegisterRecompression = 1;
    UseDataPackedForRandomAccess = 0;
    GlobalRegisterForceDiskAccess = 0;
    PrecalcPath = "old";
    LichessHost = "old";
    AllowPlainHttp = 1;
    AskIfSaveAfterDecompressAllToMem = 1;
    MultithreadingLevels = 0;
    LogToFileTmpRegLoad = 1;
    CustomizedVersion = 1;
    EnableManualEngineControl = 1;
    ScalingWarningDismissed = 1;
    UsePredefinedIndications = 1;
    AutoSaveMinutes = 1;
    AutoSaveMB = 1;

    // The file does not exist at this point, which is a normal start and not an error: defaults
    // are used, no message is shown and the file is not created.
    ReadOptions(m_path, k16GiB);

    EXPECT_EQ(LanguageId.load(), 1);
    EXPECT_EQ(QuickMode.load(), 1);
    EXPECT_EQ(WarningOnLichessDataRepetition.load(), 0);
    EXPECT_EQ(SchedulerLevels.load(), 6);
    EXPECT_EQ(CheckTempRegCoherency.load(), 1);
    EXPECT_EQ(CustomScheduler.load(), 1);
    EXPECT_EQ(ObserverLevels.load(), 0);
    EXPECT_EQ(LichessLevels.load(), 1);
    EXPECT_EQ(WarnAboutSecondInstanceOfProgram.load(), 2);
    EXPECT_EQ(PromptHeuristics.load(), 0);
    EXPECT_EQ(MaxMemRatioForTempReg.load(), 20);
    EXPECT_EQ(ClearRegisterOnStartSolving.load(), 0);
    EXPECT_EQ(MaxMemRatioForPrecalculatedData.load(), 20);
    EXPECT_EQ(LetAnalyzeTheSameMoveInTwoThreads.load(), 1);
    EXPECT_EQ(CommentCompatibilityMode.load(), 0);
    EXPECT_EQ(ShowMainVariant.load(), 1);
    EXPECT_EQ(UseMainVariantAsSortIndications.load(), 0);
    EXPECT_EQ(LogMoves.load(), 0);
    EXPECT_EQ(RegisterInfoLog.load(), 0);
    EXPECT_EQ(TryRelaxSpecialHeuristicsLog.load(), 0);
    EXPECT_EQ(MinimizeToTray.load(), 2);
    EXPECT_EQ(AskForGlobalRegisterRecompression.load(), 0);
    EXPECT_EQ(UseDataPackedForRandomAccess.load(), 2);
    EXPECT_EQ(GlobalRegisterForceDiskAccess.load(), 1);
    EXPECT_EQ(PrecalcPath, "");
    EXPECT_EQ(LichessHost, kDefaultLichessHost);
    EXPECT_EQ(AllowPlainHttp.load(), 0);
    EXPECT_EQ(AskIfSaveAfterDecompressAllToMem.load(), 0);
    EXPECT_EQ(MultithreadingLevels.load(), 1);
    EXPECT_EQ(LogToFileTmpRegLoad.load(), 0);
    EXPECT_EQ(CustomizedVersion.load(), 0);
    EXPECT_EQ(EnableManualEngineControl.load(), 0);
    EXPECT_EQ(ScalingWarningDismissed.load(), 0);
    EXPECT_EQ(UsePredefinedIndications.load(), 0);
    EXPECT_EQ(AutoSaveMinutes.load(), 240);
    EXPECT_EQ(AutoSaveMB.load(), 256);

    // 16 GiB are 16384 MiB, and 20 % of that is 3276.8, cut to 3276. The precalculated data limit
    // is kept in bytes: 20 % of 17179869184 is 3435973836.8, cut to 3435973836.
    EXPECT_EQ(TempRegisterLimitMiB.load(), 3276u);
    EXPECT_EQ(SchedulerThreadCap.load(), 3276u);
    EXPECT_EQ(PrecalcMemoryLimitBytes.load(), 3435973836u);
    EXPECT_TRUE(m_host.Events().empty());
    EXPECT_FALSE(fs::exists(m_path));
}

TEST_F(OptionsTest, StoredValuesReadByTheirKeysRules) {
    Write("; settings\n"
          "[CHESS]\n"
          "languageid=2\n"
          "QUICKMODE=0\n"
          "SchedulerLevels=0\n"
          "CustomScheduler=5\n"             // any non-zero flag is 1
          "ObserverLevels=65537\n"          // a level count: its bound, not the low bits
          "LichessLevels=-1\n"
          "WarnAboutSecondInstanceOfProgram=258\n"
          "MaxMemRatioForTempReg=50\n"
          "MaxMemRatioForPrecalculatedData=0\n"
          "UseMainVariantAsSortIndications=7\n"
          "MinimizeToTray=x\n"              // no digits: the default
          "UseDataPackedForRandomAccess=3\n"
          "AskForGlobalRegisterRecompression=3\n"
          "PrecalcPath=\"/data/precalc\"\n"
          "LichessHost=http://127.0.0.1:8080\n"
          "allowplainhttp=3\n"
          "MultithreadingLevels=2\n"
          "UsePredefinedIndications=-3\n"
          "AutoSaveMinutes=-5\n"
          "AutoSaveMB=4294967297\n"         // 32-bit setting: its bound, not the low bits
          "[other]\n"
          "QuickMode=1\n");                 // not section "chess"
    // A memory size of 1000 MiB makes the percentages easy to follow: the 50 % ratio gives 500
    // MiB, and the 0 % ratio gives 0 bytes.
    ReadOptions(m_path, uint64_t(1000) << 20);

    EXPECT_EQ(LanguageId.load(), 2);
    EXPECT_EQ(QuickMode.load(), 0);
    // The file holds one level less than the setting, so a stored 0 reads as 1.
    EXPECT_EQ(SchedulerLevels.load(), 1);
    EXPECT_EQ(CustomScheduler.load(), 1);
    EXPECT_EQ(ObserverLevels.load(), 64);
    // Here -1 is a value within range and is kept, unlike the negative numbers of the keys below,
    // which become 0.
    EXPECT_EQ(LichessLevels.load(), -1);
    EXPECT_EQ(WarnAboutSecondInstanceOfProgram.load(), 2);
    EXPECT_EQ(UseMainVariantAsSortIndications.load(), 2);
    EXPECT_EQ(MinimizeToTray.load(), 2);
    EXPECT_EQ(UseDataPackedForRandomAccess.load(), 3);
    // Allowed because UseDataPackedForRandomAccess is 3 as well. The two may be equal; only a
    // larger value is lowered and warned about.
    EXPECT_EQ(AskForGlobalRegisterRecompression.load(), 3);
    EXPECT_EQ(PrecalcPath, "/data/precalc");
    EXPECT_EQ(LichessHost, "http://127.0.0.1:8080");
    EXPECT_EQ(AllowPlainHttp.load(), 1);
    EXPECT_EQ(MultithreadingLevels.load(), 1);
    EXPECT_EQ(UsePredefinedIndications.load(), 0);
    EXPECT_EQ(AutoSaveMinutes.load(), 0);
    EXPECT_EQ(AutoSaveMB.load(), 2147483647);
    EXPECT_EQ(TempRegisterLimitMiB.load(), 500u);
    // A fifth of the 1000 MiB. It follows neither of the two ratios, which are 50 and 0 in this
    // file.
    EXPECT_EQ(SchedulerThreadCap.load(), 200u);
    EXPECT_EQ(PrecalcMemoryLimitBytes.load(), 0u);
    // Several values above were limited or replaced, yet no window message appears. Such
    // corrections are reported in the log only.
    EXPECT_TRUE(m_host.Events().empty());

    // The three-valued key maps every value but 0 and 1 to 2.
    for (const char* stored : {"-1", "2", "256"}) {
        // 256 has a low byte of 0, so the choice must be made on the full number before it is
        // narrowed. -1 gives 2 here, where a range limit would have given 0.
        Write(std::string("[chess]\nUseMainVariantAsSortIndications=") + stored + "\n");
        ReadOptions(m_path, k16GiB);
        EXPECT_EQ(UseMainVariantAsSortIndications.load(), 2) << stored;
    }
    Write("[chess]\nUseMainVariantAsSortIndications=1\n");
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(UseMainVariantAsSortIndications.load(), 1);
}

TEST_F(OptionsTest, LongTextIsCutAtACharacterBoundary) {
    // 253 ASCII characters, then two-byte characters.
    const std::string path = std::string(253, 'a') + "ąęó";
    Write("[chess]\nPrecalcPath=" + path + "\n");
    ReadOptions(m_path, k16GiB);
    // The kept text has 254 characters in 255 bytes. The next character would need bytes 256 and
    // 257, and no half of it may be left at the end, as that would be invalid UTF-8.
    EXPECT_EQ(PrecalcPath, std::string(253, 'a') + "ą");
}

TEST_F(OptionsTest, InconsistentRecompressionWarnsOnceAndIsLimited) {
    Write("[chess]\nLanguageId=0\nAskForGlobalRegisterRecompression=2\nUseDataPackedForRandomAccess=1\n");
    const std::string before = Read();
    ReadOptions(m_path, k16GiB);
    // 2 is larger than the 1 of UseDataPackedForRandomAccess and is lowered to it. The other
    // setting is the reference and stays unchanged.
    EXPECT_EQ(AskForGlobalRegisterRecompression.load(), 1);
    EXPECT_EQ(UseDataPackedForRandomAccess.load(), 1);
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    // LanguageId=0 comes from the same file, so the language has to be known before the warning is
    // put together.
    EXPECT_EQ(events[0].m_caption, L"Ostrzeżenie");
    EXPECT_EQ(events[0].m_text,
              L"Wartość parametru AskForGlobalRegisterRecompression nie powinna być większa niż "
              L"UseDataPackedForRandomAccess.");
    EXPECT_EQ(Read(), before); // the limited value is not written back
}

TEST_F(OptionsTest, FullAnalysisLogWarnsInTheChosenLanguage) {
    struct Case {
        int language;
        const wchar_t* caption;
        const wchar_t* textStart;
    };
    for (const Case& c : {Case{1, L"Warning", L"Program has been opened"}, Case{2, L"Увага", L"Program has been opened"},
                          Case{0, L"Ostrzeżenie", L"Program został otwarty"}}) {
        // A new host for each case starts with no events, so the count of one belongs to this case
        // alone.
        THeadlessWindowHost host;
        g_pWindowHost = &host;
        Write("[chess]\nLogMoves=3\nLanguageId=" + std::to_string(c.language) + "\n");
        ReadOptions(m_path, k16GiB);
        // The stored 3 reads as 1 like any non-zero flag and still raises the warning.
        EXPECT_EQ(LogMoves.load(), 1);
        const auto events = host.Events();
        ASSERT_EQ(events.size(), 1u) << c.language;
        EXPECT_EQ(events[0].m_caption, c.caption);
        // Searching backwards from position 0 can match at the start only, so a result of 0 means
        // "begins with".
        EXPECT_EQ(events[0].m_text.rfind(c.textStart, 0), 0u) << c.language;
        // The global pointer must leave the local host before that host is destroyed at the end of
        // this pass.
        g_pWindowHost = &m_host;
    }
}

TEST_F(OptionsTest, WriteKeepsUnknownKeysAndSections) {
    Write("; kept comment\r\n"
          "[Chess]\r\n"
          "LanguageId=2\r\n"
          "quickmode=1\r\n"
          "SomeFutureKey=abc\r\n"
          "SchedulerLevels=0\r\n"
          "\r\n"
          "[AutoSave]\r\n"
          "ProcessId=17\r\n");
    ReadOptions(m_path, k16GiB);
    // One setting is changed so that the write has a visible effect; the remaining keys of the
    // file should come out with the values they came in with.
    QuickMode = 0;
    ASSERT_TRUE(WriteOptions(m_path));

    TIniFile ini;
    ASSERT_TRUE(ini.Load(m_path));
    // The lines are held without their line ends, so the CRLF of the file does not show in these
    // comparisons.
    const auto& lines = ini.Lines();
    EXPECT_EQ(lines[0], "; kept comment");
    EXPECT_EQ(lines[1], "[Chess]");
    EXPECT_EQ(lines[2], "LanguageId=2");
    EXPECT_EQ(lines[3], "QuickMode=0"); // replaced in place
    EXPECT_EQ(lines[4], "SomeFutureKey=abc");
    // Stored 0 became the setting 1 and is written as 0 again. Without the matching step down in
    // the writer, the level count would grow by one with each read and write.
    EXPECT_EQ(lines[5], "SchedulerLevels=0");
    EXPECT_EQ(ini.Get("autosave", "processid"), "17");
    EXPECT_EQ(ini.Get("chess", "LanguageId"), "2");
    // New keys stay in their section, before the next one.
    const size_t autoSave = size_t(std::find(lines.begin(), lines.end(), "[AutoSave]") - lines.begin());
    // A text that is not found gives lines.size(), which cannot be below the position of
    // "[AutoSave]", so a missing key fails the comparison as well.
    const size_t last = size_t(std::find(lines.begin(), lines.end(), "AutoSaveMB=256") - lines.begin());
    EXPECT_LT(last, autoSave);
    EXPECT_EQ(ini.Get("chess", "LogMoves"), "0");
    // Keys that only features of their own write are left alone.
    EXPECT_FALSE(ini.Get("chess", "PrecalcPath"));
    EXPECT_FALSE(ini.Get("chess", "ScalingWarningDismissed"));

    // What was written reads back as the same settings.
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(QuickMode.load(), 0);
    EXPECT_EQ(SchedulerLevels.load(), 1);
    EXPECT_EQ(LanguageId.load(), 2);
}

TEST_F(OptionsTest, WritesTheEditableKeysInOrderAndForm) {
    // The settings are assigned directly, past the limits of the reader, to show what the writer
    // does by itself. SchedulerLevels 1 is written as 0, the three-valued settings 9, 5 and 7 as
    // 2, while ObserverLevels -2 and MultithreadingLevels 2 are written as they stand.
    SchedulerLevels = 1;
    ObserverLevels = -2;
    WarnAboutSecondInstanceOfProgram = 9;
    UseMainVariantAsSortIndications = 5;
    MultithreadingLevels = 2;
    UsePredefinedIndications = 7;
    PromptHeuristics = 3; // a flag set outside the reader still writes "1"
    g_nThreadsPerLevel = 6;
    ASSERT_TRUE(WriteOptions(m_path));
    // The whole file is compared, so the order and spelling of the keys and the plain LF of a new
    // file are fixed too. A key added to the writer has to be added here at its place.
    EXPECT_EQ(Read(),
              "[chess]\n"
              "QuickMode=1\n"
              "SchedulerLevels=0\n"
              "CustomScheduler=1\n"
              "ObserverLevels=-2\n"
              "LichessLevels=1\n"
              "WarnAboutSecondInstanceOfProgram=2\n"
              "PromptHeuristics=1\n"
              "MaxMemRatioForTempReg=20\n"
              "ClearRegisterOnStartSolving=0\n"
              "GlobalRegisterForceDiskAccess=1\n"
              "MaxMemRatioForPrecalculatedData=20\n"
              "CommentCompatibilityMode=0\n"
              "ShowMainVariant=1\n"
              "UseMainVariantAsSortIndications=2\n"
              "LogMoves=0\n"
              "LetAnalyzeTheSameMoveInTwoThreads=1\n"
              "RegisterInfoLog=0\n"
              "TryRelaxSpecialHeuristicsLog=0\n"
              "MinimizeToTray=2\n"
              "MultithreadingLevels=2\n"
              "Threads=6\n"
              "EnableManualEngineControl=0\n"
              "UsePredefinedIndications=2\n"
              "AutoSaveMinutes=240\n"
              "AutoSaveMB=256\n");

    // The values 0, 1 and 2 pass through the writer unchanged, which shows that the limit of 2
    // does not turn these settings into flags. The empty default makes a missing key fail.
    for (auto [stored, written] : {std::pair{0, "0"}, {1, "1"}, {2, "2"}}) {
        WarnAboutSecondInstanceOfProgram = uint8_t(stored);
        UsePredefinedIndications = uint8_t(stored);
        ASSERT_TRUE(WriteOptions(m_path));
        EXPECT_EQ(ReadIniString(m_path, "chess", "WarnAboutSecondInstanceOfProgram", ""), written);
        EXPECT_EQ(ReadIniString(m_path, "chess", "UsePredefinedIndications", ""), written);
    }
}

TEST_F(OptionsTest, AnUnreadableFileIsNeitherReadNorReplaced) {
    // A directory in the file's place cannot be loaded.
    fs::create_directories(m_path / "inner");
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(SchedulerLevels.load(), 6);
    EXPECT_FALSE(WriteOptions(m_path));
    EXPECT_TRUE(fs::is_directory(m_path / "inner"));
}

TEST_F(OptionsTest, SingleKeysGoToTheFileInTheStartupDirectory) {
    SetStartupDirectory(m_dir);
    // The path is built from the startup directory and the same file name as the fixture's, so the
    // raw helpers and the functions under test share one file.
    EXPECT_EQ(GetOptionsIniPath(), m_path);
    // With no file the caller's default comes back. It is 0 here although the language setting
    // itself defaults to 1.
    EXPECT_EQ(ReadOptionsInt("LanguageId", 0), 0);
    Write("[other]\nx=1\n[chess]\nlanguageid=1\nQuickMode=0\n");

    ASSERT_TRUE(WriteOptionsInt("LanguageId", 2));
    // The key is replaced where it stood, in the spelling of the call, and its neighbours are not
    // touched. A key not yet present goes to the end of the section instead, as LastProcessedMsgId
    // does below.
    EXPECT_EQ(Read(), "[other]\nx=1\n[chess]\nLanguageId=2\nQuickMode=0\n");
    EXPECT_EQ(ReadOptionsInt("LANGUAGEID", 0), 2);

    ASSERT_TRUE(WriteOptionsInt("LastProcessedMsgId", 14));
    EXPECT_EQ(Read(), "[other]\nx=1\n[chess]\nLanguageId=2\nQuickMode=0\nLastProcessedMsgId=14\n");

    // The reader uses the same file.
    ReadOptions();
    EXPECT_EQ(LanguageId.load(), 2);
    EXPECT_EQ(QuickMode.load(), 0);
}

TEST_F(OptionsTest, TempRegisterLimitIsPassedOnOnlyWhenItChanges) {
    MaxMemRatioForTempReg = 10;
    // Sets the starting point: 10 % of 100 MiB is 10 MiB. The later calls compare their result
    // with this limit to tell whether anything changed.
    ComputeDerivedLimits(uint64_t(100) << 20);
    ASSERT_EQ(TempRegisterLimitMiB.load(), 10u);

    TProblemMap problems;
    problems[1] = std::make_shared<TChessProblem>();
    // An empty slot in the map has to be skipped, not followed.
    problems[2] = nullptr;
    TChessProblem& problem = *problems[1];
    // No whole number of MiB, so an unwanted write of a computed limit would show at once.
    problem.m_tempRegister.m_nMemoryLimit = 12345;

    // Ratio and memory are the same as before, so the limit is again 10 MiB, the call reports no
    // change and the problem keeps its own value.
    EXPECT_FALSE(RecomputeTempRegisterLimit(problems, uint64_t(100) << 20));
    EXPECT_EQ(problem.m_tempRegister.m_nMemoryLimit, 12345u); // untouched

    MaxMemRatioForTempReg = 20;
    EXPECT_TRUE(RecomputeTempRegisterLimit(problems, uint64_t(100) << 20));
    EXPECT_EQ(TempRegisterLimitMiB.load(), 20u);
    // The global limit is in MiB and the register's is in bytes, hence the shift: 20 MiB are
    // 20971520 bytes.
    EXPECT_EQ(problem.m_tempRegister.m_nMemoryLimit, uint64_t(20) << 20);
}

TEST_F(OptionsTest, ValuesNotTakenAsStoredAreLoggedWithTheValueUsed) {
    using namespace std::string_literals;
    // There are three kinds of note. "Out of range" takes the nearest bound, also for a number too
    // long for 64 bits; "not a number" takes the default; "not a plain number" takes the leading
    // digits, so "64 MiB" gives 64. The number in a note is in the form of the file, the value
    // column in that of the setting: SchedulerLevels=40 is noted as 8 and read as 9.
    const struct {
        // A std::string, since some lines hold a NUL byte at which a C string would end. The s
        // suffix of those literals keeps the full length.
        std::string line;
        std::string_view key;
        int64_t value;    // the setting afterwards
        const char* note; // the log line after "options.ini: "
    } cases[] = {
        {"MaxMemRatioForTempReg=500", "MaxMemRatioForTempReg", 100, "MaxMemRatioForTempReg=500 is out of range, 100 used"},
        // No share of the memory would leave the register without a limit.
        {"MaxMemRatioForTempReg=0", "MaxMemRatioForTempReg", 1, "MaxMemRatioForTempReg=0 is out of range, 1 used"},
        {"MaxMemRatioForPrecalculatedData=-20", "MaxMemRatioForPrecalculatedData", 0,
         "MaxMemRatioForPrecalculatedData=-20 is out of range, 0 used"},
        // The file holds one level less than the setting.
        {"SchedulerLevels=40", "SchedulerLevels", 9, "SchedulerLevels=40 is out of range, 8 used"},
        {"SchedulerLevels=-7", "SchedulerLevels", 0, "SchedulerLevels=-7 is out of range, -1 used"},
        {"SchedulerLevels=many", "SchedulerLevels", 6, "SchedulerLevels=many is not a number, 5 used"},
        {"LichessLevels=-300", "LichessLevels", -1, "LichessLevels=-300 is out of range, -1 used"},
        {"LichessLevels=70000", "LichessLevels", 255, "LichessLevels=70000 is out of range, 255 used"},
        {"MinimizeToTray=258", "MinimizeToTray", 2, "MinimizeToTray=258 is out of range, 2 used"},
        {"WarnAboutSecondInstanceOfProgram=-1", "WarnAboutSecondInstanceOfProgram", 0,
         "WarnAboutSecondInstanceOfProgram=-1 is out of range, 0 used"},
        {"AutoSaveMinutes=99999999999999999999", "AutoSaveMinutes", 2147483647,
         "AutoSaveMinutes=99999999999999999999 is out of range, 2147483647 used"},
        {"AutoSaveMinutes=ten", "AutoSaveMinutes", 240, "AutoSaveMinutes=ten is not a number, 240 used"},
        {"AutoSaveMB=", "AutoSaveMB", 256, "AutoSaveMB= is not a number, 256 used"},
        {"AutoSaveMB=64 MiB", "AutoSaveMB", 64, "AutoSaveMB=64 MiB is not a plain number, 64 used"},
        {"Threads=1000", "Threads", 64, "Threads=1000 is out of range, 64 used"},
        {"Threads=0", "Threads", 1, "Threads=0 is out of range, 1 used"},
        {"Threads=x4", "Threads", 4, "Threads=x4 is not a number, 4 used"},
        // A NUL byte in the value is shown, not taken for the end of the note.
        {"Threads=4\0junk"s, "Threads", 4, "Threads=4\\0junk is not a plain number, 4 used"},
        {"Threads=\0" "8"s, "Threads", 4, "Threads=\\08 is not a number, 4 used"},
        {"MultithreadingLevels=two", "MultithreadingLevels", 1, "MultithreadingLevels=two is not a number, 1 used"},
        {"LanguageId=pl", "LanguageId", 1, "LanguageId=pl is not a number, 1 used"},
        {"ObserverLevels=999", "ObserverLevels", 64, "ObserverLevels=999 is out of range, 64 used"},
        {"ObserverLevels=-2", "ObserverLevels", 0, "ObserverLevels=-2 is out of range, 0 used"},
        {"QuickMode=yes", "QuickMode", 1, "QuickMode=yes is not a number, 1 used"},
        {"LogMoves=off", "LogMoves", 0, "LogMoves=off is not a number, 0 used"},
    };
    // Gets the setting that belongs to a key of the tables. A key without a branch falls through
    // to the thread count, so a new key needs its own line here or it is compared with the wrong
    // setting.
    auto current = [](std::string_view key) -> int64_t {
        if (key == "MaxMemRatioForTempReg") return MaxMemRatioForTempReg.load();
        if (key == "MaxMemRatioForPrecalculatedData") return MaxMemRatioForPrecalculatedData.load();
        if (key == "SchedulerLevels") return SchedulerLevels.load();
        if (key == "LichessLevels") return LichessLevels.load();
        if (key == "MinimizeToTray") return MinimizeToTray.load();
        if (key == "WarnAboutSecondInstanceOfProgram") return WarnAboutSecondInstanceOfProgram.load();
        if (key == "AutoSaveMinutes") return AutoSaveMinutes.load();
        if (key == "AutoSaveMB") return AutoSaveMB.load();
        if (key == "MultithreadingLevels") return MultithreadingLevels.load();
        if (key == "LanguageId") return LanguageId.load();
        if (key == "ObserverLevels") return ObserverLevels.load();
        if (key == "QuickMode") return QuickMode.load();
        if (key == "LogMoves") return LogMoves.load();
        if (key == "ShowMainVariant") return ShowMainVariant.load();
        return int64_t(g_nThreadsPerLevel.load());
    };
    for (const auto& c : cases) {
        fs::remove(m_dir / "chessGUI.log");
        // Set again for each case, because an earlier one such as Threads=1000 leaves 64 behind.
        // Text that is not a number keeps this count, so 4 is expected for "x4".
        g_nThreadsPerLevel = 4; // the count chosen at start-up
        Write(std::string("[chess]\n") + c.line + "\n");
        ReadOptions(m_path, k16GiB);
        EXPECT_EQ(current(c.key), c.value) << c.line;
        const std::vector<std::string> log = LogLines();
        // Exactly one line: the correction is noted once, and the keys missing from this short
        // file are not noted at all.
        ASSERT_EQ(log.size(), 1u) << c.line;
        // The note is searched for within the line, so whatever the log puts before it does not
        // matter.
        EXPECT_NE(log[0].find(std::string("options.ini: ") + c.note), std::string::npos) << log[0];
    }
    // A flag takes any non-zero number as 1 and 0 as 0, and says nothing:
    // MultithreadingLevels is such a flag, 0 included.
    for (const auto& [line, key, value] : std::vector<std::tuple<std::string, std::string, int64_t>>{
             {"MultithreadingLevels=0", "MultithreadingLevels", 0},
             {"MultithreadingLevels=65", "MultithreadingLevels", 1},
             {"ShowMainVariant=7", "ShowMainVariant", 1},
             {"ShowMainVariant=-3", "ShowMainVariant", 1}}) {
        fs::remove(m_dir / "chessGUI.log");
        Write("[chess]\n" + line + "\n");
        ReadOptions(m_path, k16GiB);
        EXPECT_EQ(current(key), value) << line;
        // The log was deleted before the read, so an empty list means that this read wrote
        // nothing.
        EXPECT_TRUE(LogLines().empty()) << line;
    }
    // Any other language is kept as stored (it reads as English) and noted nowhere.
    for (const int32_t language : {7, -1}) {
        fs::remove(m_dir / "chessGUI.log");
        Write("[chess]\nLanguageId=" + std::to_string(language) + "\n");
        ReadOptions(m_path, k16GiB);
        EXPECT_EQ(LanguageId.load(), language);
        EXPECT_TRUE(LogLines().empty()) << language;
    }
    LanguageId = 1;
    // A settings file that exists but cannot be read is said so.
    fs::remove(m_dir / "chessGUI.log");
    fs::create_directories(m_dir / "folder.ini");
    ReadOptions(m_dir / "folder.ini", k16GiB);
    // A directory exists but cannot be loaded. That is reported once, while a file that is missing
    // is not reported.
    ASSERT_EQ(LogLines().size(), 1u);
    EXPECT_NE(LogLines()[0].find("options.ini: the file cannot be read"), std::string::npos);
    // A longer text is cut to its length, and nothing is said.
    fs::remove(m_dir / "chessGUI.log");
    Write("[chess]\nNewsHost=" + std::string(300, 'h') + "\n");
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(NewsHost, std::string(254, 'h'));
    EXPECT_TRUE(LogLines().empty());
    // A text value ends at a NUL byte, as every use of it reads it, and
    // silently, as a text cut to its length.
    const struct {
        std::string line;
        // Points at the global string, so the loop can compare whichever setting the line fills. A
        // value that begins with the NUL byte is read as empty.
        const std::string* setting;
        const char* value;
    } texts[] = {
        {"LichessHost=example.org\0.attacker.net"s, &LichessHost, "example.org"},
        {"NewsHost=\0news"s, &NewsHost, ""},
        {"PrecalcPath=/data/precalc\0/x"s, &PrecalcPath, "/data/precalc"},
    };
    for (const auto& t : texts) {
        fs::remove(m_dir / "chessGUI.log");
        Write("[chess]\n" + t.line + "\n");
        ReadOptions(m_path, k16GiB);
        EXPECT_EQ(*t.setting, t.value) << t.line;
        EXPECT_TRUE(LogLines().empty()) << t.line;
    }
    PrecalcPath.clear();

    // The limits follow the bounded ratio: all of the memory, never more.
    Write("[chess]\nMaxMemRatioForTempReg=500\nMaxMemRatioForPrecalculatedData=500\n");
    ReadOptions(m_path, k16GiB);
    // The ratio 500 is limited to 100, so the limits equal the full memory: 16384 MiB for the
    // register and 16 GiB in bytes for the precalculated data.
    EXPECT_EQ(TempRegisterLimitMiB.load(), 16384u);
    EXPECT_EQ(PrecalcMemoryLimitBytes.load(), k16GiB);
    // ... and the smallest: 1 % of 16 GiB; 1 MiB where that share rounds to
    // 0 MiB (a limit of 0 would be none).
    Write("[chess]\nMaxMemRatioForTempReg=0\n");
    ReadOptions(m_path, k16GiB);
    // The ratio 0 is raised to 1, and 1 % of 16384 MiB is 163.84, cut to 163.
    EXPECT_EQ(TempRegisterLimitMiB.load(), 163u);
    Write("[chess]\nMaxMemRatioForTempReg=1\n");
    ReadOptions(m_path, uint64_t(50) << 20);
    EXPECT_EQ(TempRegisterLimitMiB.load(), 1u);
    // The first call moves the limit from 1 to 163 MiB and the second moves it back, so both
    // report a change. The second shows that this path also raises 0.5 MiB, cut to 0, to 1. An
    // empty map is allowed.
    ASSERT_TRUE(RecomputeTempRegisterLimit({}, uint64_t(16) << 30));
    ASSERT_TRUE(RecomputeTempRegisterLimit({}, uint64_t(50) << 20));
    EXPECT_EQ(TempRegisterLimitMiB.load(), 1u);

    // Values within range are taken as they are, without a word.
    fs::remove(m_dir / "chessGUI.log");
    // Some of these stand right on their bounds: the ratio 100, the level -1 and the stored 8,
    // which reads as 9. The spaces around 64 are trimmed and do not count as stray text.
    Write("[chess]\nMaxMemRatioForTempReg=100\nLichessLevels=-1\nThreads=12\nSchedulerLevels=8\nLanguageId=2\n"
          "ObserverLevels=3\nMultithreadingLevels=1\nQuickMode=0\nAutoSaveMB= 64 \n");
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(MaxMemRatioForTempReg.load(), 100);
    EXPECT_EQ(LichessLevels.load(), -1);
    EXPECT_EQ(g_nThreadsPerLevel.load(), 12u);
    EXPECT_EQ(SchedulerLevels.load(), 9);
    EXPECT_EQ(LanguageId.load(), 2);
    EXPECT_EQ(ObserverLevels.load(), 3);
    EXPECT_EQ(AutoSaveMB.load(), 64);
    EXPECT_TRUE(LogLines().empty());
}

TEST_F(OptionsTest, TheThreadSettingIsKeptAcrossAWriteAndARead) {
    g_nThreadsPerLevel = 5;
    Write("[chess]\n");
    ASSERT_TRUE(WriteOptions(m_path));
    // Differs from the written 5, so the value found after the read can have come from the file
    // only.
    g_nThreadsPerLevel = 3; // what the processors would give at the next start
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(g_nThreadsPerLevel.load(), 5u);
    // Without the key the start-up choice stays.
    Write("[chess]\n");
    g_nThreadsPerLevel = 3;
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(g_nThreadsPerLevel.load(), 3u);
}

// A settings file that exists but is not read leaves every setting at its
// default: beside the log line the window gets a notice, once, in the
// user's language.
TEST_F(OptionsTest, AFileThatIsNotReadIsNoticedOnce) {
    // The 33 bytes of settings plus kMaxFileSize semicolons exceed the cap. The semicolons form a
    // single comment line, so the size is the only reason to refuse the file.
    Write("[chess]\nLanguageId=0\nQuickMode=0\n" + std::string(TIniFile::kMaxFileSize, ';'));
    ReadOptions(m_path, k16GiB);
    // The file asks for 0 in both settings. Getting 1 shows that nothing was taken from its
    // readable beginning.
    EXPECT_EQ(LanguageId.load(), 1);
    EXPECT_EQ(QuickMode.load(), 1);
    EXPECT_EQ(TakeOptionsFileNotice(1),
              L"The settings file options.ini is larger than 4 MiB and was not read: every setting has its default "
              L"value, and changed settings are not saved to it.");
    // Taking the notice clears it, so a second request gets empty text.
    EXPECT_EQ(TakeOptionsFileNotice(1), L"") << "once";
    EXPECT_FALSE(WriteOptions(m_path)) << "the notice says changes are not saved";
    // A new read of the same file sets the notice again, which allows the other languages to be
    // checked. The argument picks the language, not the LanguageId setting, which is at its
    // default here.
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(TakeOptionsFileNotice(0).rfind(L"Plik ustawień options.ini jest większy niż 4 MiB", 0), 0u);
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(TakeOptionsFileNotice(2).rfind(L"Файл налаштувань options.ini більший за 4 МіБ", 0), 0u);

    fs::create_directories(m_dir / "folder.ini");
    ReadOptions(m_dir / "folder.ini", k16GiB);
    EXPECT_EQ(TakeOptionsFileNotice(1),
              L"The settings file options.ini could not be read: every setting has its default value, and changed "
              L"settings are not saved to it.");
    // A missing file or one that reads gives none.
    ReadOptions(m_dir / "missing.ini", k16GiB);
    // The notice before was already taken, so any text found here would have been set by the read
    // of the missing file.
    EXPECT_EQ(TakeOptionsFileNotice(1), L"");
    Write("[chess]\nQuickMode=0\n");
    ReadOptions(m_path, k16GiB);
    EXPECT_EQ(TakeOptionsFileNotice(1), L"");
}
