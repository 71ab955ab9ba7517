/*
 * Fills in the dialogs' numbered fields, calls their OK or apply functions directly and compares
 * the result, the global settings and the message boxes with what is expected. The fixture
 * collects box texts through a static hook, fixes the physical memory at 16 GiB and sets known
 * settings before it builds the main window that the dialogs take. Commands and services that
 * would run a modal dialog go through g_fnRunDialog, which a test replaces with its own function.
 * Settings and hooks are shared by the whole process, so the fixture takes a snapshot before it
 * changes them and puts them back afterwards. The last test looks at layout instead: it builds six
 * dialogs in three languages and looks for texts that do not fit.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <memory>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "gui/about_window.h"
#include "gui/find_dialog.h"
#include "gui/heuristics_dialog.h"
#include "gui/main_window.h"
#include "gui/options_dialog.h"
#include "gui/small_dialogs.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "platform/global_objects.h"
#include "platform/gui_log.h"
#include "platform/file_ops.h"
#include "platform/options_file.h"
#include "platform/settings.h"
#include "platform/enter_move_dialog.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/sort_indications.h"
#include "problem/text_utils.h"
#include "support/log_lines.h"

namespace {

// Every setting the options dialog writes, to put back after each test.
struct TSettingsSnapshot {
    // The member initialisers read the globals at the moment the object is constructed, so where
    // the snapshot is created decides which values it holds.
    uint64_t threads = g_nThreadsPerLevel.load();
    uint8_t levels = MultithreadingLevels.load(), quick = QuickMode.load(), tempRatio = MaxMemRatioForTempReg.load(),
            precalcRatio = MaxMemRatioForPrecalculatedData.load(), custom = CustomScheduler.load(),
            mainVariant = UseMainVariantAsSortIndications.load(), clear = ClearRegisterOnStartSolving.load(),
            prompt = PromptHeuristics.load(), show = ShowMainVariant.load(), tray = MinimizeToTray.load(),
            log = LogMoves.load(), warn = WarnAboutSecondInstanceOfProgram.load(),
            manual = EnableManualEngineControl.load(), predefined = UsePredefinedIndications.load();
    int16_t scheduler = SchedulerLevels.load(), lichess = LichessLevels.load();
    int32_t minutes = AutoSaveMinutes.load(), megabytes = AutoSaveMB.load(), language = LanguageId.load();

    // Writes back only the settings themselves. Limits calculated from them, such as
    // TempRegisterLimitMiB, stay as they were until the caller runs ComputeDerivedLimits again.
    void Restore() const {
        g_nThreadsPerLevel = threads;
        MultithreadingLevels = levels;
        QuickMode = quick;
        MaxMemRatioForTempReg = tempRatio;
        MaxMemRatioForPrecalculatedData = precalcRatio;
        CustomScheduler = custom;
        UseMainVariantAsSortIndications = mainVariant;
        ClearRegisterOnStartSolving = clear;
        PromptHeuristics = prompt;
        ShowMainVariant = show;
        MinimizeToTray = tray;
        LogMoves = log;
        WarnAboutSecondInstanceOfProgram = warn;
        EnableManualEngineControl = manual;
        UsePredefinedIndications = predefined;
        SchedulerLevels = scheduler;
        LichessLevels = lichess;
        AutoSaveMinutes = minutes;
        AutoSaveMB = megabytes;
        LanguageId = language;
    }
};

// The cast comes before the shift because the result is 2^34 bytes, which does not fit in a 32-bit
// int.
constexpr uint64_t kSixteenGiB = uint64_t(16) << 30;

// Base of the dialog tests. Each test gets a new fixture object, hence a fresh snapshot, an empty
// box list and its own main window.
class DialogsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The hook answers Ok at once, so no box blocks the test, and keeps only the text, not the
        // caption. It captures this, so it must be cleared before the fixture is destroyed.
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int) {
            m_boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        // With a fixed memory size the expected limits are the same on every machine: 20 percent
        // of 16384 MiB is 3276.8, cut to 3276.
        g_fnOptionsPhysicalMemory = [] { return kSixteenGiB; };
        // Language 1 is English, and most expected messages below are written in it.
        LanguageId = 1;
        // A known starting point: 4 threads, 1 level, defaults elsewhere.
        g_nThreadsPerLevel = 4;
        MultithreadingLevels = 1;
        SchedulerLevels = 6;
        LichessLevels = 1;
        MaxMemRatioForTempReg = 20;
        MaxMemRatioForPrecalculatedData = 20;
        AutoSaveMinutes = 240;
        AutoSaveMB = 256;
        EnableManualEngineControl = 0;
        LogMoves = 0;
        // Must be on for the tests that expect the note about SchedulerLevels=0, which concerns
        // the custom scheduler.
        CustomScheduler = 1;
        // The budgets of these ratios on the same memory.
        ComputeDerivedLimits(kSixteenGiB);
        m_window = std::make_unique<TMainWindow>();
    }
    void TearDown() override {
        // The window goes first, while the hook is still in place, so that a box opened during its
        // destruction would not wait for a user.
        m_window.reset();
        TMainWindow::s_messageBoxHook = nullptr;
        // Tests store lambdas here that refer to their own local variables, which no longer exist
        // at this point.
        g_fnRunDialog = nullptr;
        g_fnOptionsPhysicalMemory = [] { return GetTotalPhysicalMemory(); };
        // Restore has to precede ComputeDerivedLimits: the limits are calculated from the ratios,
        // so the other order would leave the limits of the test's ratios behind.
        m_saved.Restore();
        ComputeDerivedLimits(GetTotalPhysicalMemory());
    }

    // Filled while the fixture is constructed, before SetUp runs, so it holds the values from
    // before the test and not SetUp's starting point.
    TSettingsSnapshot m_saved;
    std::unique_ptr<TMainWindow> m_window;
    std::vector<QString> m_boxes;
};

// One field is changed per row, and the row says whether apply accepts it and how its message
// begins. Accepted and silent are separate things: 0 in field 866 or 925 is accepted but still
// opens a box.
TEST_F(DialogsTest, OptionsFieldsTable) {
    struct TCase {
        int field;
        const char* text;
        bool accepted;
        const char* message; // start of the message, "" none
    } const cases[] = {
        {861, "0", true, ""},
        {861, "100", true, ""},
        {861, "-7", true, ""},
        {866, "0", true, "Improper value in multithreading levels option"},
        {866, "-3", true, ""},
        {925, "0", true, "Note: Due to SchedulerLevels=0, Custom scheduler will be off"},
        {925, " 7 ", true, ""},
        {925, "10", false, "Invalid number of scheduler levels (min=0, max=9)."},
        {925, "-1", false, "Invalid number of scheduler levels"},
        {925, "abc", false, "Invalid number of scheduler levels"},
        {925, "", false, "Invalid number of scheduler levels"},
        {987, "-1", true, ""},
        {987, "255", true, ""},
        {987, "256", false, "Invalid number of levels of analysis with solutions dowanloaded from"},
        {951, "0", true, ""},
        {951, "100", true, ""},
        {951, "101", false, "Improper value in field with memory ratio for temporary data."},
        {951, "20%", false, "Improper value in field with memory ratio for temporary data."},
        {951, "0000000050", true, ""},
        {969, "4294967346", false, "Improper value in field with memory ratio for precalculated data."},
        {969, "-5", false, "Improper value in field with memory ratio for precalculated data."},
        {229, "", true, ""},
        {230, "0", true, ""},
        {229, "x", false, "Invalid settings for auto save"},
        {230, "-2", false, "Invalid settings for auto save"},
    };
    for (const TCase& c : cases) {
        m_boxes.clear();
        // Threads and levels return to 4 and 1 for each row. The other settings carry over from
        // the accepted rows before it, and the new dialog opens with them.
        g_nThreadsPerLevel = 4;
        MultithreadingLevels = 1;
        TOptionsDialog dialog(*m_window);
        // With a single thread the levels field is not read, so the rows for 866 make sure there
        // are two.
        if (c.field == 866) dialog.Edit(861)->setText(QStringLiteral("2"));
        dialog.Edit(c.field)->setText(QString::fromUtf8(c.text));
        bool changed = false;
        EXPECT_EQ(dialog.ApplyOptionsDialog(changed), c.accepted) << c.field << " '" << c.text << "'";
        if (*c.message) {
            ASSERT_EQ(m_boxes.size(), 1u) << c.field << " '" << c.text << "'";
            EXPECT_TRUE(m_boxes[0].startsWith(QString::fromUtf8(c.message))) << m_boxes[0].toStdString();
        } else {
            // The text after << is evaluated only when the check fails, and then there is at least
            // one box, so m_boxes[0] is not read from an empty list.
            EXPECT_TRUE(m_boxes.empty()) << c.field << " '" << c.text << "' " << m_boxes[0].toStdString();
        }
    }
}

// Tests the parsing alone. Range limits belong to the dialog: 4294967346 is accepted here as
// UINT32_MAX, while the same text in field 969 is refused by apply.
TEST_F(DialogsTest, RatioFieldsReadAnyRunOfDigits) {
    struct TCase {
        const char* text;
        bool accepted;
        uint32_t value;
    } const cases[] = {
        {"0000000050", true, 50},
        {" 7 ", true, 7},
        // Too large for 32 bits: read as the largest value, never wrapped
        // back into the range (4294967346 would wrap to 50).
        {"4294967346", true, UINT32_MAX},
        {"99999999999999999999", true, UINT32_MAX},
        {"", false, 0},
        {"5a", false, 0},
        {"-5", false, 0},
    };
    QLineEdit edit;
    for (const TCase& c : cases) {
        edit.setText(QString::fromUtf8(c.text));
        uint32_t value = 0;
        EXPECT_EQ(ReadUnsignedFromControl(&edit, value), c.accepted) << "'" << c.text << "'";
        // The value counts only after a successful read; nothing is promised here about what a
        // refused text leaves in it.
        if (c.accepted) EXPECT_EQ(value, c.value) << "'" << c.text << "'";
    }
}

// The limit applies to the sum of the powers of the thread count, one for each level. 31 threads
// on 3 levels give 31 + 961 + 29791 = 30783 and pass; 32 on 3 give 32 + 1024 + 32768 = 33824 and
// are refused. A thread count above 64 is cut to 64 first, and 0 becomes 1.
TEST_F(DialogsTest, OptionsThreadsAndLevels) {
    struct TCase {
        const char* threads;
        const char* levels;
        bool accepted;
        uint64_t wantThreads;
        uint8_t wantLevels;
    } const cases[] = {
        {"0", "5", true, 1, 1},    // one thread: the levels are not read
        {"100", "1", true, 64, 1},
        {"64", "2", true, 64, 2},  // 4,160 threads in all
        {"31", "3", true, 31, 3},  // 30,783
        {"2", "14", true, 2, 14},  // 32,766
        {"32", "3", false, 4, 1},
        {"2", "15", false, 4, 1},
    };
    for (const TCase& c : cases) {
        m_boxes.clear();
        g_nThreadsPerLevel = 4;
        MultithreadingLevels = 1;
        TOptionsDialog dialog(*m_window);
        dialog.Edit(861)->setText(QString::fromUtf8(c.threads));
        dialog.Edit(866)->setText(QString::fromUtf8(c.levels));
        bool changed = false;
        EXPECT_EQ(dialog.ApplyOptionsDialog(changed), c.accepted) << c.threads << "^" << c.levels;
        // Refused rows expect 4 and 1, the values set at the top of the loop: a refusal must leave
        // both settings untouched, even if only their combination is too large.
        EXPECT_EQ(g_nThreadsPerLevel.load(), c.wantThreads) << c.threads << "^" << c.levels;
        EXPECT_EQ(MultithreadingLevels.load(), c.wantLevels) << c.threads << "^" << c.levels;
        if (!c.accepted) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0], QStringLiteral("Too many threads and/or multithreading levels."));
        } else {
            // The changed flag reports a difference from the settings before the apply, not merely
            // that it succeeded. For "100" and "1" the count goes from 4 to 64, so it must be
            // true.
            EXPECT_EQ(changed, c.wantThreads != 4 || c.wantLevels != 1);
        }
    }
}

// Values far outside their ranges are cut when the file is read, so the dialog opens with values
// that it accepts itself. Without that, pressing OK on an untouched dialog would be refused.
TEST_F(DialogsTest, OptionsReadFromAnAbsurdFileAreAcceptedAsLoaded) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quorvane_absurd_options_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path path = dir / "options.ini";
    // The stream is a temporary, destroyed at the end of this statement, so the text is flushed
    // and the file closed before ReadOptions opens it.
    std::ofstream(path) << "[chess]\nMaxMemRatioForTempReg=500\nMaxMemRatioForPrecalculatedData=300\n"
                           "SchedulerLevels=50\nLichessLevels=999\nAutoSaveMinutes=-5\nAutoSaveMB=-1\n"
                           "Threads=1000\n";
    const std::filesystem::path savedLog = GetGuiLogPath();
    // The log goes to the test's own directory while the options are read, and is removed with it.
    SetGuiLogPath(dir / "chessGUI.log");
    ReadOptions(path, kSixteenGiB);
    SetGuiLogPath(savedLog);
    std::filesystem::remove_all(dir);

    TOptionsDialog dialog(*m_window);
    EXPECT_EQ(dialog.Edit(951)->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog.Edit(969)->text(), QStringLiteral("100"));
    EXPECT_EQ(dialog.Edit(925)->text(), QStringLiteral("9"));
    EXPECT_EQ(dialog.Edit(987)->text(), QStringLiteral("255"));
    EXPECT_EQ(dialog.Edit(861)->text(), QStringLiteral("64"));
    bool changed = false;
    // Field 230 refuses negative numbers, as the fields table shows, so the acceptance also proves
    // that the file's negative auto-save values did not reach the fields unchanged.
    EXPECT_TRUE(dialog.ApplyOptionsDialog(changed));
    EXPECT_TRUE(m_boxes.empty()) << m_boxes[0].toStdString();
    EXPECT_FALSE(changed);
    EXPECT_EQ(MaxMemRatioForTempReg.load(), 100);
    // 100 percent of 16 GiB, in MiB. The file's 500 percent would have given 81920.
    EXPECT_EQ(TempRegisterLimitMiB.load(), 16384u);
}

// "Save settings" that cannot write the file says so; a file that can be
// written gets the settings and no box.
TEST_F(DialogsTest, OptionsSaveThatCannotWriteSaysSo) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("quorvane_save_options_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const std::filesystem::path savedStart = GetStartupDirectory();
    // The dialog writes options.ini in the startup directory, so that is pointed at the test's
    // directory and the user's own file is not touched.
    SetStartupDirectory(dir);
    for (const bool writable : {true, false}) {
        // Clears whatever the previous round left under this name. In the second round a directory
        // then takes the name, and it cannot be opened for writing whatever rights the test runs
        // with, which a read-only file would not guarantee.
        std::filesystem::remove_all(dir / "options.ini");
        if (!writable) std::filesystem::create_directories(dir / "options.ini"); // not a file
        m_boxes.clear();
        TOptionsDialog dialog(*m_window);
        dialog.OnSaveSettings();
        if (writable) {
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_TRUE(std::filesystem::is_regular_file(dir / "options.ini"));
        } else {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0], QStringLiteral("The settings could not be saved."));
        }
    }
    SetStartupDirectory(savedStart);
    std::filesystem::remove_all(dir);
}

// Many valid fields and one bad one: a refusal must undo the valid ones too, including the limits
// calculated from them.
TEST_F(DialogsTest, OptionsRefusedApplyPutsEverythingBack) {
    TOptionsDialog dialog(*m_window);
    dialog.Edit(969)->setText(QStringLiteral("50"));
    dialog.Edit(951)->setText(QStringLiteral("60"));
    dialog.Edit(925)->setText(QStringLiteral("3"));
    dialog.Edit(987)->setText(QStringLiteral("-1"));
    dialog.Edit(861)->setText(QStringLiteral("8"));
    dialog.Edit(866)->setText(QStringLiteral("2"));
    dialog.Radio(994)->setChecked(true);
    dialog.Check(986)->setChecked(true);
    // The one invalid entry. The manual-control warning arrives before the refusal, so the dialog
    // is past that setting when it meets this field.
    dialog.Edit(229)->setText(QStringLiteral("ten"));
    bool changed = false;
    EXPECT_FALSE(dialog.ApplyOptionsDialog(changed));
    // The manual-control warning, then the refusal.
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[0].startsWith(QStringLiteral("Note that manual engine control")));
    EXPECT_EQ(m_boxes[1], QStringLiteral("Invalid settings for auto save"));
    EXPECT_EQ(MaxMemRatioForPrecalculatedData.load(), 20);
    EXPECT_EQ(MaxMemRatioForTempReg.load(), 20);
    EXPECT_EQ(SchedulerLevels.load(), 6);
    EXPECT_EQ(LichessLevels.load(), 1);
    EXPECT_EQ(g_nThreadsPerLevel.load(), 4u);
    EXPECT_EQ(MultithreadingLevels.load(), 1);
    EXPECT_EQ(EnableManualEngineControl.load(), 0);
    EXPECT_EQ(LogMoves.load(), 0);
    EXPECT_EQ(AutoSaveMinutes.load(), 240);
    // The limit in bytes must be that of 20 percent again, not the 50 percent typed above.
    // Checking the ratio alone would miss a limit that was left behind.
    EXPECT_EQ(PrecalcMemoryLimitBytes.load(), kSixteenGiB / 5);

    // Corrected, the same dialog applies every field.
    m_boxes.clear();
    dialog.Edit(229)->setText(QStringLiteral("10"));
    // The refused dialog still holds the other entries, so correcting the one field is enough for
    // all of them to be applied.
    EXPECT_TRUE(dialog.ApplyOptionsDialog(changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(MaxMemRatioForPrecalculatedData.load(), 50);
    EXPECT_EQ(PrecalcMemoryLimitBytes.load(), kSixteenGiB / 2);
    EXPECT_EQ(SchedulerLevels.load(), 3);
    EXPECT_EQ(LichessLevels.load(), -1);
    EXPECT_EQ(g_nThreadsPerLevel.load(), 8u);
    EXPECT_EQ(MultithreadingLevels.load(), 2);
    EXPECT_EQ(EnableManualEngineControl.load(), 1);
    EXPECT_EQ(LogMoves.load(), 1);
    EXPECT_EQ(AutoSaveMinutes.load(), 10);
    // Manual control, then the logging advice (the scheduler is on).
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[1].startsWith(QStringLiteral("Full analysis logging is on.")));
}

// An accepted ratio must also reach the registers of problems that are already open, and a refused
// one must not.
TEST_F(DialogsTest, OptionsTemporaryRatioReachesTheOpenProblemsRegisters) {
    ASSERT_EQ(TempRegisterLimitMiB.load(), 3276u);
    auto problem = std::make_shared<TChessProblem>();
    // A marker that apply cannot produce, since it writes whole MiB. If it is still there after
    // the refusal, the register was not touched.
    problem->m_tempRegister.m_nMemoryLimit = 12345;
    WindowState().m_collection.m_problems[901] = problem;

    // A refused apply changes neither the limit nor the register.
    {
        TOptionsDialog dialog(*m_window);
        dialog.Edit(951)->setText(QStringLiteral("1"));
        // The ratio above is valid; this 10 exceeds the maximum of 9 and makes the whole apply
        // fail.
        dialog.Edit(925)->setText(QStringLiteral("10"));
        bool changed = false;
        EXPECT_FALSE(dialog.ApplyOptionsDialog(changed));
    }
    EXPECT_EQ(TempRegisterLimitMiB.load(), 3276u);
    EXPECT_EQ(problem->m_tempRegister.m_nMemoryLimit, 12345u);

    {
        TOptionsDialog dialog(*m_window);
        dialog.Edit(951)->setText(QStringLiteral("1"));
        bool changed = false;
        EXPECT_TRUE(dialog.ApplyOptionsDialog(changed));
    }
    EXPECT_EQ(TempRegisterLimitMiB.load(), 163u);
    // The register's limit is in bytes and comes from the rounded MiB value: 1 percent of 16384 is
    // 163.84, cut to 163, and 163 << 20 is 170917888.
    EXPECT_EQ(problem->m_tempRegister.m_nMemoryLimit, uint64_t(163) << 20);
    // The collection shares ownership of the problem, so the entry is taken out again before the
    // test ends.
    WindowState().m_collection.m_problems.erase(901);
}

// A ratio of 0 in the field is taken as the smallest, 1, and noted in the
// log, as the settings file's 0 is: 0 would leave the register no limit.
TEST_F(DialogsTest, OptionsTemporaryRatioOfZeroIsTheSmallest) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("quorvane_zero_ratio_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const std::filesystem::path savedLog = GetGuiLogPath();
    SetGuiLogPath(dir / "chessGUI.log");
    bool applied = false;
    QString shown;
    {
        TOptionsDialog dialog(*m_window);
        dialog.Edit(951)->setText(QStringLiteral("0"));
        // Read before apply, because the point is what the user sees while 0 is still only typed
        // in.
        shown = dialog.Label(952)->text();
        bool changed = false;
        applied = dialog.ApplyOptionsDialog(changed);
    }
    // The path is put back and the directory removed before the checks, as the ASSERT below
    // returns from the test at once when it fails.
    SetGuiLogPath(savedLog);
    const std::vector<std::string> log = testing_support::ReadLines(dir / "chessGUI.log");
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(applied);
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(MaxMemRatioForTempReg.load(), 1);
    EXPECT_EQ(TempRegisterLimitMiB.load(), 163u);
    // The memory beside the field is the one that is then used.
    EXPECT_EQ(shown, QStringLiteral("163 MB"));
    // The directory is this process's own, so the log should hold just the line this apply wrote.
    ASSERT_EQ(log.size(), 1u);
    EXPECT_NE(log[0].find("options dialog: MaxMemRatioForTempReg=0 is out of range, 1 used"), std::string::npos)
        << log[0];
}

// Checks what the dialog shows before anything is applied: the fields, the tooltips and the memory
// labels that follow the ratio fields as they change.
TEST_F(DialogsTest, OptionsOpensWithSettingsAndShowsMemory) {
    LichessLevels = -1;
    WarnAboutSecondInstanceOfProgram = 1;
    MinimizeToTray = 2;
    TOptionsDialog dialog(*m_window);
    EXPECT_EQ(dialog.Edit(987)->text(), QStringLiteral("-1"));
    EXPECT_EQ(dialog.Edit(861)->text(), QStringLiteral("4"));
    EXPECT_TRUE(dialog.Radio(991)->isChecked());
    EXPECT_TRUE(dialog.Radio(984)->isChecked());
    EXPECT_FALSE(dialog.Edit(926)->isEnabled());
    // Balloon tips of the shared kind; controls of one subject share a text.
    const auto tip = [&](QWidget* control) -> const TToolInfo* {
        // Tooltips are children of the dialog and name the control they belong to. A null result
        // means the control has none, which is expected for 926.
        for (const TTooltip* t : dialog.findChildren<TTooltip*>())
            if (t->Info().m_control == control) return &t->Info();
        return nullptr;
    };
    const TToolInfo* threads = tip(dialog.Edit(861));
    ASSERT_NE(threads, nullptr);
    EXPECT_TRUE(threads->m_text.startsWith(QStringLiteral("Number of threads of the analysis")));
    EXPECT_EQ(threads->m_nMaxWidth, 750);
    EXPECT_EQ(threads->m_nAutoHideMs, 32000);
    ASSERT_NE(tip(dialog.Radio(921)), nullptr);
    ASSERT_NE(tip(dialog.Radio(922)), nullptr);
    EXPECT_EQ(tip(dialog.Radio(921))->m_text, tip(dialog.Radio(922))->m_text);
    EXPECT_EQ(tip(dialog.Edit(926)), nullptr);
    dialog.Edit(951)->setText(QStringLiteral("50"));
    EXPECT_EQ(dialog.Label(952)->text(), QStringLiteral("8.0 GB"));
    dialog.Edit(951)->setText(QStringLiteral("1"));
    EXPECT_EQ(dialog.Label(952)->text(), QStringLiteral("163 MB"));
    // Text that is not a number leaves the label at its last good value, here that of 1 percent.
    dialog.Edit(951)->setText(QStringLiteral("1x"));
    EXPECT_EQ(dialog.Label(952)->text(), QStringLiteral("163 MB"));
    // The preview is not held to 100 percent: one and a half times 16 GB is shown as 24.0 GB.
    dialog.Edit(969)->setText(QStringLiteral("150"));
    EXPECT_EQ(dialog.Label(970)->text(), QStringLiteral("24.0 GB"));

    // The scheduler off with the custom scheduler on is noted.
    dialog.Edit(951)->setText(QStringLiteral("20"));
    // Both ratios return to valid values first, otherwise the "1x" typed above would make the
    // apply fail before the scheduler note could be tested.
    dialog.Edit(969)->setText(QStringLiteral("20"));
    dialog.Edit(925)->setText(QStringLiteral("0"));
    bool changed = false;
    EXPECT_TRUE(dialog.ApplyOptionsDialog(changed));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], QStringLiteral("Note: Due to SchedulerLevels=0, Custom scheduler will be off"));
}

TEST_F(DialogsTest, OptionsTextsInEveryLanguage) {
    const struct {
        int language;
        const char* caption;
        const char* cancel;
    } cases[] = {{0, "Opcje", "&Anuluj"}, {1, "Options", "&Cancel"}, {2, "Параметри", "Анулювати"}};
    for (const auto& c : cases) {
        // Set before the dialog is constructed, so that it is built with this language's texts.
        LanguageId = c.language;
        TOptionsDialog dialog(*m_window);
        EXPECT_EQ(dialog.windowTitle(), QString::fromUtf8(c.caption));
        EXPECT_FALSE(dialog.Label(950)->text().isEmpty());
        EXPECT_TRUE(dialog.Label(988)->text().contains(QStringLiteral("https://")));
        m_boxes.clear();
        // 12 is above the maximum of 9, so one refusal appears in each language. Its wording is
        // compared for Polish only.
        dialog.Edit(925)->setText(QStringLiteral("12"));
        bool changed = false;
        EXPECT_FALSE(dialog.ApplyOptionsDialog(changed));
        ASSERT_EQ(m_boxes.size(), 1u);
        if (c.language == 0) {
            EXPECT_TRUE(m_boxes[0].startsWith(
                QString::fromUtf8("Niepoprawna wartość ilości poziomów schedulera")));
        }
    }
}

TEST_F(DialogsTest, SaveRegisterDialogSize) {
    const struct {
        const char* text;
        bool accepted;
    } cases[] = {{"1", true}, {"512", true}, {" 64 ", true}, {"0", false}, {"-3", false}, {"abc", false}, {"", false}};
    for (const auto& c : cases) {
        m_boxes.clear();
        // Each round starts from 32, so the value shown on opening and the value kept after a
        // refusal can both be recognised.
        g_nRegisterFileMaxMB = 32;
        std::unique_ptr<TOneFieldDialog> dialog(MakeSaveRegisterDialog(*m_window));
        EXPECT_EQ(dialog->Field()->text(), QStringLiteral("32"));
        EXPECT_TRUE(dialog->Compress()->isChecked());
        dialog->Compress()->setChecked(false);
        dialog->Field()->setText(QString::fromUtf8(c.text));
        EXPECT_EQ(dialog->OnOk(), c.accepted) << c.text;
        if (c.accepted) {
            // atoi skips leading spaces and stops at the first character that is not a digit, so "
            // 64 " is expected to give 64, as in the dialog.
            EXPECT_EQ(g_nRegisterFileMaxMB, std::atoi(c.text));
            EXPECT_EQ(g_bRegisterFileCompress, 0);
            EXPECT_TRUE(m_boxes.empty());
        } else {
            EXPECT_EQ(g_nRegisterFileMaxMB, 32);
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0], QStringLiteral("Invalid value"));
        }
        // Accepted rows switch compression off; without this the next dialog would open with the
        // box unchecked and fail the check above.
        g_bRegisterFileCompress = 1;
    }
}

TEST_F(DialogsTest, EnterMoveDialog) {
    // Driven through the service the solving commands call.
    const struct {
        const char* text;
        bool accepted;
        const char* message;
    } cases[] = {{"e2-e4", true, ""}, {"", false, "Empty string"}, {"e2e4x", false, ""}};
    for (const auto& c : cases) {
        m_boxes.clear();
        // Stands in for running the dialog modally. It types the text and presses OK once; if that
        // is refused it returns 2 instead of trying again, so exactly one box is expected.
        g_fnRunDialog = [&](QDialog& d) {
            auto& dialog = static_cast<TOneFieldDialog&>(d);
            EXPECT_TRUE(dialog.Field()->text().isEmpty());
            dialog.Field()->setText(QString::fromUtf8(c.text));
            if (dialog.OnOk()) return 1;
            return 2; // the user gives up
        };
        const TChessMove move = ShowEnterMoveDialog();
        if (c.accepted) {
            // Squares are numbered rank * 8 + file from a1: e2 is 1 * 8 + 4 = 12 and e4 is 3 * 8 +
            // 4 = 28.
            EXPECT_EQ(move.m_nFrom, 12);
            EXPECT_EQ(move.m_nTo, 28);
            EXPECT_TRUE(m_boxes.empty());
        } else {
            // A move whose two squares are equal stands for no move, so callers must test for that
            // before they use the result.
            EXPECT_EQ(move.m_nFrom, move.m_nTo) << c.text;
            ASSERT_EQ(m_boxes.size(), 1u) << c.text;
            if (*c.message) {
                EXPECT_EQ(m_boxes[0], QString::fromUtf8(c.message));
            }
        }
    }
}

TEST_F(DialogsTest, SortIndicationsDialogEditsTheProblem) {
    TChessProblem problem;
    TChessboard position{};
    position.m_pProblem = &problem;
    // The dialog reaches the problem through this global pointer and the position's m_pProblem.
    // The position is a local variable, so the pointer is cleared at the end of the test.
    g_pSortIndicationsPosition = &position;
    {
        std::unique_ptr<TOneFieldDialog> dialog(MakeSortIndicationsDialog(*m_window));
        EXPECT_TRUE(dialog->Field()->text().isEmpty());
        dialog->Field()->setText(QStringLiteral("e2-e4, d2-d4"));
        EXPECT_TRUE(dialog->OnOk());
    }
    const std::string accepted = SortIndicationsToText(problem.m_sortIndications);
    EXPECT_NE(accepted.find("; "), std::string::npos) << accepted;
    {
        // Reopened: the items joined by "; "; a bad text keeps them.
        std::unique_ptr<TOneFieldDialog> dialog(MakeSortIndicationsDialog(*m_window));
        EXPECT_EQ(dialog->Field()->text().toStdString(), accepted);
        // One bad item refuses the whole text: e9 is off the board, and c4 must not be taken over
        // alone.
        dialog->Field()->setText(QStringLiteral("c4, e2-e9"));
        EXPECT_FALSE(dialog->OnOk());
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(SortIndicationsToText(problem.m_sortIndications), accepted);
        // An empty field is accepted and leaves no item.
        dialog->Field()->setText(QString());
        EXPECT_TRUE(dialog->OnOk());
        EXPECT_EQ(SortIndicationsToText(problem.m_sortIndications), "");
    }
    g_pSortIndicationsPosition = nullptr;
}

TEST_F(DialogsTest, CommandsOpenTheirDialogs) {
    std::vector<std::string> opened;
    g_fnRunDialog = [&](QDialog& d) {
        opened.push_back(d.objectName().toStdString());
        // Returned as if the user gave up, so no setting is applied and no box is expected.
        return 2;
    };
    m_window->OnCommand(170);
    EXPECT_EQ(opened, std::vector<std::string>{"optionsDialog"});
    EXPECT_TRUE(m_boxes.empty());
}

// A link starts at its scheme in upper or lower case and ends before a space or a line break,
// which then opens the next plain segment. The segments joined together give the original text
// again, and no empty ones appear where a link stands first or last.
TEST(AboutWindow, SplitTextAtLinks) {
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> segments;
    } cases[] = {
        {L"no address here", {L"no address here"}},
        {L"see HTTPS://a.org/x now", {L"see ", L"HTTPS://a.org/x", L" now"}},
        {L"Http://b.net\nnext", {L"Http://b.net", L"\nnext"}},
        {L"line\nhttp://c.com\nrest", {L"line\n", L"http://c.com", L"\nrest"}},
        {L"end https://d.eu", {L"end ", L"https://d.eu"}},
        {L"http://e.fr https://f.de", {L"http://e.fr", L" ", L"https://f.de"}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitTextAtLinks(c.text), c.segments) << WideToUtf8(c.text);
}

TEST_F(DialogsTest, AboutWindowPaintsAndClosesOnEscape) {
    // This window is not run modally: the command returns while it is open, so the test can look
    // it up among the main window's children.
    m_window->OnCommand(185);
    auto* about = m_window->findChild<TAboutWindow*>(QStringLiteral("aboutWindow"));
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(m_boxes.empty());
    const QImage shot = about->grab().toImage();
    EXPECT_EQ(shot.size(), QSize(660, 520));
    // The text area keeps the window's background outside the letters.
    EXPECT_EQ(shot.pixelColor(650, 515), QColor(173, 216, 230));
    // This build's about text names no address: nothing is a link.
    EXPECT_TRUE(about->Links().empty());
    EXPECT_FALSE(about->OpenAboutLinkAt(QPoint(400, 20)));
    // A QPointer becomes null when its object is destroyed, so it can show the deletion without
    // touching a dangling pointer.
    QPointer<TAboutWindow> watch(about);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(about, &escape);
    // An object given to deleteLater is destroyed only when its deferred-delete event is
    // delivered. No event loop runs here, so the event has to be sent explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watch.isNull());
    EXPECT_TRUE(m_window->isEnabled());
}

} // namespace

namespace {

// Every text of a dialog shown whole: each label, check box, radio button
// and push button is at least as wide as its text needs.
std::vector<std::string> ClippedTexts(QWidget& dialog) {
    // The sizes are those of the layout only after the dialog is shown, and isVisible below is
    // false for the children of a hidden dialog.
    dialog.show();
    QCoreApplication::processEvents();
    std::vector<std::string> clipped;
    for (QWidget* w : dialog.findChildren<QWidget*>()) {
        QString text;
        if (auto* l = qobject_cast<QLabel*>(w)) {
            // A label that wraps may be narrower than its text, so its width says nothing about
            // clipping.
            if (l->wordWrap()) continue;
            text = l->text();
        } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
        } else {
            continue;
        }
        if (text.isEmpty() || !w->isVisible()) continue;
        // The width must reach the preferred size, as a narrower control cuts its text. For the
        // height the minimum is enough.
        if (w->width() < w->sizeHint().width() || w->height() < w->minimumSizeHint().height())
            clipped.push_back(w->objectName().toStdString() + " '" + text.toStdString() + "'");
    }
    // Pictures for a look by eye, when asked for.
    if (const char* dir = std::getenv("QUORVANE_DIALOG_SHOTS"))
        dialog.grab().save(QString::fromUtf8(dir) + QLatin1Char('/') + dialog.objectName() + QLatin1Char('_') +
                           QString::number(LanguageId.load()) + QStringLiteral(".png"));
    // Hidden again so that the next dialog is measured without this one on the screen.
    dialog.hide();
    return clipped;
}

TEST_F(DialogsTest, EveryDialogShowsItsTextsWholeInEveryLanguage) {
    TChessProblem problem;
    problem.SetMoveCount(3);
    TChessboard& start = *problem.m_pStartPosition;
    bool castling = false, enPassant = false;
    ASSERT_TRUE(SetupFromFEN(start, "4k3/8/8/8/8/8/8/3R1K2", castling, enPassant));
    // A task of three moves has 2 * 3 - 1 = 5 half-moves, since the side that starts also makes
    // the last one.
    start.m_shPliesLeft = start.m_shPliesAtRoot = 5;
    start.PrepareSolvingStart(5, true);
    g_pSortIndicationsPosition = &start;
    for (const int language : {0, 1, 2}) {
        LanguageId = language;
        // Declared inside the loop, so the dialogs are destroyed before the language changes and
        // before the position they were built on goes away.
        std::vector<std::unique_ptr<QDialog>> dialogs;
        dialogs.emplace_back(new TOptionsDialog(*m_window));
        dialogs.emplace_back(new TFindDialog(*m_window));
        dialogs.emplace_back(new THeuristicsDialog(*m_window, start, 0, nullptr));
        dialogs.emplace_back(MakeSortIndicationsDialog(*m_window));
        dialogs.emplace_back(MakeEnterMoveDialog(*m_window));
        dialogs.emplace_back(MakeSaveRegisterDialog(*m_window));
        for (auto& d : dialogs)
            EXPECT_EQ(ClippedTexts(*d), std::vector<std::string>{}) << d->objectName().toStdString() << " " << language;
    }
    // The start position belongs to the local problem, so the global pointer must not outlive this
    // test.
    g_pSortIndicationsPosition = nullptr;
}

} // namespace
