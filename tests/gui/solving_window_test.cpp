// The window around solving: quitting during a solve, the thread-count
// button, the progress figures and the final status, the solve mode of the
// solve commands, and the diagnostics and register files of the Advanced
// menu.
#include <gtest/gtest.h>

#include "platform/ticks.h"

#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMessageBox>
#include <QPaintEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "gui/board_input.h"
#include "solving_window_fixture.h"
#include "gui/commands.h"
#include "gui/doubtful_test.h"
#include "gui/problem_files.h"
#include "gui/problem_search.h"
#include "gui/register_files.h"
#include "gui/main_window.h"
#include "gui/options_dialog.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/ini_file.h"
#include "platform/options_file.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"
#include "solver/processor_count.h"
#include "heuristics/special_heuristic_names.h"
#include "gui/heuristics_dialog.h"
#include "register_dump_fixture.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kProblems = R"(UTF-8

7 #2
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
}

21 #3
{
	Description: Three king keys
	FEN: 7k/8/8/6K1/8/8/8/R7
}

22 #3 AllSolutions
{
	Description: Three king keys, all asked by the file
	FEN: 7k/8/8/6K1/8/8/8/R7
}

40 #4
{
	Description: Long enough for the root-move filter
	FEN: 1B5b/1p1N4/1Pp5/2P3p1/K1pk3p/2N5/2nP1p2/1b3B2
}

60 #7
{
	Description: Long enough for the solved-positions record
	FEN: 8/8/8/8/8/2k5/8/K6Q
}

50 #6
{
	Description: No mate at all
	FEN: r2qk2r/ppp2ppp/2n5/8/8/2N5/PPP2PPP/R2QK2R
}

61 #2
{
	Description: Ten white queens and pawns: the solve asks first
	FEN: 7k/8/5K2/8/QQ6/8/PPPPPPPP/6R1
}
)";

class SolvingWindowTest : public TSolvingWindowFixture {
protected:
    SolvingWindowTest() : TSolvingWindowFixture(kProblems, "quorvane_solving_window_") {}

    // Solves the shown problem with the command and waits for the end.
    void SolveWith(int command, int number) {
        m_pWindow->OnCommand(command);
        ASSERT_TRUE(WaitForThreads(number, 10000));
    }
    std::string LogText() const {
        std::ifstream in(m_dir / "chessGUI.log");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    std::vector<std::wstring> Boxes() const {
        std::vector<std::wstring> boxes;
        for (const auto& e : m_host.Events())
            if (e.m_kind != L"question") boxes.push_back(e.m_caption + L": " + e.m_text);
        return boxes;
    }

};

// ---- Quitting while solving ----

TEST_F(SolvingWindowTest, QuittingStopsRunningSolvesWithoutAResultBox) {
    // One solve on the shown problem, one on a problem no longer shown;
    // both are held before their search until the quit has stopped them.
    g_nPaintingNesting = 1;
    Show(50);
    m_pWindow->OnCommand(140);
    Show(7);
    ASSERT_TRUE(Running(50));
    m_host.SetAnswer(true);
    QTimer::singleShot(100, [] { g_nPaintingNesting = 0; });
    ASSERT_TRUE(m_pWindow->m_fnConfirmQuit());
    ASSERT_TRUE(WaitForThreads(-1, 10000));

    EXPECT_TRUE(Boxes().empty()) << WideToUtf8(Boxes().front());
    const std::string log = LogText();
    EXPECT_EQ(log.find("Engine has completed"), std::string::npos) << log;
    EXPECT_EQ(log.find("No solution found"), std::string::npos) << log;
}

// ---- Solve mode ----

TEST_F(SolvingWindowTest, AProblemThatAsksForAllSolutionsGetsThemFromEitherCommand) {
    struct Case {
        int number, command;
        size_t keys;
    };
    const Case cases[] = {{22, 140, 3}, {21, 140, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.number) + " " + std::to_string(c.command));
        Show(c.number);
        SolveWith(c.command, c.number);
        const std::wstring status = GetStatusMessage();
        size_t found = 0;
        for (const wchar_t* key : {L"Kg5-h6", L"Kg5-g6", L"Kg5-f6"}) found += status.find(key) != std::wstring::npos;
        EXPECT_EQ(found, c.keys) << WideToUtf8(status);
    }
}

