// The solving commands of the window on a small file of two- and
// three-movers, with real solver threads and a host that answers the boxes.
#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include "gui/analysis_settings.h"
#include "gui/commands.h"
#include "solving_window_fixture.h"
#include "gui/main_window.h"
#include "gui/progress_panel.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/file_ops.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/text_utils.h"
#include "support/sanitized_build.h"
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

19 #3
{
	Description: Pawn key with promotion to follow
	FEN: 7k/5K2/6P1/8/8/8/8/8
}

21 #3
{
	Description: Three king keys
	FEN: 7k/8/8/6K1/8/8/8/R7
}
)";

class SolvingAcceptanceTest : public TSolvingWindowFixture {
protected:
    SolvingAcceptanceTest() : TSolvingWindowFixture(kProblems, "quorvane_solving_") {}

    bool Informed(const std::wstring& captionPart, const std::wstring& textPart) const {
        for (const auto& e : m_host.Events())
            if (e.m_kind == L"information" && e.m_caption.find(captionPart) != std::wstring::npos &&
                e.m_text.find(textPart) != std::wstring::npos)
                return true;
        return false;
    }

};

TEST_F(SolvingAcceptanceTest, TheSolveCommandFindsTheKeysAndShowsTheFirstOnTheBoard) {
    struct Case {
        int number;
        int command; // 140 one solution, 141 all solutions
        std::vector<const wchar_t*> keys;
    };
    const Case cases[] = {
        {7, 140, {L"Kf6-f7"}},
        {21, 141, {L"Kg5-h6", L"Kg5-g6", L"Kg5-f6"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        Show(c.number);
        m_pWindow->OnCommand(c.command);
        ASSERT_TRUE(WaitForThreads(c.number, 10000));
        // Read after the solve: its preparation may build the start position
        // anew (another thread count or processor count than before).
        TChessboard* start = ProblemOf(c.number).m_pStartPosition;
        EXPECT_FALSE(Running(c.number));
        const std::wstring status = GetStatusMessage();
        for (const wchar_t* key : c.keys) EXPECT_NE(status.find(key), std::wstring::npos) << WideToUtf8(status);
        // The finished solve leaves no stop in force, so the panel paints the result.
        m_pWindow->grab();
        const std::vector<std::string> drawn = ProgressPanel().DrawnTexts();
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const std::string& t) {
            return t.find(WideToUtf8(c.keys[0])) != std::string::npos;
        })) << "panel texts: " << drawn.size();
        // The first key stands on the board, played from the start position.
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->m_pParent, start);
        EXPECT_EQ(shown->m_shPliesLeft + 1, start->m_shPliesLeft);
        if (c.keys.size() > 1) {
            EXPECT_TRUE(Informed(L"", L"More than one solution found: 3"));
        }
    }
}

// The two brute-force commands: their question answered, the shown problem
// is solved by brute force (234, every key) or by a heuristic phase and a
// brute-force phase (288), and the solve's lines name the run.
TEST_F(SolvingAcceptanceTest, TheBruteForceCommandsSolveTheShownProblemAfterTheirQuestion) {
    struct Case {
        int command;
        int answer;
        const char* question;
        int number;
        std::vector<const wchar_t*> keys;
        const char* logMode;   // the kind of run in the log line
        uint8_t hybridStage;   // the phase the run ended in (the brute-force one)
        const char* phaseText; // the analysis settings' line of that phase
    };
    const Case cases[] = {
        {234, int(QMessageBox::Ok), "Brute force run is a run without any heuristics", 21,
         {L"Kg5-h6", L"Kg5-g6", L"Kg5-f6"}, " (BruteForce) ", 2,
         "  - now running the second (brute force) phase of hybrid brute force"},
        {288, int(QMessageBox::Yes), "Hybrid brute force run consists of two phases:", 7, {L"Kf6-f7"},
         " (HybridForce) ", 2, "  - now running the second (brute force) phase of hybrid brute force"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        std::vector<QString> asked;
        TMainWindow::s_messageBoxHook = [&asked, &c](const QString& text, const QString&, int, int) {
            asked.push_back(text);
            return c.answer;
        };
        Show(c.number);
        m_pWindow->OnCommand(c.command);
        ASSERT_TRUE(WaitForThreads(c.number, 10000));
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0].startsWith(c.question)) << asked[0].toStdString();
        TChessProblem& problem = ProblemOf(c.number);
        EXPECT_EQ(problem.m_nHybridStage, c.hybridStage);
        EXPECT_EQ(problem.m_pSolveSettings, nullptr);
        EXPECT_EQ(problem.m_pPassRecord, nullptr);
        const std::wstring status = GetStatusMessage();
        for (const wchar_t* key : c.keys) EXPECT_NE(status.find(key), std::wstring::npos) << WideToUtf8(status);
        EXPECT_NE(BuildAnalysisSettingsText(problem).find(c.phaseText), std::string::npos);
        std::ifstream in(m_dir / "chessGUI.log");
        std::stringstream log;
        log << in.rdbuf();
        EXPECT_NE(log.str().find(std::string(c.logMode) + ": Engine has completed: "), std::string::npos)
            << log.str();
        TMainWindow::s_messageBoxHook = nullptr;
    }
}

