// Whole solves through SolveProblem: the keys of the direct-mate file, the
// temporary register, stop and pause requests, bad input, the result lines,
// the solved-positions register, and the optional data sets of the shared
// data folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/problem_file.h"
#include "problem/solve_problem.h"
#include "register/solved_register.h"
#include "search/search_context.h"
#include "precalc/search_observer.h"
#include "solver/console_observer.h"
#include "solver/solve_status.h"
#include "solver/pass_account.h"
#include "solver/root_filter.h"
#include "platform/settings.h"
#include "support/brute_force_solver.h"
#include "support/fen_letters.h"
#include "support/problem_solving.h"
#include "support/sanitized_build.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const fs::path kDirectMates = fs::path(QUORVANE_SOURCE_DIR) / "tests" / "data" / "direct_mates.cp";

// A #6 with the single key Nd4-b3 (checked by the brute-force solver).
constexpr const char* kSixMover = "8/8/8/8/3N2b1/3P4/5K1p/7k";
// A #6 with the single key Rg3-g7, a few tenths of a second long.
constexpr const char* kLongerSixMover = "8/5K1k/1n5p/8/8/6R1/6P1/8";
// A #9 of a game position: far too long to finish within the stop test.
constexpr const char* kLongNineMover = "1k2n2r/pbp3b1/1p3ppq/8/PN3nP1/1P2pP2/2Q1PN2/1B1RB1K1";

// A window that records its questions and answers them as told.
class TTestWindow : public TSolveWindow {
public:
    bool m_bAnswer = true;
    std::vector<std::wstring> m_questions;
    bool AskYesNo(const std::wstring& text, const std::wstring&) override {
        m_questions.push_back(text);
        return m_bAnswer;
    }
    void ShowInformation(const std::wstring&, const std::wstring&) override {}
    void PrepareProblemForDisplay(TChessProblem& problem) override { problem.PrepareForSolving(0); }
};

// Runs a windowless solve on a thread of its own.
struct TBackgroundSolve {
    std::vector<TChessMove> m_result;
    std::atomic<bool> m_bDone{false};
    std::string m_sError;
    Clock::time_point m_end;
    std::thread m_thread;

    explicit TBackgroundSolve(TChessProblem& problem) {
        m_thread = std::thread([this, &problem] {
            try {
                SolveProblem(problem, m_result, nullptr, nullptr, false, nullptr, nullptr, 0, 0, nullptr);
            } catch (const std::exception& e) {
                m_sError = e.what();
            }
            m_end = Clock::now();
            m_bDone = true;
        });
    }
    ~TBackgroundSolve() {
        if (m_thread.joinable()) m_thread.join();
    }
    void Join() { m_thread.join(); }
};

// ---- The direct-mate file ----

class DirectMateFile : public ::testing::TestWithParam<int> {};

TEST_P(DirectMateFile, GivesExactlyTheExpectedKeys) {
    TProblemMap problems;
    LoadProblemFile(kDirectMates, problems, false);
    ASSERT_TRUE(problems.count(GetParam()));
    TChessProblem& problem = *problems.at(GetParam());
    problem.m_nThreads = 1;
    std::vector<TChessMove> result;
    int64_t elapsed = -1;
    SolveProblem(problem, result, nullptr, &elapsed, false, nullptr, nullptr, 0, 0, nullptr);
    EXPECT_GE(elapsed, 0);
    EXPECT_EQ(UciSet(result), UciSet(problem.m_answerMoves.m_moves));
    EXPECT_EQ(result.size(), problem.m_answerMoves.m_moves.size()) << "a key was reported twice";
    EXPECT_EQ(UciSet(problem.m_foundSolutions.m_moves), UciSet(result));
    EXPECT_EQ(problem.m_bPassIdle.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(AllProblems, DirectMateFile, ::testing::Range(1, 35));

// ---- The temporary register ----

TEST(SolveProblemRegister, OffAndOnGiveTheSameKeysAndOnlyAWindowKeepsTheRegister) {
    TTestWindow window;
    auto problem = MakeProblem(kSixMover, 6);

    problem->PrepareForSolving(0);
    problem->m_pStartPosition->m_pContext->m_bNoRegisterStore = 1;
    const auto off = Solve(*problem, &window);
    EXPECT_EQ(UciSet(off), std::set<std::string>{"d4b3"});
    EXPECT_EQ(problem->m_tempRegister.GetElementCount(), 0u);

    problem->PrepareForSolving(0);
    problem->m_pStartPosition->m_pContext->m_bNoRegisterStore = 0;
    const auto on = Solve(*problem, &window);
    EXPECT_EQ(UciSet(on), UciSet(off));
    EXPECT_GT(problem->m_tempRegister.GetElementCount(), 0u);
    // The key move has been made for the window.
    ASSERT_NE(problem->m_pKeyMovePosition, nullptr);
    EXPECT_EQ(problem->m_pKeyMovePosition->m_aSquares[17] & ~MARK, WN);
    EXPECT_EQ(problem->m_pKeyMovePosition->m_shPliesLeft, 10);

    // Without a window the register is emptied once the search is over.
    const auto windowless = Solve(*problem);
    EXPECT_EQ(UciSet(windowless), UciSet(off));
    EXPECT_EQ(problem->m_tempRegister.GetElementCount(), 0u);
}

// A second solve of the same problem stops at the same keys as the first.
TEST(SolveProblemRepeat, StopOnDualHoldsOnEverySolve) {
    auto problem = MakeProblem("7k/8/8/6K1/8/8/8/R7", 3); // keys Kg5-h6, Kg5-g6, Kg5-f6
    problem->m_nOptionFlags |= OF_STOPONDUAL;
    const auto first = Solve(*problem);
    EXPECT_EQ(first.size(), 2u);
    const auto second = Solve(*problem);
    EXPECT_EQ(UciSet(second), UciSet(first));
}

// ---- Stop and pause ----

// The background solve ends cleanly within 100 ms of `requested` (several
// times that in a sanitized build); a hang fails after 5 s instead of
// blocking the test run.
void ExpectEndWithin100Milliseconds(TBackgroundSolve& solve, Clock::time_point requested) {
    for (int i = 0; i < 500 && !solve.m_bDone.load(); ++i) std::this_thread::sleep_for(milliseconds(10));
    ASSERT_TRUE(solve.m_bDone.load()) << "the solve did not end within 5 s of the stop request";
    solve.Join();
    EXPECT_TRUE(solve.m_sError.empty()) << solve.m_sError;
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(solve.m_end - requested).count(),
              100 * TimingScale());
}

TEST(SolveProblemControl, StopRequestEndsARunningSolveWithin100Milliseconds) {
    auto problem = MakeProblem(kLongNineMover, 9);
    TBackgroundSolve solve(*problem);
    std::this_thread::sleep_for(milliseconds(400));
    ASSERT_FALSE(solve.m_bDone.load()) << "the solve ended before the stop request: " << solve.m_sError;
    const Clock::time_point requested = Clock::now();
    problem->m_bStoppedFromOutside = 1;
    problem->RequestStop();
    ExpectEndWithin100Milliseconds(solve, requested);
    EXPECT_EQ(problem->m_bPassIdle.load(), 1);
}

// A stop asked for while the solve is still starting holds: the drivers'
// start must not turn it back into running.
TEST(SolveProblemControl, StopRequestedAtTheStartEndsTheSolveAtOnce) {
    for (int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        auto problem = MakeProblem(kLongNineMover, 9, true, 1, threads);
        const Clock::time_point requested = Clock::now();
        TBackgroundSolve solve(*problem);
        problem->RequestOutsideStop();
        ExpectEndWithin100Milliseconds(solve, requested);
        // The stop is spent with the solve: the next one runs.
        EXPECT_NE(problem->m_nRunState.load(), RS_STOP);
    }
    // A stop left over from an earlier solve does not stop the next one.
    auto problem = MakeProblem("7k/8/5K2/8/8/8/8/6R1", 2);
    problem->RequestOutsideStop();
    problem->SpendStopAtSolveEnd(); // the earlier solve ended
    EXPECT_EQ(UciSet(Solve(*problem)), std::set<std::string>{"f6f7"});
}

// The engine's wish for another thread count is put to the user once per
// problem: a later solve of the problem goes on without asking again.
TEST(SolveProblemWindow, ThreadCountQuestionComesOncePerProblem) {
    // Stops the solve as it answers No, so that no solve searches long.
    class TStoppingWindow : public TTestWindow {
    public:
        TChessProblem* m_pProblem = nullptr;
        bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
            m_pProblem->RequestOutsideStop();
            return TTestWindow::AskYesNo(text, caption);
        }
    } window;
    window.m_bAnswer = false;
    auto problem = MakeProblem(kLongNineMover, 9, true, 1, 255);
    window.m_pProblem = problem.get();
    for (int solve = 0; solve < 3; ++solve) {
        SCOPED_TRACE(solve);
        problem->PrepareForSolving(2);
        ASSERT_EQ(problem->m_nThreadCount, 2);
        // A solve that does not ask searches on: it is stopped after a while,
        // long enough for a slowed build to reach the question first.
        const int scale = TimingScale();
        std::thread stopper([&problem, scale] {
            std::this_thread::sleep_for(milliseconds(300 * scale));
            problem->RequestOutsideStop();
        });
        std::vector<TChessMove> result;
        SolveProblem(*problem, result, &window, nullptr, false, nullptr, nullptr, 0, 0, nullptr);
        stopper.join();
        problem->SpendStopAtSolveEnd();
        ASSERT_EQ(window.m_questions.size(), 1u);
    }
    EXPECT_EQ(window.m_questions[0].rfind(L"Engine wants to force a different number of threads (", 0), 0u);
}