// ---- Asking for the heuristics ----

TEST_F(SolvingWindowTest, SelectHeuristicsOpensTheDialogOnceWithoutThePromptSetting) {
    const uint8_t prompt = PromptHeuristics.load();
    PromptHeuristics = 0;
    ResetSolveHeuristicSettings(40);
    ResetSolveHeuristicSettings(7);
    int shown = 0;
    g_fnRunDialog = [&shown](QDialog& d) {
        if (!dynamic_cast<THeuristicsDialog*>(&d)) return 0;
        ++shown;
        static_cast<THeuristicsDialog&>(d).OnCancel();
        return 2;
    };
    // Ctrl+F5 on a problem the root-move filter serves: the dialog opens,
    // Cancel ends the solve and the request is spent.
    Show(40);
    SolveWith(677, 40);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g_bAskHeuristicsOnStart.load(), 0);
    // A #2 never reaches that filter: no dialog, and the request stays for
    // the filter of a later start.
    Show(7);
    SolveWith(677, 7);
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(g_bAskHeuristicsOnStart.load(), 1);
    g_bAskHeuristicsOnStart = 0;
    PromptHeuristics = prompt;
}

// Problem 40 has a key (Nd7-f8); a Cancel or an Escape in the heuristics
// dialog searches nothing, so it must not be told as a search that found
// none: no result box, no log line, the status as it stood, no second phase.
TEST_F(SolvingWindowTest, CancelInTheHeuristicsDialogStartsNothingAndReportsNothing) {
    const uint8_t prompt = PromptHeuristics.load();
    PromptHeuristics = 0;
    struct TCase {
        int command;
        bool escape; // else the Cancel button
    };
    const TCase cases[] = {{677, false}, {677, true}, {679, false}, {679, true}, {288, false}, {288, true}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.command) + (c.escape ? " Escape" : " Cancel"));
        ResetSolveHeuristicSettings(40);
        const size_t logBefore = LogText().size();
        const size_t boxesBefore = Boxes().size();
        int shown = 0;
        g_fnRunDialog = [&shown, &c](QDialog& d) {
            auto* dialog = dynamic_cast<THeuristicsDialog*>(&d);
            if (!dialog) return 0;
            ++shown;
            if (c.escape) {
                QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                QCoreApplication::sendEvent(dialog, &escape);
                return d.result();
            }
            dialog->OnCancel();
            return 2;
        };
        // The hybrid command's question answered No: the dialog for its first phase.
        TMainWindow::s_messageBoxHook = [](const QString&, const QString&, int, int) {
            return int(QMessageBox::No);
        };
        Show(40);
        SetStatusMessage(L"status before the solve");
        SolveWith(c.command, 40);
        EXPECT_EQ(shown, 1);
        const std::string log = LogText().substr(logBefore);
        EXPECT_EQ(log.find("Engine has completed"), std::string::npos) << log;
        EXPECT_EQ(log.find("Engine stopped"), std::string::npos) << log;
        const std::vector<std::wstring> boxes = Boxes();
        EXPECT_EQ(boxes.size(), boxesBefore) << WideToUtf8(boxes.back());
        EXPECT_EQ(GetStatusMessage(), L"status before the solve");
        EXPECT_FALSE(Running(40));
        EXPECT_EQ(g_bCurrentProblemAnalysed.load(), 0);
        EXPECT_EQ(WindowState().m_pShownPosition.load(), ProblemOf(40).m_pStartPosition);
        EXPECT_EQ(ProblemOf(40).m_nHybridStage, c.command == 288 ? 1 : 0) << "no brute-force phase";
        TMainWindow::s_messageBoxHook = nullptr;
    }
    // Accepted, the same solve finds and reports the key.
    ResetSolveHeuristicSettings(40);
    g_fnRunDialog = [](QDialog& d) {
        auto* dialog = dynamic_cast<THeuristicsDialog*>(&d);
        if (!dialog) return 0;
        return dialog->OnOk() ? 1 : 2;
    };
    Show(40);
    SolveWith(677, 40);
    EXPECT_NE(GetStatusMessage().find(L"Nd7-f8"), std::wstring::npos) << WideToUtf8(GetStatusMessage());
    EXPECT_NE(LogText().find("Engine has completed: Nd7-f8"), std::string::npos) << LogText();
    PromptHeuristics = prompt;
}

