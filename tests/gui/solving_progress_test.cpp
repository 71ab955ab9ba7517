#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <filesystem>
#include <functional>
#include <fstream>
#include <thread>

#include "gui/commands.h"
#include "gui/black_defence.h"
#include "gui/engine_move_thread.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "heuristics/special_heuristics.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/ticks.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/move_lists.h"
#include "problem/move_entry.h"
#include "problem/position_analysis.h"
#include "search/search_context.h"
#include "solver/solve_status.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "../support/problem_solving.h"
#include "../support/scoped_temp_dir.h"
#include "../support/test_position.h"
#include "window_state_reset.h"

namespace {

class SolvingProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        // Another suite's searches (the black defence, for one) leave line
        // numbers and found moves under the numbers these tests use: the
        // next line of problem 1 would not be line 1.
        for (const int32_t number : {1, 2}) {
            RestartProgressLines(number);
            FoundMoveCallback(0, nullptr, uint32_t(number), nullptr);
        }
        g_nSelectedProgressLine = -1;
    }
    void TearDown() override {
        LanguageId = m_nLanguage;
        ResetWindowState();
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
        g_pWindowHost.store(nullptr);
    }
    // The problem becomes the open file's only problem, current and shown.
    TChessProblem& Open(const char* placement, int moves, int number = 1) {
        auto problem = testing_support::MakeProblem(placement, moves, true, number);
        problem->PrepareForSolving(0);
        WindowState().m_collection.m_problems[number] = problem;
        SetCurrentProblemByNumber(number);
        ShowProblem(problem->m_pStartPosition, false, true);
        return *problem;
    }
    THeadlessWindowHost m_host;
    int32_t m_nLanguage = 1;
};

