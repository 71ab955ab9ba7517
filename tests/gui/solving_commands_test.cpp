/*
 * Checks the commands that start, pause, resume, steer and stop a solve, mostly without a real
 * search: a test puts a problem in the running set and its run state by hand, calls one command,
 * then reads what it left behind. Commands and tests meet in process-wide state (the running and
 * stopping sets, the clock, the current problem, the window host pointer), so the fixture sets it
 * up and clears it again around each of its tests. Messages go to a headless host that records
 * them, so an empty event list proves that a command stayed silent. The plain tests at the side
 * cover stack sizes and the comparison of sort indications.
 */
#include <gtest/gtest.h>

#include <QMessageBox>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "gui/analysis_settings.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/solving_commands.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/sort_indications.h"
#include "search/search_context.h"
#include "window_state_reset.h"

namespace {

// Problems 7 and 30 share one position and differ in the stipulation, so a test that needs a
// longer problem can switch by number alone. The numbers are the keys that Show() and the running
// sets use. The raw string opens directly with UTF-8, which makes that the first line of the text.
constexpr const char* kProblems = R"(UTF-8

7 #2
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
}

30 #5
{
	Description: Five movers
	FEN: 7k/8/5K2/8/8/8/8/6R1
}

40 #3
{
	Description: Pawn key
	FEN: 7k/5K2/6P1/8/8/8/8/8
}
)";

class SolvingCommandsTest : public ::testing::Test {
protected:
    // The language is saved before it is overwritten. The collection has to be filled before
    // Show(7), which looks the problem up by its number. Language 1 is the one with the English
    // texts that the tests compare.
    void SetUp() override {
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        ParseProblemFileText(kProblems, WindowState().m_collection.m_problems);
        Show(7);
    }
    // Leaves nothing for the next test to trip over: both sets, the main-variant state, the
    // selected line and the regression flags go back to idle. The host pointer is cleared here
    // because m_host dies with the fixture right afterwards.
    void TearDown() override {
        ClearRunning();
        g_nMainVariantRunState = 0;
        g_nSelectedProgressLine = -1;
        g_bRegressionTestRunning = false;
        g_bRegressionThreadAlive = false;
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        LanguageId = m_nLanguage;
    }
    // Empties the sets and drops the solving flag only. The problems' own run states and their
    // clocks keep their values, so a test that cares about those sets them itself.
    static void ClearRunning() {
        TCriticalSectionLock hold(g_csRunningProblems);
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
        g_bCurrentProblemSolving = 0;
    }
    // The number must be one from kProblems, as the current problem is dereferenced without a
    // check. Problem() and Number() follow the current problem, so they refer to another one after
    // this call.
    void Show(int number) {
        SetCurrentProblemByNumber(number);
        ShowProblem(CurrentProblem()->m_pStartPosition, false, true);
    }
    TChessProblem& Problem() { return *CurrentProblem(); }
    int Number() { return int(Problem().m_nNumber); }
    static bool Running(int number) {
        TCriticalSectionLock hold(g_csRunningProblems);
        return FindRunningProblem(g_runningProblems, number);
    }
    static bool Stopping(int number) {
        TCriticalSectionLock hold(g_csRunningProblems);
        return FindRunningProblem(g_stoppingProblems, number);
    }
    // State and target belong together, so both are written under one hold of the run-state lock.
    // A target of -1 means every thread, any other value one thread's id. This does not mark the
    // problem as running; the steering commands also need SetProblemSolving() to take effect.
    void SetState(uint8_t state, int16_t target) {
        Problem().LockRunState();
        Problem().m_nRunState = state;
        Problem().m_nStopTargetId = target;
        Problem().UnlockRunState();
    }

    // The constructor argument is the answer given to questions, here No. A test that needs
    // another answer calls SetAnswer() or installs its own host.
    THeadlessWindowHost m_host{false};
    int32_t m_nLanguage = 1;
};

