#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "../support/problem_solving.h"
#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/solve_thread.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "heuristics/forced_find_forced_mate.h"
#include "online/lichess_client.h"
#include "platform/gui_log.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/solve_problem.h"
#include "search/search_context.h"
#include "solver/processor_count.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

namespace {

class SolveThreadTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
        m_nLanguage = LanguageId.load();
        LanguageId = 1;
        m_savedLog = GetGuiLogPath();
        m_log = fs::temp_directory_path() / ("solve_thread_test_" + std::to_string(::getpid()) + ".log");
        fs::remove(m_log);
        SetGuiLogPath(m_log);
    }
    void TearDown() override {
        SetGuiLogPath(m_savedLog);
        fs::remove(m_log);
        LanguageId = m_nLanguage;
        g_pStartingProblem = nullptr;
        ResetWindowState();
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
        g_pWindowHost.store(nullptr);
    }
    TChessProblem& Add(const char* placement, int moves, int number, bool allSolutions = true) {
        auto problem = testing_support::MakeProblem(placement, moves, allSolutions, number);
        // Keys are reported for problems that were solved: they have their
        // position stack.
        problem->EnsureSearchContext();
        WindowState().m_collection.m_problems[number] = problem;
        return *problem;
    }
    static void Show(TChessProblem& problem) {
        SetCurrentProblemByNumber(int(problem.m_nNumber));
        ShowProblem(problem.m_pStartPosition, false, true);
    }
    // The solve as the solve command starts it.
    static void RunSolve(TChessProblem& problem) {
        SetProblemSolving(true, int(problem.m_nNumber));
        g_pStartingProblem = &problem;
        SolveThreadProc();
    }
    std::string LogText() const {
        std::ifstream in(m_log);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    THeadlessWindowHost m_host;
    int32_t m_nLanguage = 1;
    fs::path m_log, m_savedLog;
};

// White: Qa7, Ke1, Rh1; Black: Kc1. The key is Qa7-f2.
constexpr const char* kMateInTwo = "8/Q7/8/8/8/8/8/2k1K2R";

TEST_F(SolveThreadTest, SolveRecordsTheKeyShowsItAndWritesTheLogLine) {
    TChessProblem& problem = Add(kMateInTwo, 2, 1);
    ClearLiChessAnswerMap();
    Show(problem);
    RunSolve(problem);

    const std::wstring status = GetStatusMessage();
    EXPECT_EQ(status.rfind(L"Qa7-f2 (", 0), 0u) << status;
    EXPECT_NE(status.find(L" sec.)"), std::wstring::npos) << status;
    const std::string log = LogText();
    EXPECT_NE(log.find("8/Q7/8/8/8/8/8/2k1K2R #2 (AllSolutions) : Engine has completed: Qa7-f2 ("), std::string::npos)
        << log;
    // The key is made on the board, its squares no longer highlighted.
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, problem.m_pStartPosition);
    EXPECT_EQ(shown->m_pParent, problem.m_pStartPosition);
    EXPECT_EQ(shown->m_move.m_nFrom, SquareOf(0, 6));
    EXPECT_EQ(shown->m_move.m_nTo, SquareOf(5, 1));
    EXPECT_EQ(g_nHighlightedSquare.load(), -1);
    // The position after the key is asked of the online tablebase (the
    // closed proxy leaves the query's placeholder).
    for (int waited = 0; !FindLiChessAnswer(shown) && waited < 3000; waited += 10)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_NE(FindLiChessAnswer(shown), nullptr);
    // One key: no box; the problem, the clock and the busy count are free again.
    EXPECT_TRUE(m_host.Events().empty());
    EXPECT_FALSE(IsProblemRunning(1, false));
    EXPECT_FALSE(IsProblemClockRunning(1));
    EXPECT_EQ(g_nRunningTasks.load(), 0);
    EXPECT_EQ(g_bSolveThreadActive.load(), 0);
    EXPECT_EQ(g_bCurrentProblemAnalysed.load(), 0);
}

