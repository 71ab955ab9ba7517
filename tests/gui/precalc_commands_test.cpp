// The window's commands over the precalculated data: a generation runs on a
// worker thread while the window answers and solving is refused, then the
// data are verified and read by the information tools.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QMessageBox>
#include <QThread>
#include <QTimer>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <thread>

#include "gui/app_window_hooks.h"
#include "gui/precalc_commands.h"
#include "gui/problem_files.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "precalc/data_checksum.h"
#include "precalc/generation.h"
#include "precalc/global_register.h"
#include "precalc/precalc_jobs.h"
#include "precalc/verification.h"
#include "platform/ticks.h"
#include "problem/text_utils.h"
#include "solving_window_fixture.h"

namespace {

constexpr const char* kProblems = R"(UTF-8

1 #2
{
	Description: Queen against king
	FEN: k7/8/2K5/8/8/8/8/6Q1
}
)";

// Holds the questions asked on another thread until released; those of the
// GUI thread get the fixed answer at once. The run it serves is stopped and
// joined before it goes.
class THoldingHost : public THeadlessWindowHost {
public:
    explicit THoldingHost(bool answer = false) : THeadlessWindowHost(answer) {}
    ~THoldingHost() override {
        Release();
        StopPrecalcCommandAndWait();
    }
    bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
        Hold();
        return THeadlessWindowHost::AskYesNo(text, caption);
    }
    TAnswer AskYesNoCancel(const std::wstring& text, const std::wstring& caption) override {
        Hold();
        return THeadlessWindowHost::AskYesNoCancel(text, caption);
    }
    bool WaitUntilAsked(int milliseconds) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_asked.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return m_bAsked; });
    }
    void Release() {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bReleased = true;
        m_release.notify_all();
    }

private:
    void Hold() {
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) return;
        std::unique_lock<std::mutex> lock(m_lock);
        m_bAsked = true;
        m_asked.notify_all();
        m_release.wait(lock, [this] { return m_bReleased; });
    }

    std::mutex m_lock;
    std::condition_variable m_asked, m_release;
    bool m_bAsked = false, m_bReleased = false;
};

// Saves and gives back the data settings a test changes, and waits for the
// window's data job.
class TPrecalcWindowFixture : public TSolvingWindowFixture {
protected:
    using TSolvingWindowFixture::TSolvingWindowFixture;
    void SetUp() override {
        TSolvingWindowFixture::SetUp();
        m_nPacked = UseDataPackedForRandomAccess.load();
        m_nDisk = GlobalRegisterForceDiskAccess.load();
        m_nBudget = g_globalRegisterSet.m_nMemoryBudget.load();
    }
    void TearDown() override {
        StopPrecalcCommandAndWait();
        g_pWindowHost.store(&m_host);
        g_globalRegisterSet.ReleaseRegisters(false);
        UseDataPackedForRandomAccess = m_nPacked;
        GlobalRegisterForceDiskAccess = m_nDisk;
        g_globalRegisterSet.m_nMemoryBudget = m_nBudget;
        TSolvingWindowFixture::TearDown();
    }

    uint8_t m_nPacked = 0, m_nDisk = 0;
    uint64_t m_nBudget = 0;
};

class PrecalcCommandsTest : public TPrecalcWindowFixture {
protected:
    PrecalcCommandsTest() : TPrecalcWindowFixture(kProblems, "quorvane_precalc_commands_") {}
    void SetUp() override {
        TPrecalcWindowFixture::SetUp();
        GlobalRegisterForceDiskAccess = 0;
        g_globalRegisterSet.ReleaseRegisters(false);
        Show(1);
    }
    // Whether the progress panel draws a text that begins with `text`.
    bool Painted(const std::string& text) {
        m_pWindow->grab();
        for (const std::string& drawn : ProgressPanel().DrawnTexts())
            if (drawn.rfind(text, 0) == 0) return true;
        return false;
    }
    static std::vector<std::wstring> Texts(const THeadlessWindowHost& host) {
        std::vector<std::wstring> texts;
        for (const auto& e : host.Events()) texts.push_back(e.m_text);
        return texts;
    }
};

TEST_F(PrecalcCommandsTest, TheWindowBindsTheDataCommands) {
    for (int id : {172, 173, 174, 175, 180, 181, 182, 188, 189, 199, 205, 206})
        EXPECT_TRUE(m_pWindow->IsCommandBound(id)) << id;
}