TEST(SolvingProgress, ClockTextByLength) {
    const std::pair<int32_t, const wchar_t*> cases[] = {
        {0, L"0:00"}, {59, L"0:59"}, {61, L"1:01"}, {3599, L"59:59"}, {3600, L"1:00:00"}, {3725, L"1:02:05"},
        {-1, L""},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(FormatClockText(seconds), text) << seconds;
}

namespace {

QImage DrawnClockBox(const std::function<void(QPainter&)>& draw) {
    QImage image(kClockBoxRight + 1, kClockBoxBottom + 1, QImage::Format_RGB32);
    image.fill(Qt::gray);
    QPainter painter(&image);
    draw(painter);
    return image;
}

} // namespace

// Each tick of a problem's timer is one second of that problem only; the
// box draws the problem's seconds; a reset sets them to 0; switching the
// timer on or off changes no second.
TEST(SolvingProgress, EachClockTickIsOneSecondOfItsProblem) {
    constexpr int32_t kNumber = 9101, kOther = 9102;
    EXPECT_EQ(ResetProblemClock(kNumber), g_bRegressionTestRunning.load() != 0);
    ResetProblemClock(kOther);
    SetProblemClockRunning(kNumber, true);
    EXPECT_TRUE(IsProblemClockRunning(kNumber));
    EXPECT_FALSE(IsProblemClockRunning(kOther));
    for (int i = 0; i < 61; ++i) ClockTimerProc(kNumber);
    ClockTimerProc(kOther);
    EXPECT_EQ(GetProblemClockSeconds(kNumber), 61);
    EXPECT_EQ(GetProblemClockSeconds(kOther), 1);
    const QImage drawn = DrawnClockBox([](QPainter& p) { DrawClockOfProblem(p, kNumber); });
    EXPECT_EQ(drawn, DrawnClockBox([](QPainter& p) { DrawProblemClock(p, 61); }));
    EXPECT_NE(drawn, DrawnClockBox([](QPainter& p) { DrawProblemClock(p, 60); }));
    // A negative value erases the box and draws no text.
    EXPECT_EQ(DrawnClockBox([](QPainter& p) { DrawProblemClock(p, -1); }),
              DrawnClockBox([](QPainter& p) {
                  p.fillRect(QRect(QPoint(kClockBoxLeft, kClockBoxTop), QPoint(kClockBoxRight, kClockBoxBottom)),
                             Qt::white);
              }));

    SetProblemClockRunning(kNumber, false);
    EXPECT_FALSE(IsProblemClockRunning(kNumber));
    EXPECT_EQ(GetProblemClockSeconds(kNumber), 61);
    SetProblemClockRunning(kNumber, true);
    EXPECT_EQ(GetProblemClockSeconds(kNumber), 61);
    ResetProblemClock(kNumber);
    EXPECT_EQ(GetProblemClockSeconds(kNumber), 0);
    EXPECT_EQ(GetProblemClockSeconds(kOther), 1);
    SetProblemClockRunning(kNumber, false);
}

TEST(SolvingProgress, BusyIconsFollowRunningAndPausedTasks) {
    ASSERT_EQ(g_nRunningTasks.load(), 0);
    struct TStep {
        int8_t m_nKind;
        int m_nLarge;
        bool m_bAnimating;
        int m_nSmall; // 0: any busy frame
        int m_nTray;  // before the next tick; 0: any busy frame
    };
    const TStep steps[] = {
        {1, 302, true, 0, 302},     // first task
        {1, 302, true, 0, 0},       // second task
        {-1, 302, true, 0, 0},      // one of them paused: the other still runs
        {0, 303, false, 312, 312},  // the last running one ends while one is paused
        {2, 302, true, 0, 302},     // the paused one resumes
        {0, 300, false, 301, 301},  // and ends
    };
    const auto isFrame = [](int id) { return id >= 311 && id <= 318; };
    for (const TStep& step : steps) {
        ChangeBusyCount(step.m_nKind);
        if (step.m_nTray)
            EXPECT_EQ(GetBusyIcons().m_nTray, step.m_nTray) << int(step.m_nKind);
        else
            EXPECT_TRUE(isFrame(GetBusyIcons().m_nTray)) << GetBusyIcons().m_nTray;
        BusyIconTimerProc();
        const TBusyIcons icons = GetBusyIcons();
        EXPECT_EQ(icons.m_nLarge, step.m_nLarge) << int(step.m_nKind);
        EXPECT_EQ(icons.m_bAnimating, step.m_bAnimating) << int(step.m_nKind);
        if (step.m_nSmall)
            EXPECT_EQ(icons.m_nSmall, step.m_nSmall);
        else
            EXPECT_TRUE(isFrame(icons.m_nSmall)) << icons.m_nSmall;
        // The notification-area icon turns with the small one.
        EXPECT_EQ(icons.m_nTray, icons.m_nSmall) << int(step.m_nKind);
    }
    EXPECT_EQ(g_nRunningTasks.load(), 0);
    EXPECT_EQ(g_nPausedTasks.load(), 0);
}

TEST(SolvingProgress, FoundMovesAreListedOnceAndClearedByANullText) {
    constexpr uint32_t kNumber = 9102;
    const int32_t saved = LanguageId.load();
    LanguageId = 1;
    FoundMoveCallback(0, nullptr, kNumber, nullptr);
    const uint32_t first = MoveToUint32(MakeMove(SquareOf(0, 6), SquareOf(5, 1)));
    const uint32_t second = MoveToUint32(MakeMove(SquareOf(4, 0), SquareOf(3, 1)));
    FoundMoveCallback(first, "Qa7-f2", kNumber, nullptr);
    FoundMoveCallback(first, "Qa7-f2", kNumber, nullptr);
    EXPECT_EQ(GetFoundSoFarText(int32_t(kNumber)), L"Solutions found so far: Qa7-f2");
    FoundMoveCallback(second, "Ke1-d2", kNumber, nullptr);
    EXPECT_EQ(GetFoundSoFarText(int32_t(kNumber)), L"Solutions found so far: Qa7-f2, Ke1-d2");
    FoundMoveCallback(0, nullptr, kNumber, nullptr);
    EXPECT_EQ(GetFoundSoFarText(int32_t(kNumber)), L"");
    // After clearing, the same move starts the text again.
    LanguageId = 0;
    FoundMoveCallback(first, "Ha7-f2", kNumber, nullptr);
    EXPECT_EQ(GetFoundSoFarText(int32_t(kNumber)), L"Znalezione dotychczas rozwiązania: Ha7-f2");
    FoundMoveCallback(0, nullptr, kNumber, nullptr);
    LanguageId = saved;
}

TEST(SolvingProgress, LineBaseOfTheThreadIds) {
    struct TCase {
        uint8_t m_nLevels, m_nAllowed, m_nForced;
        uint32_t m_nEarlier, m_nBase;
    };
    const TCase cases[] = {
        {3, 4, 0, 0, 20},  // 4 x 5: thread 23 owns line 4
        {1, 4, 0, 0, 4},   {2, 4, 0, 0, 4},
        {4, 2, 0, 0, 18},  // 2 x 3 x 3
        {3, 8, 2, 3, 32},  // an earlier forced count 3 < 8: 8 x 4
        {3, 8, 1, 3, 72},  // no forced count: 8 x 9
        {3, 8, 2, 9, 72},  // the earlier count is not below the allowed one
    };
    for (const TCase& c : cases)
        EXPECT_EQ(ProgressLineBase(c.m_nLevels, c.m_nAllowed, c.m_nForced, c.m_nEarlier), c.m_nBase)
            << int(c.m_nLevels) << " " << int(c.m_nAllowed);
}

TEST(SolvingProgress, ThreatTexts) {
    TThreatMap threats;
    std::wstring text;
    FormatThreats(text, threats, true);
    EXPECT_EQ(text, L"");
    threats[1] = {{MakeMove(0, 1), "Rh1-h8"}, {MakeMove(0, 2), "Qa7-a8"}};
    threats[3] = {{MakeMove(0, 3), "Kb6-c7"}};
    FormatThreats(text, threats, true);
    EXPECT_EQ(text, L"; threat: Rh1-h8, Qa7-a8 (#1)Kb6-c7 (#2)");
    text.clear();
    FormatThreats(text, threats, false);
    EXPECT_EQ(text, L"threat: Rh1-h8, Qa7-a8 (#1)Kb6-c7 (#2)");
}

TEST_F(SolvingProgressTest, StatusMessageReplacesTheProgressLines) {
    g_aProgressLine.resize(2);
    SetProgressPanelPlainText(L"plain");
    SetStatusMessage(L"Initial position type check...");
    EXPECT_EQ(GetStatusMessage(), L"Initial position type check...");
    std::lock_guard lock(g_csWindowState);
    EXPECT_TRUE(g_aProgressLine.empty());
    EXPECT_FALSE(g_progressPanelData.m_bPlainTextMode);
}

// A switch of the language rebuilds only a status set to follow it, and
// only while it stands; a status written in the language of its moment stays.
TEST_F(SolvingProgressTest, OnlyAStatusSetToFollowTheLanguageIsRebuiltAtASwitch) {
    const int saved = LanguageId.load();
    const auto text = [] { return LanguageId.load() == 0 ? std::wstring(L"Powtórzenie pozycji") : std::wstring(L"Position repetition"); };
    LanguageId = 1;
    SetStatusMessageFollowingLanguage(text);
    LanguageId = 0;
    TranslateStatusMessage();
    EXPECT_EQ(GetStatusMessage(), L"Powtórzenie pozycji");
    LanguageId = 1;
    SetStatusMessageInLanguage(text);
    LanguageId = 0;
    TranslateStatusMessage();
    EXPECT_EQ(GetStatusMessage(), L"Position repetition");
    SetStatusMessageFollowingLanguage(text);
    SetStatusMessage(L"Other");
    LanguageId = 1;
    TranslateStatusMessage();
    EXPECT_EQ(GetStatusMessage(), L"Other");
    LanguageId = saved;
}

// A stop sees the problem still stopping, its thread has already shown its
// result: the notice must not stand over that result once the thread ends.
TEST_F(SolvingProgressTest, AStopNoticeGivesWayToTheResultOfItsEndedSolve) {
    const auto notice = [] { return std::wstring(L"Stop pending..."); };
    struct TCase {
        bool resultBeforeNotice;
        int32_t endedNumber;
        std::wstring expected;
    };
    const TCase cases[] = {
        {true, 1, L"Kc2 (1.5 sec.)"},     // the race: result, notice, end
        {false, 1, L"Kc2 (1.5 sec.)"},    // notice first: the result replaces it
        {true, 2, L"Stop pending..."},    // another problem's end leaves the notice
    };
    for (const TCase& c : cases) {
        SetProblemSolving(true, 1);
        ASSERT_TRUE(IsProblemRunning(1, true));
        SetStatusMessage(L"Initial position type check...");
        if (c.resultBeforeNotice) SetStatusMessage(L"Kc2 (1.5 sec.)");
        SetStopNoticeStatus(1, notice);
        if (!c.resultBeforeNotice) SetStatusMessage(L"Kc2 (1.5 sec.)");
        SetProblemSolving(false, c.endedNumber);
        RestoreStatusOverStopNotice(c.endedNumber);
        EXPECT_EQ(GetStatusMessage(), c.expected) << c.resultBeforeNotice << " " << c.endedNumber;
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
    }
    // A later status is never undone by a restore.
    SetStopNoticeStatus(1, notice);
    SetStatusMessage(L"Other problem");
    RestoreStatusOverStopNotice(1);
    EXPECT_EQ(GetStatusMessage(), L"Other problem");
}

// The panel's " GR=" figure is the memory the loaded global registers hold
// when the panel is painted (none before the load).
TEST_F(SolvingProgressTest, ThePanelShowsTheMemoryOfTheGlobalRegisters) {
    testing_support::TScopedTempDir dir;
    const uint64_t budget = g_globalRegisterSet.m_nMemoryBudget.load();
    const uint8_t disk = GlobalRegisterForceDiskAccess.load();
    g_globalRegisterSet.ReleaseRegisters(false);
    g_globalRegisterSet.m_nMemoryBudget = 200000;
    GlobalRegisterForceDiskAccess = 0;
    // A K+Q against K data file as a finished run leaves it.
    constexpr uint64_t kPositions = 10 * 64 * 64;
    const std::filesystem::path file = dir.Path() / "Precalc" / "Q.precalc";
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << std::string(kPositions, '\0');
    ASSERT_TRUE(WriteDataChecksum(file, "Q"));

    TChessProblem& shown = Open("8/Q7/8/8/8/8/8/2k1K2R", 2, 1);
    // One level whatever the setting another suite left: "Thrds=1".
    shown.m_nMultithreadingLevels = 1;
    TChessboard* start = shown.m_pStartPosition;
    auto registersText = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(510));
        TChessboard& child = start->m_pContext->m_aBoardStack[start->m_shPliesLeft];
        child = *start;
        child.m_pParent = start;
        TChessMove key = MakeMove(SquareOf(0, 6), SquareOf(5, 1));
        EXPECT_NE(child.MakeWhiteMoveOutsideSearch(key), 0);
        EngineProgressCallback(&child, nullptr);
        QImage image(640, 508, QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
        ProgressPanel().Paint(painter, QRect(0, 0, 400, 200), &child, QPoint(435, 130));
        for (const std::string& text : ProgressPanel().DrawnTexts())
            if (text.rfind("TR=", 0) == 0) return text;
        return std::string();
    };
    EXPECT_EQ(registersText(), "TR=0MB Thrds=1");
    testing_support::TestPosition q("7k/8/8/8/8/8/8/KQ6");
    TGlobalRegister* r = GetGlobalRegister(&*q);
    ASSERT_NE(r, nullptr);
    // 40,960 bytes in whole mebibytes.
    EXPECT_EQ(registersText(), "TR=0MB GR=0MB Thrds=1");
    g_globalRegisterSet.ReleaseRegister(r, false);
    g_globalRegisterSet.ReleaseRegisters(false);
    g_globalRegisterSet.m_nMemoryBudget = budget;
    GlobalRegisterForceDiskAccess = disk;
}

