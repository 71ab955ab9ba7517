// Black's defence from a position reached on the board: the thread run with a
// headless host, the register-judging members and the repetition test.
#include <gtest/gtest.h>

#include <chrono>
#include <initializer_list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "../support/problem_solving.h"
#include "../support/registered_position.h"
#include "../support/test_position.h"
#include "board/chessboard.h"
#include "gui/black_defence.h"
#include "gui/commands.h"
#include "gui/solving_commands.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/move_entry.h"
#include "problem/move_notation.h"
#include "problem/text_utils.h"
#include "register/temporary_register.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "window_state_reset.h"

namespace {

// A #2 whose key Qh5-a5 leaves Black no defence: every reply is mated at once.
const char* const kTwoMover = "2brrb2/8/p7/7Q/1p1kpPp1/1P1pN1K1/3P4/8";

class BlackDefenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_pWindowHost.store(&m_host);
        m_savedLanguage = LanguageId.load();
        LanguageId = 1;
        g_bRegressionTestRunning = true; // short pauses while the reply is played
    }
    void TearDown() override {
        EXPECT_TRUE(WaitForNoQuery()) << "a tablebase query still runs";
        TMainWindowState& state = WindowState();
        state.m_pShownPosition.store(nullptr);
        {
            std::lock_guard<std::mutex> guard(state.m_foundMovesLock);
            state.m_foundMoves.clear();
        }
        SetProblemSolving(false, 1);
        SetCurrentProblem(state.m_collection.m_problems.end());
        state.m_collection.Clear();
        g_bRegressionTestRunning = false;
        LanguageId = m_savedLanguage;
        g_pWindowHost.store(nullptr);
    }
    // The problem made current and the board showing the position after
    // White's first move.
    TChessboard* Reach(const std::string& placement, int moves, const char* whiteMove) {
        m_problem = testing_support::MakeProblem(placement, moves, false);
        WindowState().m_collection.m_problems[1] = m_problem;
        SetCurrentProblemByNumber(1);
        TChessboard* start = m_problem->m_pStartPosition;
        ShowProblem(start, false, true);
        TChessboard* reached = MakeMove(*start, whiteMove);
        EXPECT_NE(reached, nullptr);
        if (reached) ShowProblem(reached, false, true);
        return reached;
    }
    THeadlessWindowHost m_host;
    std::shared_ptr<TChessProblem> m_problem;
    int32_t m_savedLanguage = 1;
};

std::string Status() {
    const std::wstring w = GetStatusMessage();
    return std::string(w.begin(), w.end());
}

TEST_F(BlackDefenceTest, ThreadShowsBestLookingReplyOrRefutation) {
    struct TCase {
        const char* whiteMove;
        const char* expectedStart;
    } const cases[] = {
        {"Qh5-a5", "Not found any defence against mate. The best looks: "},
        {"Qh5-h1", "Mate in the requested stipulation was refuted with: "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.whiteMove);
        TChessboard* reached = Reach(kTwoMover, 2, c.whiteMove);
        ASSERT_NE(reached, nullptr);
        g_bBlackDefenceSingle = 1;
        m_host.m_nErasingRepaints = 0;
        BlackDefenceThreadProc();
        const std::string status = Status();
        EXPECT_EQ(status.rfind(c.expectedStart, 0), 0u) << status;
        // The new status text redraws the progress area, not the whole window.
        EXPECT_EQ(m_host.m_nErasingRepaints.load(), 0);
        // The reply was played: the board shows a position one ply further.
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->m_pParent, reached);
        EXPECT_EQ(shown->m_shPliesLeft, reached->m_shPliesLeft - 1);
        EXPECT_EQ(g_nBlackDefenceThreads.load(), 0);
        EXPECT_EQ(g_bCurrentProblemAnalysed.load(), 0);
        if (std::string(c.whiteMove) == "Qh5-a5") {
            // White mates at once after the shown reply.
            TChessboard after = *shown;
            EXPECT_TRUE(after.HasMateInOne());
        }
        TearDown();
        SetUp();
    }
}