// Positions the generation cannot handle are refused in the user's language
// before any run starts.
TEST_F(PrecalcCommandsTest, GenerationRefusesPositionsItCannotHandle) {
    const std::wstring pawns[] = {L"Obs\u0142ugiwane s\u0105 pozycje z maksymalnie jednym pionkiem na polu promocji",
                                  L"Only positions with maximum one pawn on promotion square are supported",
                                  L"Підтримуються позиції з максимум однією пішаком на полі просування"};
    const std::wstring men[] = {
        L"Obs\u0142ugiwane s\u0105 pozycje od 3 do 6 bierek (oraz pozycje zgodne z SH_SINGLEQUEENMATE)",
        L"Only positions with from 3 up to 6 pieces are handled (and positions consistent with SH_SINGLEQUEENMATE)",
        L"Підтримуються позиції від 3 до 6 шахових фігур (і позиції відповідно до SH_SINGLEQUEENMATE)"};
    TChessboard& start = *CurrentProblem()->m_pStartPosition;
    const TChessboard original = start;
    for (int language = 0; language < 3; ++language) {
        LanguageId = language;
        start = original;
        start.m_aSquares[59] = start.m_aSquares[60] = WP; // d8, e8
        start.TrySetUpFromSquares(true);
        m_pWindow->OnCommand(172);
        EXPECT_EQ(Texts(m_host).back(), pawns[language]) << language;
        start = original;
        start.m_aSquares[6] = 0; // the queen goes: two kings only
        start.TrySetUpFromSquares(true);
        m_pWindow->OnCommand(172);
        EXPECT_EQ(Texts(m_host).back(), men[language]) << language;
        // A pawn on its promotion square beside a second white king makes no type.
        start = original;
        start.m_aSquares[59] = WP;
        start.m_aSquares[39] = WK;
        const size_t before = Texts(m_host).size();
        m_pWindow->OnCommand(172);
        ASSERT_EQ(Texts(m_host).size(), before + 1) << language;
        EXPECT_EQ(Texts(m_host).back(), men[language]) << language;
        EXPECT_FALSE(IsPrecalcJobRunning());
    }
    start = original;
}

// The generation's first question is held on its worker thread: the window
// keeps answering, the problem counts as being solved and a solve is refused
// with the reason; released, the run ends with "Success" and the data serve
// verification and the information line.
TEST_F(PrecalcCommandsTest, GenerationRunsBesideTheWindowAndSolvingWaits) {
    THoldingHost holding;
    g_pWindowHost.store(&holding);
    UseDataPackedForRandomAccess = 1; // makes the run ask first
    // The figures of an earlier solve of the problem do not stay beside the
    // run; its status stays until the run's first report.
    SetStatusMessage(L"Mate in 2 found");
    {
        std::lock_guard<TCriticalSection> hold(g_csWindowState);
        g_progressPanelData.m_pFiguresProblem = CurrentProblem();
    }
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(holding.WaitUntilAsked(5000));
    // The run keeps the problem's clock going: its tick brings no figures.
    ClockTimerProc(int32_t(CurrentProblem()->m_nNumber));
    {
        std::lock_guard<TCriticalSection> hold(g_csWindowState);
        EXPECT_EQ(g_progressPanelData.m_pFiguresProblem, nullptr);
        EXPECT_EQ(g_sStatusText, L"Mate in 2 found");
    }
    EXPECT_TRUE(IsPrecalcJobRunning());
    EXPECT_TRUE(Running(1));
    const size_t before = holding.Events().size();
    m_pWindow->OnCommand(140);
    const auto texts = Texts(holding);
    ASSERT_EQ(texts.size(), before + 1);
    EXPECT_EQ(texts.back(), PrecalcJobRunningText());
    EXPECT_EQ(CountSolverThreads(-1), 0u);
    // A second data command is refused as well.
    m_pWindow->OnCommand(188);
    EXPECT_EQ(Texts(holding).back(), L"A generation or verification of precalculated data is running.");

    holding.Release();
    ASSERT_TRUE(WaitForJob(60000));
    EXPECT_FALSE(Running(1));
    EXPECT_EQ(Texts(holding).back(), L"Success");
    // The last level's progress does not stay in the status line.
    EXPECT_EQ(GetStatusMessage(), L"");
    EXPECT_EQ(UseDataPackedForRandomAccess.load(), 1); // given back after the run
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Precalc" / "Q.precalc"));
    g_pWindowHost.store(&m_host);
    UseDataPackedForRandomAccess = 0;

    // Verification through the window, fixing answered Yes.
    std::vector<QString> asked;
    TMainWindow::s_messageBoxHook = [&asked](const QString& text, const QString&, int, int) {
        asked.push_back(text);
        return int(QMessageBox::Yes);
    };
    m_pWindow->OnCommand(188);
    ASSERT_TRUE(WaitForJob(60000));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith("Should program try to fix data"));
    EXPECT_EQ(GetStatusMessage(), L"Complete (0 fault(s) found, 0 fixable, 0 fixed)");
    // The result is the status line's alone: no box. The panel paints it
    // once the check has ended, for the full and for the partial check.
    for (const std::wstring& text : Texts(m_host)) EXPECT_EQ(text.find(L"Complete ("), std::wstring::npos);
    EXPECT_FALSE(Running(1));
    EXPECT_TRUE(Painted("Complete (0 fault(s) found, 0 fixable, 0 fixed)"));
    SetStatusMessage(L"");
    m_pWindow->OnCommand(206);
    ASSERT_TRUE(WaitForJob(60000));
    EXPECT_EQ(GetStatusMessage(), L"Complete (0 fault(s) found, 0 fixable, 0 fixed)");
    EXPECT_TRUE(Painted("Complete (0 fault(s) found, 0 fixable, 0 fixed)"));

    // A stored mate turned into no mate, fixing answered Cancel: the fault is
    // found and left, and no question comes at it.
    const std::filesystem::path file = m_dir / "Precalc" / "Q.precalc";
    {
        std::fstream data(file, std::ios::in | std::ios::out | std::ios::binary);
        uint64_t index = 1;
        for (char v = 0; data.seekg(std::streamoff(index)) && data.get(v) && (v == 0 || uint8_t(v) == 255);) ++index;
        ASSERT_TRUE(data.good());
        data.seekp(std::streamoff(index));
        data.put(0);
    }
    ASSERT_TRUE(WriteDataChecksum(file, "Q"));
    for (const auto& entry : std::filesystem::directory_iterator(file.parent_path()))
        if (entry.path().filename().string().rfind("Q.precalc.", 0) == 0 &&
            (entry.path().extension() == ".lz4" || entry.path().extension() == ".lzw"))
            std::filesystem::remove(entry.path()); // a packed copy would be read instead
    g_globalRegisterSet.ReleaseRegisters(false);
    asked.clear();
    TMainWindow::s_messageBoxHook = [&asked](const QString& text, const QString&, int, int) {
        asked.push_back(text);
        return int(QMessageBox::Cancel);
    };
    const size_t eventsBefore = m_host.Events().size();
    m_pWindow->OnCommand(188);
    ASSERT_TRUE(WaitForJob(60000));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(GetStatusMessage(), L"Complete (1 fault(s) found, 1 fixable, 0 fixed)");
    const auto events = m_host.Events();
    for (size_t i = eventsBefore; i < events.size(); ++i) EXPECT_NE(events[i].m_kind, L"question") << i;

    m_pWindow->OnCommand(175);
    const std::wstring line = GetStatusMessage();
    EXPECT_EQ(line.substr(0, 1), L"#");
    EXPECT_NE(line.find(L" (index of this position: "), std::wstring::npos) << WideToUtf8(line);
    m_pWindow->OnCommand(180);
    EXPECT_EQ(Texts(m_host).back().substr(0, 43), L"Current size of global register in memory: ");
}