TEST_F(SolvingProgressTest, ProgressOfOtherProblemsAndNullPositionsIsIgnored) {
    TChessProblem& shown = Open("8/Q7/8/8/8/8/8/2k1K2R", 2, 1);
    // One level: lines are numbered as their threads first report.
    shown.m_nMultithreadingLevels = 1;
    g_nSelectedProgressLine = -1;
    auto other = testing_support::MakeProblem("4k3/8/8/8/8/8/8/4K3", 2, true, 2);
    other->PrepareForSolving(0);
    SetStatusMessage(L"kept");
    EngineProgressCallback(other->m_pStartPosition, nullptr);
    EngineProgressCallback(nullptr, nullptr);
    EXPECT_EQ(GetStatusMessage(), L"kept");
    // A position of the shown problem below the root gets line 1 and shows
    // the found-so-far text in place of the status.
    TChessboard* start = shown.m_pStartPosition;
    TChessboard& child = start->m_pContext->m_aBoardStack[start->m_shPliesLeft];
    child = *start;
    child.m_pParent = start;
    TChessMove key = MakeMove(SquareOf(0, 6), SquareOf(5, 1));
    ASSERT_NE(child.MakeWhiteMoveOutsideSearch(key), 0);
    FoundMoveCallback(MoveToUint32(key), "Qa7-f2", 1, nullptr);
    std::this_thread::sleep_for(std::chrono::milliseconds(510));
    EngineProgressCallback(&child, nullptr);
    const uint64_t line = uint64_t(reinterpret_cast<uintptr_t>(start->m_pContext->m_aBoardStack));
    EXPECT_EQ(GetProgressLineNumber(1, line), 1);
    EXPECT_EQ(GetStatusMessage(), L"Solutions found so far: Qa7-f2");
    // A null position forgets the line its key names.
    std::string* key64 = reinterpret_cast<std::string*>(static_cast<uintptr_t>(line));
    EngineProgressCallback(nullptr, key64);
    EXPECT_EQ(GetProgressLineNumber(1, line), 0);
    FoundMoveCallback(0, nullptr, 1, nullptr);
}