TEST(SolveProblemControl, PauseHoldsTheSearchAndResumeGivesTheSameKeys) {
    auto problem = MakeProblem(kLongerSixMover, 6);
    TBackgroundSolve solve(*problem);
    int pausesWhileRunning = 0;
    bool heldStill = false;
    // A paused node sleeps in 100 ms steps: each pause is followed by a
    // longer stretch of running.
    std::this_thread::sleep_for(milliseconds(20));
    for (int i = 0; i < 3 && !solve.m_bDone.load(); ++i) {
        if (!problem->RequestRunState(RS_PAUSE, -1)) break;
        std::this_thread::sleep_for(milliseconds(20));
        const uint64_t before = problem->m_nNodeCount.load();
        std::this_thread::sleep_for(milliseconds(60));
        if (!solve.m_bDone.load()) {
            ++pausesWhileRunning;
            if (problem->m_nNodeCount.load() == before) heldStill = true;
        }
        problem->SetRunState(RS_RUN, -1);
        std::this_thread::sleep_for(milliseconds(150));
    }
    solve.Join();
    EXPECT_TRUE(solve.m_sError.empty()) << solve.m_sError;
    EXPECT_EQ(UciSet(solve.m_result), std::set<std::string>{"g3g7"});
    EXPECT_GT(pausesWhileRunning, 0) << "the solve ended before it could be paused";
    EXPECT_TRUE(heldStill) << "the node counter moved during every pause";
}

// ---- Bad input ----

struct TBadInput {
    const char* m_szPlacement;
    int m_nMoves;
    int m_nPlies; // 0: those of the stipulation
    const char* m_szMessage;
};

TEST(SolveProblemBadInput, ThrowsThePreparationTextAndLeavesTheProblemIdle) {
    const TBadInput cases[] = {
        {"4k3/8/8/8/8/8/8/4RK2", 2, 0, "Black king cannot be checked in the mate task starting postition."},
        {"4k3/8/8/8/8/8/8/4rK2", 2, 2, "White king cannot be checked in the mate-defence task starting postition."},
        {"4k3/8/8/8/8/8/8/3K1K2", 2, 0, "Illegal number of kings."},
        {"4k3/8/8/8/8/8/8/4K2P", 2, 0, "Pawns cannot occupy 1st nor 8th line of the chessboard."},
    };
    for (const TBadInput& c : cases) {
        // The file reader refuses some of these; the squares are set directly.
        auto problem = MakeProblem("4k3/8/8/8/8/8/8/4K3", c.m_nMoves);
        testing_support::FillSquares(*problem->m_pStartPosition, c.m_szPlacement);
        if (c.m_nPlies) problem->m_shPlies = uint16_t(c.m_nPlies);
        problem->m_nRequiredHeuristics = 77;
        const uint64_t slots = SolutionSlotsInUse();
        std::vector<TChessMove> result;
        try {
            SolveProblem(*problem, result, nullptr, nullptr, false, nullptr, nullptr, 5, 0, nullptr);
            ADD_FAILURE() << c.m_szPlacement << ": no exception";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), c.m_szMessage) << c.m_szPlacement;
        }
        EXPECT_EQ(problem->m_bPassIdle.load(), 1) << c.m_szPlacement;
        EXPECT_EQ(problem->m_nRequiredHeuristics, 77) << c.m_szPlacement;
        EXPECT_EQ(problem->m_bAutoSaveAllowed, 0) << c.m_szPlacement;
        EXPECT_EQ(SolutionSlotsInUse(), slots) << c.m_szPlacement;
    }
}

// ---- Result lines ----

std::string SolveCapturingLine(TChessProblem& problem) {
    testing::internal::CaptureStdout();
    Solve(problem);
    return testing::internal::GetCapturedStdout();
}