// While another problem is being solved, a data run or a check of the data
// files is refused before it asks anything: the run would free the registers
// that solve reads.
TEST_F(PrecalcCommandsTest, DataRunsAreRefusedWhileAnotherProblemIsSolved) {
    const std::wstring refusal[] = {L"Rozwi\u0105zywanie w toku.", L"Solving is pending.",
                                    L"Розв'язування триває."};
    SetProblemSolving(true, 7);
    for (int language = 0; language < 3; ++language) {
        LanguageId = language;
        for (int id : {172, 188, 206, 189, 199}) {
            const size_t before = m_host.Events().size();
            m_pWindow->OnCommand(id);
            EXPECT_FALSE(IsPrecalcJobRunning()) << id;
            const auto texts = Texts(m_host);
            ASSERT_EQ(texts.size(), before + 1) << id << " " << language;
            EXPECT_EQ(texts.back(), refusal[language]) << id;
        }
    }
    SetProblemSolving(false, 7);
    EXPECT_FALSE(Running(1));
}

// The verification's warnings about slow settings ask in the user's
// language, and No ends the run before it starts. A run that starts checks
// the shown position with 13 plies, which the board keeps.
TEST_F(PrecalcCommandsTest, VerificationWarningsInTheUsersLanguage) {
    struct TCase {
        int32_t language;
        const char* packed;
        const char* disk;
        const char* path;
    };
    const TCase cases[] = {
        {0, "Opcja u\u017Cywania skompresowanych danych \"random access\"", "Opcja u\u017Cywania danych z dysku",
         "Istnieje dodatkowa \u015Bcie\u017Cka PrecalcPath = /no/such/folder\nCzy chcesz kontynuowa\u0107?"},
        {1, "Option to use compressed data \"random access\"", "Option to use data from disk",
         "There is an additional PrecalcPath = /no/such/folder\nDo you want to continue?"},
        {2, "Опцію використання стиснених даних \"random access\"", "Опцію використання даних з диска",
         "Є додатковий шлях PrecalcPath = /no/such/folder\nБажаєте продовжити?"},
    };
    const std::string savedPath = PrecalcPath;
    PrecalcPath = "/no/such/folder";
    const int32_t language = LanguageId.load();
    std::vector<QString> asked;
    int noAt = 0;
    TMainWindow::s_messageBoxHook = [&](const QString& text, const QString&, int, int) {
        asked.push_back(text);
        return int(int(asked.size()) == noAt ? QMessageBox::No : QMessageBox::Yes);
    };
    TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, nullptr);
    ASSERT_LT(shown->m_shPliesLeft, 5);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageId = c.language;
        for (noAt = 1; noAt <= 3; ++noAt) {
            asked.clear();
            UseDataPackedForRandomAccess = 1;
            GlobalRegisterForceDiskAccess = 1;
            m_pWindow->OnCommand(188);
            EXPECT_FALSE(IsPrecalcJobRunning());
            ASSERT_EQ(asked.size(), size_t(noAt));
            EXPECT_TRUE(asked[0].startsWith(QString::fromUtf8(c.packed))) << asked[0].toStdString();
            if (noAt >= 2) EXPECT_TRUE(asked[1].startsWith(QString::fromUtf8(c.disk))) << asked[1].toStdString();
            if (noAt == 3) EXPECT_EQ(asked[2], QString::fromUtf8(c.path));
            EXPECT_EQ(UseDataPackedForRandomAccess.load(), 1);
            EXPECT_EQ(GlobalRegisterForceDiskAccess.load(), 1);
        }
    }
    LanguageId = language;
    PrecalcPath = savedPath;
    noAt = 0;
    m_pWindow->OnCommand(188);
    ASSERT_TRUE(WaitForJob(60000));
    EXPECT_EQ(shown->m_shPliesLeft, 13);
    EXPECT_EQ(shown->m_shPliesAtRoot, 13);
    TMainWindow::s_messageBoxHook = nullptr;
}