// The opener of the found-so-far text is the reporting problem's, also
// while another problem is shown.
TEST_F(SolvingProgressTest, FoundMovesOfADefenceAnalysisAreRefutationsAlsoWhileAnotherProblemIsShown) {
    struct TCase {
        int32_t analysed; // the problem with a defence analysis, 0: none
        int32_t reporting;
        const wchar_t* text;
    } const cases[] = {
        {1, 1, L"Refutations found so far: Kh8-h7"},
        {2, 2, L"Refutations found so far: Kh8-h7"},
        {2, 1, L"Solutions found so far: Kh8-h7"},
        {0, 1, L"Solutions found so far: Kh8-h7"},
    };
    TChessProblem& first = Open("7k/8/5K2/8/8/8/8/6R1", 2, 1);
    TChessProblem& second = Open("7k/8/5K2/8/8/8/8/6R1", 2, 2); // shown
    const uint32_t move = MoveToUint32(MakeMove(SquareOf(7, 7), SquareOf(7, 6)));
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.analysed << " " << c.reporting);
        first.m_bDefenceAnalysis = c.analysed == 1;
        second.m_bDefenceAnalysis = c.analysed == 2;
        FoundMoveCallback(move, "Kh8-h7", uint32_t(c.reporting), nullptr);
        EXPECT_EQ(GetFoundSoFarText(c.reporting), c.text);
        FoundMoveCallback(0, nullptr, uint32_t(c.reporting), nullptr);
    }
    first.m_bDefenceAnalysis = second.m_bDefenceAnalysis = 0;
}