// ---- What a solve keeps ----

TEST_F(SolvingWindowTest, ASolvesAnswerAndItsDateOutliveTheLoadedProblem) {
    const uint8_t lookUp = g_bLookUpSolvedPositions.load();
    g_bLookUpSolvedPositions = 0;
    Show(60);
    SolveWith(140, 60);
    // The position has several keys: the one found is the one kept.
    const std::wstring first = GetStatusMessage();
    const std::wstring key = first.substr(0, first.find(L" ("));
    ASSERT_EQ(key.size(), 6u) << WideToUtf8(first);
    size_t records = 0;
    for (const auto& entry : fs::directory_iterator(m_dir / "SolvedProblemsDB"))
        records += entry.path().extension() == ".cpdb";
    EXPECT_EQ(records, 1u);

    // The problem read afresh from its file text: the stored answer is found.
    delete m_pWindow;
    ResetWindowState();
    ParseProblemFileText(kProblems, WindowState().m_collection.m_problems);
    m_pWindow = new TMainWindow;
    g_bLookUpSolvedPositions = 1;
    Show(60);
    SolveWith(140, 60);
    const std::wstring status = GetStatusMessage();
    EXPECT_EQ(status.substr(0, key.size()), key) << WideToUtf8(status);
    EXPECT_NE(status.find(L" (20"), std::wstring::npos) << "the date of the stored solve: " << WideToUtf8(status);
    g_bLookUpSolvedPositions = lookUp;
}

// ---- The thread-count button ----

TEST_F(SolvingWindowTest, TheThreadCountButtonShowsAndChangesItsCountAndASolveTakesEveryCore) {
    Show(7);
    const QRect button(562, 93 + m_pWindow->PaintOriginY(), 28, 33);
    auto buttonImage = [&] { return m_pWindow->grab().toImage().copy(button); };
    g_nThreadCount = 1;
    const QImage one = buttonImage();
    g_nThreadCount = 7;
    const QImage seven = buttonImage();
    EXPECT_TRUE(one != seven) << "the label shows the count";
    g_nThreadCount = 1;
    EXPECT_TRUE(buttonImage() == one);

    // A click on the upper half adds a thread, on the lower half takes one.
    m_pWindow->HandleMainWindowButtonUp(575, 95, false, false, false);
    EXPECT_EQ(g_nThreadCount.load(), 2u);
    m_pWindow->HandleMainWindowButtonUp(575, 123, false, false, false);
    EXPECT_EQ(g_nThreadCount.load(), 1u);

    // A solve of the start position searches its first moves on every
    // physical core, whatever the button shows.
    const uint32_t cores = uint32_t(std::clamp<uint64_t>(GetProcessorCount(false, true), 1, 255));
    g_nThreadCount = cores == 1 ? 2 : 1;
    SolveWith(140, 7);
    EXPECT_EQ(uint32_t(ProblemOf(7).m_nThreadCount), cores);
    EXPECT_EQ(ProblemOf(7).m_nThreadsRequested, 0);
    const std::wstring status = GetStatusMessage();
    EXPECT_EQ(status.rfind(L"Kf6-f7 (", 0), 0u) << WideToUtf8(status);
    // The status is the result alone: no word of its own after the time.
    EXPECT_EQ(status.find(L"finished"), std::wstring::npos) << WideToUtf8(status);
    EXPECT_EQ(status.back(), L')') << WideToUtf8(status);
}