// The check of a type marks the problem as being solved and starts its clock
// anew before it asks its questions; a "No" ends the run, which unmarks the
// problem and stops the clock.
TEST_F(PrecalcCommandsTest, TypeCheckMarksTheRunBeforeItsQuestions) {
    // The clock keeps a second of an earlier run.
    SetProblemClockRunning(1, true);
    ClockTimerProc(1);
    SetProblemClockRunning(1, false);
    ASSERT_GE(GetProblemClockSeconds(1), 1);
    bool running = false, clockRunning = false;
    int32_t seconds = -1;
    TMainWindow::s_messageBoxHook = [&](const QString&, const QString&, int, int) {
        running = Running(1);
        clockRunning = IsProblemClockRunning(1);
        seconds = GetProblemClockSeconds(1);
        return int(QMessageBox::No);
    };
    UseDataPackedForRandomAccess = 1;
    for (int id : {188, 206}) {
        SCOPED_TRACE(id);
        m_pWindow->OnCommand(id);
        EXPECT_TRUE(running);
        EXPECT_TRUE(clockRunning);
        EXPECT_EQ(seconds, 0);
        EXPECT_FALSE(IsPrecalcJobRunning());
        EXPECT_FALSE(Running(1));
        EXPECT_FALSE(IsProblemClockRunning(1));
        EXPECT_EQ(UseDataPackedForRandomAccess.load(), 1);
    }
    UseDataPackedForRandomAccess = 0;
    TMainWindow::s_messageBoxHook = nullptr;
}

// A type without data: the check says so in a box after its questions and
// ends there, leaving the status line as it was; the full and the partial
// check alike.
TEST_F(PrecalcCommandsTest, ACheckOfATypeWithoutDataSaysSoAndLeavesTheStatus) {
    std::vector<QString> asked;
    TMainWindow::s_messageBoxHook = [&asked](const QString& text, const QString&, int, int) {
        asked.push_back(text);
        return int(QMessageBox::Yes);
    };
    UseDataPackedForRandomAccess = 1;
    GlobalRegisterForceDiskAccess = 1;
    for (int id : {188, 206}) {
        SCOPED_TRACE(id);
        asked.clear();
        SetStatusMessage(L"The opened file contains 1 chess problem(s)");
        const size_t before = m_host.Events().size();
        m_pWindow->OnCommand(id);
        ASSERT_TRUE(WaitForJob(60000));
        ASSERT_EQ(asked.size(), 3u);
        EXPECT_TRUE(asked[0].startsWith("Option to use compressed data"));
        EXPECT_TRUE(asked[1].startsWith("Option to use data from disk"));
        EXPECT_TRUE(asked[2].startsWith("Should program try to fix data"));
        const auto texts = Texts(m_host);
        ASSERT_EQ(texts.size(), before + 1);
        EXPECT_EQ(texts.back(), L"No information about positions of this type");
        EXPECT_EQ(GetStatusMessage(), L"The opened file contains 1 chess problem(s)");
        EXPECT_FALSE(Running(1));
        EXPECT_EQ(UseDataPackedForRandomAccess.load(), 1);
        EXPECT_EQ(GlobalRegisterForceDiskAccess.load(), 1);
    }
    TMainWindow::s_messageBoxHook = nullptr;
}