// The key shown on the board is made as any move outside the search, also
// with one ply left: the position after it no longer carries the root's
// mark and starts its own stop-ply entry.
TEST_F(SolveThreadTest, KeyOfAMateInOneIsShownAsAnyMoveOutsideTheSearch) {
    TChessProblem& problem = Add("6k1/R7/6K1/8/8/8/8/8", 1, 1, false);
    Show(problem);
    g_bRegressionTestRunning = 1; // short pauses
    problem.m_pStartPosition->m_pContext->m_aStopPly[0] = 77;
    RunSolve(problem);
    g_bRegressionTestRunning = 0;
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, problem.m_pStartPosition);
    EXPECT_EQ(shown->m_pParent, problem.m_pStartPosition);
    EXPECT_EQ(shown->m_move.m_nTo, SquareOf(0, 7));
    EXPECT_EQ(shown->m_shPliesLeft, 0);
    EXPECT_NE(problem.m_pStartPosition->m_shStateFlags & STF_ROOT_MARK, 0);
    EXPECT_EQ(shown->m_shStateFlags & STF_ROOT_MARK, 0);
    EXPECT_EQ(shown->m_pContext->m_aStopPly[0], 0);
}

// The brute-force phase of a hybrid solve runs on half the logical cores and
// builds the start position anew: the report uses the new board.
TEST_F(SolveThreadTest, HybridSolveReportsOnTheStartPositionOfItsSecondPhase) {
    if (GetProcessorCount(true, true) / 2 < 2)
        GTEST_SKIP() << "the brute-force phase would keep one thread";
    TChessProblem& problem = Add(kMateInTwo, 2, 1);
    problem.m_nThreadsRequested = 1;
    Show(problem);
    const TChessboard* first = problem.m_pStartPosition;
    g_nBruteForceMode = 2;
    RunSolve(problem);
    g_nBruteForceMode = 0;

    ASSERT_NE(problem.m_pStartPosition, first);
    const std::string log = LogText();
    EXPECT_NE(log.find("8/Q7/8/8/8/8/8/2k1K2R #2 (HybridForce) : Engine has completed: Qa7-f2 ("),
              std::string::npos)
        << log;
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->m_pParent, problem.m_pStartPosition);
    EXPECT_EQ(shown->m_move.m_nTo, SquareOf(5, 1));
}

// A regression test leaves the brute-force problems out: their solve ends at
// once without a key; outside the test the same solve finds it.
TEST_F(SolveThreadTest, ABruteForceSolveIsSkippedDuringARegressionTest) {
    for (const bool regression : {true, false}) {
        SCOPED_TRACE(regression ? "regression test" : "plain solve");
        TChessProblem& problem = Add(kMateInTwo, 2, 1);
        Show(problem);
        g_nBruteForceMode = 1;
        g_bRegressionTestRunning = regression;
        RunSolve(problem);
        g_bRegressionTestRunning = false;
        g_nBruteForceMode = 0;
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        ASSERT_NE(shown, nullptr);
        if (regression) {
            EXPECT_EQ(shown, problem.m_pStartPosition);
            EXPECT_EQ(GetStatusMessage().find(L"Qa7-f2"), std::wstring::npos) << WideToUtf8(GetStatusMessage());
        } else {
            EXPECT_EQ(shown->m_pParent, problem.m_pStartPosition);
            EXPECT_EQ(shown->m_move.m_nTo, SquareOf(5, 1));
        }
    }
}

// The window dropped the problem while it was solved (a new problem's edits
// reverted) and a new problem took its number: the solve reports as for a
// problem not shown and leaves the board to the new problem.
TEST_F(SolveThreadTest, SolveOfADroppedProblemLeavesTheBoardToTheProblemWithItsNumber) {
    TChessProblem& dropped = Add(kMateInTwo, 2, 1);
    const std::shared_ptr<TChessProblem> keep = WindowState().m_collection.m_problems.at(1);
    Show(dropped);
    TChessProblem& other = Add("7k/8/5K2/8/8/8/8/6R1", 2, 1);
    Show(other);
    RunSolve(dropped);

    const TChessboard* shown = WindowState().m_pShownPosition.load();
    EXPECT_EQ(shown, other.m_pStartPosition);
    EXPECT_EQ(CurrentProblem(), &other);
    EXPECT_NE(
        LogText().find("Engine has completed: 1 solution(s) found of the problem 1. : Qa7-f2"),
        std::string::npos)
        << LogText();
}