TEST_F(SolvingWindowTest, TheButtonAndTheOptionsDialogShareOneSavedThreadSetting) {
    Show(7);
    const QRect button(562, 93 + m_pWindow->PaintOriginY(), 28, 33);
    auto buttonImage = [&] { return m_pWindow->grab().toImage().copy(button); };
    g_nThreadCount = 5;
    const QImage five = buttonImage();
    g_nThreadCount = 1;
    m_pWindow->HandleMainWindowButtonUp(575, 95, false, false, false);
    ASSERT_EQ(g_nThreadCount.load(), 2u);
    // Kept for the next start at once.
    EXPECT_EQ(ReadIniInt(m_dir / "options.ini", "chess", "Threads", 0), 2);

    {
        TOptionsDialog dialog(*m_pWindow);
        EXPECT_EQ(dialog.Edit(861)->text(), QStringLiteral("2"));
        dialog.Edit(861)->setText(QStringLiteral("5"));
        bool changed = false;
        ASSERT_TRUE(dialog.ApplyOptionsDialog(changed));
        EXPECT_TRUE(changed);
    }
    EXPECT_EQ(g_nThreadCount.load(), 5u);
    EXPECT_TRUE(buttonImage() == five) << "the button shows the dialog's count";

    // "Save settings" writes the same key, and the next start reads it.
    {
        TOptionsDialog dialog(*m_pWindow);
        dialog.OnSaveSettings();
    }
    EXPECT_EQ(ReadIniInt(m_dir / "options.ini", "chess", "Threads", 0), 5);
    g_nThreadCount = 3;
    ReadOptions(m_dir / "options.ini", uint64_t(16) << 30);
    EXPECT_EQ(g_nThreadCount.load(), 5u);
    for (const auto& e : m_host.Events()) EXPECT_EQ(e.m_text.find(L"will not be saved"), std::wstring::npos);
}

// A host that notes whether the problem's clock ran while a question waited.
class TClockWatchingHost : public THeadlessWindowHost {
public:
    explicit TClockWatchingHost(int32_t number) : m_nNumber(number) {}
    bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
        m_bClockRanDuringQuestion = m_bClockRanDuringQuestion || IsProblemClockRunning(m_nNumber);
        ++m_nQuestions;
        return THeadlessWindowHost::AskYesNo(text, caption);
    }
    int32_t m_nNumber;
    std::atomic<bool> m_bClockRanDuringQuestion{false};
    std::atomic<int> m_nQuestions{0};
};

TEST_F(SolvingWindowTest, TheProblemClockRunsOnWhileTheSolveWaitsForAnAnswer) {
    TClockWatchingHost host(61);
    g_pWindowHost.store(&host);
    Show(61);
    m_pWindow->OnCommand(140);
    const bool ended = WaitForThreads(61, 10000);
    g_pWindowHost.store(&m_host);
    ASSERT_TRUE(ended);
    ASSERT_EQ(host.m_nQuestions.load(), 1) << "the queen-and-pawn question";
    EXPECT_TRUE(host.m_bClockRanDuringQuestion.load());
    EXPECT_FALSE(IsProblemClockRunning(61));
}

// The clock timer of a problem, once the window's thread has made it.
QTimer* ClockTimerOf(QObject& window, int32_t number) {
    return window.findChild<QTimer*>(QStringLiteral("clock %1").arg(number));
}