// A hand-over takes effect in three parts: the request (bound, mode, select) is stored in the
// problem, the state and target in force are saved, and the run state becomes RS_HAND_OVER with
// the requested thread as target.
TEST_F(SolvingCommandsTest, HandOverRequestsReachTheRunningProblem) {
    Show(30); // 9 plies: the whole problem's bound is 5
    struct Case {
        const char* name;
        uint8_t state;
        int16_t target;
        uint16_t bound, thread;
        uint8_t mode;
        int8_t skip;
        uint8_t wantState;
        int16_t wantTarget, wantBound;
        uint8_t wantMode, wantSelect, wantSavedState;
        int16_t wantSavedTarget;
    };
    // In the first row bound 599 is stored as 5, since 9 plies are (9 + 1) / 2 moves, and thread
    // 0xFFFF becomes target -1. The bounds 7 and 9 are stored unchanged although they exceed 5, so
    // 599 is replaced as a special value and not clamped. The row "skip five" starts paused on
    // thread 4 and must save exactly that pair, RS_PAUSE and 4. In the last two rows, a stop in
    // force and a skip of -1, nothing may be written.
    const Case cases[] = {
        {"skip in every thread", RS_RUN, -1, 599, 0xFFFF, 0, 1, RS_HAND_OVER, -1, 5, 0, 1, RS_RUN, -1},
        {"swap in one thread while paused", RS_PAUSE, -1, 7, 3, 1, 1, RS_HAND_OVER, 3, 7, 1, 1, RS_PAUSE, -1},
        {"move to the end", RS_RUN, -1, 5, 2, 2, 1, RS_HAND_OVER, 2, 5, 2, 1, RS_RUN, -1},
        {"skip five", RS_PAUSE, 4, 9, 0xFFFF, 0, 5, RS_HAND_OVER, -1, 9, 0, 5, RS_PAUSE, 4},
        {"a stop stays", RS_STOP, -1, 599, 0xFFFF, 0, 1, RS_STOP, -1, 0, 0, 1, RS_RUN, -1},
        {"no move entered", RS_RUN, -1, 599, 0xFFFF, 0, -1, RS_RUN, -1, 0, 0, 1, RS_RUN, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TChessProblem& p = Problem();
        SetProblemSolving(true, Number());
        SetState(c.state, c.target);
        // All rows use the same problem, so the previous row's request has to be wiped first.
        // These presets are also the wanted values of the two rows in which the call must change
        // nothing.
        p.m_shHandOverMoveNumber = 0;
        p.m_nHandOverMode = 0;
        p.m_nHandOverSelect = 1;
        p.m_nSavedRunState = RS_RUN;
        p.m_nSavedStopTargetId = -1;
        ChangeAnalysedMove(c.bound, c.thread, c.mode, c.skip);
        EXPECT_EQ(p.m_nRunState.load(), c.wantState);
        EXPECT_EQ(p.m_nStopTargetId.load(), c.wantTarget);
        EXPECT_EQ(p.m_shHandOverMoveNumber, c.wantBound);
        EXPECT_EQ(p.m_nHandOverMode, c.wantMode);
        EXPECT_EQ(p.m_nHandOverSelect, c.wantSelect);
        EXPECT_EQ(p.m_nSavedRunState, c.wantSavedState);
        EXPECT_EQ(p.m_nSavedStopTargetId, c.wantSavedTarget);
    }
}

// The second request finds the state already at RS_HAND_OVER. Saving that would lose the pause
// underneath, so only the request is replaced (mode 0 becomes 1) and the saved state stays
// RS_PAUSE.
TEST_F(SolvingCommandsTest, ASecondHandOverKeepsTheStateToReturnTo) {
    SetProblemSolving(true, Number());
    SetState(RS_PAUSE, -1);
    ChangeAnalysedMove(3, 0xFFFF, 0, 1);
    ChangeAnalysedMove(3, 0xFFFF, 1, 1);
    EXPECT_EQ(Problem().m_nRunState.load(), RS_HAND_OVER);
    EXPECT_EQ(Problem().m_nHandOverMode, 1);
    EXPECT_EQ(Problem().m_nSavedRunState, RS_PAUSE);
}

// The run state alone does not make a problem steerable. With RS_RUN or RS_PAUSE set but no entry
// in the running set, pause, hand-over and resume all have to return without touching the state.
TEST_F(SolvingCommandsTest, SteeringCommandsLeaveAProblemThatIsNotRunningAlone) {
    SetState(RS_RUN, -1);
    PauseSolving(false);
    EXPECT_EQ(Problem().m_nRunState.load(), RS_RUN);
    ChangeAnalysedMove(599, 0xFFFF, 0, 1);
    EXPECT_EQ(Problem().m_nRunState.load(), RS_RUN);
    SetState(RS_PAUSE, -1);
    ResumeSolving();
    EXPECT_EQ(Problem().m_nRunState.load(), RS_PAUSE);
}

TEST_F(SolvingCommandsTest, PauseAndResumeDriveRunStateAndClock) {
    const int n = Number();
    SetProblemSolving(true, n);
    SetState(RS_RUN, -1);
    // The clock is started by hand so that the pause has something to halt and the check after it
    // means something.
    SetProblemClockRunning(n, true);

    // No progress line selected: a one-thread pause pauses every thread.
    g_nSelectedProgressLine = -1;
    PauseSolving(true);
    EXPECT_EQ(Problem().m_nRunState.load(), RS_PAUSE);
    EXPECT_EQ(Problem().m_nStopTargetId.load(), -1);
    EXPECT_FALSE(IsProblemClockRunning(n));
    ResumeSolving();
    EXPECT_EQ(Problem().m_nRunState.load(), RS_RUN);
    EXPECT_TRUE(IsProblemClockRunning(n));

    // A selected line pauses its thread only; the clock runs on, and the
    // resume does not start it a second time.
    g_nSelectedProgressLine = 2;
    g_nSelectedLineThreadId = 6;
    PauseSolving(true);
    EXPECT_EQ(Problem().m_nRunState.load(), RS_PAUSE);
    EXPECT_EQ(Problem().m_nStopTargetId.load(), 6);
    EXPECT_TRUE(IsProblemClockRunning(n));
    // A one-thread pause left the clock running, so a resume that wrongly started it could not be
    // noticed. Halting it by hand first makes such a start visible.
    SetProblemClockRunning(n, false);
    ResumeSolving();
    EXPECT_EQ(Problem().m_nRunState.load(), RS_RUN);
    EXPECT_FALSE(IsProblemClockRunning(n));

    // A stop is never undone by a pause.
    SetState(RS_STOP, -1);
    PauseSolving(false);
    EXPECT_EQ(Problem().m_nRunState.load(), RS_STOP);
}

// Resume undoes a pause only: a running problem's busy count is not raised
// a second time (the busy icon would turn on after the solve), and a stop
// stays in force.
TEST_F(SolvingCommandsTest, ResumeWithoutAPauseChangesNothing) {
    const int n = Number();
    SetProblemSolving(true, n);
    for (const uint8_t state : {RS_RUN, RS_STOP}) {
        SetState(state, -1);
        // The counters are process-wide, so they are compared with their values just before the
        // call and not with fixed numbers.
        const int32_t running = g_nRunningTasks.load(), paused = g_nPausedTasks.load();
        const bool clock = IsProblemClockRunning(n);
        ResumeSolving();
        EXPECT_EQ(Problem().m_nRunState.load(), state);
        EXPECT_EQ(g_nRunningTasks.load(), running) << int(state);
        EXPECT_EQ(g_nPausedTasks.load(), paused) << int(state);
        EXPECT_EQ(IsProblemClockRunning(n), clock) << int(state);
    }
}

// The hand-over has saved RS_PAUSE and put RS_HAND_OVER in its place. Writing RS_RUN over that
// would drop the request, so the resume changes the saved state to RS_RUN instead, and the solve
// runs on once the request is served. The clock starts at once.
TEST_F(SolvingCommandsTest, ResumeDuringAPendingHandOverKeepsTheRequest) {
    const int n = Number();
    SetProblemSolving(true, n);
    SetState(RS_RUN, -1);
    PauseSolving(false);
    ASSERT_FALSE(IsProblemClockRunning(n));
    ChangeAnalysedMove(599, 0xFFFF, 0, 1);
    ResumeSolving();
    EXPECT_EQ(Problem().m_nRunState.load(), RS_HAND_OVER);
    EXPECT_EQ(Problem().m_nSavedRunState, RS_RUN);
    EXPECT_TRUE(IsProblemClockRunning(n));
}

TEST_F(SolvingCommandsTest, PausingAMainVariantRunPausesTheRunAndResumingGoesOn) {
    const int n = Number();
    SetProblemSolving(true, n);
    SetState(RS_RUN, -1);
    // In these tests 1 stands for a main-variant run in progress, 2 for a paused one and 0 for
    // none.
    g_nMainVariantRunState = 1;
    g_nSelectedProgressLine = 1;
    // The selected line would normally narrow the pause to thread 3. With a main-variant run in
    // progress that choice is overridden and the target stays -1.
    g_nSelectedLineThreadId = 3;
    PauseSolving(true);
    EXPECT_EQ(g_nMainVariantRunState.load(), 2);
    EXPECT_EQ(Problem().m_nStopTargetId.load(), -1) << "a main-variant run pauses as a whole";
    EXPECT_EQ(Problem().m_nRunState.load(), RS_PAUSE);
    ResumeSolving();
    EXPECT_EQ(g_nMainVariantRunState.load(), 1);
    EXPECT_EQ(Problem().m_nRunState.load(), RS_RUN) << "its own solve goes on";
    EXPECT_TRUE(m_host.Events().empty());
}

// The answer depends on the plies left and on a legal set-up, not on whether Black can move: the
// mated and the stalemated rows both go on with 2 plies left, while the same position with a reply
// goes on with 2 and ends with 0.
TEST_F(SolvingCommandsTest, AMainVariantRunGoesOnWhilePliesAreLeft) {
    struct Case {
        const char* fen; // Black to move after White's move
        uint16_t pliesLeft;
        bool goesOn;
    };
    const Case cases[] = {
        {"R5k1/8/6K1/8/8/8/8/8 b - - 0 1", 2, true},  // mated with a move to spare
        {"6k1/R7/6K1/8/8/8/8/8 b - - 0 1", 2, true},  // Black still has a reply
        {"6k1/R7/6K1/8/8/8/8/8 b - - 0 1", 0, false}, // no plies left
        {"7k/8/6QK/8/8/8/8/8 b - - 0 1", 2, true},    // stalemated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + std::to_string(c.pliesLeft));
        // Works on a copy, because the edits below would otherwise damage the start position of
        // the shown problem.
        TChessboard board = *Problem().m_pStartPosition;
        board.m_shPliesAtRoot = 5;
        board.m_shPliesLeft = c.pliesLeft;
        bool castling = false, enPassant = false;
        ASSERT_TRUE(SetupFromFEN(board, c.fen, castling, enPassant));
        EXPECT_EQ(MainVariantRunGoesOn(&board), c.goesOn);
        // The shown board edited into no legal set-up: a black pawn on rank 1.
        board.m_aSquares[0] = BP;
        // Checked for every row, so an illegal board is refused even where plies are left and the
        // legal one was accepted.
        EXPECT_FALSE(MainVariantRunGoesOn(&board));
    }
    EXPECT_FALSE(MainVariantRunGoesOn(nullptr));
}

// Two outcomes are told apart: a running problem refuses the start with one message in the current
// language, while a problem in the stopping set ignores it without a word. Neither creates a
// solver thread.
TEST_F(SolvingCommandsTest, StartIsRefusedWhileRunningAndIgnoredWhileStopping) {
    struct Case {
        int language;
        const wchar_t* text;
        const wchar_t* caption;
    };
    const Case cases[] = {
        {0, L"Poszukiwanie mata bieżącego problemu w toku.", L"Informacja"},
        {1, L"Search for solution of the current problem is pending", L"Information"},
        {2, L"Пошук вирішення поточної проблеми триває", L"Інформація"},
    };
    const int n = Number();
    SetProblemSolving(true, n);
    for (const Case& c : cases) {
        LanguageId = c.language;
        // A fresh host for each row keeps the event count at exactly one. It lives only for the
        // row, so the pointer is handed back to m_host before the row ends.
        THeadlessWindowHost host;
        g_pWindowHost.store(&host);
        StartSolving(false, 2);
        ASSERT_EQ(host.Events().size(), 1u);
        EXPECT_EQ(host.Events()[0].m_text, c.text);
        EXPECT_EQ(host.Events()[0].m_caption, c.caption);
        EXPECT_EQ(g_nBruteForceMode.load(), 2) << "the mode is kept also when refused";
        g_pWindowHost.store(&m_host);
    }
    EXPECT_EQ(CountSolverThreads(-1), 0u);

    // Taking the problem out of the running set leaves the stopping set as the only reason for the
    // next start to be ignored.
    ClearRunning();
    {
        TCriticalSectionLock hold(g_csRunningProblems);
        g_stoppingProblems.Insert(n);
    }
    StartSolving(false, 0);
    EXPECT_TRUE(m_host.Events().empty());
    EXPECT_FALSE(Running(n));
    EXPECT_EQ(CountSolverThreads(-1), 0u);
}

TEST_F(SolvingCommandsTest, AReachedPositionWithoutPliesLeftStartsNothing) {
    TChessProblem& p = Problem();
    TChessboard* start = p.m_pStartPosition;
    // The reached position is built in the first slot of the problem's own board stack and linked
    // to the start position through m_pParent, which makes it a position of this problem when it
    // is shown.
    TChessboard& reached = start->m_pContext->m_aBoardStack[0];
    reached = *start;
    reached.m_pParent = start;
    // This is the one condition under test. The start has to return before it marks the problem as
    // running or creates a thread, and it gives no message.
    reached.m_shPliesLeft = 0;
    ShowProblem(&reached, false, true);
    ASSERT_EQ(ShownBoardOf(p), &reached);
    StartSolving(false, 0);
    EXPECT_FALSE(Running(Number()));
    EXPECT_EQ(CountSolverThreads(-1), 0u);
    EXPECT_TRUE(m_host.Events().empty());
}

std::atomic<bool> g_bHoldStandIn{false};

// A solver thread of the problem that works until it is let go.
void HeldStandInSolver() {
    while (g_bHoldStandIn.load()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// A thread of the problem still searching refuses a second solve even when
// the problem's running mark has gone (whichever thread ends first drops it):
// two solves would share the problem's boards.
TEST_F(SolvingCommandsTest, StartIsRefusedWhileAnotherThreadOfTheProblemWorks) {
    auto record = std::make_shared<TSolverThreadRecord>();
    record->m_kind = TSolverThreadKind::BlackDefence;
    record->m_nNumber = Number();
    record->m_pProblem = &Problem();
    record->m_pfnProc = &HeldStandInSolver;
    g_bHoldStandIn = true;
    ASSERT_TRUE(StartSolverThread(record, size_t(1) << 20, 1));
    // Starting the thread directly sets no running mark, so the refusal that follows can only come
    // from the live thread.
    ASSERT_FALSE(Running(Number()));
    StartSolving(false, 0);
    EXPECT_EQ(CountSolverThreads(-1), 1u);
    ASSERT_EQ(m_host.Events().size(), 1u);
    EXPECT_EQ(m_host.Events()[0].m_text, L"Search for solution of the current problem is pending");
    g_bHoldStandIn = false;
    // The thread ends on its own after the flag drops, so its record is polled for up to 2000
    // rounds of at least 1 ms. Waiting here also keeps the thread from outliving the problem that
    // its record points to.
    for (int i = 0; i < 2000 && CountSolverThreads(-1) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(CountSolverThreads(-1), 0u);
}

// The stop has to do the visible work itself: it clears the main-variant state and the solving
// flag, marks the problem as stopped from outside and moves it from the running set to the
// stopping set. No solver thread exists in this test, so the entry in the stopping set stays until
// TearDown() clears it.
TEST_F(SolvingCommandsTest, StopOfADriverThatIsIdleEndsAtOnce) {
    const int n = Number();
    SetProblemSolving(true, n);
    SetState(RS_RUN, -1);
    PauseSolving(false);
    g_nMainVariantRunState = 2;
    Problem().m_bPassIdle = 1;
    StopSolving();
    EXPECT_EQ(Problem().m_nRunState.load(), RS_STOP);
    EXPECT_EQ(Problem().m_nStopTargetId.load(), -1);
    EXPECT_EQ(Problem().m_bStoppedFromOutside.load(), 1);
    EXPECT_FALSE(Running(n));
    EXPECT_TRUE(Stopping(n)) << "the ending thread removes it";
    EXPECT_EQ(g_bCurrentProblemSolving.load(), 0);
    EXPECT_EQ(g_nMainVariantRunState.load(), 0);
    EXPECT_EQ(GetStatusMessage(), L"Stop pending...");
}

TEST_F(SolvingCommandsTest, StopAllProblemsStopsEveryProblemAndEmptiesTheRunningSet) {
    SetProblemSolving(true, 7);
    SetProblemSolving(true, 40);
    {
        TCriticalSectionLock hold(g_csRunningProblems);
        // Problem 30 is already ending. Its entry has to survive the call, because removing it is
        // left to the ending thread.
        g_stoppingProblems.Insert(30);
    }
    StopAllProblems();
    // Goes through the whole collection and not just the two running problems, so 30 must receive
    // the stop state as well.
    for (const auto& [number, problem] : WindowState().m_collection.m_problems) {
        EXPECT_EQ(problem->m_nRunState.load(), RS_STOP) << number;
        EXPECT_EQ(problem->m_nStopTargetId.load(), -1) << number;
    }
    EXPECT_EQ(CountRunningProblems(), 0u);
    EXPECT_TRUE(Stopping(30));
}

// The question depends on two things, the size of the running set and the regression thread's
// flag. The flag alone is enough to ask, and the text then names 0 problems, as in the Ukrainian
// row. With neither there is no question and quitting is allowed even though the host would answer
// No.
TEST_F(SolvingCommandsTest, QuitQuestionWhileWorkRuns) {
    struct Case {
        const char* name;
        int running;
        bool regression;
        int language;
        bool answer;
        const wchar_t* text; // null: no question
        const wchar_t* caption;
        bool quit;
    };
    const Case cases[] = {
        {"nothing runs", 0, false, 1, false, nullptr, nullptr, true},
        {"two solves, No", 2, false, 1, false,
         L"Search for solution is pending for 2 problem(s).\nAre you sure you want to quit?", L"Question", false},
        {"one solve, Yes, Polish", 1, false, 0, true,
         L"Rozwiązywanie problemów w toku (1).\nCzy na pewno chcesz opuścić program?", L"Pytanie", true},
        {"regression only, Ukrainian", 0, true, 2, false,
         L"Очікується пошук рішення для 0 проблем.\nВи впевнені, що хочете вийти?", L"Питання", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The running set carries over between rows; without this a row would count the previous
        // row's problems too.
        ClearRunning();
        if (c.running >= 1) SetProblemSolving(true, 7);
        if (c.running >= 2) SetProblemSolving(true, 40);
        g_bRegressionThreadAlive = c.regression;
        LanguageId = c.language;
        THeadlessWindowHost host(c.answer);
        g_pWindowHost.store(&host);
        EXPECT_EQ(ConfirmQuitWhileSolving(), c.quit);
        const auto events = host.Events();
        if (!c.text) {
            EXPECT_TRUE(events.empty());
        } else {
            ASSERT_EQ(events.size(), 1u);
            EXPECT_EQ(events[0].m_kind, L"question");
            EXPECT_EQ(events[0].m_text, c.text);
            EXPECT_EQ(events[0].m_caption, c.caption);
        }
        g_pWindowHost.store(&m_host);
    }
}

TEST(SolverThreadStackTest, OneMebibyteOrTwoKilobytesPerPly) {
    struct Case {
        TSolverThreadKind kind;
        uint16_t plies;
        size_t bytes;
    };
    // 511 plies need 511 * 2048 = 1046528 bytes, just under 1048576, so the minimum applies. For
    // Main, 599 and 600 plies give the same 599 * 2048, while MateSearch takes its 600 in full.
    // EngineMove with 1000 plies gets 999 * 2048.
    const Case cases[] = {
        {TSolverThreadKind::Main, 599, 1226752},
        {TSolverThreadKind::Main, 511, 1048576},
        {TSolverThreadKind::Main, 600, 599 * 2048},
        {TSolverThreadKind::EngineMove, 255, 1048576},
        {TSolverThreadKind::EngineMove, 1000, 999 * 2048},
        {TSolverThreadKind::MateSearch, 600, 600 * 2048},
        {TSolverThreadKind::BlackDefence, 3, 1048576},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SolverThreadStackBytes(c.kind, c.plies), c.bytes) << int(c.kind) << " " << c.plies;
}

TEST_F(SolvingCommandsTest, AnalysisSettingsText) {
    TChessProblem& p = Problem();
    // A threaded start position carries its own thread count, which overrides the problem's. The
    // expected texts are built from this value, so the test does not rely on a fixed number of
    // threads.
    const uint16_t forced = p.HasThreadedStartPosition()
                                ? static_cast<const TThreadedPosition*>(p.m_pStartPosition)->m_shThreadCount
                                : p.m_nThreadCount;
    auto setThreads = [&p, forced](uint8_t requested) {
        // The engine's forced count is the start position's; the requested
        // count is set beside it.
        p.m_nThreadCount = requested;
        return forced;
    };

    // All solutions with StopOn3Sol, two levels, no scheduler, quick mode.
    p.m_nHybridStage = 0;
    p.m_bHybridSecondPass = 0;
    p.m_nSolveMode = SM_ALL_SOLUTIONS;
    p.m_nOptionFlags = OF_STOPON3SOL;
    p.m_bSafeMode = 0;
    p.m_shLFQMDepth = -1;
    // Requested and forced count are made equal here, so the "forced by engine" addition must not
    // appear in the text.
    const unsigned f = setThreads(uint8_t(forced));
    // Two ordinary levels multiply the count by itself: 3 threads would give 3 * 3 = 9.
    p.m_nMultithreadingLevels = 2;
    p.m_nSchedulerLevelsInUse = 0;
    p.m_sHeuristicsText.clear();
    const std::string n = std::to_string(f);
    EXPECT_EQ(BuildAnalysisSettingsText(p),
              "* Search for no more than 3 solutions\n"
              "* Quick mode implicit heuristics is on, but it does not affect second pass (without heuristics), "
              "which is/will be run is safe mode\n"
              "* Default depth of search for short mate (typically #7, sometimes #6 or #8)\n"
              "* Threads = " + n + "\n"
              "* Multithreading levels = 2\n"
              "* Effective number of main threads = " + std::to_string(f * f) + "\n"
              "* Scheduler is off\n"
              "* Initial set of heuristics: none");

    // The brute-force phase of a hybrid run doubles per level; safe mode,
    // a quicker-mate depth of 9 plies, a custom scheduler.
    p.m_nHybridStage = 2;
    // In the second phase each level after the first only doubles the count. Three levels give f *
    // 2 * 2, so 3 threads would make 12 and not 27.
    p.m_bHybridSecondPass = 1;
    p.m_bSafeMode = 1;
    // Plies are shown as moves: (9 + 1) / 2 = 5, hence "#5". The earlier -1 selects the default
    // wording.
    p.m_shLFQMDepth = 9;
    p.m_nMultithreadingLevels = 3;
    // With 3 multithreading levels and 4 scheduler levels the text names moves 4 to 7, which is
    // four moves.
    p.m_nSchedulerLevelsInUse = 4;
    p.m_bCustomScheduler = 1;
    p.m_sHeuristicsText = "SH(KeepKingOnTheEdge)";
    EXPECT_EQ(BuildAnalysisSettingsText(p),
              "* Hybrid brute force - first heuristical search for single solution, then brute force search for "
              "dual(s)\n"
              "  - now running the second (brute force) phase of hybrid brute force (at least one solution already "
              "found)\n"
              "* Safe mode is on (implicit quick mode heuristics is off)\n"
              "* Custom depth of search for short mate: #5\n"
              "* Threads = " + n + "\n"
              "* Multithreading levels = 3\n"
              "* Effective number of main threads = " + std::to_string(f * 4) + "\n"
              "* Scheduler is on: moves from 4 to 7 are 'juggled' by scheduler\n"
              "* Custom scheduler is on\n"
              "* Initial set of heuristics: SH(KeepKingOnTheEdge)");

    // The first line by mode and options.
    struct Case {
        uint8_t hybrid, mode;
        uint32_t flags;
        uint8_t stopOn4;
        const char* first;
    };
    // When several limits are set the smallest wins: the dual flag, the three-solution flag and
    // the four-solution option together give 2. The single-solution mode ignores the dual flag.
    const Case cases[] = {
        {1, SM_ALL_SOLUTIONS, 0, 0,
         "  - now running the first (heuristical) phase of hybrid brute force (no solution found yet)\n"},
        {0, SM_FIRST_SOLUTION, OF_STOPONDUAL, 0, "* Search for single solution\n"},
        {0, SM_ALL_SOLUTIONS, OF_STOPONDUAL | OF_STOPON3SOL, 1, "* Search for no more than 2 solutions\n"},
        {0, SM_ALL_SOLUTIONS, 0, 1, "* Search for no more than 4 solutions\n"},
        {0, SM_ALL_SOLUTIONS, 0, 0, "* Search for all solutions\n"},
    };
    for (const Case& c : cases) {
        // m_bHybridSecondPass is still 1 from the block above, so the first row also shows that
        // the stage, not that flag, selects the line about the phase. The other leftover settings
        // are why the text is searched and not compared whole.
        p.m_nHybridStage = c.hybrid;
        p.m_nSolveMode = c.mode;
        p.m_nOptionFlags = c.flags;
        p.m_bStopOn4Sol = c.stopOn4;
        EXPECT_NE(BuildAnalysisSettingsText(p).find(c.first), std::string::npos) << c.first;
    }
    // More forced threads than requested are named.
    if (f > 1) {
        // With a forced count of 2 this requests 1 and expects "Threads = 1 (but forced by engine
        // to 2)". A forced count of 1 is left out, as the request would be 0.
        setThreads(uint8_t(f - 1));
        EXPECT_NE(BuildAnalysisSettingsText(p).find("* Threads = " + std::to_string(f - 1) +
                                                    " (but forced by engine to " + n + ")\n"),
                  std::string::npos);
    }
}

TEST_F(SolvingCommandsTest, AnalysisSettingsAreShownOnlyWhileSolving) {
    ShowAnalysisSettings();
    EXPECT_TRUE(m_host.Events().empty());
    SetProblemSolving(true, Number());
    ShowAnalysisSettings();
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_caption, L"Main settings of current analysis");
    // rfind with position 0 can only match at the very start, so this tests the beginning of the
    // text without depending on the solve mode.
    EXPECT_EQ(events[0].m_text.rfind(L"* Search for", 0), 0u);
}

// The comparison takes only the given list; the other side is the edit copy in the window state.
// This test has no fixture, so it resets that state itself and puts back an empty edit copy at the
// end.
TEST(SortIndicationsDifferTest, CountOrderAndContentOfEveryGroupCount) {
    auto parsed = [](const char* text) {
        TSortIndications s;
        ParseSortIndications(s, text);
        return s;
    };
    struct Case {
        const char* saved;
        const char* given;
        bool differ;
    };
    const Case cases[] = {
        {"", "", false},
        {"1. Qd1-h5; 2. Nf3", "1. Qd1-h5; 2. Nf3", false},
        {"1. Qd1-h5", "1. Qd1-h5; 1. Nf3", true},  // one more in the group
        {"1. Qd1-h5; 1. Nf3", "1. Nf3; 1. Qd1-h5", true}, // order inside a group
        {"1. Qd1-h5", "2. Qd1-h5", true},          // the move number
        {"1. Qd1-h5", "1. Qd1-h6", true},          // the content
        {"1. Qd1-h5", "", true},
    };
    ResetWindowState();
    for (const Case& c : cases) {
        WindowState().m_editCopy.m_sortIndications = parsed(c.saved);
        EXPECT_EQ(SortIndicationsDiffer(parsed(c.given)), c.differ) << c.saved << " | " << c.given;
    }
    WindowState().m_editCopy = TProblemEditCopy{};
}

class SolvingCommandsWindowTest : public SolvingCommandsTest {
protected:
    void TearDown() override {
        // The hook is static and may hold a reference to a local of the test body, which is gone
        // by now, so it must be removed before anything else can call it.
        TMainWindow::s_messageBoxHook = nullptr;
        SolvingCommandsTest::TearDown();
    }
};

TEST_F(SolvingCommandsWindowTest, TheWindowSendsTheSolvingCommandsHere) {
    TMainWindow window;
    for (int id : {140, 141, 142, 143, 144, 149, 152, 153, 164, 169, 223, 234, 255, 256, 257, 258, 259, 288, 655, 675,
                   677, 679, 680})
        EXPECT_TRUE(window.IsCommandBound(id)) << id;

    // The two brute-force questions start nothing when cancelled.
    std::vector<QString> asked;
    // Answers each question with Cancel and keeps its text, so the test can check both that the
    // question was asked and that nothing was started.
    TMainWindow::s_messageBoxHook = [&asked](const QString& text, const QString&, int, int) {
        asked.push_back(text);
        return int(QMessageBox::Cancel);
    };
    window.OnCommand(234);
    window.OnCommand(288);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_TRUE(asked[0].startsWith("Brute force run is a run without any heuristics"));
    EXPECT_TRUE(asked[1].startsWith("Hybrid brute force run consists of two phases:"));
    EXPECT_FALSE(Running(Number()));
    EXPECT_EQ(CountSolverThreads(-1), 0u);

    // Stop clears the regression request; the main-variant command is
    // ignored while the problem is being solved.
    g_bRegressionTestRunning = true;
    // Nothing is being solved here, so this shows that command 142 clears the regression request
    // even without a running problem.
    window.OnCommand(142);
    EXPECT_FALSE(g_bRegressionTestRunning.load());
    SetProblemSolving(true, Number());
    window.OnCommand(164);
    EXPECT_EQ(g_nMainVariantRunState.load(), 0);
    EXPECT_TRUE(m_host.Events().empty());
}

// The window installs its quit check as a callable, which is called directly here. No must leave
// the solve untouched; Yes must have stopped every problem and emptied the running set by the time
// it returns true.
TEST_F(SolvingCommandsWindowTest, ClosingAsksWhileSolvingAndThenStopsEverything) {
    TMainWindow window;
    LoadProblemEditCopy(false); // no unsaved changes to ask about
    ASSERT_TRUE(window.m_fnConfirmQuit);
    SetProblemSolving(true, 7);
    m_host.SetAnswer(false);
    EXPECT_FALSE(window.m_fnConfirmQuit());
    EXPECT_EQ(Problem().m_nRunState.load(), RS_RUN);
    m_host.SetAnswer(true);
    EXPECT_TRUE(window.m_fnConfirmQuit());
    EXPECT_EQ(Problem().m_nRunState.load(), RS_STOP);
    EXPECT_EQ(CountRunningProblems(), 0u);
}

} // namespace
