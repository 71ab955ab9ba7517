#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QMessageBox>
#include <QMetaObject>
#include <QThread>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <utility>
#include <vector>
#include <regex>
#include <string>
#include <thread>
#include <unistd.h>

#include "board/chessboard.h"
#include "gui/board_commands.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/problem_files.h"
#include "gui/regression_test.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/settings.h"
#include "platform/file_ops.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/problem_file.h"
#include "problem/sort_indications.h"
#include "problem/tags_variants.h"
#include "platform/gui_log.h"
#include "problem/text_utils.h"
#include "precalc/global_register.h"
#include "support/test_position.h"
#include "window_state_reset.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Problems of the sample file (#2 and #3); number 11's stored key is altered
// (its key is Ra1-a7), and number 1 needs precalculated data that no test
// machine holds.
constexpr const char* kProblems = R"(UTF-8

1 #2 AllSolutions Requires Q
{
	Description: Needs data
	FEN: 2k5/8/8/8/8/8/1Q6/R3K3
	Answer:  Ra1-a7
}

7 #2 AllSolutions
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
	Answer:  Kf6-f7
}

11 #2 AllSolutions
{
	Description: Single rook key, stored wrongly
	FEN: 2k5/8/8/8/8/8/1Q6/R3K3
	Answer:  Ra1-a6
}

19 #3 AllSolutions
{
	Description: Pawn key with promotion to follow
	FEN: 7k/5K2/6P1/8/8/8/8/8
	Answer:  g6-g7
}

21 #3 AllSolutions
{
	Description: Three king keys
	FEN: 7k/8/8/6K1/8/8/8/R7
	Answer:  Kg5-h6,  Kg5-g6,  Kg5-f6
}
)";

class RegressionTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_previousDirectory = fs::current_path();
        m_previousStartup = GetStartupDirectory();
        m_dir = fs::temp_directory_path() / ("quorvane_regression_" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
        SetStartupDirectory(m_dir);
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        OpenFile(kProblems);
        m_nSavedLimit = g_nSolveTimeLimit.load();
    }
    void OpenFile(const char* text) {
        ResetWindowState();
        {
            std::ofstream(m_dir / "problems.cp") << text;
        }
        TMainWindowState& state = WindowState();
        LoadProblemFile(m_dir / "problems.cp", state.m_collection.m_problems, false);
        state.m_collection.m_path = (m_dir / "problems.cp").wstring();
        SetCurrentProblemByNumber(state.m_collection.m_problems.begin()->first);
        ShowProblem(CurrentProblem()->m_pStartPosition, false, true);
    }
    void TearDown() override {
        g_bRegressionTestRunning = false;
        if (m_thread.joinable()) m_thread.join();
        ResetWindowState();
        g_pWindowHost.store(nullptr);
        g_nSolveTimeLimit = m_nSavedLimit;
        fs::current_path(m_previousDirectory);
        SetStartupDirectory(m_previousStartup);
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Runs the test to its end (at most a minute).
    void RunTest(bool bQuick, bool bMirror = false) {
        g_bRegressionTestRunning = true;
        StartRegressionTestThread(m_thread, bMirror, bQuick);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (g_bRegressionTestRunning.load() && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ASSERT_FALSE(g_bRegressionTestRunning.load()) << "the test did not end";
        m_thread.join();
    }

    THeadlessWindowHost m_host{false};
    fs::path m_dir, m_previousDirectory, m_previousStartup;
    std::thread m_thread;
    int32_t m_nSavedLimit = -1;
};

TEST_F(RegressionTest, LogsOkAndFailedLinesAndSkipsProblemsWithoutData) {
    g_nSolveTimeLimit = -1;
    RunTest(true);
    const std::string log = ReadText(m_dir / "RegressionTest.log");
    // The first problem is skipped, the others are solved in number order.
    const std::regex expected(
        "^Requires clause not satisfied\n"
        "\\[[^\\]\n]*\\] Test #7 M0 ok \\(\\d+ msec\\)\\.\n"
        "\\[[^\\]\n]*\\] Test #11 M0 failed:\n\tfound:\n\n1\\. R?a1-a7\n\tshould be:\n\n1\\. R?a1-a6\n"
        "\\[[^\\]\n]*\\] Test #19 M0 ok \\(\\d+ msec\\)\\.\n"
        "\\[[^\\]\n]*\\] Test #21 M0 ok \\(\\d+ msec\\)\\.\n$");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
    // The thread has ended and given back what it changed.
    EXPECT_FALSE(g_bRegressionThreadAlive.load());
    EXPECT_EQ(g_nSolveTimeLimit.load(), -1);
    for (const auto& [number, problem] : WindowState().m_collection.m_problems) {
        EXPECT_EQ(problem->m_bMirrored, 0) << number;
        EXPECT_EQ(problem->m_description.rfind(L"Mirror: ", 0), std::wstring::npos) << number;
    }
}

constexpr const char* kMirrorProblems = R"(UTF-8

7 #2 AllSolutions MirrorOnly
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
	Answer:  Kf6-f7
}