TEST_F(SolveThreadTest, ResultBoxesOfSeveralKeysAndOfNone) {
    struct TCase {
        const char* m_sPlacement;
        int m_nMoves;
        const wchar_t* m_sText;
    };
    const TCase cases[] = {
        {"7k/8/8/6K1/8/8/8/R7", 3, L"More than one solution found: 3"},
        {"4k3/8/8/8/8/8/8/4K3", 2, L"Not found any solutions for #2"},
    };
    int number = 1;
    for (const TCase& c : cases) {
        TChessProblem& problem = Add(c.m_sPlacement, c.m_nMoves, number);
        Show(problem);
        RunSolve(problem);
        const auto events = m_host.Events();
        ASSERT_EQ(events.size(), size_t(number)) << c.m_sPlacement;
        EXPECT_EQ(events.back().m_kind, L"information");
        EXPECT_EQ(events.back().m_caption, L"Mate search result");
        EXPECT_EQ(events.back().m_text, c.m_sText);
        EXPECT_FALSE(IsProblemRunning(number, false));
        ++number;
    }
    // Both finished solves are logged, with and without a key.
    const std::string log = LogText();
    EXPECT_NE(log.find("7k/8/8/6K1/8/8/8/R7 #3 (AllSolutions) : Engine has completed: "), std::string::npos) << log;
    EXPECT_NE(log.find("4k3/8/8/8/8/8/8/4K3 #2 (AllSolutions) : Engine has completed: "), std::string::npos) << log;
}

// A stopped solve reports what it found as a finished one: the status is
// the result alone, with its leading blank when no key was found, and the
// boxes come as after a finished solve, except while the program quits.
TEST_F(SolveThreadTest, StoppedSolveIsReportedAsAFinishedOneExceptWhileQuitting) {
    struct TCase {
        const char* m_sPlacement;
        int m_nMoves;
        bool m_bShown;
        bool m_bQuitting;
        const wchar_t* m_sCaption;     // null: no box
        const wchar_t* m_sStatusStart; // set: the box is not looked at
    };
    const TCase cases[] = {
        {"7k/8/8/6K1/8/8/8/R7", 3, true, false, L"Mate search result", nullptr},
        {"7k/8/8/6K1/8/8/8/R7", 3, true, true, nullptr, nullptr},
        {kMateInTwo, 2, false, false, L"Thread solving problem 1 has completed successfully.",
         nullptr},
        {kMateInTwo, 2, false, true, nullptr, nullptr},
        // Nothing found: the status keeps its blank before the time.
        {"4k3/8/8/8/8/8/8/4K3", 2, true, false, nullptr, L" ("},
    };
    g_bRegressionTestRunning = 0;
    for (const TCase& c : cases) {
        TChessProblem& problem = Add(c.m_sPlacement, c.m_nMoves, 1);
        TChessProblem& other = Add("4k3/8/8/8/8/8/8/K7", 2, 2);
        Show(c.m_bShown ? problem : other);
        g_bQuitStopsSolves = c.m_bQuitting ? 1 : 0;
        const size_t before = m_host.Events().size();
        // The stop arrives while the solve runs and is still marked when it
        // reports.
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done.load()) {
                problem.m_bStoppedFromOutside = 1;
                std::this_thread::yield();
            }
        });
        RunSolve(problem);
        done = true;
        stopper.join();
        g_bQuitStopsSolves = 0;
        const auto events = m_host.Events();
        if (c.m_sStatusStart) {
        } else if (!c.m_sCaption) {
            EXPECT_EQ(events.size(), before) << c.m_sPlacement << c.m_bShown << c.m_bQuitting;
        } else {
            ASSERT_EQ(events.size(), before + 1) << c.m_sPlacement << c.m_bShown;
            EXPECT_EQ(events.back().m_kind, L"information");
            EXPECT_EQ(events.back().m_caption, c.m_sCaption);
        }
        if (c.m_bShown) {
            const std::wstring status = GetStatusMessage();
            EXPECT_EQ(status.find(L"stopped"), std::wstring::npos) << WideToUtf8(status);
            EXPECT_EQ(status.back(), L')') << WideToUtf8(status);
            if (c.m_sStatusStart)
                EXPECT_EQ(status.rfind(c.m_sStatusStart, 0), 0u) << WideToUtf8(status);
        }
        EXPECT_FALSE(IsProblemRunning(1, false));
        problem.m_bStoppedFromOutside = 0;
        WindowState().m_collection.m_problems.clear();
    }
}