TEST(SolveProblemResultLine, TestAndProblemLines) {
    struct TCase {
        const char* m_szPlacement;
        int m_nMoves;
        const char* m_szAnswer; // null: no answer in the file
        const char* m_szPattern;
    };
    const TCase cases[] = {
        {"7k/8/8/6K1/8/8/8/R7", 3, "Kg5-h6, Kg5-g6, Kg5-f6",
         R"(\[AllSolutions, *1(\^\d+)?thrd\(s\)\] Test #7 M0 ok \(\d+ msec\)\.\n)"},
        {"7k/8/8/6K1/8/8/8/R7", 3, "Kg5-h6",
         R"(\[AllSolutions,.*\] Test #7 M0 failed:\n\tfound:\n\n(\d\. g5-\w\w\n){3}\tshould be:\n\n1\. g5-h6\n)"},
        {"6nk/6pp/8/6N1/8/8/8/6K1", 1, nullptr, R"(\[AllSolutions,.*\] Prob\.#7 M0 Ng5-f7 \(\d+ msec\)\.\n)"},
        {"n5k1/5ppp/8/8/8/8/5PPP/R5K1", 1, nullptr, R"(\] Prob\.#7 M0 Ra1:a8 \(\d+ msec\)\.\n)"},
        {"7k/8/6K1/8/8/8/8/6B1", 3, nullptr, R"(\] Prob\.#7 M0 No solution \(\d+ msec\)\.\n)"},
    };
    for (const TCase& c : cases) {
        std::string text = "UTF-8\n\n7 #" + std::to_string(c.m_nMoves) + " AllSolutions\n{\n\tFEN: " +
                           c.m_szPlacement + "\n" + (c.m_szAnswer ? std::string("\tAnswer: ") + c.m_szAnswer + "\n" : "") +
                           "}\n";
        TProblemMap problems;
        ParseProblemFileText(text, problems);
        TChessProblem& problem = *problems.at(7);
        problem.m_nThreads = 1;
        const std::string line = SolveCapturingLine(problem);
        EXPECT_TRUE(std::regex_search(line, std::regex(c.m_szPattern))) << line;
    }
}

TEST(SolveProblemResultLine, MainVariantDecidesWithoutAnAnswer) {
    auto problem = MakeProblem("6nk/6pp/8/6N1/8/8/8/6K1", 1);
    TProblemVariant main;
    main.m_sName = MainVariantName(1);
    main.m_moves.push_back(TVariantMove{TChessMove{38, 53, 0, 0}, "Ng5-f7", L""});
    problem->m_variants[main.m_sName] = main;
    EXPECT_TRUE(std::regex_search(SolveCapturingLine(*problem), std::regex(R"(Test #1 M0 ok \()")));
    problem->m_variants[main.m_sName].m_moves[0].m_move = TChessMove{38, 44, 0, 0};
    EXPECT_TRUE(std::regex_search(SolveCapturingLine(*problem), std::regex(R"(Test #1 M0 failed:)")));
}

TEST(SolveProblemResultLine, ExpectedSortWhiteMovesOnlyPassesWhateverTheKeys) {
    auto problem = MakeProblem("6nk/6pp/8/6N1/8/8/8/6K1", 1);
    problem->m_nOptionFlags |= OF_EXPECTEDSORTWHITEMOVES | OF_EXPECTEDSORTWHITEMOVESONLY | OF_ANSWER;
    problem->m_answerMoves.m_moves = {TChessMove{6, 7, 0, 0}};
    EXPECT_TRUE(std::regex_search(SolveCapturingLine(*problem),
                                  std::regex(R"(Test #1 M0 ok \(\d+ msec\) - ExpectedSortWhiteMovesOnly\.\n)")));
}

// Without a window the search's progress lines ("Pass 1, ...", ended by a
// carriage return) go to the standard error beside the per-second lines; the
// standard output holds whole result lines only.
TEST(SolveProblemResultLine, ProgressLinesGoToTheStandardErrorBesideTheResult) {
    auto problem = MakeProblem(kSixMover, 6);
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    Solve(*problem);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(GetSearchObserverCallback(), &PrintSearchProgressLine);
    EXPECT_EQ(out.find('\r'), std::string::npos);
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.back(), '\n');
    // One line: the result.
    EXPECT_EQ(out.find('\n'), out.size() - 1) << out;
    EXPECT_NE(out.find("Prob.#1 M0 "), std::string::npos) << out;
    // A progress line with the moves from the root, numbered by plies, such
    // as "Pass 1SH:2200005h, 11. Nd4-b3, 4.2% 4281"; nothing else but
    // progress and per-second lines. Matched line by line: a regex over the
    // whole output recurses once per character.
    ASSERT_FALSE(err.empty());
    EXPECT_EQ(err.back(), '\r') << err;
    const std::regex progress(R"(Pass \d+.*, 11\. [KQRBN]?[a-h][1-8][-:][a-h][1-8]\S*, .*% \d+ *)");
    const std::regex anyLine(R"(Pass .*|1\.\.\. \d+ sec\(s\)\.\.\.     )");
    bool sawProgress = false;
    std::size_t start = 0;
    while (start < err.size()) {
        const std::size_t end = err.find('\r', start);
        const std::string line = err.substr(start, end == std::string::npos ? std::string::npos : end - start);
        EXPECT_TRUE(std::regex_match(line, anyLine)) << line;
        sawProgress = sawProgress || std::regex_match(line, progress);
        if (end == std::string::npos) break;
        start = end + 1;
    }
    EXPECT_TRUE(sawProgress) << err;
}

// The per-second line goes to the standard error also when that is a file
// or a pipe, not a terminal.
TEST(SolveProblemResultLine, SecondsLineGoesToAnyStandardError) {
    testing::internal::CaptureStderr();
    PrintSolveSecondsLine(12, false, 3);
    PrintSolveSecondsLine(12, true, 4);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "12... 3 sec(s)...     \r12(m)... 4 sec(s)...     \r");
}

// The root filter of a #4 puts the back-rank mate Ra1-a8 first (every other
// move leaves replies that escape); the expected order of the file is
// checked against its list.
TEST(SolveProblemResultLine, ExpectedOrderIsCheckedAgainstTheRootFilter) {
    struct TCase {
        const char* m_szOption;
        const char* m_szMoves;
        const char* m_szPattern;
        bool m_bStopsAfterFilter;
    };
    const TCase cases[] = {
        {"ExpectedSortWhiteMovesOnly", "Ra1-a8", R"(Test #1 M0 ok \(\d+ msec\) - ExpectedSortWhiteMovesOnly\.\n)", true},
        {"ExpectedSortWhiteMovesOnly", "a1-a2", R"(Test #1 M0 failed: ExpectedSortWhiteMoves failed: move 1\n)", true},
        {"ExpectedSortWhiteMoves", "Ra1-a8, a1-a2", R"(Test #1 M0 failed: ExpectedSortWhiteMoves failed: move 2\n)",
         true},
        {"ExpectedSortWhiteMoves", "Ra1-a8", R"(Prob\.#1 M0 .*Ra1-a8.* \(\d+ msec\)\.\n)", false},
    };
    for (const TCase& c : cases) {
        const std::string text = std::string("UTF-8\n\n1 #4 AllSolutions\n{\n\tFEN: 6k1/5ppp/8/8/8/8/5PPP/R5K1\n\t") +
                                 c.m_szOption + ": " + c.m_szMoves + "\n}\n";
        TProblemMap problems;
        ParseProblemFileText(text, problems);
        TChessProblem& problem = *problems.begin()->second;
        problem.m_nThreads = 1;
        problem.m_solvedRegister.m_bNoFiles = 1;
        const std::string line = SolveCapturingLine(problem);
        EXPECT_TRUE(std::regex_search(line, std::regex(c.m_szPattern))) << c.m_szMoves << ": " << line;
        EXPECT_EQ(problem.m_nNodeCount.load() == 0, c.m_bStopsAfterFilter) << c.m_szMoves;
        // The line has taken the mark off again.
        for (const TChessMove& m : problem.m_expectedSortWhiteMoves.m_moves) {
            EXPECT_LT(m.m_nFrom, 64);
            EXPECT_LT(m.m_nTo, 64);
        }
    }
}