// The board's move list may be painted as soon as the reply stands on the
// board: the analysed flag is down before the second pause of the reply.
TEST_F(BlackDefenceTest, AnalysedFlagFallsWhenTheReplyIsMade) {
    TChessboard* reached = Reach(kTwoMover, 2, "Qh5-h1");
    ASSERT_NE(reached, nullptr);
    g_bBlackDefenceSingle = 1;
    g_bRegressionTestRunning = false; // the 800 ms pauses
    std::thread thread(BlackDefenceThreadProc);
    bool seen = false;
    uint8_t analysed = 1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!seen && std::chrono::steady_clock::now() < until) {
        const TChessboard* shown = WindowState().m_pShownPosition.load();
        // In the second pause: the reply is on the board, its animation runs.
        if (g_nMoveAnimations.load() == 1 && g_bFoundMoveShowing.load() == 0 && shown && shown->m_pParent == reached) {
            analysed = g_bCurrentProblemAnalysed.load();
            seen = g_nMoveAnimations.load() == 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    thread.join();
    g_bRegressionTestRunning = true;
    ASSERT_TRUE(seen);
    EXPECT_EQ(analysed, 0);
}

// The reply of an analysis whose problem is no longer shown is announced in
// a box, after a stop too; only while the program quits no box comes.
TEST_F(BlackDefenceTest, ReplyForAProblemNoLongerShownIsAnnouncedAfterAStopToo) {
    const struct {
        bool m_bStopped, m_bQuitting, m_bBox;
    } cases[] = {{false, false, true}, {true, false, true}, {true, true, false}};
    for (const auto& c : cases) {
        TChessboard* reached = Reach(kTwoMover, 2, "Qh5-h1");
        ASSERT_NE(reached, nullptr);
        SetCurrentProblem(WindowState().m_collection.m_problems.end());
        TBlackDefenceAnswer answer;
        answer.m_moves = {TChessMove{SquareOf(3, 7), SquareOf(3, 4), 0, 0}}; // Rd8-d5
        answer.m_bStopped = c.m_bStopped;
        g_bQuitStopsSolves = c.m_bQuitting ? 1 : 0;
        const size_t before = m_host.Events().size();
        EXPECT_FALSE(ReportBlackDefence(*m_problem, 1, *reached, answer));
        g_bQuitStopsSolves = 0;
        const auto events = m_host.Events();
        if (c.m_bBox) {
            ASSERT_EQ(events.size(), before + 1) << c.m_bStopped;
            EXPECT_EQ(events.back().m_caption, L"Thread looking for black's defence in problem 1 has completed "
                                               L"successfully.");
            EXPECT_EQ(events.back().m_text.rfind(L"The following moves have been found:", 0), 0u);
        } else {
            EXPECT_EQ(events.size(), before);
        }
        // The reply stands on the problem's own position.
        ASSERT_NE(m_problem->m_pCurrentPosition, nullptr);
        EXPECT_EQ(m_problem->m_pCurrentPosition->m_pParent, reached);
        TearDown();
        SetUp();
    }
}

// The equivalent moves follow the reply shown (the first entry); from the
// second one shown on, the entry at the separator index (the replies after
// which only the threat mates) is set off by " | ". The data's replies
// are listed the same way, without a separator.
TEST_F(BlackDefenceTest, EquivalentMovesFollowTheShownReplyAndTheSeparator) {
    TChessboard* reached = Reach(kTwoMover, 2, "Qh5-h1");
    ASSERT_NE(reached, nullptr);
    auto annotated = [](std::initializer_list<const char*> texts) {
        std::vector<TAnnotatedMove> moves;
        for (const char* text : texts) moves.push_back(TAnnotatedMove{TChessMove{0, 1, 0, 0}, text});
        return moves;
    };
    std::vector<TAnnotatedMove> ranked = annotated({"Rd8-d5", "Re8-e5", "Bf8-c5", "Bc8-f5"});
    std::vector<TAnnotatedMove> alone = annotated({"Rd8-d5"});
    std::vector<TAnnotatedMove> data = annotated({"Rd8-d5", "Re8-e5", "Bf8-c5"});
    struct TCase {
        std::vector<TAnnotatedMove>* equivalent;
        std::vector<TAnnotatedMove>* data;
        int16_t dataValue;
        uint8_t separator;
        const wchar_t* tail; // the text from its first line break on
    } const cases[] = {
        {&ranked, nullptr, -1, 255, L"\nEquivalent moves: Re8-e5, Bf8-c5, Bc8-f5"},
        {&ranked, nullptr, -1, 3, L"\nEquivalent moves: Re8-e5, Bf8-c5 | Bc8-f5"},
        {&ranked, nullptr, -1, 1, L"\nEquivalent moves: Re8-e5, Bf8-c5, Bc8-f5"},
        {&alone, nullptr, -1, 255, L""},
        {&ranked, &data, 3, 2, L"\nEquivalent moves: Re8-e5, Bf8-c5"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dataValue << " " << int(c.separator) << " " << c.equivalent->size());
        TBlackDefenceAnswer answer;
        answer.m_moves = {TChessMove{SquareOf(3, 7), SquareOf(3, 4), 0, 0}}; // Rd8-d5
        answer.m_pEquivalent = c.equivalent;
        answer.m_pData = c.data;
        answer.m_shDataValue = c.dataValue;
        answer.m_nSeparator = c.separator;
        answer.m_nResult = 1;
        const std::wstring text = FormatBlackDefenceText(*reached, answer);
        const size_t lineBreak = text.find(L'\n');
        EXPECT_EQ(lineBreak == std::wstring::npos ? std::wstring() : text.substr(lineBreak), c.tail)
            << WideToUtf8(text);
    }
}

// The progress panel's context of an earlier run is dropped at the start,
// as every analysis of the window does.
TEST_F(BlackDefenceTest, EntryDropsTheProgressContextOfAnEarlierRun) {
    TChessboard* reached = Reach(kTwoMover, 2, "Qh5-a5");
    ASSERT_NE(reached, nullptr);
    static TSearchThreadData earlier{};
    g_pPanelContext.store(&earlier);
    g_bBlackDefenceSingle = 1;
    BlackDefenceThreadProc();
    EXPECT_NE(g_pPanelContext.load(), &earlier);
    g_pPanelContext.store(nullptr);
}

// The window moved to another problem between the start and the thread's
// first step: the thread leaves that problem and its board alone.
TEST_F(BlackDefenceTest, ThreadWorksOnlyOnTheProblemItWasStartedFor) {
    TChessboard* reached = Reach(kTwoMover, 2, "Qh5-h1");
    ASSERT_NE(reached, nullptr);
    auto started = testing_support::MakeProblem(kTwoMover, 2, false);
    auto record = std::make_shared<TSolverThreadRecord>();
    record->m_kind = TSolverThreadKind::BlackDefence;
    record->m_nNumber = 2;
    record->m_pProblem = started.get();
    record->m_keepAlive = started;
    record->m_pfnProc = &BlackDefenceThreadProc;
    m_problem->m_nNodeCount.store(12345);
    g_bBlackDefenceSingle = 1;
    ASSERT_TRUE(StartSolverThread(record, size_t(8) << 20, 1));
    record.reset();
    for (int i = 0; i < 5000 && CountSolverThreads(-1) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(CountSolverThreads(-1), 0u);
    EXPECT_EQ(m_problem->m_nNodeCount.load(), 12345u);
    EXPECT_TRUE(m_problem->m_refutations.empty());
    EXPECT_EQ(WindowState().m_pShownPosition.load(), reached);
}

// The board shows a reached position the editor left no legal set-up (a
// black pawn on a1): the analysis ends with the reason before it generates a
// move of it. The position sits in the first slot of its stack, so a pawn
// move generated below a1 would read outside the stack.
TEST_F(BlackDefenceTest, ReachedPositionThatIsNoLegalSetUpEndsWithTheReason) {
    const TChessboard* played = Reach(kTwoMover, 2, "Qh5-a5");
    ASSERT_NE(played, nullptr);
    TChessboard& reached = m_problem->m_pStartPosition->m_pContext->m_aBoardStack[0];
    reached = *played;
    reached.m_aSquares[0] = BP;
    ShowProblem(&reached, false, true);
    g_bBlackDefenceSingle = 1;
    BlackDefenceThreadProc();
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_kind, L"warning");
    EXPECT_EQ(events[0].m_text, L"Pawns cannot occupy 1st nor 8th line of the chessboard.");
    EXPECT_EQ(WindowState().m_pShownPosition.load(), &reached);
    EXPECT_EQ(g_nBlackDefenceThreads.load(), 0);
}

TEST_F(BlackDefenceTest, RegisterJudgesRepliesAndSingleReplyLoss) {
    // #3: after White's first move Black has 4 plies; what the temporary
    // register knows after one reply decides the answers.
    TChessboard* b = Reach(kTwoMover, 3, "Qh5-a5");
    ASSERT_NE(b, nullptr);
    ASSERT_EQ(b->m_shPliesLeft, 4);
    TChessMove legal[kMaxMoves];
    TChessboard scratch = *b;
    ASSERT_GT(scratch.GenerateLegalBlackMoves(legal), 1);
    const TChessMove reply = legal[0];
    // The position after the reply, as the members make it.
    TChessboard after = *b;
    after.m_pParent = b;
    TChessMove m = reply;
    ASSERT_EQ(after.MakeBlackMove(m, false), 1);

    std::vector<TAnnotatedMove> list;
    m_problem->m_tempRegister.Resize(0x4000, true);
    EXPECT_FALSE(b->IsReplyKnownToLose(reply));
    m_problem->m_tempRegister.Insert(after.m_shPliesLeft, after, true);
    EXPECT_TRUE(b->IsReplyKnownToLose(reply));

    m_problem->m_tempRegister.Clear(0, true);
    m_problem->m_tempRegister.Resize(0x4000, true);
    m_problem->m_tempRegister.Insert(after.m_shPliesLeft, after, false);
    EXPECT_FALSE(b->IsReplyKnownToLose(reply));
    EXPECT_EQ(b->EvaluateBlackRepliesFromRegister(list, false), 0);
    ASSERT_FALSE(list.empty());
    bool listed = false;
    for (const TAnnotatedMove& e : list) listed = listed || IsSameMove(e.m_move, reply);
    EXPECT_TRUE(listed);

    // Two plies or fewer: never decided.
    TChessboard* two = Reach(kTwoMover, 2, "Qh5-a5");
    ASSERT_NE(two, nullptr);
    EXPECT_EQ(two->EvaluateBlackRepliesFromRegister(list, false), 254);
    EXPECT_TRUE(list.empty());
    // More than 7 men and no precalculated data: not decided.
    EXPECT_EQ(two->EvaluateBlackRepliesFromPrecalculatedData(list, false), -1);
}

TEST_F(BlackDefenceTest, LongestResistingReplyAndRanking) {
    TChessboard* b = Reach(kTwoMover, 2, "Qh5-a5");
    ASSERT_NE(b, nullptr);
    // Every reply is mated at once: the elimination keeps the last reply.
    TChessMove legal[kMaxMoves];
    TChessboard copy = *b;
    const uint8_t n = copy.GenerateLegalBlackMoves(legal);
    ASSERT_GT(n, 1);
    TChessMove longest{};
    b->FindLongestResistingReply(longest, false);
    EXPECT_TRUE(IsSameMove(longest, legal[n - 1]));

    // The ranking answers a reply of the position, with every ranked reply
    // allowing a mate in one.
    std::vector<TDefenceCandidate> ranked;
    TChessMove best{};
    b->FindReplyWithFewestMates(best, 1, nullptr, &ranked);
    ASSERT_FALSE(ranked.empty());
    EXPECT_TRUE(IsSameMove(best, ranked.front().m_move));
}

// Why the refinement silences the result callback: the ranking's searches
// report through it, and their end report empties the thread's text of
// refutations found so far.
TEST_F(BlackDefenceTest, RankingSearchesReportThroughTheResultCallback) {
    // 1.g7+ Kh7 (the only reply) 2.g8=Q+ ...: no mate in one after the reply.
    TChessboard* b = Reach("7k/5K2/6P1/8/8/8/8/8", 3, "g6-g7");
    ASSERT_NE(b, nullptr);
    m_problem->m_nSolveMode = SM_ALL_SOLUTIONS;
    m_problem->m_pfnResultCallback = FoundMoveCallback;
    FoundMoveCallback(0, nullptr, 1, nullptr);
    FoundMoveCallback(0x0101, "Kh8-h7", 1, nullptr);
    ASSERT_FALSE(GetFoundSoFarText(1).empty());
    std::vector<TDefenceCandidate> ranked;
    TChessMove best{};
    b->FindReplyWithFewestMates(best, 3, nullptr, &ranked);
    ASSERT_EQ(ranked.size(), 1u);
    EXPECT_TRUE(GetFoundSoFarText(1).empty());
    m_problem->m_pfnResultCallback = nullptr;
    FoundMoveCallback(0, nullptr, 1, nullptr);
}

// A reply that no short test decides is known to lose when the registers
// prove a mating move after it.
TEST(BlackDefenceRegister, RepliesSettledByTheMatingMovesTheRegistersProve) {
    // Black to move with 10 plies: the lone king against a queen far away.
    testing_support::RegisteredPosition b("7k/8/8/8/8/8/8/K4Q2", 10);
    std::vector<TAnnotatedMove> list;
    EXPECT_EQ(b->EvaluateBlackRepliesFromRegister(list, false), 254);

    // Below every reply, every White move and every answer to it is told to
    // the register as mated within 7 plies.
    TChessMove replies[kMaxMoves];
    TChessboard scratch = *b;
    const int replyCount = scratch.GenerateLegalBlackMoves(replies);
    ASSERT_GT(replyCount, 0);
    for (int r = 0; r < replyCount; ++r) {
        const TChessboard* p = b.Play(*b, replies[r]);
        ASSERT_NE(p, nullptr);
        TChessMove moves[fixed_depth_mates::kListSize];
        TChessboard white = *p;
        const int moveCount = fixed_depth_mates::GenerateWhiteMoves(white, moves);
        for (int m = 0; m < moveCount; ++m) {
            const TChessboard* c = b.Play(*p, moves[m]);
            if (!c) continue;
            TChessMove answers[kMaxMoves];
            TChessboard black = *c;
            const int answerCount = black.GenerateLegalBlackMoves(answers);
            for (int a = 0; a < answerCount; ++a) {
                const TChessboard* q = b.Play(*c, answers[a]);
                ASSERT_NE(q, nullptr);
                b.Register().Insert(7, *q, true);
            }
        }
    }
    EXPECT_EQ(b->EvaluateBlackRepliesFromRegister(list, false), 1);
    EXPECT_EQ(list.size(), size_t(replyCount));
}

// The registers key positions by their squares, so a king on e1 beside its
// rook must still have that castling right; a king that stepped onto e1 after
// the root has none, whatever the last move was.
TEST(BlackDefenceRegister, CastlingStateMustFollowFromTheSquares) {
    struct TCase {
        const char* name;
        const char* fen;
        std::vector<std::pair<const char*, const char*>> moves;
        bool implied;
    } const cases[] = {
        {"king and rook untouched", "k7/8/8/8/8/8/P7/4K2R", {{"a2", "a3"}}, true},
        {"king away and back", "k7/8/8/8/8/8/P7/4K2R", {{"e1", "f1"}, {"a8", "b8"}, {"f1", "e1"}}, false},
        {"king onto e1 from f1", "k7/8/8/8/8/8/P7/5K1R", {{"f1", "e1"}}, false},
        {"rook that arrived on h1", "k7/8/8/8/8/8/7R/4K3", {{"h2", "h1"}}, false},
    };
    for (const TCase& c : cases) {
        testing_support::TestPosition tp(c.fen, 9);
        const TChessboard* p = &*tp;
        for (const auto& [from, to] : c.moves) {
            p = tp.Play(*p, TChessMove{testing_support::Sq(from), testing_support::Sq(to), 0, 0});
            ASSERT_NE(p, nullptr) << c.name << " " << from << to;
        }
        EXPECT_EQ(p->IsStateImpliedBySquares(), c.implied) << c.name;
    }
}

// A king reply that holds a lone pawn escapes at once: the make step ends
// before it records the reply, so the reply's own text names it, not the
// last move of the position it was made from (White's capture here).
TEST(BlackDefenceRegister, AnEscapeAtOnceIsListedUnderItsOwnText) {
    using testing_support::Sq;
    testing_support::TestPosition tp("2k5/8/8/8/8/8/P5n1/7K", 9);
    TChessboard* b = tp.Play(*tp, TChessMove{Sq("h1"), Sq("g2"), 0, 0});
    ASSERT_NE(b, nullptr);
    ASSERT_NE(b->m_shSearchFlags & SF_BARE_BLACK_KING, 0) << "the capture left the black king bare";
    std::vector<TAnnotatedMove> list;
    ASSERT_EQ(b->EvaluateBlackRepliesFromPrecalculatedData(list, false), 0);
    ASSERT_EQ(list.size(), 1u);
    const TChessMove reply = list[0].m_move;
    EXPECT_EQ(reply.m_nFrom, Sq("c8"));
    EXPECT_EQ(FileOf(reply.m_nTo), 1) << "an escape onto the b-file";
    char expected[kMoveTextSize + 1] = {};
    MoveToText(reply, expected, BK, false);
    EXPECT_EQ(list[0].GetText(), std::string(expected));
}

TEST(BlackDefenceGuard, KindsExcludeEachOther) {
    EXPECT_TRUE(TryEnterAnalysis(TAnalysisKind::BlackDefence));
    EXPECT_FALSE(TryEnterAnalysis(TAnalysisKind::MateSearch));
    EXPECT_TRUE(TryEnterAnalysis(TAnalysisKind::BlackDefence)); // same kind may run beside
    LeaveAnalysis(TAnalysisKind::BlackDefence);
    EXPECT_FALSE(TryEnterAnalysis(TAnalysisKind::MateSearch));
    std::atomic<bool> entered{false};
    std::thread waiter([&] {
        const TAnalysisGuard guard(TAnalysisKind::MateSearch);
        entered = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(entered.load());
    LeaveAnalysis(TAnalysisKind::BlackDefence);
    waiter.join();
    EXPECT_TRUE(entered.load());
    EXPECT_EQ(g_nMateSearchThreads.load(), 0);
    EXPECT_EQ(g_nBlackDefenceThreads.load(), 0);
    // A move animation holds both kinds back.
    ++g_nMoveAnimations;
    EXPECT_FALSE(TryEnterAnalysis(TAnalysisKind::BlackDefence));
    --g_nMoveAnimations;
}

} // namespace