TEST_F(SolveThreadTest, NoSolutionBoxNotesTheHeuristicChoicesOfTheSolve) {
    // A solve told to prove with FindForcedMate alone neither relaxes its
    // heuristics nor runs the pass without them: the box says both.
    TForcedFindForcedMate only;
    only.m_nKind = 2;
    only.m_bOnlyFFMPass = 1;
    SetForcedFindForcedMate(only);
    TChessProblem& problem = Add("4k3/8/8/8/3P4/8/8/4K3", 3, 1);
    Show(problem);
    RunSolve(problem);
    SetForcedFindForcedMate(TForcedFindForcedMate{});
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events.back().m_text, FormatNoSolutionText(3, false, false));
}

TEST_F(SolveThreadTest, ResultOfAProblemNoLongerShownGoesToABox) {
    TChessProblem& solved = Add(kMateInTwo, 2, 1);
    TChessProblem& shownProblem = Add("4k3/8/8/8/8/8/8/4K3", 2, 2);
    Show(shownProblem);
    RunSolve(solved);

    EXPECT_EQ(WindowState().m_pShownPosition.load(), shownProblem.m_pStartPosition);
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_caption, L"Thread solving problem 1 has completed successfully.");
    EXPECT_EQ(events[0].m_text, L"1 solution(s) found of the problem 1. : Qa7-f2");
    // The solved problem keeps the key made on its own position.
    ASSERT_NE(solved.m_pCurrentPosition, nullptr);
    EXPECT_EQ(solved.m_pCurrentPosition->m_pParent, solved.m_pStartPosition);
    EXPECT_EQ(solved.m_pCurrentPosition->m_move.m_nTo, SquareOf(5, 1));
    EXPECT_FALSE(IsProblemRunning(1, false));
    EXPECT_NE(LogText().find("8/Q7/8/8/8/8/8/2k1K2R #2 (AllSolutions) : Engine has completed: 1 solution(s)"),
              std::string::npos);
    // The problem on show, not solving, lists its position details again.
    EXPECT_EQ(g_bCurrentProblemAnalysed.load(), 0);
}

// A problem chosen while the key's start square is highlighted keeps its
// own board: the key is not made on the window's board.
TEST_F(SolveThreadTest, ProblemChosenWhileTheKeyIsShownKeepsItsBoard) {
    TChessProblem& solved = Add(kMateInTwo, 2, 1);
    TChessProblem& other = Add("4k3/8/8/8/8/8/8/4K3", 2, 2);
    Show(solved);
    g_bFoundMoveShowing = 0;
    std::thread solve([&] { RunSolve(solved); });
    for (int waited = 0; g_bFoundMoveShowing.load() == 0 && waited < 20000; ++waited)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(g_bFoundMoveShowing.load(), 1);
    Show(other);
    solve.join();

    EXPECT_EQ(CurrentProblem(), &other);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), other.m_pStartPosition);
    EXPECT_FALSE(IsProblemRunning(1, false));
}

TEST_F(SolveThreadTest, MateQualityOfKeys) {
    struct TCase {
        const char* m_sPlacement;
        int m_nMoves;
        TChessMove m_move;
        uint8_t m_nQuality;
    };
    const TChessMove rookToH8 = MakeMove(SquareOf(7, 0), SquareOf(7, 7));
    const TCase cases[] = {
        {"k7/8/1K6/8/8/8/8/7R", 1, rookToH8, 3},                             // ideal
        {"k7/8/1K6/8/8/8/8/7R", 2, rookToH8, 3},                             // the same with more plies
        {"k7/8/1K6/8/8/8/P7/7R", 1, rookToH8, 2},                            // a white pawn looks on: model
        {"k7/8/1K6/2N5/8/8/8/7R", 1, rookToH8, 1},                           // b7 guarded twice: plain
        {"k7/8/1K6/8/8/8/8/7R", 1, MakeMove(SquareOf(7, 0), SquareOf(0, 0)), 0}, // check only
    };
    int number = 1;
    for (const TCase& c : cases) {
        TChessProblem& problem = Add(c.m_sPlacement, c.m_nMoves, number++);
        EXPECT_EQ(GetKeyMateQuality(*problem.m_pStartPosition, c.m_move), c.m_nQuality)
            << c.m_sPlacement << " #" << c.m_nMoves;
    }
}