// A linked sub-search reports on the line of the first unlinked context up
// its chain; an unlinked context keeps its own line.
TEST_F(SolvingProgressTest, ALinkedSubSearchReportsOnTheLineOfItsStarter) {
    TChessProblem& shown = Open("8/Q7/8/8/8/8/8/2k1K2R", 2, 1);
    shown.m_nMultithreadingLevels = 1;
    g_nSelectedProgressLine = -1;
    TChessboard* start = shown.m_pStartPosition;
    TSearchContext middle(start), sub(start);
    const auto keyOf = [](const TSearchContext& c) { return uint64_t(reinterpret_cast<uintptr_t>(c.m_aBoardStack)); };
    const struct {
        uint16_t m_nMiddleLink, m_nSubLink;
        const TSearchContext* m_pLine;
    } cases[] = {
        {1, 1, start->m_pContext}, // both linked: the starter's line
        {0, 1, &middle},           // the first unlinked context up the chain
        {1, 0, &sub},              // not linked: its own line
    };
    for (const auto& c : cases) {
        middle.m_nLinkFlag = c.m_nMiddleLink;
        middle.m_pLinkedContext = start->m_pContext;
        sub.m_nLinkFlag = c.m_nSubLink;
        sub.m_pLinkedContext = &middle;
        TChessboard& child = sub.m_aBoardStack[start->m_shPliesLeft];
        child = *start;
        child.m_pParent = start;
        child.m_pContext = &sub;
        TChessMove move = MakeMove(SquareOf(0, 6), SquareOf(5, 1));
        ASSERT_NE(child.MakeWhiteMoveOutsideSearch(move), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(510));
        EngineProgressCallback(&child, nullptr);
        EXPECT_EQ(GetProgressLineNumber(1, keyOf(*c.m_pLine)), 1) << c.m_nMiddleLink << c.m_nSubLink;
        for (const TSearchContext* other : {static_cast<const TSearchContext*>(start->m_pContext),
                                            static_cast<const TSearchContext*>(&middle),
                                            static_cast<const TSearchContext*>(&sub)})
            if (other != c.m_pLine) EXPECT_EQ(GetProgressLineNumber(1, keyOf(*other)), 0);
        EngineProgressCallback(nullptr, reinterpret_cast<std::string*>(static_cast<uintptr_t>(keyOf(*c.m_pLine))));
    }
}

TEST_F(SolvingProgressTest, EngineMoveIsPlayedAndShownInTheStatus) {
    TChessProblem& problem = Open("4k3/8/8/3q4/8/8/3R4/4K3", 2, 1);
    EngineMoveThreadProc();
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, problem.m_pStartPosition);
    EXPECT_EQ(shown->m_pParent, problem.m_pStartPosition);
    EXPECT_EQ(shown->m_move.m_nFrom, SquareOf(3, 1));
    EXPECT_EQ(shown->m_move.m_nTo, SquareOf(3, 4));
    EXPECT_EQ(GetStatusMessage(), L"Rd2:d5");
    EXPECT_EQ(g_bEngineMoveRunning.load(), 0);
    EXPECT_FALSE(IsProblemRunning(1, false));
    EXPECT_EQ(g_nHighlightedSquare.load(), -1);
    EXPECT_EQ(g_nMoveAnimations.load(), 0);
    EXPECT_TRUE(m_host.Events().empty());
}