// A stipulation too short for the root filter never checks the order: no
// expected move is marked, so the line is the "ok" one.
TEST(SolveProblemResultLine, ExpectedOrderThatWasNeverCheckedIsNoFailure) {
    const std::string text =
        "UTF-8\n\n1 #2 AllSolutions\n{\n\tFEN: 8/Q7/8/8/8/8/8/2k1K2R\n\tExpectedSortWhiteMovesOnly: Qa7-f2\n}\n";
    TProblemMap problems;
    ParseProblemFileText(text, problems);
    TChessProblem& problem = *problems.begin()->second;
    problem.m_nThreads = 1;
    problem.m_solvedRegister.m_bNoFiles = 1;
    const std::string line = SolveCapturingLine(problem);
    EXPECT_TRUE(std::regex_search(line, std::regex(R"(Test #1 M0 ok \(\d+ msec\) - ExpectedSortWhiteMovesOnly\.\n)")))
        << line;
}

TEST(ExpectedSortWhiteMoves, MarksTheFirstMissingPlaceAndStops) {
    auto problem = MakeProblem("4k3/8/4K3/8/8/8/8/7R", 4);
    const TChessMove list[] = {Mv("h1", "h8"), Mv("e6", "d6")};
    problem->m_expectedSortWhiteMoves.m_moves = {Mv("h1", "h8"), Mv("e6", "d6"), Mv("e6", "f6")};
    problem->m_nRunState = RS_RUN;
    problem->CheckExpectedSortWhiteMoves(list, 2, nullptr);
    EXPECT_EQ(problem->m_nRunState.load(), RS_STOP);
    EXPECT_EQ(problem->m_nStopTargetId.load(), -1);
    EXPECT_EQ(ExpectedSortWhiteMoves(*problem), "ExpectedSortWhiteMoves failed: move 3");

    // Mirrored: the expected files are mirrored before the comparison.
    problem->m_bMirrored = 1;
    problem->m_nRunState = RS_RUN;
    const TChessMove mirrored[] = {Mv("a1", "a8"), Mv("d6", "e6")};
    problem->m_expectedSortWhiteMoves.m_moves = {Mv("h1", "h8"), Mv("e6", "d6")};
    problem->CheckExpectedSortWhiteMoves(mirrored, 2, nullptr);
    EXPECT_EQ(problem->m_nRunState.load(), RS_RUN);
    EXPECT_EQ(ExpectedSortWhiteMoves(*problem), "");
    problem->m_bMirrored = 0;

    // An empty expected list checks nothing, not even with the "only" option.
    problem->m_expectedSortWhiteMoves.m_moves.clear();
    problem->m_nOptionFlags |= OF_EXPECTEDSORTWHITEMOVES | OF_EXPECTEDSORTWHITEMOVESONLY;
    problem->CheckExpectedSortWhiteMoves(list, 2, nullptr);
    EXPECT_EQ(problem->m_nRunState.load(), RS_RUN);
}

TEST(RecordZugzwangMovePosition, StoresThePositionAfterTheMove) {
    TestPosition tp("4k3/8/4K3/8/8/8/8/7R", 7);
    TChessProblem& problem = tp.m_problem;
    std::array<uint8_t, 24> data{};
    data[0] = 7;
    problem.RecordZugzwangMovePosition(*tp, Mv("h1", "h7"), data);
    const TChessMove pass{Sq("e6"), Sq("e6"), 0, 0};
    problem.RecordZugzwangMovePosition(*tp, pass, {});
    ASSERT_EQ(problem.m_pZugzwangMoves->size(), 2u);
    const TZugzwangMoveEntry& after = problem.m_pZugzwangMoves->at(Mv("h1", "h7"));
    EXPECT_EQ(after.m_position.m_aSquares[Sq("h7")] & ~MARK, WR);
    EXPECT_EQ(after.m_position.m_aSquares[Sq("h1")], 0);
    EXPECT_EQ(after.m_aAnalysis[0], 7);
    EXPECT_EQ(problem.m_pZugzwangMoves->at(pass).m_position.m_aSquares[Sq("h1")] & ~MARK, WR);
    EXPECT_TRUE(problem.HasZugzwangPassListed());
    // A second record of the move overwrites the first.
    data[0] = 9;
    problem.RecordZugzwangMovePosition(*tp, Mv("h1", "h7"), data);
    EXPECT_EQ(problem.m_pZugzwangMoves->at(Mv("h1", "h7")).m_aAnalysis[0], 9);
    EXPECT_EQ(problem.m_pZugzwangMoves->size(), 2u);
}