11 #2 AllSolutions
{
	Description: Single rook key
	FEN: 2k5/8/8/8/8/8/1Q6/R4K2
	Answer:  Ra1-a7
}

19 #3 AllSolutions NoMirror
{
	Description: Pawn key with promotion to follow
	FEN: 7k/5K2/6P1/8/8/8/8/8
	Answer:  g6-g7
}
)";

TEST_F(RegressionTest, MirrorRunsFollowTheMirrorOptionsAndRestoreTheProblems) {
    OpenFile(kMirrorProblems);
    std::map<int, std::pair<std::vector<uint8_t>, std::wstring>> before;
    for (const auto& [number, problem] : WindowState().m_collection.m_problems)
        before[number] = {std::vector<uint8_t>(problem->m_pStartPosition->m_aSquares,
                                               problem->m_pStartPosition->m_aSquares + 64),
                          problem->m_description};
    RunTest(false, true);
    const std::string log = ReadText(m_dir / "RegressionTest.log");
    // The mirrored keys are expected in the mirror run (Kc6-c7, Rh1-h7).
    const std::regex expected(
        "^\\[[^\\]\n]*\\] Test #7 M1 ok \\(\\d+ msec\\)\\.\n"
        "\\[[^\\]\n]*\\] Test #11 M0 ok \\(\\d+ msec\\)\\.\n"
        "\\[[^\\]\n]*\\] Test #11 M1 ok \\(\\d+ msec\\)\\.\n"
        "\\[[^\\]\n]*\\] Test #19 M0 ok \\(\\d+ msec\\)\\.\n$");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
    for (const auto& [number, problem] : WindowState().m_collection.m_problems) {
        EXPECT_EQ(std::vector<uint8_t>(problem->m_pStartPosition->m_aSquares,
                                       problem->m_pStartPosition->m_aSquares + 64),
                  before[number].first)
            << number;
        EXPECT_EQ(problem->m_description, before[number].second) << number;
        EXPECT_EQ(problem->m_bMirrored, 0) << number;
    }
}

// Positions with castling possibilities are left out of the mirror runs
// (their image could not castle): problem 1 is solved once, and problem 5,
// mirror only with a castling in its main variant, not at all. Both come
// back unchanged.
constexpr const char* kCastlingProblems = R"(UTF-8

1 #2 AllSolutions
//!VARIANTS
//!{Main variant} Ra1-a7 Kc8-d8 Qb2-b8
//!ENDVARIANTS
{
	Description: White may castle
	FEN: 2k5/8/8/8/8/8/1Q6/R3K3
}

5 #2 AllSolutions MirrorOnly GUICHECKBESTDEFENCE 1
//!VARIANTS
//!{Main variant} Qa1-f6 0-0 Qf6-f8
//!ENDVARIANTS
{
	Description: Castling in the main variant
	FEN: 4k2r/8/4K3/8/8/8/R7/Q7
}
)";