// A step to the next or previous position of the type that finds no data
// says so, and the window then repaints and shows the information about the
// position on the board, which says so in its own words.
TEST_F(PrecalcCommandsTest, AStepWithoutDataShowsItsBoxAndThenThePositionsInformation) {
    struct TCase {
        int id;
        bool blackToMove;
        const wchar_t* step;
        const wchar_t* information;
    };
    const TCase cases[] = {
        {181, false, L"No info on positions of this type", L"No information about positions of this type"},
        {182, false, L"No info on positions of this type", L"No information about positions of this type"},
        {181, true, L"No info about positions before Black's move",
         L"No information about positions before Black's move"},
    };
    TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, nullptr);
    const int16_t plies = shown->m_shPliesLeft;
    ASSERT_EQ(plies % 2, 1);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.id);
        shown->m_shPliesLeft = int16_t(c.blackToMove ? plies + 1 : plies);
        const size_t before = m_host.Events().size();
        m_pWindow->OnCommand(c.id);
        const auto texts = Texts(m_host);
        ASSERT_EQ(texts.size(), before + 2);
        EXPECT_EQ(texts[before], c.step);
        EXPECT_EQ(texts[before + 1], c.information);
    }
    shown->m_shPliesLeft = plies;
}

// The check of a type lets the registers go before it asks anything: a "No"
// to the first question finds them released and the temporary register small.
TEST_F(PrecalcCommandsTest, TypeCheckReleasesTheRegistersBeforeItsQuestions) {
    TMainWindow::s_messageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::No); };
    TAggregatedTemporaryChessboardRegister& reg = CurrentProblem()->m_tempRegister;
    reg.Resize(0x10000, true);
    ASSERT_EQ(reg.GetBucketCount(), 0x10000u);
    UseDataPackedForRandomAccess = 1;
    m_pWindow->OnCommand(188);
    EXPECT_FALSE(IsPrecalcJobRunning());
    EXPECT_EQ(reg.GetBucketCount(), 0x4000u);
    UseDataPackedForRandomAccess = 0;
    TMainWindow::s_messageBoxHook = nullptr;
}

// A stop of the problem ends a held generation as cancelled.
TEST_F(PrecalcCommandsTest, StoppingTheProblemCancelsTheGeneration) {
    THoldingHost holding;
    g_pWindowHost.store(&holding);
    UseDataPackedForRandomAccess = 1;
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(holding.WaitUntilAsked(5000));
    CurrentProblem()->m_nRunState = RS_STOP;
    holding.Release();
    ASSERT_TRUE(WaitForJob(60000));
    EXPECT_EQ(GetStatusMessage(), L"Cancelled");
    EXPECT_FALSE(Running(1));
    // The run's result line is the same in every language.
    MakeStartupHooks(*m_pWindow);
    m_pWindow->AllowMenuState();
    const int saved = LanguageId.load();
    for (const int command : {285, 287, 286}) {
        m_pWindow->OnCommand(command);
        EXPECT_EQ(GetStatusMessage(), L"Cancelled") << command;
    }
    LanguageId = saved;
}

// The window goes while a generation is held on its worker thread: the run
// is stopped and joined before the window is gone, and its end (the
// "Cancelled" line) is done then, so nothing calls the host afterwards.
TEST_F(PrecalcCommandsTest, TheRunEndsBeforeTheWindowGoes) {
    THoldingHost holding;
    g_pWindowHost.store(&holding);
    UseDataPackedForRandomAccess = 1;
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(holding.WaitUntilAsked(5000));
    // The question is answered once the window's wait serves events.
    QTimer::singleShot(50, [&holding] { holding.Release(); });
    delete m_pWindow;
    m_pWindow = nullptr;
    EXPECT_FALSE(IsPrecalcJobRunning());
    EXPECT_EQ(GetStatusMessage(), L"Cancelled");
    EXPECT_FALSE(Running(1));
    const int calls = holding.m_nRepaints.load() + holding.m_nMenuRefreshes.load();
    Pump(100);
    EXPECT_EQ(holding.m_nRepaints.load() + holding.m_nMenuRefreshes.load(), calls);
}