// Notes whether a paint of the window covers the clock box.
class TClockBoxPaints : public QObject {
public:
    explicit TClockBoxPaints(int originY) : m_box(QPoint(kClockBoxLeft, kClockBoxTop + originY),
                                                  QPoint(kClockBoxRight, kClockBoxBottom + originY)) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint && static_cast<QPaintEvent*>(event)->region().intersects(m_box))
            m_bPainted = true;
        return false;
    }
    QRect m_box;
    bool m_bPainted = false;
};

// Switched from a solver thread, the clock's timer is started and killed on
// the window's thread, one second apart, and ends as the last switch asks.
TEST_F(SolvingWindowTest, AProblemClockIsAOneSecondTimerOfTheWindowsThread) {
    constexpr int32_t kNumber = 7;
    std::thread([] { SetProblemClockRunning(kNumber, true); }).join();
    EXPECT_TRUE(IsProblemClockRunning(kNumber));
    QCoreApplication::processEvents();
    QTimer* timer = ClockTimerOf(*m_pWindow, kNumber);
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    EXPECT_EQ(timer->thread(), m_pWindow->thread());

    // Its tick is the clock's second.
    ResetProblemClock(kNumber);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(GetProblemClockSeconds(kNumber), 1);

    std::thread([] {
        SetProblemClockRunning(kNumber, false);
        SetProblemClockRunning(kNumber, true);
        SetProblemClockRunning(kNumber, false);
    }).join();
    QCoreApplication::processEvents();
    EXPECT_FALSE(IsProblemClockRunning(kNumber));
    EXPECT_FALSE(timer->isActive());
    std::thread([] {
        SetProblemClockRunning(kNumber, false);
        SetProblemClockRunning(kNumber, true);
    }).join();
    QCoreApplication::processEvents();
    EXPECT_TRUE(timer->isActive());
    SetProblemClockRunning(kNumber, false);
    EXPECT_FALSE(timer->isActive());
}