TEST_F(RegressionTest, MirrorRunsLeaveOutPositionsWithCastlingPossibilities) {
    OpenFile(kCastlingProblems);
    std::map<int, std::pair<std::vector<uint8_t>, std::wstring>> before;
    std::map<int, TProblemVariant> variants;
    for (const auto& [number, problem] : WindowState().m_collection.m_problems) {
        before[number] = {std::vector<uint8_t>(problem->m_pStartPosition->m_aSquares,
                                               problem->m_pStartPosition->m_aSquares + 64),
                          problem->m_description};
        ASSERT_NE(problem->GetMainVariant(), nullptr) << number;
        variants[number] = *problem->GetMainVariant();
    }
    RunTest(false, true);
    const std::string log = ReadText(m_dir / "RegressionTest.log");
    EXPECT_TRUE(std::regex_match(log, std::regex("^\\[[^\\]\n]*\\] Test #1 M0 ok \\(\\d+ msec\\)\\.\n$"))) << log;
    EXPECT_EQ(log.find("failed"), std::string::npos) << log;
    for (const auto& [number, problem] : WindowState().m_collection.m_problems) {
        SCOPED_TRACE(number);
        EXPECT_EQ(std::vector<uint8_t>(problem->m_pStartPosition->m_aSquares,
                                       problem->m_pStartPosition->m_aSquares + 64),
                  before[number].first);
        EXPECT_EQ(problem->m_description, before[number].second);
        EXPECT_EQ(problem->m_bMirrored, 0);
        const TProblemVariant* main = problem->GetMainVariant();
        ASSERT_NE(main, nullptr);
        ASSERT_EQ(main->m_moves.size(), variants[number].m_moves.size());
        for (size_t i = 0; i < main->m_moves.size(); ++i) {
            EXPECT_EQ(main->m_moves[i].m_sText, variants[number].m_moves[i].m_sText) << i;
            EXPECT_TRUE(IsSameMove(main->m_moves[i].m_move, variants[number].m_moves[i].m_move)) << i;
        }
    }
}

// Without an answer the main variant is the reference of the result line:
// the mirror run is judged by its image (Rh1-h7), as the answer is, and the
// variant comes back as it was.
constexpr const char* kMainVariantProblem = R"(UTF-8

3 #2 AllSolutions
//!VARIANTS
//!{Main variant} Ra1-a7 Kc8-d8 Qb2-b8
//!ENDVARIANTS
{
	Description: Single rook key in the main variant
	FEN: 2k5/8/8/8/8/8/1Q6/R4K2
}
)";

TEST_F(RegressionTest, AMirrorRunIsJudgedByTheMirroredMainVariant) {
    OpenFile(kMainVariantProblem);
    TChessProblem& problem = *WindowState().m_collection.m_problems.at(3);
    ASSERT_NE(problem.GetMainVariant(), nullptr);
    const TProblemVariant before = *problem.GetMainVariant();
    RunTest(false, true);
    const std::string log = ReadText(m_dir / "RegressionTest.log");
    const std::regex expected(
        "^\\[[^\\]\n]*\\] Test #3 M0 ok \\(\\d+ msec\\)\\.\n"
        "\\[[^\\]\n]*\\] Test #3 M1 ok \\(\\d+ msec\\)\\.\n$");
    EXPECT_TRUE(std::regex_match(log, expected)) << log;
    const TProblemVariant* main = problem.GetMainVariant();
    ASSERT_NE(main, nullptr);
    ASSERT_EQ(main->m_moves.size(), before.m_moves.size());
    for (size_t i = 0; i < before.m_moves.size(); ++i)
        EXPECT_TRUE(IsSameMove(main->m_moves[i].m_move, before.m_moves[i].m_move)) << i;
}

// The status after a mirror run is that run's result (its key Kc6-c7),
// also once the diagram is shown again; the log holds both runs.
TEST_F(RegressionTest, AfterAMirrorRunTheStatusIsThatRunsResult) {
    for (const char* options : {"", " MirrorOnly"}) {
        SCOPED_TRACE(options);
        const std::string file = std::string("UTF-8\n\n7 #2 AllSolutions") + options +
                                 "\n{\n\tDescription: King key with a threat\n\tFEN: 7k/8/5K2/8/8/8/8/6R1\n"
                                 "\tAnswer:  Kf6-f7\n}\n";
        OpenFile(file.c_str());
        fs::remove(m_dir / "RegressionTest.log");
        SetStatusMessage(L"status before the test");
        RunTest(false, true);
        EXPECT_NE(ReadText(m_dir / "RegressionTest.log").find("Test #7 M1 ok"), std::string::npos);
        const std::wstring status = GetStatusMessage();
        EXPECT_EQ(status.rfind(L"Kc6-c7 (", 0), 0u) << WideToUtf8(status);
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown, CurrentProblem()->m_pStartPosition);
        EXPECT_EQ(shown->m_aSquares[SquareOf(5, 5)], WK);
    }
}