TEST_F(SolveThreadTest, MoveListMarksChecksMatesAndStalemates) {
    struct TCase {
        const char* m_sPlacement;
        int m_nMoves;
        TChessMove m_move;
        const wchar_t* m_sText;
        uint8_t m_nRestriction = 0; // the position's one-colour-play mode
    };
    const TCase cases[] = {
        {"k7/8/1K6/8/8/8/8/7R", 1, MakeMove(SquareOf(7, 0), SquareOf(7, 7)), L"Rh1-h8x"},
        {"k7/8/1K6/8/8/8/8/7R", 1, MakeMove(SquareOf(7, 0), SquareOf(0, 0)), L"Rh1-a1+"},
        {"k1K5/8/8/8/8/8/8/7R", 2, MakeMove(SquareOf(7, 0), SquareOf(7, 6)), L"Rh1-h7="},
        // Under one-colour play the king's standing move is a reply: no stalemate.
        {"k1K5/8/8/8/8/8/8/7R", 2, MakeMove(SquareOf(7, 0), SquareOf(7, 6)), L"Rh1-h7", 1},
        {"k1K5/8/8/8/8/8/8/7R", 2, MakeMove(SquareOf(7, 0), SquareOf(7, 6)), L"Rh1-h7", 3},
        {"4k3/8/8/8/4N3/8/4R3/4K3", 2, MakeMove(SquareOf(4, 3), SquareOf(5, 5)), L"Ne4-f6++"},
        {"4k3/8/8/3q4/8/8/3R4/4K3", 2, MakeMove(SquareOf(3, 1), SquareOf(3, 4)), L"Rd2:d5"},
    };
    int number = 1;
    for (const TCase& c : cases) {
        TChessProblem& problem = Add(c.m_sPlacement, c.m_nMoves, number++);
        problem.m_pStartPosition->m_nMoveRestriction = c.m_nRestriction;
        EXPECT_EQ(FormatMoveList({c.m_move}, nullptr, problem.m_pStartPosition), c.m_sText)
            << c.m_sPlacement << " restriction " << int(c.m_nRestriction);
    }
    // Two moves with their qualities.
    TChessProblem& problem = Add("k7/8/1K6/8/8/8/8/7R", 1, number);
    const std::vector<TChessMove> moves = {MakeMove(SquareOf(7, 0), SquareOf(7, 7)),
                                           MakeMove(SquareOf(7, 0), SquareOf(0, 0))};
    const std::vector<uint8_t> qualities = {3, 0};
    EXPECT_EQ(FormatMoveList(moves, &qualities, problem.m_pStartPosition), L"Rh1-h8x ideal mate, Rh1-a1+");
}

TEST(SolveThreadTexts, ElapsedSeconds) {
    const std::pair<int64_t, const wchar_t*> cases[] = {
        {50, L" (0.050 sec.)"},   {12340, L" (12.34 sec.)"}, {12000, L" (12 sec.)"}, {75500, L" (75.5 sec.)"},
        {700500, L" (700 sec.)"}, {0, L" (0 sec.)"},         {1005, L" (1 sec.)"},   {59999, L" (59.99 sec.)"},
    };
    for (const auto& [ms, text] : cases) EXPECT_EQ(FormatElapsedSeconds(ms), text) << ms;
}