TEST_F(SolvingAcceptanceTest, TwoProblemsSolveAtTheSameTime) {
    // The painting holds both threads before their search, so both are
    // seen running together.
    g_nPaintingNesting = 1;
    Show(7);
    m_pWindow->OnCommand(140);
    Show(19);
    m_pWindow->OnCommand(140);
    EXPECT_TRUE(Running(7));
    EXPECT_TRUE(Running(19));
    EXPECT_EQ(CountSolverThreads(-1), 2u);
    g_nPaintingNesting = 0;
    // Both threads have reported once both have ended; however the two were
    // scheduled, problem 7's start no longer writes over 19's result.
    ASSERT_TRUE(WaitForThreads(-1, 10000));
    EXPECT_EQ(CountRunningProblems(), 0u);
    // Problem 7 ended while 19 was shown: its result comes in a box.
    EXPECT_TRUE(Informed(L"Thread solving problem 7 has completed successfully.", L"Kf6-f7"));
    EXPECT_NE(GetStatusMessage().find(L"g6-g7"), std::wstring::npos);
}

// A solve whose problem the user left before it got going does not write its
// start text over the status of the problem now shown.
TEST_F(SolvingAcceptanceTest, ASolveOfAProblemLeftKeepsOffTheStatusLine) {
    g_nPaintingNesting = 1;
    Show(7);
    m_pWindow->OnCommand(140);
    ASSERT_TRUE(Running(7));
    Show(19);
    SetStatusMessage(L"shown problem's text");
    g_nPaintingNesting = 0;
    ASSERT_TRUE(WaitForThreads(-1, 10000));
    EXPECT_EQ(GetStatusMessage(), L"shown problem's text");
    EXPECT_TRUE(Informed(L"Thread solving problem 7 has completed successfully.", L"Kf6-f7"));
}

TEST_F(SolvingAcceptanceTest, StopActsWithinASecondEvenBeforeTheSearchHasBegun) {
    g_nPaintingNesting = 1;
    Show(21);
    m_pWindow->OnCommand(141);
    ASSERT_TRUE(Running(21));
    // The thread goes on only once the window has painted: the stop must
    // keep the window alive meanwhile and hold while the search starts.
    QTimer::singleShot(150, [] { g_nPaintingNesting = 0; });
    const auto start = Clock::now();
    m_pWindow->OnCommand(142);
    EXPECT_LT(MsSince(start), 150 + 1000 * TimingScale());
    EXPECT_EQ(g_nPaintingNesting.load(), 0) << "events were handled while waiting";
    EXPECT_FALSE(Running(21));
    EXPECT_EQ(ProblemOf(21).m_bPassIdle.load(), 1) << "the stop returns once the driver has returned";
    ASSERT_TRUE(WaitForThreads(21, 5000));
    TCriticalSectionLock hold(g_csRunningProblems);
    EXPECT_FALSE(FindRunningProblem(g_stoppingProblems, 21));
}

TEST_F(SolvingAcceptanceTest, PauseAndResumeStopAndRestartTheProblemClock) {
    g_nPaintingNesting = 1;
    Show(19);
    m_pWindow->OnCommand(140);
    ASSERT_TRUE(Running(19));
    m_pWindow->OnCommand(143);
    EXPECT_EQ(ProblemOf(19).m_nRunState.load(), RS_PAUSE);
    EXPECT_FALSE(IsProblemClockRunning(19));

    m_pWindow->OnCommand(144);
    EXPECT_EQ(ProblemOf(19).m_nRunState.load(), RS_RUN);
    EXPECT_TRUE(IsProblemClockRunning(19));
    QTimer* timer = m_pWindow->findChild<QTimer*>(QStringLiteral("clock 19"));
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->isActive());
    EXPECT_EQ(timer->interval(), 1000);
    const int32_t before = GetProblemClockSeconds(19);
    QMetaObject::invokeMethod(timer, "timeout");
    EXPECT_EQ(GetProblemClockSeconds(19), before + 1) << "the clock counts while the problem runs";

    // Paused, the problem's timer is killed: no tick adds a second.
    m_pWindow->OnCommand(143);
    EXPECT_FALSE(IsProblemClockRunning(19));
    EXPECT_FALSE(timer->isActive()) << "a paused problem's clock stands";

    QTimer::singleShot(50, [] { g_nPaintingNesting = 0; });
    const auto stop = Clock::now();
    m_pWindow->OnCommand(142);
    EXPECT_LT(MsSince(stop), 1050);
    ASSERT_TRUE(WaitForThreads(19, 5000));
    Pump(20);
    EXPECT_FALSE(IsProblemClockRunning(19));
    EXPECT_FALSE(timer->isActive());
}

} // namespace