// Closing the window with unsaved changes while a generation runs: the
// quit question comes first, the run is stopped before the changes are
// asked about (answered No, which reverts the problem), and nothing half
// written stays: a later generation of the type runs to the end.
TEST_F(PrecalcCommandsTest, ClosingDuringAGenerationAsksFirstAndStopsIt) {
    THoldingHost holding(true);
    g_pWindowHost.store(&holding);
    UseDataPackedForRandomAccess = 1;
    WindowState().m_editCopy.m_description += L" changed";
    ASSERT_TRUE(IsProblemModified());
    const TChessboard start = *CurrentProblem()->m_pStartPosition;
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(holding.WaitUntilAsked(5000));
    const size_t before = holding.Events().size();

    std::vector<bool> runningAtSaveQuestion;
    TMainWindow::s_messageBoxHook = [&runningAtSaveQuestion](const QString&, const QString&, int, int) {
        runningAtSaveQuestion.push_back(IsPrecalcJobRunning());
        return int(QMessageBox::No);
    };
    QTimer::singleShot(50, [&holding] { holding.Release(); });
    EXPECT_TRUE(m_pWindow->close());

    const auto events = holding.Events();
    ASSERT_GT(events.size(), before);
    EXPECT_EQ(events[before].m_text, L"Search for solution is pending for 1 problem(s).\nAre you sure you want to quit?");
    EXPECT_EQ(runningAtSaveQuestion, std::vector<bool>{false});
    EXPECT_FALSE(IsPrecalcJobRunning());
    EXPECT_FALSE(Running(1));
    EXPECT_EQ(GetStatusMessage(), L"Cancelled");
    EXPECT_EQ(std::memcmp(CurrentProblem()->m_pStartPosition->m_aSquares, start.m_aSquares, 64), 0);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(m_dir))
        EXPECT_NE(entry.path().extension(), ".SAVE_PENDING") << entry.path();

    TMainWindow::s_messageBoxHook = nullptr;
    g_pWindowHost.store(&m_host);
    UseDataPackedForRandomAccess = 0;
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(WaitForJob(60000));
    EXPECT_EQ(Texts(m_host).back(), L"Success");
    EXPECT_TRUE(std::filesystem::exists(m_dir / "Precalc" / "Q.precalc"));
}

// The check of all files without verifying lists the missing types on its
// worker thread and asks whether to look at more men.
TEST_F(PrecalcCommandsTest, CheckOfAllFilesListsTheMissingTypes) {
    std::vector<QString> asked;
    TMainWindow::s_messageBoxHook = [&asked](const QString& text, const QString&, int, int) {
        asked.push_back(text);
        return int(QMessageBox::No);
    };
    m_pWindow->OnCommand(189);
    ASSERT_TRUE(WaitForJob(60000));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_TRUE(asked[0].startsWith("Should correctness of data be verified?"));
    const auto texts = Texts(m_host);
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.back(), L"List of missing precalculated data for positions with 3 pieces without pawns:\nQ; R\n\n"
                            L"Should program look for missing precalculated data for positions with more pieces?");
    EXPECT_FALSE(Running(1));
}

// While the check of all files only looks types up (here it asks about the
// missing ones), the problem is not marked as being solved: the check marks
// it for each type it checks.
TEST_F(PrecalcCommandsTest, CheckOfAllFilesMarksNoProblemWhileLookingTypesUp) {
    TMainWindow::s_messageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::No); };
    THoldingHost holding;
    g_pWindowHost.store(&holding);
    m_pWindow->OnCommand(189);
    ASSERT_TRUE(holding.WaitUntilAsked(60000));
    EXPECT_TRUE(IsPrecalcJobRunning());
    EXPECT_FALSE(Running(1));
    holding.Release();
    ASSERT_TRUE(WaitForJob(60000));
    EXPECT_FALSE(Running(1));
    ASSERT_FALSE(Texts(holding).empty());
    EXPECT_EQ(Texts(holding).back().substr(0, 57), L"List of missing precalculated data for positions with 3 p");
    g_pWindowHost.store(&m_host);
}

// Holds the worker at its first two menu refreshes: the check of all files
// marks the type it checks (before it clears the run state) and unmarks it
// after the check (before it reads the run state).
class TMenuHoldingHost : public THeadlessWindowHost {
public:
    using THeadlessWindowHost::THeadlessWindowHost;
    void RefreshMenuState() override {
        THeadlessWindowHost::RefreshMenuState();
        if (QThread::currentThread() == QCoreApplication::instance()->thread()) return;
        std::unique_lock<std::mutex> lock(m_lock);
        if (m_nHeld >= 2) return;
        const int at = ++m_nHeld;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_nReleased >= at; });
    }
    bool WaitUntilHeld(int count, int milliseconds) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, std::chrono::milliseconds(milliseconds), [&] { return m_nHeld >= count; });
    }
    void Release(int count) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_nReleased = count;
        m_changed.notify_all();
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    int m_nHeld = 0, m_nReleased = 0;
};