// The main-variant checks reach entry 2d of a check depth d (the variant's
// entry 3, Kh7-h8, is no move Black has) and log the first difference. The
// expected move is marked as taking only on an occupied square (b5-c6, as an
// en passant would be written); the found one's mark is the board's.
TEST_F(RegressionTest, MainVariantChecksStopAtTheCheckDepthAndLogTheFirstDifference) {
    struct TCase {
        const char* header;
        const char* fen;
        const char* variant;
        const char* failure; // empty: every check passes
    } const cases[] = {
        {"19 #3 GUICHECK 1", "7k/5K2/6P1/8/8/8/8/8", "g6-g7 Kh8-h7 g7-g8Q Kh7-h8 Qg8-g6", ""},
        {"19 #3 GUICHECK 2", "7k/5K2/6P1/8/8/8/8/8", "g6-g7 Kh8-h7 g7-g8Q Kh7-h8 Qg8-g6",
         "Failed: Error in best defence:\n\nexpected Kh7-h8\nfound Kh7-h6\n"},
        {"7 #2 GUICHECK 1", "7k/8/5K2/1P6/8/8/8/6R1", "Kf6-f7 Kh8-h7 b5-c6",
         "Failed: Error in auxMate:\n\nexpected b5-c6\nfound Rg1-h1\n"},
    };
    g_nSolveTimeLimit = -1;
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.header);
        const std::string file = std::string("UTF-8\n\n") + c.header + "\n//!VARIANTS\n//!{Main variant} " + c.variant +
                                 "\n//!ENDVARIANTS\n{\n\tDescription: Main variant checks\n\tFEN: " + c.fen + "\n}\n";
        OpenFile(file.c_str());
        fs::remove(m_dir / "RegressionTest.log");
        RunTest(false);
        const std::string log = ReadText(m_dir / "RegressionTest.log");
        EXPECT_NE(log.find(" M0 ok ("), std::string::npos) << log;
        const size_t failed = log.find("Failed: ");
        if (*c.failure == 0) {
            EXPECT_EQ(failed, std::string::npos) << log;
        } else {
            ASSERT_NE(failed, std::string::npos) << log;
            EXPECT_EQ(log.substr(failed), c.failure) << log;
        }
    }
}

TEST_F(RegressionTest, ClearedFlagStopsTheTestBeforeTheNextProblem) {
    // Cleared before the thread looks at the first problem: nothing is solved.
    g_bRegressionTestRunning = false;
    StartRegressionTestThread(m_thread, true, false);
    m_thread.join();
    EXPECT_FALSE(fs::exists(m_dir / "RegressionTest.log"));
    EXPECT_FALSE(g_bRegressionThreadAlive.load());
}

} // namespace

namespace {

constexpr const char* kRookProblem = R"(UTF-8

7 #2 AllSolutions Requires R
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
	Answer:  Kf6-f7
}
)";