TEST_F(SolvingProgressTest, EngineMoveWithoutALegalMoveClearsTheStatus) {
    TChessProblem& problem = Open("8/8/8/8/8/1qk5/8/K7", 2, 1);
    SetStatusMessage(L"old");
    EngineMoveThreadProc();
    EXPECT_EQ(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
    EXPECT_EQ(GetStatusMessage(), L"");
    EXPECT_EQ(g_bEngineMoveRunning.load(), 0);
    EXPECT_FALSE(IsProblemRunning(1, false));
}

TEST(SolvingProgress, QueenPromotionIsPreferredWhenAcceptable) {
    const TChessMove knight = MakeMove(SquareOf(7, 1), SquareOf(7, 0), PK_KNIGHT);
    const TChessMove queen = MakeMove(SquareOf(7, 1), SquareOf(7, 0), PK_QUEEN);
    const TChessMove other = MakeMove(SquareOf(0, 6), SquareOf(0, 5));
    struct TCase {
        uint8_t m_nFirstFlag, m_nQueenFlag;
        TChessMove m_expected;
    };
    const TCase cases[] = {
        {0, 0, queen},
        {0, 1, knight}, // the queen promotion is not acceptable
        {1, 1, queen},
        {1, 0, queen},
    };
    for (const TCase& c : cases) {
        std::vector<TDefenceCandidate> list(3);
        list[0].m_move = knight, list[0].m_sText = "h2-h1S", list[0].m_nFlag = c.m_nFirstFlag;
        list[1].m_move = other, list[1].m_sText = "a7-a6";
        list[2].m_move = queen, list[2].m_sText = "h2-h1D", list[2].m_nFlag = c.m_nQueenFlag;
        const TChessMove move = PreferQueenPromotionDefence(list);
        EXPECT_EQ(move.m_nPromotion & 0x1F, c.m_expected.m_nPromotion & 0x1F)
            << int(c.m_nFirstFlag) << int(c.m_nQueenFlag);
        EXPECT_EQ(list[0].m_move.m_nPromotion & 0x1F, c.m_expected.m_nPromotion & 0x1F);
        EXPECT_EQ(list[0].m_sText, c.m_expected.m_nPromotion == queen.m_nPromotion ? "h2-h1D" : "h2-h1S");
        EXPECT_EQ(list[1].m_sText, "a7-a6");
    }
}

} // namespace

// The panel follows the progress callback: the clock's tick brings no
// figures and clears no line, however long no report came, and a thread's
// end only forgets its line number.
TEST_F(SolvingProgressTest, ThePanelFollowsTheProgressCallbackOnly) {
    TChessProblem& shown = Open("8/Q7/8/8/8/8/8/2k1K2R", 2, 1);
    shown.m_nMultithreadingLevels = 1;
    g_nSelectedProgressLine = -1;
    TChessboard* start = shown.m_pStartPosition;
    TChessboard& child = start->m_pContext->m_aBoardStack[start->m_shPliesLeft];
    child = *start;
    child.m_pParent = start;
    TChessMove move = MakeMove(SquareOf(0, 6), SquareOf(5, 1));
    ASSERT_NE(child.MakeWhiteMoveOutsideSearch(move), 0);
    const uint64_t key = uint64_t(reinterpret_cast<uintptr_t>(start->m_pContext->m_aBoardStack));
    std::string* keyArgument = reinterpret_cast<std::string*>(static_cast<uintptr_t>(key));
    const auto report = [&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(510));
        EngineProgressCallback(&child, nullptr);
        // The line's text is the builder's; one entry stands for it here.
        std::lock_guard lock(g_csWindowState);
        if (g_aProgressLine.empty()) g_aProgressLine.resize(1);
        return g_progressPanelData.m_pFiguresProblem == &shown;
    };
    const auto figures = [] {
        std::lock_guard lock(g_csWindowState);
        return std::make_pair(g_progressPanelData.m_fPercent, g_progressPanelData.m_nNodeCount);
    };
    shown.m_fProgressPercent = 20.5f;
    ASSERT_TRUE(report());
    const auto reported = figures();
    ASSERT_EQ(reported.first, 20.5);

    // The search goes on without a report: the clock's tick changes nothing.
    shown.m_fProgressPercent = 57.25f;
    shown.m_nNodeCount = 123456789;
    SetProblemClockRunning(1, true);
    ClockTimerProc(1);
    EXPECT_EQ(figures(), reported);
    {
        std::lock_guard lock(g_csWindowState);
        EXPECT_FALSE(g_aProgressLine.empty());
    }
    // A thread's end forgets its line number; the line shown stays.
    EXPECT_NE(GetProgressLineNumber(1, key), 0);
    EngineProgressCallback(nullptr, keyArgument);
    EXPECT_EQ(GetProgressLineNumber(1, key), 0);
    {
        std::lock_guard lock(g_csWindowState);
        EXPECT_FALSE(g_aProgressLine.empty());
    }
    // The next report brings the figures of the moment.
    ASSERT_TRUE(report());
    EXPECT_EQ(figures(), std::make_pair(57.25, uint64_t(123456789)));
    SetProblemClockRunning(1, false);
}