// Closing while the check of all files goes on to its next type: the stop
// lands before the type's run state is cleared, and is kept in force until
// the run ends, so the check ends after that type and asks nothing more.
TEST_F(PrecalcCommandsTest, ClosingStopsTheCheckOfAllFilesBetweenTypes) {
    TMainWindow::s_messageBoxHook = nullptr;
    UseDataPackedForRandomAccess = 0;
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(WaitForJob(60000));
    ASSERT_EQ(Texts(m_host).back(), L"Success");

    TMainWindow::s_messageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Yes); };
    TMenuHoldingHost holding(false);
    g_pWindowHost.store(&holding);
    TChessProblem* problem = CurrentProblem();
    m_pWindow->OnCommand(189);
    ASSERT_TRUE(holding.WaitUntilHeld(1, 60000));
    std::thread helper([&] {
        // The window's stop comes first; then the type's check starts.
        while (problem->m_nRunState.load() != RS_STOP) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        holding.Release(1);
        if (!holding.WaitUntilHeld(2, 60000)) return;
        // The check is over: the stop must stand again before the run reads it.
        for (int i = 0; i < 2000 && problem->m_nRunState.load() != RS_STOP; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        holding.Release(2);
    });
    StopPrecalcCommandAndWait();
    helper.join();
    EXPECT_FALSE(IsPrecalcJobRunning());
    // R has no data: a check that went on would list it and ask.
    for (const std::wstring& text : Texts(holding)) EXPECT_EQ(text.find(L"List of missing"), std::wstring::npos);
    g_pWindowHost.store(&m_host);
}

constexpr const char* kRookProblem = R"(UTF-8

1 #3
{
	Description: Rook against king
	FEN: 8/8/8/3k4/8/8/8/R3K3
}
)";

// The window's commands with the settings a new user has (packed random
// access 2, data read from disk), every question answered Yes so that they
// stay on for the runs.
class PrecalcDefaultSettingsTest : public TPrecalcWindowFixture {
protected:
    PrecalcDefaultSettingsTest() : TPrecalcWindowFixture(kRookProblem, "quorvane_precalc_defaults_") {}
    void SetUp() override {
        TPrecalcWindowFixture::SetUp();
        UseDataPackedForRandomAccess = 2;
        GlobalRegisterForceDiskAccess = 1;
        g_globalRegisterSet.ReleaseRegisters(false);
        m_host.SetAnswer(true);
        TMainWindow::s_messageBoxHook = [](const QString&, const QString&, int, int) { return int(QMessageBox::Yes); };
        Show(1);
    }
};

// Generation from the window with those settings ends with "Success", its
// data hold the rook's longest mate, 16, with the settings still on, and the
// verification from the window finds no fault.
TEST_F(PrecalcDefaultSettingsTest, GenerationAndVerificationWorkWithTheDefaultSettings) {
    m_pWindow->OnCommand(172);
    ASSERT_TRUE(WaitForJob(60000));
    ASSERT_FALSE(m_host.Events().empty());
    EXPECT_EQ(m_host.Events().back().m_text, L"Success");
    EXPECT_EQ(UseDataPackedForRandomAccess.load(), 2);
    EXPECT_EQ(GlobalRegisterForceDiskAccess.load(), 1);
    for (const auto& e : m_host.Events())
        EXPECT_EQ(e.m_text.find(L"Error reading register data"), std::wstring::npos);
    {
        g_globalRegisterSet.ReleaseRegisters(false);
        TGlobalRegisterHolder held(GetGlobalRegister(CurrentProblem()->m_pStartPosition));
        ASSERT_NE(held.Get(), nullptr);
        EXPECT_EQ(held.Get()->FindMaxMateIndexes(nullptr, 0, false), 16);
    }
    g_globalRegisterSet.ReleaseRegisters(false);

    m_pWindow->OnCommand(188);
    ASSERT_TRUE(WaitForJob(60000));
    EXPECT_EQ(GetStatusMessage(), L"Complete (0 fault(s) found, 0 fixable, 0 fixed)");
    EXPECT_FALSE(Running(1));
}

// The generation counts the type it writes, the start position's, in use
// while the board shows a position of another type: with the board's type
// counted, the run would refuse its own unfinished data when it reads them
// back after the first level, and fail.
TEST_F(PrecalcDefaultSettingsTest, GenerationCountsTheStartPositionsTypeWhateverTheBoardShows) {
    TChessProblem& problem = *CurrentProblem();
    TChessboard other = *problem.m_pStartPosition;
    other.m_aSquares[63] = other.m_aSquares[0]; // a second white rook
    ASSERT_TRUE(other.TrySetUpFromSquares(true));
    TChessboard* const savedCurrent = problem.m_pCurrentPosition;
    TChessboard* const savedShown = WindowState().m_pShownPosition.load();
    problem.m_pCurrentPosition = &other;
    WindowState().m_pShownPosition = &other;
    m_pWindow->OnCommand(172);
    const bool finished = WaitForJob(60000);
    problem.m_pCurrentPosition = savedCurrent;
    WindowState().m_pShownPosition = savedShown;
    ASSERT_TRUE(finished);
    ASSERT_FALSE(m_host.Events().empty());
    EXPECT_EQ(m_host.Events().back().m_text, L"Success");
}