// A tick redraws the clock box when its problem is the current one; a tick
// of another problem's clock counts for that problem only.
TEST_F(SolvingWindowTest, AClockTickRedrawsTheClockOfTheCurrentProblemOnly) {
    Show(21);
    m_pWindow->show();
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ResetProblemClock(21);
    ResetProblemClock(22);
    TClockBoxPaints paints(m_pWindow->PaintOriginY());
    m_pWindow->installEventFilter(&paints);

    ClockTimerProc(22);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_FALSE(paints.m_bPainted);
    EXPECT_EQ(GetProblemClockSeconds(22), 1);
    EXPECT_EQ(GetProblemClockSeconds(21), 0);

    ClockTimerProc(21);
    for (int i = 0; i < 5 && !paints.m_bPainted; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(paints.m_bPainted);
    EXPECT_EQ(GetProblemClockSeconds(21), 1);
    EXPECT_EQ(GetProblemClockSeconds(22), 1);
    m_pWindow->removeEventFilter(&paints);
}

// ---- Progress figures and the final status ----

TEST(ProgressPercentTest, ExtraPassesNeverPushThePercentagePastTheWhole) {
    TChessProblem problem;
    problem.m_nRootMoveCount = 4;
    problem.m_nProgressRounds = 1;
    problem.m_nProgressDone = 0;
    for (int i = 0; i < 2; ++i) problem.IncrementProgress();
    EXPECT_FLOAT_EQ(problem.m_fProgressPercent.load(), 50.0f);
    for (int i = 0; i < 3; ++i) problem.IncrementProgress();
    EXPECT_FLOAT_EQ(problem.m_fProgressPercent.load(), 100.0f);
}

TEST_F(SolvingWindowTest, TheFiguresOfASearchStayWithItsProblem) {
    auto figuresDrawn = [&] {
        m_pWindow->grab();
        const std::vector<std::string> drawn = ProgressPanel().DrawnTexts();
        return std::any_of(drawn.begin(), drawn.end(),
                           [](const std::string& t) { return t.find('%') != std::string::npos; });
    };
    Show(21);
    ProblemOf(21).PrepareForSolving(0);
    // The report is taken once half a second has passed since the last one.
    std::this_thread::sleep_for(std::chrono::milliseconds(510));
    EngineProgressCallback(ProblemOf(21).m_pStartPosition, nullptr);
    EXPECT_TRUE(figuresDrawn());
    // Another problem with a status of its own shows no figures of 21.
    Show(7);
    SetStatusMessage(L"Other problem");
    EXPECT_FALSE(figuresDrawn());
    // Back on 21, its own figures stand beside its status again.
    Show(21);
    SetStatusMessage(L"Back again");
    EXPECT_TRUE(figuresDrawn());
    // Nor does a problem of the next file opened, whatever its number.
    const fs::path other = m_dir / "other.cp";
    std::ofstream(other) << kProblems;
    OpenProblemFile(*m_pWindow, other.wstring(), false);
    Show(21);
    SetStatusMessage(L"Another file");
    EXPECT_FALSE(figuresDrawn());
}

TEST_F(SolvingWindowTest, OpeningAFileForgetsTheLastProblemSearch) {
    g_problemSearchResults.m_found = {7, 21};
    g_problemSearchResults.m_nCurrent = 21;
    g_problemSearchResults.m_nPlace = 1;
    const fs::path other = m_dir / "searched.cp";
    std::ofstream(other) << kProblems;
    OpenProblemFile(*m_pWindow, other.wstring(), false);
    // The numbers found belonged to the old file: "next found" must not
    // walk the new one by them.
    EXPECT_TRUE(g_problemSearchResults.m_found.empty());
    EXPECT_EQ(g_problemSearchResults.m_nCurrent, 0u);
    EXPECT_EQ(g_problemSearchResults.m_nPlace, 0u);
}

TEST_F(SolvingWindowTest, AStoppedSolveShowsItsResultAlone) {
    g_nPaintingNesting = 1;
    Show(50);
    m_pWindow->OnCommand(140);
    ASSERT_TRUE(Running(50));
    QTimer::singleShot(100, [] { g_nPaintingNesting = 0; });
    m_pWindow->OnCommand(142);
    ASSERT_TRUE(WaitForThreads(50, 10000));
    // The final status line is posted to the window after the threads end.
    auto reported = [] {
        const std::wstring s = GetStatusMessage();
        return s.size() >= 5 && s.substr(s.size() - 5) == L"sec.)";
    };
    for (int i = 0; i < 1000 && !reported(); ++i) Pump(5);
    const std::wstring status = GetStatusMessage();
    EXPECT_TRUE(reported()) << WideToUtf8(status);
    EXPECT_EQ(status.find(L"stopped"), std::wstring::npos) << WideToUtf8(status);
    // Keys found before the stop are reported as after a finished solve.
    for (const std::wstring& box : Boxes())
        EXPECT_EQ(box.rfind(L"Mate search result: More than one solution found: ", 0), 0u) << WideToUtf8(box);
}

// ---- Advanced menu: doubtful test and register files ----

struct TBox {
    QString text, caption;
};

TEST_F(SolvingWindowTest, TheDoubtfulTestNamesTheHeuristicsAndItsVerdict) {
    std::vector<TBox> boxes;
    TMainWindow::s_messageBoxHook = [&boxes](const QString& text, const QString& caption, int, int) {
        boxes.push_back({text, caption});
        return int(QMessageBox::Ok);
    };
    Show(7);
    m_pWindow->OnCommand(695);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, QStringLiteral("IsMateDoubtful"));
    // No rule: only the mode remarks of the pass.
    EXPECT_EQ(boxes[0].text, QStringLiteral(" QuickMode (CannotApplyDLFUDynamically) No"));

    TChessboard position = *ProblemOf(7).m_pStartPosition;
    position.m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    // A fresh context keeps the king on the edge in the strict form.
    EXPECT_EQ(DoubtfulTestText(position).rfind("SH_DONTLETKINGMOVE,  QuickMode (CannotApplyDLFUDynamically) ", 0), 0u);
    EXPECT_EQ(ProblemOf(7).m_pStartPosition->m_nSpecialHeuristics, 0u) << "the shown position is left alone";

    // Not while the problem is being solved: the test would share its stacks.
    boxes.clear();
    SetProblemSolving(true, 7);
    m_pWindow->OnCommand(695);
    EXPECT_TRUE(boxes.empty());
    SetProblemSolving(false, 7);
}