namespace {

// The position after the move, in the stack slot of its parent.
TChessboard& Child(TChessboard& parent, TChessMove move) {
    TChessboard& child = parent.m_pContext->m_aBoardStack[parent.m_shPliesLeft];
    child = parent;
    child.m_pParent = &parent;
    const bool white = parent.IsWhiteToMove();
    EXPECT_NE(white ? child.MakeWhiteMoveOutsideSearch(move) : child.MakeBlackMoveOutsideSearch(move), 0);
    return child;
}

// A report that the half-second rule lets through.
void ReportNow(TChessboard& position) {
    RestartProgressLines(1);
    EngineProgressCallback(&position, nullptr);
}

std::vector<TPaintedLine> PaintGlobalPanel(TChessboard& board, QImage& image) {
    image = QImage(640, 508, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setFont(QFont(QStringLiteral("Liberation Sans"), 8));
    ProgressPanel().Paint(painter, QRect(0, 0, 400, 200), &board, QPoint(435, 130));
    return ProgressPanel().PaintedLines();
}

// Whether any pixel of the line's rectangle is the highlight's yellow.
bool IsLit(const QImage& image, const QRect& panel, const TRect& r) {
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (image.pixelColor(panel.left() + x, panel.top() + y) == QColor(255, 255, 0)) return true;
    return false;
}

struct TPanelFigures {
    uint32_t heuristics;
    uint8_t subPass;
};
TPanelFigures PanelFigures() {
    std::lock_guard lock(g_csWindowState);
    return {g_progressPanelData.m_nHeuristics, g_progressPanelData.m_nSubPass};
}

} // namespace

TEST_F(SolvingProgressTest, DuringADeepeningThePanelShowsTheSetInForceAndThePassLetter) {
    TChessProblem& shown = Open("8/Q7/8/8/8/8/8/2k1K2R", 2, 1);
    shown.m_nMultithreadingLevels = 1;
    g_nSelectedProgressLine = -1;
    TChessboard* start = shown.m_pStartPosition;
    TSearchContext& context = *start->m_pContext;
    start->m_nSpecialHeuristics = SH_KEYSQUARE | SH_SEASNAKE;
    TChessboard& afterWhite = Child(*start, MakeMove(SquareOf(0, 6), SquareOf(5, 1)));
    TChessboard& afterBlack = Child(afterWhite, MakeMove(SquareOf(2, 0), SquareOf(1, 0)));
    // The deepening clears the sets of its own positions.
    afterWhite.m_nSpecialHeuristics = 0;
    afterBlack.m_nSpecialHeuristics = 0;
    const struct {
        uint8_t deepening;
        uint8_t relaxation;
        uint32_t heuristics;
    } cases[] = {
        {0, 0, 0},
        {1, 0, SH_KEYSQUARE | SH_SEASNAKE},
        {1, 2, SH_KEYSQUARE | SH_SEASNAKE},
        {0, 1, 0},
    };
    for (const auto& c : cases) {
        context.m_nDeepeningNesting = c.deepening;
        context.m_nRelaxationStep = c.relaxation;
        ReportNow(afterBlack);
        const TPanelFigures figures = PanelFigures();
        EXPECT_EQ(figures.heuristics, c.heuristics) << int(c.deepening) << " " << int(c.relaxation);
        EXPECT_EQ(figures.subPass, c.relaxation) << int(c.deepening);
    }
    context.m_nDeepeningNesting = 0;
    context.m_nRelaxationStep = 0;
    FoundMoveCallback(0, nullptr, 1, nullptr);
}

TEST_F(SolvingProgressTest, NewProgressRefreshesTheHoveredLinesPreviewOrEndsTheHover) {
    TChessProblem& shown = Open("8/Q7/8/8/8/8/8/2k1K2R", 2, 1);
    shown.m_nMultithreadingLevels = 1;
    g_nSelectedProgressLine = -1;
    TChessboard* start = shown.m_pStartPosition;
    // The line of a report is the moves above the reporting position.
    TChessboard& first = Child(*start, MakeMove(SquareOf(0, 6), SquareOf(5, 1)));
    TChessboard& firstReply = Child(first, MakeMove(SquareOf(2, 0), SquareOf(1, 0)));
    ReportNow(firstReply);
    QImage image;
    const std::vector<TPaintedLine> lines = PaintGlobalPanel(firstReply, image);
    ASSERT_EQ(lines.size(), 1u);
    const TRect r = lines[0].m_rect;
    bool bRedraw = false;
    const QRect panel = ProgressPanel().PanelRect();
    ASSERT_TRUE(ProgressPanel().HitTest(int16_t(panel.left() + (r.left + r.right) / 2),
                                        int16_t(panel.top() + (r.top + r.bottom) / 2), &bRedraw));
    ASSERT_EQ(ProgressPanel().HoveredLine(), 0);
    uint8_t preview[64];
    ASSERT_TRUE(ProgressPanel().PreviewSquares(preview));
    EXPECT_EQ(std::memcmp(preview, first.m_aSquares, 64), 0);

    // The thread goes on with another move: the board previews it at once.
    TChessboard& second = Child(*start, MakeMove(SquareOf(0, 6), SquareOf(1, 5)));
    TChessboard& secondReply = Child(second, MakeMove(SquareOf(2, 0), SquareOf(2, 1)));
    const int repaints = m_host.m_nRepaints;
    ReportNow(secondReply);
    ASSERT_EQ(ProgressPanel().HoveredLine(), 0);
    ASSERT_TRUE(ProgressPanel().PreviewSquares(preview));
    EXPECT_EQ(std::memcmp(preview, second.m_aSquares, 64), 0);
    EXPECT_GT(m_host.m_nRepaints, repaints);

    // A report without that line ends the preview.
    ReportNow(second);
    EXPECT_EQ(ProgressPanel().HoveredLine(), -1);
    EXPECT_FALSE(ProgressPanel().PreviewSquares(preview));
    bool bLeft = false;
    ProgressPanel().MouseLeft(&bLeft);
    FoundMoveCallback(0, nullptr, 1, nullptr);
}

TEST_F(SolvingProgressTest, AStatusMessageLeavesNoProgressLineHighlighted) {
    TChessProblem& shown = Open("8/Q7/8/8/8/8/8/2k1K2R", 2, 1);
    shown.m_nMultithreadingLevels = 1;
    g_nSelectedProgressLine = -1;
    TChessboard& afterWhite = Child(*shown.m_pStartPosition, MakeMove(SquareOf(0, 6), SquareOf(5, 1)));
    TChessboard& child = Child(afterWhite, MakeMove(SquareOf(2, 0), SquareOf(1, 0)));
    ReportNow(child);
    QImage image;
    std::vector<TPaintedLine> lines = PaintGlobalPanel(child, image);
    ASSERT_EQ(lines.size(), 1u);
    const TRect r = lines[0].m_rect;
    const QRect panel = ProgressPanel().PanelRect();
    const QPoint centre(panel.left() + (r.left + r.right) / 2, panel.top() + (r.top + r.bottom) / 2);
    bool bRedraw = false;
    ASSERT_TRUE(ProgressPanel().HitTest(int16_t(centre.x()), int16_t(centre.y()), &bRedraw));
    PaintGlobalPanel(child, image);
    ASSERT_TRUE(IsLit(image, panel, r));
    // The status replaces the lines; the same line coming back is not lit.
    SetStatusMessage(L"Status");
    ReportNow(child);
    lines = PaintGlobalPanel(child, image);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_FALSE(IsLit(image, panel, lines[0].m_rect));
    // The mouse moving on the line lights it again.
    ASSERT_TRUE(ProgressPanel().HitTest(int16_t(centre.x()), int16_t(centre.y()), &bRedraw));
    EXPECT_TRUE(bRedraw);
    PaintGlobalPanel(child, image);
    EXPECT_TRUE(IsLit(image, panel, lines[0].m_rect));
    bool bLeft = false;
    ProgressPanel().MouseLeft(&bLeft);
    FoundMoveCallback(0, nullptr, 1, nullptr);
}