// The rook problem opened from a file in the test's folder, with the rook
// data generated from the window.
class PrecalcProblemFileTest : public PrecalcDefaultSettingsTest {
protected:
    void SetUp() override {
        PrecalcDefaultSettingsTest::SetUp();
        if (HasFatalFailure()) return;
        m_file = m_dir / "problems.cp";
        std::ofstream(m_file) << kRookProblem;
        OpenProblemFile(*m_pWindow, m_file.wstring(), false);
        ASSERT_EQ(WindowState().m_collection.m_path, m_file.wstring());
        ASSERT_NE(CurrentProblem(), nullptr);
        m_pWindow->OnCommand(172);
        ASSERT_TRUE(WaitForJob(60000));
        ASSERT_FALSE(m_host.Events().empty());
        ASSERT_EQ(m_host.Events().back().m_text, L"Success");
        TChessboard* start = CurrentProblem()->m_pStartPosition;
        ASSERT_EQ(WindowState().m_pShownPosition.load(), start);
        std::memcpy(m_aStart, start->m_aSquares, 64);
        ASSERT_FALSE(IsProblemModified());
        ASSERT_TRUE(WindowState().m_undo.empty());
    }
    bool ShowsTheProblem() const {
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        return shown && std::memcmp(shown->m_aSquares, m_aStart, 64) == 0 &&
               std::memcmp(CurrentProblem()->m_pStartPosition->m_aSquares, m_aStart, 64) == 0;
    }
    // Saves and tells whether the file still holds the rook problem as read.
    bool SavedFileHoldsTheProblem() {
        m_pWindow->OnCommand(638);
        std::ifstream in(m_file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        return text.find("FEN: 8/8/8/3k4/8/8/8/R3K3") != std::string::npos && text.find("1 #3") != std::string::npos;
    }

    std::filesystem::path m_file;
    uint8_t m_aStart[64] = {};
};

// The check of all files, and its resume from the type shown, check the
// rook data and leave the problem as it was: its position, no change mark,
// no undo entry, and the next save writes the problem as read.
TEST_F(PrecalcProblemFileTest, TheCheckOfAllFilesLeavesTheProblemAsItWas) {
    for (const int id : {189, 199}) {
        SCOPED_TRACE(id);
        std::filesystem::remove(m_dir / "chessGUI.log");
        m_pWindow->OnCommand(id);
        ASSERT_TRUE(WaitForJob(60000));
        std::ifstream in(m_dir / "chessGUI.log");
        const std::string log((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_NE(log.find("Verification of precalculated data for position type R complete - all OK"),
                  std::string::npos)
            << log;
        EXPECT_FALSE(Running(1));
        EXPECT_TRUE(ShowsTheProblem());
        EXPECT_FALSE(IsProblemModified());
        EXPECT_TRUE(WindowState().m_undo.empty());
        EXPECT_TRUE(SavedFileHoldsTheProblem());
    }
}

// The tools that put another position of the type on the problem's board
// record the problem's position first: Undo brings the problem back, with
// no change left to save.
TEST_F(PrecalcProblemFileTest, AnotherPositionOfTheTypeIsUndoneToTheProblem) {
    // The index of the position after the problem's in index order.
    m_pWindow->OnCommand(181);
    m_pWindow->OnCommand(175);
    const std::wstring line = GetStatusMessage();
    const size_t at = line.find(L"index of this position: ");
    ASSERT_NE(at, std::wstring::npos) << WideToUtf8(line);
    const std::wstring index = line.substr(at + 24, line.find(L')', at) - at - 24);
    TChessboard& start = *CurrentProblem()->m_pStartPosition;
    std::memcpy(start.m_aSquares, m_aStart, 64);
    start.TrySetUpFromSquares(true);
    WindowState().m_undo.clear();
    ASSERT_TRUE(ShowsTheProblem());
    QGuiApplication::clipboard()->setText(QString::fromStdWString(index));

    // The status line keeps no line of a position the board no longer
    // shows: neither the problem's after the tool, nor the tool's after Undo.
    for (const int id : {173, 181, 182, 205}) {
        SCOPED_TRACE(id);
        m_pWindow->OnCommand(175);
        const std::wstring own = GetStatusMessage();
        ASSERT_NE(own.find(L"index of this position: "), std::wstring::npos) << WideToUtf8(own);
        m_pWindow->OnCommand(id);
        ASSERT_FALSE(ShowsTheProblem());
        EXPECT_NE(GetStatusMessage(), own);
        EXPECT_TRUE(IsProblemModified());
        EXPECT_EQ(WindowState().m_undo.size(), 1u);
        m_pWindow->OnCommand(208);
        EXPECT_EQ(GetStatusMessage(), L"");
        EXPECT_TRUE(ShowsTheProblem());
        EXPECT_FALSE(IsProblemModified());
        EXPECT_TRUE(WindowState().m_undo.empty());
    }
    EXPECT_TRUE(SavedFileHoldsTheProblem());
}

} // namespace