// Clearing the register also forgets the recorded search costs: a cost
// kept would let the Black-defence analysis take an answer the register no
// longer has.
TEST_F(SolvingWindowTest, ClearingTheRegisterForgetsItsAnswersAndTheSearchCosts) {
    Show(21);
    TChessProblem& problem = ProblemOf(21);
    const TChessboard position = KingsAndRook(&problem, 4, 60, 7);
    problem.m_tempRegister.Resize(0x4000, true);
    problem.m_tempRegister.Insert(3, position, true);
    problem.m_nProofNodeCount = 40;
    problem.RecordPositionCounterDelta(position, 0, 0, 10);
    ASSERT_EQ(problem.FindPositionCost(position, 0, 0), 30);

    m_pWindow->OnCommand(177);
    EXPECT_NE(problem.m_tempRegister.Lookup(3, position, 0, 0), REG_MATE);
    EXPECT_EQ(problem.FindPositionCost(position, 0, 0), 0);
}

TEST_F(SolvingWindowTest, TheTemporaryRegisterIsSavedToItsDefaultFileOrAChosenOne) {
    std::vector<TBox> boxes;
    int answer = QMessageBox::Cancel;
    TMainWindow::s_messageBoxHook = [&](const QString& text, const QString& caption, int, int) {
        boxes.push_back({text, caption});
        return answer;
    };
    // The size dialog: accepted with its defaults, or cancelled.
    int sizeAnswer = 2;
    std::vector<std::string> dialogs;
    g_fnRunDialog = [&](QDialog& d) {
        dialogs.push_back(d.objectName().toStdString());
        if (sizeAnswer == 1) {
            EXPECT_TRUE(static_cast<TOneFieldDialog&>(d).OnOk());
        }
        return sizeAnswer;
    };
    Show(21);
    TChessProblem& problem = ProblemOf(21);
    problem.m_tempRegister.Resize(0x4000, true);
    problem.m_tempRegister.Insert(3, KingsAndRook(&problem, 4, 60, 7), true);
    const fs::path byDefault = GetDefaultRegisterFileName(problem);

    m_pWindow->OnCommand(178);
    EXPECT_EQ(dialogs, std::vector<std::string>{"saveRegisterDialog"});
    EXPECT_FALSE(fs::exists(byDefault));
    EXPECT_TRUE(boxes.empty());
    sizeAnswer = 1;
    m_pWindow->OnCommand(178);
    ASSERT_TRUE(fs::exists(byDefault));
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].text.startsWith("File created: ")) << boxes[0].text.toStdString();
    const auto written = fs::last_write_time(byDefault);

    // An existing file is only replaced when the user agrees.
    boxes.clear();
    m_pWindow->OnCommand(178);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, QStringLiteral("The file already exists. Do you want to overwrite it?"));
    EXPECT_EQ(fs::last_write_time(byDefault), written);

    // Save as: the chosen file, nothing when the dialog is cancelled.
    const fs::path chosen = m_dir / "chosen.tmpReg";
    std::wstring asked;
    g_fileDialogHook = [&](bool save, const std::wstring& extension) {
        EXPECT_TRUE(save);
        asked = extension;
        return std::wstring();
    };
    boxes.clear();
    m_pWindow->OnCommand(193);
    EXPECT_EQ(asked, L"tmpReg");
    EXPECT_TRUE(boxes.empty());
    g_fileDialogHook = [&](bool, const std::wstring&) { return chosen.wstring(); };
    m_pWindow->OnCommand(193);
    ASSERT_TRUE(fs::exists(chosen));

    // What was saved reads back.
    problem.m_tempRegister.Clear(0, false);
    m_pWindow->OnCommand(179);
    bool read = false;
    for (const auto& e : m_host.Events())
        read = read || e.m_text.find(L"Total number of 'mate' positions: 1") != std::wstring::npos;
    EXPECT_TRUE(read);

    // Read from a chosen file: the open dialog for "tmpReg" files, nothing
    // read when it is cancelled. A file dialog that is not the window's own
    // is closed after a while, so that the test cannot hang on it.
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (QWidget* modal = QApplication::activeModalWidget()) modal->close();
    });
    closer.start(2000);
    asked.clear();
    bool askedToSave = true;
    g_fileDialogHook = [&](bool save, const std::wstring& extension) {
        askedToSave = save;
        asked = extension;
        return std::wstring();
    };
    problem.m_tempRegister.Clear(0, false);
    size_t events = m_host.Events().size();
    m_pWindow->OnCommand(194);
    EXPECT_EQ(asked, L"tmpReg");
    EXPECT_FALSE(askedToSave);
    EXPECT_EQ(m_host.Events().size(), events);
    g_fileDialogHook = [&](bool, const std::wstring&) { return chosen.wstring(); };
    m_pWindow->OnCommand(194);
    read = false;
    for (size_t i = events; i < m_host.Events().size(); ++i)
        read = read || m_host.Events()[i].m_text.find(L"Total number of 'mate' positions: 1") != std::wstring::npos;
    EXPECT_TRUE(read);
    closer.stop();

    // A running solve is refused unless it is paused.
    struct TCase {
        uint8_t runState;
        bool saved;
    };
    for (const TCase& c : {TCase{RS_RUN, false}, TCase{RS_PAUSE, true}}) {
        SCOPED_TRACE(int(c.runState));
        boxes.clear();
        fs::remove(byDefault);
        SetProblemSolving(true, 21);
        problem.m_nRunState = c.runState;
        m_pWindow->OnCommand(178);
        SetProblemSolving(false, 21);
        problem.m_nRunState = RS_RUN;
        EXPECT_EQ(fs::exists(byDefault), c.saved);
        ASSERT_EQ(boxes.size(), 1u);
        if (c.saved)
            EXPECT_TRUE(boxes[0].text.startsWith("File created: ")) << boxes[0].text.toStdString();
        else
            EXPECT_EQ(boxes[0].text,
                      QStringLiteral("Analysis pending. Stop it or pause it before trying to save temporary data"));
    }
}

// ---- Start-up banner ----

TEST_F(SolvingWindowTest, UntilTheWindowIsReadyOnlyTheBannerIsPainted) {
    const QPoint belowTitle(2, 40 + m_pWindow->PaintOriginY());
    m_pWindow->SetWindowReady(false);
    EXPECT_EQ(m_pWindow->grab().toImage().pixelColor(belowTitle), QColor(173, 216, 230));
    EXPECT_EQ(TMainWindow::BannerText(), QStringLiteral("Initialization... 7..."));
    LanguageId = 0;
    EXPECT_EQ(TMainWindow::BannerText(), QStringLiteral("Inicjalizacja... 7..."));
    LanguageId = 1;
    // The count follows the problems read so far.
    WindowState().m_collection.m_problems.erase(50);
    EXPECT_EQ(TMainWindow::BannerText(), QStringLiteral("Initialization... 6..."));

    m_pWindow->SetWindowReady(true);
    Show(7);
    EXPECT_NE(m_pWindow->grab().toImage().pixelColor(belowTitle), QColor(173, 216, 230));
}

} // namespace