// Rook data left part-way by a stopped generation: the unattended test
// writes the warning to "chessGUI.log" instead of waiting on a box, and
// the box is still due once the test is over.
TEST_F(RegressionTest, UnfinishedDataAreLoggedWithoutABox) {
    // Data another test loaded, or found missing, from its own folder would
    // serve the test in place of this folder's.
    g_globalRegisterSet.ReleaseRegisters(false);
    fs::create_directories(m_dir / "Precalc");
    std::ofstream(m_dir / "Precalc" / "R.precalc", std::ios::binary) << std::string(64, '\x7f');
    std::ofstream(m_dir / "Precalc" / "R.precalc.iter", std::ios::binary).write("\4\0\0\0", 4);
    SetGuiLogPath(m_dir / "chessGUI.log");
    ForgetPostedNotices();
    OpenFile(kRookProblem);
    g_nSolveTimeLimit = -1;
    RunTest(true);
    const std::wstring warning = L"Dane dla pozycji typu R wygl\u0105daj\u0105 na nie do ko\u0144ca wygenerowane.";
    auto boxes = [&] {
        size_t n = 0;
        for (const THeadlessWindowHost::TEvent& e : m_host.Events())
            n += e.m_text.find(warning) != std::wstring::npos;
        return n;
    };
    EXPECT_EQ(boxes(), 0u);
    const std::string log = ReadText(m_dir / "chessGUI.log");
    EXPECT_NE(log.find(WideToUtf8(warning)), std::string::npos) << log;
    // The unfinished data do not serve the problem's clause.
    EXPECT_EQ(ReadText(m_dir / "RegressionTest.log"), "Requires clause not satisfied\n");

    // Outside the test the user is told once.
    for (int visit = 0; visit < 2; ++visit) {
        g_globalRegisterSet.ReleaseRegisters(false);
        testing_support::TestPosition position("7k/8/8/8/8/8/8/KR6", 9);
        TGlobalRegisterHolder held(GetGlobalRegister(&*position));
    }
    EXPECT_EQ(boxes(), 1u);
    SetGuiLogPath(m_previousStartup / "chessGUI.log");
    ForgetPostedNotices();
}

} // namespace

namespace {

constexpr const char* kSyzygyProblem = R"(UTF-8

7 #2 AllSolutions RequiresSyzygy
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
	Answer:  Kf6-f7
}
)";

// The placeholder a running or failed query leaves in the cache is no
// answer: the problem is skipped, not solved.
TEST_F(RegressionTest, PlaceholderTablebaseAnswerDoesNotCoverAProblem) {
    OpenFile(kSyzygyProblem);
    const int16_t savedLevels = LichessLevels.load();
    LichessLevels = 1;
    const TChessboard& start = *WindowState().m_collection.m_problems.begin()->second->m_pStartPosition;
    {
        std::lock_guard<std::mutex> lock(g_liChessAnswersLock);
        g_liChessAnswers[LiChessKey(start, 0)] = std::make_shared<const TLiChessAnswer>(LiChessPlaceholderAnswer());
    }
    ASSERT_NE(FindLiChessAnswer(&start), nullptr);
    g_nSolveTimeLimit = -1;
    RunTest(true);
    LichessLevels = savedLevels;
    ClearLiChessAnswerMap();
    EXPECT_EQ(ReadText(m_dir / "RegressionTest.log"), "RequiresSyzygy not satisfied\n");
}

} // namespace

namespace {

// The window's host as the program has it: what another thread asks of the
// window runs on the GUI thread (Invoke waits for it), served while the test
// pumps the events.
class TGuiThreadHost : public THeadlessWindowHost {
public:
    using THeadlessWindowHost::THeadlessWindowHost;
    void Invoke(std::function<void()> task) override {
        if (!task) return;
        if (IsGuiThread()) task();
        else QMetaObject::invokeMethod(QCoreApplication::instance(), task, Qt::BlockingQueuedConnection);
    }
    void Post(std::function<void()> task) override {
        if (!task) return;
        if (IsGuiThread()) task();
        else QMetaObject::invokeMethod(QCoreApplication::instance(), task, Qt::QueuedConnection);
    }
    bool IsGuiThread() const override {
        return QThread::currentThread() == QCoreApplication::instance()->thread();
    }
};

constexpr const char* kTwoProblems = R"(UTF-8

7 #2 AllSolutions
{
	Description: King key with a threat
	FEN: 7k/8/5K2/8/8/8/8/6R1
	Answer:  Kf6-f7
}

19 #3 AllSolutions
{
	Description: Pawn key with promotion to follow
	FEN: 7k/5K2/6P1/8/8/8/8/8
	Answer:  g6-g7
}
)";