// In a regression run the line goes to the log, with the mirrored marker.
class SolveProblemRegression : public ::testing::Test {
protected:
    fs::path m_saved, m_dir;
    void SetUp() override {
        m_saved = fs::current_path();
        m_dir = fs::temp_directory_path() / ("solve_problem_test_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    void TearDown() override {
        fs::current_path(m_saved);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }
    static std::string ReadLog(const char* name = "RegressionTest.log") {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

bool g_bAlive = true;
bool IsAlive(uint32_t) { return g_bAlive; }

TEST_F(SolveProblemRegression, LineGoesToTheLogWithTheMirroredMarker) {
    auto problem = MakeProblem("6nk/6pp/8/6N1/8/8/8/6K1", 1);
    problem->m_nOptionFlags |= OF_ANSWER;
    problem->m_answerMoves.m_moves = {TChessMove{38, 53, 0, 0}};
    std::vector<TChessMove> result;
    problem->m_bMirrorPass = 1;
    g_bAlive = true;
    SolveProblem(*problem, result, nullptr, nullptr, false, nullptr, nullptr, 0, 1, IsAlive);
    EXPECT_EQ(problem->m_bMirrorPass, 0);
    SolveProblem(*problem, result, nullptr, nullptr, false, nullptr, nullptr, 0, 1, IsAlive);
    g_bAlive = false; // a stopped regression test writes nothing more
    SolveProblem(*problem, result, nullptr, nullptr, false, nullptr, nullptr, 0, 1, IsAlive);
    const std::string log = ReadLog();
    EXPECT_TRUE(std::regex_match(log, std::regex(R"(\[[^\]]*\] Test #1 M1 ok \(\d+ msec\)\.\n)"
                                                 R"(\[[^\]]*\] Test #1 M0 ok \(\d+ msec\)\.\n)")))
        << log;

    RotateRegressionLog();
    EXPECT_FALSE(fs::exists("RegressionTest.log"));
    EXPECT_EQ(ReadLog("RegressionTest.log.BAK"), log);
    const Clock::time_point begin = Clock::now();
    RotateRegressionLog(); // nothing to rotate: no waiting
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - begin).count(), 50);
}

// The interface language switched while the problem is solved: the line is
// judged against the main variant the solve started with.
TEST_F(SolveProblemRegression, MainVariantIsTheOneOfTheSolveStart) {
    const int32_t savedLanguage = LanguageId.load();
    LanguageId = 1;
    TTestWindow window;
    auto problem = MakeProblem("6nk/6pp/8/6N1/8/8/8/6K1", 1);
    TProblemVariant english, polish;
    english.m_sName = MainVariantName(1);
    english.m_moves.push_back(TVariantMove{TChessMove{38, 53, 0, 0}, "Ng5-f7", L""});
    polish.m_sName = MainVariantName(0);
    polish.m_moves.push_back(TVariantMove{TChessMove{38, 44, 0, 0}, "Ng5-e6", L""});
    problem->m_variants[english.m_sName] = english;
    problem->m_variants[polish.m_sName] = polish;
    problem->m_pfnPassCallback = [](TChessProblem*, int) { LanguageId = 0; };
    std::vector<TChessMove> result;
    g_bAlive = true;
    SolveProblem(*problem, result, &window, nullptr, false, nullptr, nullptr, 0, 1, IsAlive);
    LanguageId = savedLanguage;
    const std::string log = ReadLog();
    EXPECT_TRUE(std::regex_search(log, std::regex(R"(Test #1 M0 ok \()"))) << log;
}

// A #4 with the key Nd7-f8, long enough for the root-move filter to offer
// the heuristics.
constexpr const char* kFilteredFourMover = "1B5b/1p1N4/1Pp5/2P3p1/K1pk3p/2N5/2nP1p2/1b3B2";

std::atomic<int> g_nHeuristicsAsked{0};
int RefuseHeuristics(TChessboard*, uint8_t, TChessMove*) {
    ++g_nHeuristicsAsked;
    return 2;
}

// The user refused the heuristics: nothing was searched, so the run writes
// no line, neither "No solution" nor a "failed" line with nothing found.
TEST_F(SolveProblemRegression, RefusedHeuristicsWriteNoLine) {
    for (bool answer : {false, true}) {
        SCOPED_TRACE(answer);
        auto problem = MakeProblem(kFilteredFourMover, 4, false);
        if (answer) {
            problem->m_nOptionFlags |= OF_ANSWER;
            problem->m_answerMoves.m_moves = {Mv("d7", "f8")};
        }
        problem->m_pfnAskHeuristics = RefuseHeuristics;
        g_nHeuristicsAsked = 0;
        g_nRootFilterState = 1;
        g_bAlive = true;
        std::vector<TChessMove> result;
        testing::internal::CaptureStdout();
        SolveProblem(*problem, result, nullptr, nullptr, false, nullptr, nullptr, 0, 1, IsAlive);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(g_nHeuristicsAsked.load(), 1);
        EXPECT_TRUE(result.empty());
        EXPECT_EQ(ReadLog(), "");

        // Accepted next time, the same solve finds the key and writes its line.
        problem->m_pfnAskHeuristics = nullptr;
        testing::internal::CaptureStdout();
        SolveProblem(*problem, result, nullptr, nullptr, false, nullptr, nullptr, 0, 1, IsAlive);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(UciSet(result), UciSet({"d7f8"}));
        EXPECT_NE(ReadLog().find(answer ? "Test #1 M0 ok" : "Prob.#1 M0 Nd7-f8"), std::string::npos) << ReadLog();
        fs::remove("RegressionTest.log");
    }
    g_nRootFilterState = 0;
}

TEST(SolveProblemWindow, MirrorOnlyWithoutRegressionDoesNothing) {
    TTestWindow window;
    auto problem = MakeProblem("6nk/6pp/8/6N1/8/8/8/6K1", 1);
    problem->m_nOptionFlags |= OF_MIRRORONLY;
    problem->PrepareForSolving(0);
    testing::internal::CaptureStdout();
    EXPECT_TRUE(Solve(*problem, &window).empty());
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

TEST(SolveProblemWindow, TooManyQueensAndPawnsAsksAndNoEndsTheSolve) {
    // Ten white pawns and queens; legal placement otherwise.
    const char* placement = "k7/8/8/PPPPPPPP/8/QQ6/8/K7";
    TTestWindow window;
    window.m_bAnswer = false;
    auto problem = MakeProblem(placement, 1);
    problem->PrepareForSolving(0);
    EXPECT_TRUE(Solve(*problem, &window).empty());
    ASSERT_EQ(window.m_questions.size(), 1u);
    EXPECT_NE(window.m_questions[0].find(L"more than 9 queens and pawns"), std::wstring::npos);
    EXPECT_NE(window.m_questions[0].find(L"\nDo you want to continue anyway?"), std::wstring::npos);

    // Without a window the note is printed and the solve goes on.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(CheckQueenPawnCount(*problem, nullptr));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("\nNote: There are more than 9 queens"), std::string::npos);
}

// ---- Hybrid solve ----

TEST(SolveProblemHybrid, HybridRunsBothPassesAndWritesOneLine) {
    auto problem = MakeProblem("7k/8/8/6K1/8/8/8/R7", 3);
    const std::set<std::string> keys{"g5h6", "g5g6", "g5f6"};
    std::vector<TChessMove> result;
    int64_t elapsed = 0;
    testing::internal::CaptureStdout();
    SolveProblemHybrid(*problem, result, elapsed, nullptr, false, nullptr, 2, false, nullptr, nullptr);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(UciSet(result), keys);
    EXPECT_TRUE(std::regex_match(out, std::regex(R"(\[AllSolutions,[^\n]*\] Prob\.#1 M0 [^\n]* \(\d+ msec\)\.\n)"))) << out;
    EXPECT_EQ(problem->m_nHybridStage, 2);
    EXPECT_EQ(problem->m_bHybridSecondPass, 0);
    EXPECT_EQ(problem->m_pSolveSettings, nullptr);
    EXPECT_GE(elapsed, 0);

    // The skip flag gives nothing.
    SolveProblemHybrid(*problem, result, elapsed, nullptr, true, nullptr, 2, false, nullptr, nullptr);
    EXPECT_TRUE(result.empty());
}

// The brute-force pass is the plain search: no FindForcedMate cycle, no
// special heuristic in any pass of its account (a heuristic pass runs with
// the empty set), on one thread (SolveRoot) and on the threads the pass
// chooses itself.
TEST(SolveProblemHybrid, TheBruteForcePassRunsNoSpecialHeuristic) {
    for (int threads : {1, 255}) {
        SCOPED_TRACE(threads);
        auto problem = MakeProblem(kLongerSixMover, 6, true, 1, threads);
        const int16_t ownDepth = problem->m_shLFQMDepth;
        std::vector<TChessMove> result;
        int64_t elapsed = 0;
        testing::internal::CaptureStdout();
        SolveProblemHybrid(*problem, result, elapsed, nullptr, false, nullptr, 1, false, nullptr, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(UciSet(result), UciSet({"g3g7"}));
        EXPECT_EQ(problem->m_nHybridStage, 2);
        // The pass's quicker-mate depth was the pass's only.
        EXPECT_EQ(problem->m_shLFQMDepth, ownDepth);
        uint64_t searched = 0;
        for (const TPassAccountRow& row : problem->m_passAccount.Rows()) {
            if (row.m_nNodes == 0) continue;
            searched += row.m_nNodes;
            EXPECT_NE(row.m_kind, EPassKind::FFMCycle) << PassKindName(row.m_kind);
            EXPECT_EQ(row.m_nSet, 0u) << PassKindName(row.m_kind);
            EXPECT_EQ(row.m_nWord, 0u) << PassKindName(row.m_kind);
        }
        EXPECT_GT(searched, 0u);
        EXPECT_EQ(problem->m_pStartPosition->m_nSpecialHeuristics, 0u);
        // The record lives only as long as the pass.
        EXPECT_EQ(problem->m_pPassRecord, nullptr);

        // An ordinary solve of the same problem keeps its heuristics.
        testing::internal::CaptureStdout();
        Solve(*problem);
        testing::internal::GetCapturedStdout();
        bool restricted = false;
        for (const TPassAccountRow& row : problem->m_passAccount.Rows())
            restricted |= row.m_nNodes != 0 && row.m_nSet != 0;
        EXPECT_TRUE(restricted);
    }
}

// Both passes of a hybrid solve together give the plain search's keys.
TEST(SolveProblemHybrid, HybridKeysAreThoseOfThePlainSearchOnTheDirectMateFile) {
    TProblemMap plain, hybrid;
    LoadProblemFile(kDirectMates, plain, false);
    LoadProblemFile(kDirectMates, hybrid, false);
    ASSERT_EQ(plain.size(), hybrid.size());
    for (auto& [number, problem] : hybrid) {
        SCOPED_TRACE(number);
        TChessProblem& reference = *plain.at(number);
        reference.m_nThreads = 1;
        std::vector<TChessMove> expected, result;
        int64_t elapsed = 0;
        testing::internal::CaptureStdout();
        {
            const uint8_t saved = SpecialHeuristicsOff.exchange(1);
            SolveProblem(reference, expected, nullptr, nullptr, false, nullptr, nullptr, 0, 0, nullptr);
            SpecialHeuristicsOff = saved;
        }
        problem->m_solvedRegister.m_bNoFiles = 1;
        SolveProblemHybrid(*problem, result, elapsed, nullptr, false, nullptr, 2, false, nullptr, nullptr);
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(UciSet(result), UciSet(expected));
        EXPECT_EQ(result.size(), expected.size()) << "a key was reported twice";
    }
}

// A stop in the heuristic pass of a hybrid solve ends the solve: the
// brute-force pass never starts.
TEST(SolveProblemHybrid, AStopInTheFirstPassSkipsTheBruteForcePass) {
    class TPhaseWindow : public TTestWindow {
    public:
        std::atomic<int> m_nBruteForcePasses{0};
        void PrepareProblemForDisplay(TChessProblem& problem) override {
            ++m_nBruteForcePasses;
            problem.PrepareForSolving(0);
        }
    } window;
    auto problem = MakeProblem(kLongNineMover, 9, false, 1, 2);
    // The user stops the solve once its heuristic pass has begun.
    problem->m_pfnPassCallback = [](TChessProblem* p, int) {
        if (p->m_nHybridStage == 1) p->RequestOutsideStop();
    };
    problem->PrepareForSolving(0);
    std::vector<TChessMove> result;
    int64_t elapsed = 0;
    SolveProblemHybrid(*problem, result, elapsed, nullptr, false, &window, 2, false, nullptr, nullptr);
    EXPECT_EQ(window.m_nBruteForcePasses.load(), 0);
    EXPECT_EQ(problem->m_nHybridStage, 1);
    EXPECT_EQ(problem->m_bHybridSecondPass, 0);
    EXPECT_EQ(problem->m_pSolveSettings, nullptr);
    EXPECT_EQ(problem->m_bPassIdle.load(), 1);
}

// Heuristics refused in the heuristic pass of a hybrid solve end the solve:
// the brute-force pass does not start in their place.
TEST(SolveProblemHybrid, RefusedHeuristicsSkipTheBruteForcePass) {
    class TPhaseWindow : public TTestWindow {
    public:
        std::atomic<int> m_nBruteForcePasses{0};
        void PrepareProblemForDisplay(TChessProblem& problem) override {
            ++m_nBruteForcePasses;
            problem.PrepareForSolving(0);
        }
    } window;
    auto problem = MakeProblem(kFilteredFourMover, 4, false);
    problem->m_pfnAskHeuristics = RefuseHeuristics;
    problem->PrepareForSolving(0);
    g_nHeuristicsAsked = 0;
    g_nRootFilterState = 1;
    std::vector<TChessMove> result;
    int64_t elapsed = 0;
    SolveProblemHybrid(*problem, result, elapsed, nullptr, false, &window, 2, false, nullptr, nullptr);
    g_nRootFilterState = 0;
    EXPECT_EQ(g_nHeuristicsAsked.load(), 1);
    EXPECT_EQ(window.m_nBruteForcePasses.load(), 0);
    EXPECT_TRUE(result.empty());
    EXPECT_EQ(problem->m_nHybridStage, 1);
    EXPECT_EQ(problem->m_pSolveSettings, nullptr);
}

// ---- The solved-positions register ----

TEST(SolveProblemSolvedRegister, RecordsAnswerOnlyForTheirPlies) {
    // #3 with the keys Kg5-h6, Kg5-g6, Kg5-f6 (5 plies).
    const char* placement = "7k/8/8/6K1/8/8/8/R7";
    const std::set<std::string> keys{"g5h6", "g5g6", "g5f6"};
    {
        // A first-solution record without a key made for 7 plies answers 5.
        auto problem = MakeProblem(placement, 3);
        RecordFirstSolution(problem->m_solvedRegister, nullptr, 7, 1234);
        TSolveStatistics statistics;
        EXPECT_TRUE(Solve(*problem, nullptr, true, &statistics).empty());
        EXPECT_EQ(statistics.m_nVersion, 991);
        EXPECT_EQ(statistics.m_nMilliseconds, 1234);
    }
    {
        // Made for 3 plies it does not; the search runs.
        auto problem = MakeProblem(placement, 3);
        RecordFirstSolution(problem->m_solvedRegister, nullptr, 3, 1);
        EXPECT_EQ(UciSet(Solve(*problem, nullptr, true)), keys);
    }
    {
        // An all-solutions record for other plies falls back to the
        // first-solution record with its key.
        auto problem = MakeProblem(placement, 3);
        const TChessMove stored{0, 56, 0, 0};
        RecordAllSolutions(problem->m_solvedRegister, {stored, TChessMove{0, 1, 0, 0}}, 3, 5);
        RecordFirstSolution(problem->m_solvedRegister, &stored, 3, 6);
        EXPECT_EQ(UciSet(Solve(*problem, nullptr, true)), std::set<std::string>{"a1a8"});
        // Without consulting the register the search runs.
        EXPECT_EQ(UciSet(Solve(*problem, nullptr, false)), keys);
    }
}

// ---- Small services ----

TEST(SolveProblemServices, SameMoveSetComparesFromToAndPromotion) {
    const TChessMove a{12, 28, 0, 5}, b{52, 60, PK_QUEEN, 0}, bRook{52, 60, PK_ROOK, 0};
    struct TCase {
        std::vector<TChessMove> m_found, m_expected;
        bool m_bSame;
    };
    const TCase cases[] = {
        {{}, {}, true},
        {{a, b}, {b, TChessMove{12, 28, 0x80, 0}}, true},
        {{a, b}, {a, bRook}, false},
        {{a}, {a, b}, false},
        {{a, b}, {a}, false},
    };
    for (const TCase& c : cases) EXPECT_EQ(SameMoveSet(c.m_found, c.m_expected), c.m_bSame);
}

TEST(SolveProblemServices, FormatMoveListAndExpectedOrderMark) {
    std::string text;
    FormatMoveList({TChessMove{12, 28, 0, 0}, TChessMove{52, 60, PK_QUEEN, 0}}, &text, true, nullptr);
    EXPECT_EQ(text, "\n1. e2-e4\n2. e7-e8Q\n");
    FormatMoveList({TChessMove{12, 28, 0, 0}, TChessMove{6, 21, 0, 0}}, &text, false, nullptr);
    EXPECT_EQ(text, "1. e2-e42. g1-f3");

    auto problem = MakeProblem("6nk/6pp/8/6N1/8/8/8/6K1", 1);
    problem->m_expectedSortWhiteMoves.m_moves = {TChessMove{38, 53, 0, 0}, TChessMove{6 + 64, 7 + 64, 0, 0}};
    EXPECT_EQ(ExpectedSortWhiteMoves(*problem), "ExpectedSortWhiteMoves failed: move 2");
    EXPECT_EQ(problem->m_expectedSortWhiteMoves.m_moves[1].m_nFrom, 6);
    EXPECT_EQ(problem->m_expectedSortWhiteMoves.m_moves[1].m_nTo, 7);
    EXPECT_EQ(ExpectedSortWhiteMoves(*problem), "");
}

// ---- Optional data of the shared folder ----

fs::path DataDir() {
    const char* dir = std::getenv("QUORVANE_DATA_DIR");
    return dir ? fs::path(dir) : fs::path();
}

uint8_t CastlingBits(const std::string& field) {
    uint8_t bits = 0;
    for (char c : field) {
        if (c == 'K') bits |= CR_WHITE_KING;
        if (c == 'Q') bits |= CR_WHITE_QUEEN;
        if (c == 'k') bits |= CR_BLACK_KING;
        if (c == 'q') bits |= CR_BLACK_QUEEN;
    }
    return bits;
}

// Whether a ".cp" position (castling rights as its placement shows, no en
// passant right) states the position of the FEN fields.
bool IsExpressible(TChessProblem& problem, const std::string& side, const std::string& castling,
                   const std::string& enPassant) {
    return side == "w" && enPassant == "-" && CastlingRightsOf(*problem.m_pStartPosition) == CastlingBits(castling);
}

struct TComposed {
    std::string m_sId, m_sPlacement, m_sSide, m_sCastling, m_sEnPassant;
    int m_nMoves = 0;
    std::set<std::string> m_keys;
};

const std::vector<TComposed>& ComposedProblems() {
    static const std::vector<TComposed> problems = [] {
        std::vector<TComposed> out;
        std::ifstream in(DataDir() / "composed.tsv");
        std::string line;
        std::getline(in, line); // header
        while (std::getline(in, line)) {
            std::vector<std::string> columns;
            std::stringstream s(line);
            for (std::string c; std::getline(s, c, '\t');) columns.push_back(c);
            if (columns.size() < 4 || columns[1].size() < 2 || columns[1][0] != '#') continue;
            TComposed p;
            p.m_sId = columns[0];
            p.m_nMoves = std::atoi(columns[1].c_str() + 1);
            std::stringstream fen(columns[2]);
            fen >> p.m_sPlacement >> p.m_sSide >> p.m_sCastling >> p.m_sEnPassant;
            std::stringstream keys(columns[3]);
            for (std::string k; keys >> k;) p.m_keys.insert(k);
            out.push_back(p);
        }
        return out;
    }();
    return problems;
}

class ComposedData : public ::testing::TestWithParam<int> {};

TEST_P(ComposedData, ExpressibleProblemGivesExactlyItsKeys) {
    const auto& all = ComposedProblems();
    if (size_t(GetParam()) >= all.size()) GTEST_SKIP() << "no such line (data folder missing?)";
    const TComposed& c = all[size_t(GetParam())];
    auto problem = MakeProblem(c.m_sPlacement, c.m_nMoves);
    if (!IsExpressible(*problem, c.m_sSide, c.m_sCastling, c.m_sEnPassant))
        GTEST_SKIP() << c.m_sId << ": castling or en passant rights a problem file cannot hold";
    if (c.m_nMoves > 4 && !std::getenv("QUORVANE_LONG_TESTS"))
        GTEST_SKIP() << c.m_sId << ": long problem (set QUORVANE_LONG_TESTS, or use solve_file)";
    EXPECT_EQ(UciSet(Solve(*problem)), c.m_keys) << c.m_sId;
}

INSTANTIATE_TEST_SUITE_P(Lines, ComposedData, ::testing::Range(0, 32));

// Every White-to-move position of mate-in-2.epd, in chunks that ctest runs
// side by side.
constexpr int kEpdChunkSize = 500;
constexpr int kEpdChunks = 13;

const std::vector<std::string>& EpdLines() {
    static const std::vector<std::string> lines = [] {
        std::vector<std::string> out;
        std::ifstream in(DataDir() / "mate-in-2.epd");
        std::string line;
        while (std::getline(in, line)) {
            std::stringstream s(line);
            std::string placement, side;
            s >> placement >> side;
            if (side == "w" && line.find("bm #2;") != std::string::npos) out.push_back(line);
        }
        return out;
    }();
    return lines;
}

class MateInTwoData : public ::testing::TestWithParam<int> {};

TEST_P(MateInTwoData, KeysMateInTwoAndNothingMatesInOne) {
    const auto& all = EpdLines();
    const size_t first = size_t(GetParam()) * kEpdChunkSize;
    if (first >= all.size()) GTEST_SKIP() << "no such lines (data folder missing?)";
    const size_t last = std::min(all.size(), first + kEpdChunkSize);
    for (size_t n = first; n < last; ++n) {
        std::stringstream s(all[n]);
        std::string placement, side, castling, enPassant;
        s >> placement >> side >> castling >> enPassant;

        TTestWindow window;
        auto problem = MakeProblem(placement, 2);
        if (!IsExpressible(*problem, side, castling, enPassant)) continue;
        problem->PrepareForSolving(0);
        const auto keys = Solve(*problem, &window);
        ASSERT_FALSE(keys.empty()) << placement;

        // Every key, made on the start position, leaves Black without a reply
        // that escapes a mate in one: the black node of the search decides.
        TChessboard* start = problem->m_pStartPosition;
        for (TChessMove key : keys) {
            TChessboard& after = start->m_pContext->m_aBoardStack[problem->m_shPlies];
            after = *start;
            after.m_pParent = start;
            ASSERT_TRUE(after.MakeWhiteMove(key)) << placement << " " << Uci(key);
            const uint8_t verdict = after.FindMateBlack<0, 0>();
            EXPECT_TRUE(verdict >= 1 && verdict <= 127) << placement << " " << Uci(key) << " gives " << int(verdict);
        }

        auto once = MakeProblem(placement, 1);
        once->PrepareForSolving(0);
        EXPECT_TRUE(Solve(*once, &window).empty()) << placement << " mates in one";
    }
}

INSTANTIATE_TEST_SUITE_P(Chunks, MateInTwoData, ::testing::Range(0, kEpdChunks));

// The FEN placement field of a board of piece letters (0 = empty), a1 first.
std::string PlacementText(const char (&board)[64]) {
    uint8_t codes[64];
    for (int s = 0; s < 64; ++s) codes[s] = testing_support::CodeOfFenLetter(board[s]);
    return testing_support::PlacementOf(codes);
}

// Random positions with a few men, White to move and Black not in check,
// solved with all solutions and compared with the independent brute force.
std::string RandomPlacement(std::mt19937& rng) {
    static const char kWhite[] = "QRRBBNNPPP";
    static const char kBlack[] = "rbnpppp";
    for (;;) {
        char board[64] = {};
        auto place = [&](char piece) {
            for (;;) {
                const int sq = int(rng() % 64);
                const bool pawn = piece == 'P' || piece == 'p';
                if (board[sq] || (pawn && (sq < 8 || sq >= 56))) continue;
                board[sq] = piece;
                return sq;
            }
        };
        const int wk = place('K');
        const int bk = place('k');
        if (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1) continue;
        for (int n = 1 + int(rng() % 3); n > 0; --n) place(kWhite[rng() % (sizeof(kWhite) - 1)]);
        for (int n = int(rng() % 3); n > 0; --n) place(kBlack[rng() % (sizeof(kBlack) - 1)]);
        const std::string placement = PlacementText(board);
        if (!brute_force::InCheck(brute_force::ParsePlacement(placement), false)) return placement;
    }
}

class RandomPositions : public ::testing::TestWithParam<int> {};

TEST_P(RandomPositions, KeysAgreeWithTheBruteForce) {
    const int moves = GetParam();
    std::mt19937 rng(20261217u + unsigned(moves));
    const int count = moves <= 2 ? 600 : moves == 3 ? 200 : 40;
    int withKeys = 0;
    for (int i = 0; i < count; ++i) {
        const std::string placement = RandomPlacement(rng);
        std::set<std::string> expected;
        for (const std::string& key : brute_force::FindKeys(placement, moves)) expected.insert(key);
        TTestWindow window;
        auto problem = MakeProblem(placement, moves);
        problem->PrepareForSolving(0);
        EXPECT_EQ(UciSet(Solve(*problem, &window)), expected) << placement << " #" << moves;
        withKeys += !expected.empty();
    }
    EXPECT_GT(withKeys, 0); // the sample holds some real problems
}

INSTANTIATE_TEST_SUITE_P(Mates, RandomPositions, ::testing::Values(1, 2, 3, 4));

// Long problems (the temporary register is probed and filled from 11 plies
// on) with little material, where the brute force stays cheap. One position
// of each set per instance, drawn from one stream: the slowest solves run in
// parallel processes.
constexpr const char* kLittleMaterialSets[] = {"KQk", "KRk", "KRkp", "KQkp", "KBBk"};

std::string LittleMaterialPlacement(std::mt19937& rng, const std::string& set) {
    for (;;) {
        char board[64] = {};
        for (char piece : set) {
            int sq;
            do sq = int(rng() % 64);
            while (board[sq] || (piece == 'p' && (sq < 8 || sq >= 56)));
            board[sq] = piece;
        }
        int wk = 0, bk = 0;
        for (int sq = 0; sq < 64; ++sq) {
            if (board[sq] == 'K') wk = sq;
            if (board[sq] == 'k') bk = sq;
        }
        if (std::abs(wk % 8 - bk % 8) <= 1 && std::abs(wk / 8 - bk / 8) <= 1) continue;
        const std::string placement = PlacementText(board);
        if (!brute_force::InCheck(brute_force::ParsePlacement(placement), false)) return placement;
    }
}

class LongMatesWithLittleMaterial : public ::testing::TestWithParam<int> {};

TEST_P(LongMatesWithLittleMaterial, KeysAgreeWithTheBruteForce) {
    const int index = GetParam();
    std::mt19937 rng(61217u);
    std::string placement;
    for (int i = 0; i <= index; ++i)
        placement = LittleMaterialPlacement(rng, kLittleMaterialSets[i]);
    std::set<std::string> expected;
    for (const std::string& key : brute_force::FindKeys(placement, 6)) expected.insert(key);
    TTestWindow window;
    auto problem = MakeProblem(placement, 6);
    problem->PrepareForSolving(0);
    EXPECT_EQ(UciSet(Solve(*problem, &window)), expected) << placement << " #6";
}

INSTANTIATE_TEST_SUITE_P(Sets, LongMatesWithLittleMaterial,
                         ::testing::Range(0, int(std::size(kLittleMaterialSets))));

} // namespace

// A regression run asks nothing when the engine wants another thread count:
// it takes the count the engine asks for.
TEST_F(SolveProblemRegression, ThreadCountRequestIsAcceptedWithoutAQuestion) {
    TTestWindow window;
    window.m_bAnswer = false; // a question would keep the count
    auto problem = MakeProblem(kLongNineMover, 9, true, 1, 255);
    // The user's thread count, as the window's start sets it.
    problem->m_nThreadsRequested = 3;
    const int scale = TimingScale();
    std::thread stopper([&problem, scale] {
        std::this_thread::sleep_for(milliseconds(300 * scale));
        problem->RequestOutsideStop();
    });
    std::vector<TChessMove> result;
    g_bAlive = true;
    SolveProblem(*problem, result, &window, nullptr, false, nullptr, nullptr, 0, 1, IsAlive);
    stopper.join();
    problem->SpendStopAtSolveEnd();
    EXPECT_TRUE(window.m_questions.empty());
    EXPECT_TRUE(problem->m_bThreadRequestMade) << "the engine asked for no other count";
    EXPECT_NE(problem->m_nThreadSlots, 3) << "the requested count was not taken";
}