// The log tag follows what the run did: a hybrid run stopped in its first,
// heuristic phase ran no brute force.
TEST_F(SolveThreadTest, LogModeOfTheRun) {
    TChessProblem& problem = Add("k7/8/1K6/8/8/8/8/7R", 3, 1);
    const struct {
        uint8_t kind, stage, solveMode, expected;
    } cases[] = {
        {2, 2, SM_FIRST_SOLUTION, 3}, {2, 1, SM_FIRST_SOLUTION, 0}, {2, 1, SM_ALL_SOLUTIONS, 1},
        {1, 2, SM_FIRST_SOLUTION, 2}, {0, 0, SM_ALL_SOLUTIONS, 1}, {0, 0, SM_FIRST_SOLUTION, 0},
    };
    for (const auto& c : cases) {
        problem.m_nHybridStage = c.stage;
        problem.m_nSolveMode = c.solveMode;
        EXPECT_EQ(SolveLogMode(problem, c.kind), c.expected) << int(c.kind) << " " << int(c.stage);
    }
}

TEST_F(SolveThreadTest, LogLineAndStoredResultTexts) {
    TChessProblem& problem = Add("k7/8/1K6/8/8/8/8/7R", 3, 1);
    const TChessboard& start = *problem.m_pStartPosition;
    EXPECT_EQ(FormatSolveLogLine(start, "Engine stopped: %s", 0), "k7/8/1K6/8/8/8/8/7R #3: Engine stopped: %s");
    EXPECT_EQ(FormatSolveLogLine(start, "x", 1), "k7/8/1K6/8/8/8/8/7R #3 (AllSolutions) : x");
    EXPECT_EQ(FormatSolveLogLine(start, "x", 2), "k7/8/1K6/8/8/8/8/7R #3 (BruteForce) : x");
    EXPECT_EQ(FormatSolveLogLine(start, "x", 3), "k7/8/1K6/8/8/8/8/7R #3 (HybridForce) : x");
    EXPECT_EQ(FormatSolveLogLine(start, "x", 7), "k7/8/1K6/8/8/8/8/7R #3: x");

    const std::vector<TChessMove> keys = {MakeMove(SquareOf(1, 5), SquareOf(2, 6))};
    TSolveStatistics record;
    record.m_nDate = 20240305;
    record.m_nTime = 90704;
    record.m_nVersion = 991;
    EXPECT_EQ(FormatStoredResult(keys, record, L"; s", *problem.m_pStartPosition), L"Kb6-c7 (2024-03-05, 09:07); s");
    record.m_nVersion = 1002;
    EXPECT_EQ(FormatStoredResult(keys, record, L"", *problem.m_pStartPosition),
              L"Kb6-c7 (2024-03-05, 09:07, version: 1002)");

    // The stored result sets the status and logs unless stopped without a key.
    ReportStoredResult(keys, record, L"", false, *problem.m_pStartPosition, 0);
    EXPECT_EQ(GetStatusMessage(), L"Kb6-c7 (2024-03-05, 09:07, version: 1002)");
    ReportStoredResult({}, record, L"", true, *problem.m_pStartPosition, 0);
    const std::string log = LogText();
    EXPECT_NE(log.find("#3: Engine has completed: Kb6-c7 (2024-03-05, 09:07, version: 1002)"), std::string::npos)
        << log;
    EXPECT_EQ(log.find("Engine stopped"), std::string::npos) << log;
}

TEST_F(SolveThreadTest, ThreadErrorAndNoSolutionTexts) {
    TChessProblem& problem = Add("k7/8/1K6/8/8/8/8/7R", 2, 7);
    problem.m_description = L"Desc";
    ReportThreadError(problem, "Illegal number of kings.");
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_kind, L"warning");
    EXPECT_EQ(events[0].m_caption, L"Thread solving problem 7 completed with error.");
    EXPECT_EQ(events[0].m_text, L"Thread solving problem 7. \"Desc\" completed with error:\n\nIllegal number of kings.");

    EXPECT_EQ(FormatNoSolutionText(3, true, true), L"Not found any solutions for #3");
    EXPECT_EQ(FormatNoSolutionText(2, false, false),
              L"Not found any solutions for #2\n\nNote:\n\t* there was only one pass with heuristcs (relaxation of "
              L"heuristics was switched off by user's request)\n\t* pass without heuristics has been skipped (on "
              L"user's request)\n");
    EXPECT_EQ(FormatNoSolutionText(2, true, false),
              L"Not found any solutions for #2\n\nNote:\n\t* pass without heuristics has been skipped (on user's "
              L"request)\n");
}

} // namespace