// The test shows every problem of the file, and while it runs a change of
// problem drops the changes unasked: the current problem's unsaved change
// (a shifted position, a sort indication) is asked about before the test
// starts. Cancel starts nothing and keeps the change; No drops it and Yes
// saves it, as a change of problem would, and the test runs.
TEST_F(RegressionTest, TheCurrentProblemsChangesAreAskedAboutBeforeTheTest) {
    const std::wstring changesQuestion = L"There are changes in the current problem.\nDo you want to save them?";
    struct TCase {
        int command;
        bool shift; // else a sort indication
        int answer;
    } const cases[] = {
        {184, true, QMessageBox::Cancel}, {215, false, QMessageBox::Cancel}, {215, true, QMessageBox::No},
        {184, false, QMessageBox::No},    {184, true, QMessageBox::Yes},     {215, false, QMessageBox::Yes},
    };
    TGuiThreadHost host(false);
    g_pWindowHost.store(&host);
    const int32_t language = LanguageId.load();
    LanguageId = 1;
    g_nSolveTimeLimit = -1;
    const fs::path file = m_dir / "problems.cp";
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << (c.shift ? " shift " : " sort ") << c.answer);
        ResetWindowState();
        std::ofstream(file) << kTwoProblems;
        fs::remove(m_dir / "RegressionTest.log");
        auto window = std::make_unique<TMainWindow>();
        std::vector<QString> asked;
        TMainWindow::s_messageBoxHook = [&](const QString& text, const QString&, int, int) {
            asked.push_back(text);
            if (text.toStdWString() == changesQuestion) return c.answer;
            return int(text.startsWith("Regression tests are usually") ? QMessageBox::No : QMessageBox::Yes);
        };
        OpenProblemFile(*window, file.wstring(), false);
        ASSERT_EQ(WindowState().m_collection.m_path, file.wstring());
        window->m_commandBindings.navigateToProblem(19, true, true, true);
        TChessProblem& problem = *CurrentProblem();
        ASSERT_EQ(problem.m_nNumber, 19u);
        if (c.shift) ShiftPositionCommand(-1);
        else ParseSortIndications(problem.m_sortIndications, "1. g6-g7");
        ASSERT_TRUE(IsProblemModified());
        const std::vector<uint8_t> changed(problem.m_pStartPosition->m_aSquares,
                                           problem.m_pStartPosition->m_aSquares + 64);
        const std::string changedText = SortIndicationsToText(problem.m_sortIndications);
        asked.clear();

        window->OnCommand(c.command);
        // Not asserted: a test that started must be waited for.
        EXPECT_EQ(asked.size(), 2u);
        EXPECT_EQ(asked.back().toStdWString(), changesQuestion);
        if (c.answer == QMessageBox::Cancel) {
            EXPECT_FALSE(g_bRegressionTestRunning.load());
            EXPECT_FALSE(g_bRegressionThreadAlive.load());
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while ((g_bRegressionTestRunning.load() || g_bRegressionThreadAlive.load()) &&
               std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_FALSE(g_bRegressionThreadAlive.load()) << "the test did not end";
        StopRegressionTestAndWait();

        const std::string log = ReadText(m_dir / "RegressionTest.log");
        const std::string saved = ReadText(file);
        TChessProblem& after = *WindowState().m_collection.m_problems.at(19);
        const std::vector<uint8_t> squares(after.m_pStartPosition->m_aSquares, after.m_pStartPosition->m_aSquares + 64);
        const std::string indications = SortIndicationsToText(after.m_sortIndications);
        if (c.answer == QMessageBox::Cancel) {
            // Nothing ran, and the change is still there to be saved.
            EXPECT_TRUE(log.empty()) << log;
            EXPECT_EQ(CurrentProblem(), &after);
            EXPECT_TRUE(IsProblemModified());
            EXPECT_EQ(squares, changed);
            EXPECT_EQ(indications, changedText);
        } else {
            EXPECT_NE(log.find("Test #7 M0 ok"), std::string::npos) << log;
            EXPECT_NE(log.find("Test #19 M0 "), std::string::npos) << log;
            const bool kept = c.answer == QMessageBox::Yes;
            EXPECT_EQ(c.shift ? squares == changed : indications == changedText, kept);
            EXPECT_FALSE(IsProblemModified());
            EXPECT_EQ(saved.find("FEN: 7k/5K2/6P1/8/8/8/8/8") == std::string::npos, kept && c.shift) << saved;
            EXPECT_EQ(saved.find("g6-g7") != saved.rfind("g6-g7"), kept && !c.shift) << saved;
        }
        TMainWindow::s_messageBoxHook = nullptr;
        window.reset();
    }
    LanguageId = language;
    g_pWindowHost.store(&m_host);
}

} // namespace
