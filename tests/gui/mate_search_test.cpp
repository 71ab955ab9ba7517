#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/solving_commands.h"
#include "gui/solving_commands_threads.h"
#include "gui/mate_search_thread.h"
#include "gui/progress_panel.h"
#include "search/search_context.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "window_state_reset.h"

namespace {

TChessMove Move(const char* from, const char* to, uint8_t promotion = 0) {
    return TChessMove{SquareOf(from[0] - 'a', from[1] - '1'), SquareOf(to[0] - 'a', to[1] - '1'), promotion, 0};
}

bool SameMoves(const std::vector<TChessMove>& a, const std::vector<TChessMove>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].m_nFrom != b[i].m_nFrom || a[i].m_nTo != b[i].m_nTo ||
            (a[i].m_nPromotion & 0x1F) != (b[i].m_nPromotion & 0x1F))
            return false;
    return true;
}

TEST(MateSearchTexts, FormatDepthGroupsText) {
    struct TCase {
        TDepthGroups m_groups;
        bool m_bOmit;
        std::wstring m_expected;
    };
    const TCase cases[] = {
        {{}, false, L""},
        {{{3, {L"a", L"b"}}}, false, L"a, b"},
        // The mark after a group counts that group's depth.
        {{{3, {L"a", L"b"}}, {7, {L"c"}}}, false, L"a, b (#2)  | c"},
        {{{1, {L"a"}}, {5, {L"b"}}, {9, {L"c", L"d"}}}, false, L"a (#1)  | b (#3)  | c, d"},
        {{{3, {L"a", L"b"}}, {7, {L"c"}}}, true, L"a, b | c"},
        // An emptied group leaves no mark behind.
        {{{3, {}}, {5, {L"b"}}}, false, L"b"},
    };
    for (const TCase& c : cases) EXPECT_EQ(FormatDepthGroupsText(c.m_groups, c.m_bOmit), c.m_expected);
}

TEST(MateSearchTexts, StripMoveTextSuffix) {
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"Qa7-f2", L"Qa7-f2"},       {L"Rh1-h8+", L"Rh1-h8"},          {L"Ra1-a8x", L"Ra1-a8"},
        {L"Qd1:h5x+", L"Qd1:h5x"},    {L"e7-e8Q=", L"e7-e8Q"},          {L"Ng5-f7x model mate", L"Ng5-f7"},
        {L"Kg1-h1++", L"Kg1-h1"},     {L"", L""},
    };
    for (const auto& [text, expected] : cases) EXPECT_EQ(StripMoveTextSuffix(text), expected) << text;
}

TEST(MateSearchTexts, RemoveMoveTextFromDepthGroup) {
    TDepthGroups groups{{3, {L"Qf2x", L"Rh1-h2", L"Qf2x"}}, {5, {L"Ra1-a8+"}}};
    // Compared without marks; only the first equal text goes.
    RemoveMoveTextFromDepthGroup(groups, L"Qf2+", 3);
    EXPECT_EQ(groups[3], (std::vector<std::wstring>{L"Rh1-h2", L"Qf2x"}));
    RemoveMoveTextFromDepthGroup(groups, L"Ra1-a8x", 7);
    RemoveMoveTextFromDepthGroup(groups, L"Rh1-h3", 3);
    EXPECT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[3].size(), 2u);
    EXPECT_EQ(groups[5].size(), 1u);
}

TEST(MateSearchTexts, SortFoundMovesByDepth) {
    const TChessMove a = Move("a7", "f2"), b = Move("h1", "h8"), c = Move("c7", "c8", 12), d = Move("c7", "c8", 8);
    TFoundMoveDepths depths{{a, 5}, {b, 3}, {c, 3}, {d, 7}};
    TMoveVector list;
    list.m_bUnique = 1;
    list.m_moves = {a, b, c, d, a};
    SortFoundMovesByDepth(list, depths);
    // By depth, then by from, to and promotion kind.
    EXPECT_TRUE(SameMoves(list.m_moves, {b, c, a, d}));
    const TMoveVector copy = CopyMoveList(list);
    EXPECT_EQ(copy.m_bUnique, 1);
    EXPECT_TRUE(SameMoves(copy.m_moves, list.m_moves));
}

TEST(MateSearchLadder, DepthsShortestFirst) {
    struct TCase {
        uint16_t m_nQ;
        int16_t m_nKnown;
        bool m_bApplied;
        bool m_bAllow13;
        TDepthLadder m_expected;
    };
    const TCase cases[] = {
        {1, -1, false, true, {1}},
        {3, -1, false, true, {1, 3}},
        {9, -1, false, true, {1, 3, 5, 9}},
        {9, 7, false, true, {1, 3, 5, 7, 9}},
        {11, -1, false, true, {1, 3, 5, 7, 11}},
        {15, 11, false, true, {1, 3, 5, 7, 9, 11, 15}},
        {17, -1, false, true, {1, 3, 5, 7, 9, 11, 13, 17}},
        {17, -1, false, false, {1, 3, 5, 7, 9, 11, 17}},
        {17, 9, true, true, {1, 3, 5, 7, 9, 11, 17}},
        {17, -1, true, true, {1, 3, 5, 7, 9, 11, 13, 17}},
        {17, 17, false, true, {1, 3, 5, 7, 9, 11, 13, 17}},
    };
    for (const TCase& c : cases) {
        TLadderInputs in;
        in.m_nPliesLeft = c.m_nQ;
        in.m_nKnownMate = c.m_nKnown;
        in.m_bSettingsApplied = c.m_bApplied;
        in.m_bAllowThirteen = c.m_bAllow13;
        EXPECT_EQ(BuildDepthLadder(in), c.m_expected) << c.m_nQ << " " << c.m_nKnown;
    }
}

// Problems of a fresh window state, shown with a headless host.
class MateSearchTest : public ::testing::Test {
protected:
    void SetUp() override {
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        Reset();
    }
    void TearDown() override {
        Reset();
        g_pMateSearchStart.store(nullptr);
        g_bRegressionTestRunning = 0;
        g_pWindowHost.store(nullptr);
    }
    static void Reset() {
        ResetWindowState();
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
    }
    static TChessProblem& AddProblem(int number, const char* fen, uint16_t plies, bool allSolutions) {
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = uint32_t(number);
        problem->SetMoveCount((plies + 1) / 2);
        problem->m_nSolveMode = allSolutions ? SM_ALL_SOLUTIONS : SM_FIRST_SOLUTION;
        TChessboard& start = *problem->m_pStartPosition;
        bool castling = false, enPassant = false;
        EXPECT_TRUE(SetupFromFEN(start, fen, castling, enPassant));
        start.PrepareSolvingStart(plies, true);
        WindowState().m_collection.m_problems[number] = problem;
        return *problem;
    }
    static void MakeCurrent(TChessProblem& problem) {
        SetCurrentProblemByNumber(int(problem.m_nNumber));
        ShowProblem(problem.m_pStartPosition, false, true);
    }
    // The mate search thread run whole from the problem shown as current.
    static void RunMateSearchOn(TChessProblem& problem) {
        MakeCurrent(problem);
        g_pMateSearchStart.store(problem.m_pStartPosition);
        std::thread(MateSearchThreadProc).join();
    }
    THeadlessWindowHost m_host;
};

// Mates in one and in two: keys, their depths and the grouped text.
TEST_F(MateSearchTest, StagesFindKeysByDepth) {
    struct TCase {
        const char* m_fen;
        uint16_t m_nPlies;
        bool m_bAll;
        std::vector<TChessMove> m_expectedFirst; // the found list starts with these
        std::wstring m_textStart;
        bool m_bLongerGroup; // more keys than the expected ones
    };
    const TCase cases[] = {
        // Back rank: two mates in one; with a single solution the first key ends the run.
        {"6k1/5ppp/8/8/8/8/5PPP/R3R1K1 w - - 0 1", 3, false, {Move("a1", "a8")}, L"Ra1-a8x", false},
        // With all solutions both keys; found again at depth 3 they keep depth 1.
        {"6k1/5ppp/8/8/8/8/5PPP/R3R1K1 w - - 0 1", 3, true, {Move("a1", "a8"), Move("e1", "e8")}, L"Ra1-a8x", false},
        // A quiet queen key with no mate in one.
        {"8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, true, {Move("a7", "f2")}, L"Qa7-f2", false},
    };
    for (const TCase& c : cases) {
        TChessProblem& problem = AddProblem(1, c.m_fen, c.m_nPlies, c.m_bAll);
        TChessboard& P = *problem.m_pStartPosition;
        uint8_t found = 0;
        TMoveVector list;
        list.m_bUnique = 1;
        std::wstring text;
        RunMateSearchStages(problem, P, &P, TDepthLadder{1, c.m_nPlies}, 0, 0, P.m_shSearchFlags, found, list, text);
        EXPECT_EQ(found, 1) << c.m_fen;
        ASSERT_GE(list.m_moves.size(), c.m_expectedFirst.size()) << c.m_fen;
        const std::vector<TChessMove> head(list.m_moves.begin(), list.m_moves.begin() + c.m_expectedFirst.size());
        EXPECT_TRUE(SameMoves(head, c.m_expectedFirst)) << c.m_fen;
        EXPECT_EQ(text.rfind(c.m_textStart, 0), 0u) << c.m_fen << " " << std::string(text.begin(), text.end());
        EXPECT_EQ(list.m_moves.size() > c.m_expectedFirst.size(), c.m_bLongerGroup) << c.m_fen;
        // Keys of one depth: no group separator.
        if (!c.m_bLongerGroup) {
            EXPECT_EQ(text.find(L" | "), std::wstring::npos);
        }
        Reset();
    }
}

// A run that skips the progress of its short depths clears its skip flag at
// its longest depth; a run that ends before it keeps it. The engine's own
// flag of a search from a reached position stays set throughout, and while
// it is set no progress step counts.
TEST_F(MateSearchTest, SkippedProgressResumesAtTheLongestDepth) {
    struct TCase {
        const char* m_fen;
        bool m_bReachesLongest;
    };
    const TCase cases[] = {
        {"4k3/8/8/8/8/8/8/4K3 w - - 0 1", true},           // no mate: depth 3 runs its passes
        {"6k1/5ppp/8/8/8/8/5PPP/R3R1K1 w - - 0 1", false}, // mate in one ends the run
    };
    for (const TCase& c : cases) {
        TChessProblem& problem = AddProblem(1, c.m_fen, 3, false);
        TChessboard& P = *problem.m_pStartPosition;
        problem.m_bReachedPosition = 1;
        problem.m_bReachedPositionSearch = 1;
        problem.m_bSkipProgress = 1;
        problem.m_nRootMoveCount = 20;
        problem.m_nProgressRounds = 1;
        problem.m_fProgressPercent = 0.0f;
        uint8_t found = 0;
        TMoveVector list;
        list.m_bUnique = 1;
        std::wstring text;
        RunMateSearchStages(problem, P, &P, TDepthLadder{1, 3}, 0, 0, P.m_shSearchFlags, found,
                            list, text);
        EXPECT_EQ(found, c.m_bReachesLongest ? 0 : 1) << c.m_fen;
        EXPECT_EQ(problem.m_bSkipProgress.load(), c.m_bReachesLongest ? 0 : 1) << c.m_fen;
        EXPECT_EQ(problem.m_bReachedPositionSearch, 1) << c.m_fen;
        EXPECT_EQ(problem.m_nProgressDone, 0u) << c.m_fen;
        EXPECT_EQ(problem.m_fProgressPercent.load(), 0.0f) << c.m_fen;
        problem.m_bReachedPosition = 0;
        problem.m_bReachedPositionSearch = 0;
        Reset();
    }
}

// The register stage lists what the registers prove, as the service names it.
TEST_F(MateSearchTest, RegisterStageListsTheMovesTheRegistersProve) {
    // 1.Rc1 (or 1.Ra1) and every reply is mated at once; the register knows
    // the position as a mate, so no search is needed.
    TChessProblem& problem = AddProblem(1, "7k/1p6/6K1/8/8/8/8/1R6 w - - 0 1", 11, false);
    TChessboard& P = *problem.m_pStartPosition;
    problem.m_tempRegister.Resize(0x4000, false);
    problem.m_tempRegister.Insert(11, P, true);
    std::vector<TChessMove> expected;
    TChessMove first{0, 0, 0, 0};
    uint8_t count = 0;
    P.FindRegisterMateMoves(first, &expected, &count);
    ASSERT_GE(expected.size(), 2u);

    uint8_t found = 0;
    TMoveVector list;
    list.m_bUnique = 1;
    std::wstring text;
    RunMateSearchStages(problem, P, &P, TDepthLadder{11}, 0, 0, P.m_shSearchFlags, found, list, text);
    EXPECT_EQ(found, 1);
    EXPECT_TRUE(SameMoves(list.m_moves, expected));
    EXPECT_NE(text.find(L"Rb1-c1"), std::wstring::npos) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L", "), std::wstring::npos);
}

// Register keys of two depths: the mark between the groups counts the
// earlier group's depth in moves.
TEST_F(MateSearchTest, RegisterStageMarksTheDepthOfTheEarlierGroup) {
    static TChessProblem* s_pProblem = nullptr;
    TChessProblem& problem = AddProblem(1, "7k/1p6/6K1/8/8/8/8/1R6 w - - 0 1", 11, true);
    TChessboard& P = *problem.m_pStartPosition;
    problem.m_tempRegister.Resize(0x4000, false);
    problem.m_tempRegister.Insert(11, P, true);
    // After 1.Kf6 every reply is known lost within 13 plies, not within 9:
    // a key at depth 15 only.
    P.PrepareSolvingStart(15, false, &P);
    TChessboard afterKey = P;
    afterKey.m_pParent = &P;
    TChessMove key = Move("g6", "f6");
    ASSERT_TRUE(afterKey.MakeWhiteMove(key));
    for (TChessMove reply : {Move("h8", "g8"), Move("h8", "h7"), Move("b7", "b6"), Move("b7", "b5")}) {
        TChessboard after = afterKey;
        after.m_pParent = &afterKey;
        ASSERT_NE(after.MakeBlackMove(reply, false), 0);
        problem.m_tempRegister.Insert(13, after, true);
    }
    // The key of depth 15 is the last register key: the searches are not needed.
    s_pProblem = &problem;
    problem.m_pfnResultCallback = [](uint32_t, const char* text, uint32_t, const wchar_t*) {
        if (text && std::string(text) == "Kg6-f6") s_pProblem->RequestStop();
    };
    uint8_t found = 0;
    TMoveVector list;
    list.m_bUnique = 1;
    std::wstring text;
    RunMateSearchStages(problem, P, &P, TDepthLadder{11, 15}, 0, 0, P.m_shSearchFlags, found, list, text);
    problem.m_pfnResultCallback = nullptr;
    s_pProblem = nullptr;
    EXPECT_EQ(found, 1);
    const std::wstring mark = L" (#6 or less)  | Kg6-f6";
    ASSERT_GT(text.size(), mark.size()) << std::string(text.begin(), text.end());
    EXPECT_EQ(text.substr(text.size() - mark.size()), mark) << std::string(text.begin(), text.end());
    EXPECT_NE(text.find(L"Rb1-c1"), std::wstring::npos) << std::string(text.begin(), text.end());
    EXPECT_EQ(text.find(L" (#"), text.size() - mark.size()) << std::string(text.begin(), text.end());
}

// The root-move lists shown beside the progress lines belong to the depth
// that reported them: a new depth starts without them.
TEST_F(MateSearchTest, SearchDepthInvalidatesTheRootMoveLists) {
    TChessProblem& problem = AddProblem(1, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, true);
    TChessboard& P = *problem.m_pStartPosition;
    {
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_aLineMoveLists.assign(2, TRootMoveListData{});
        for (TRootMoveListData& list : g_progressPanelData.m_aLineMoveLists) list.m_bPresent = true;
    }
    uint8_t found = 0;
    TMoveVector list;
    list.m_bUnique = 1;
    std::wstring text;
    RunMateSearchStages(problem, P, &P, TDepthLadder{1}, 0, 0, P.m_shSearchFlags, found, list, text);
    std::lock_guard lock(g_csWindowState);
    for (const TRootMoveListData& line : g_progressPanelData.m_aLineMoveLists) EXPECT_FALSE(line.m_bPresent);
    g_progressPanelData.m_aLineMoveLists.clear();
}

// A search depth resets the context's per-ply tables; the stop-ply table is
// the made moves' to set, entry by entry: the entries beyond the depth stay.
TEST_F(MateSearchTest, SearchDepthLeavesTheStopPlyTableToTheMadeMoves) {
    TChessProblem& problem = AddProblem(1, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, true);
    TChessboard& P = *problem.m_pStartPosition;
    TSearchContext& ctx = *P.m_pContext;
    ctx.m_aStopPly[kBoardStackSize - 1] = 9;
    uint8_t found = 0;
    TMoveVector list;
    list.m_bUnique = 1;
    std::wstring text;
    RunMateSearchStages(problem, P, &P, TDepthLadder{1, 3}, 0, 0, P.m_shSearchFlags, found, list, text);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(ctx.m_aStopPly[kBoardStackSize - 1], 9);
}

TEST_F(MateSearchTest, StopRequestEndsStagesBeforeTheNextDepth) {
    TChessProblem& problem = AddProblem(1, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, true);
    TChessboard& P = *problem.m_pStartPosition;
    problem.RequestStop();
    uint8_t found = 0;
    TMoveVector list;
    std::wstring text;
    RunMateSearchStages(problem, P, &P, TDepthLadder{1, 3}, 0, 0, P.m_shSearchFlags, found, list, text);
    EXPECT_EQ(found, 0);
    EXPECT_TRUE(list.m_moves.empty());
    EXPECT_TRUE(text.empty());
}

// Every search depth starts its relaxation passes at the first pass letter,
// whatever an earlier search of the context left.
TEST_F(MateSearchTest, SearchDepthStartsRelaxationPassesAgain) {
    TChessProblem& problem = AddProblem(1, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, true);
    TChessboard& P = *problem.m_pStartPosition;
    P.m_pContext->m_nRelaxationStep = 4;
    uint8_t found = 0;
    TMoveVector list;
    list.m_bUnique = 1;
    std::wstring text;
    RunMateSearchStages(problem, P, &P, TDepthLadder{3}, 0, 0, P.m_shSearchFlags, found, list, text);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(P.m_pContext->m_nRelaxationStep, 0);
}

TEST_F(MateSearchTest, PrePassWithoutDataDoesNotDecide) {
    TChessProblem& problem = AddProblem(1, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, true);
    TMoveVector list;
    std::wstring result, beyond;
    EXPECT_FALSE(RunMateSearchPrePass(*problem.m_pStartPosition, 3, 3, list, result, beyond));
    EXPECT_TRUE(list.m_moves.empty());
    EXPECT_TRUE(result.empty() && beyond.empty());
}

TEST_F(MateSearchTest, PrePassTextsGroupKeysWithinAndBeyondThePliesLeft) {
    TChessProblem& problem = AddProblem(1, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, true);
    TChessboard& P = *problem.m_pStartPosition;
    const TChessMove key = Move("a7", "f2"), other = Move("h1", "h2");
    {
        // Within the plies: the key listed; beyond them after " >> #".
        TMoveVector list;
        std::wstring result, beyond;
        BuildPrePassTexts({{0, {Move("a7", "a1")}}, {3, {key}}, {5, {other}}}, P, 3, 3, list, result, beyond);
        EXPECT_TRUE(SameMoves(list.m_moves, {key}));
        EXPECT_EQ(result, L"Qa7-f2 >> #3 Rh1-h2");
        EXPECT_TRUE(beyond.empty());
    }
    {
        // Nothing within the plies: the groups go to the beyond text.
        TMoveVector list;
        std::wstring result, beyond;
        BuildPrePassTexts({{5, {key}}, {7, {other}}}, P, 3, 3, list, result, beyond);
        EXPECT_TRUE(list.m_moves.empty());
        EXPECT_EQ(beyond, L" >> #3 Qa7-f2 >> #4 Rh1-h2");
    }
}

// A run that ends before its longest depth (a mate in one of a #2) keeps
// skipping the progress, as its stages left it; the next run sets the flag
// again or clears it at its own longest depth.
TEST_F(MateSearchTest, ThreadEndedBeforeItsLongestDepthKeepsTheSkip) {
    g_bRegressionTestRunning = 1; // short pauses of the key animation
    TChessProblem& problem = AddProblem(9, "6k1/5ppp/8/8/8/8/5PPP/R3R1K1 w - - 0 1", 3, false);
    RunMateSearchOn(problem);
    const std::wstring status = GetStatusMessage();
    EXPECT_EQ(status.rfind(L"Ra1-a8x", 0), 0u) << std::string(status.begin(), status.end());
    EXPECT_EQ(problem.m_bSkipProgress.load(), 1);
    g_bRegressionTestRunning = 0;
}

// The whole thread on the shown problem: the key is reported with the time
// it took, or "No solution found" when nothing mates within the plies left.
TEST_F(MateSearchTest, ThreadReportsKeyOrNoSolution) {
    g_bRegressionTestRunning = 1; // short pauses of the key animation
    {
        TChessProblem& problem = AddProblem(7, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, false);
        RunMateSearchOn(problem);
        const std::wstring status = GetStatusMessage();
        EXPECT_EQ(status.rfind(L"Qa7-f2", 0), 0u) << std::string(status.begin(), status.end());
        EXPECT_NE(status.find(L" sec.)"), std::wstring::npos);
        // The quiet key of a direct mate shows its threat after the time.
        EXPECT_NE(status.find(L" sec.); threat: "), std::wstring::npos) << std::string(status.begin(), status.end());
        // The status is the result alone: no word of its own after the threats.
        EXPECT_EQ(status.find(L"finished"), std::wstring::npos) << std::string(status.begin(), status.end());
        EXPECT_EQ(status.back(), L')');
        EXPECT_EQ(g_bCurrentProblemAnalysed.load(), 0);
        EXPECT_EQ(g_nMateSearchThreads.load(), 0);
        EXPECT_EQ(problem.m_shSearchPlies, 3);
        // Its longest depth ran: the skip of the progress ended there.
        EXPECT_EQ(problem.m_bSkipProgress.load(), 0);
        EXPECT_FALSE(IsProblemRunning(7, false));
    }
    // One ply left in a mate in two: no mate in one exists. With the pass
    // without heuristics switched off the box says so, and with nothing found
    // beyond the plies the note stands alone in the brackets.
    const struct {
        bool m_bPassWithoutHeuristics;
        const wchar_t* m_text;
    } noSolution[] = {
        {true, L"No solution found"},
        {false, L"No solution found ( NOTE: Pass without heuristics is currently switched off (see heuristics "
                L"selection dialog box))"},
    };
    for (const auto& c : noSolution) {
        Reset();
        TChessProblem& problem = AddProblem(8, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, false);
        problem.m_pStartPosition->PrepareSolvingStart(1, true);
        if (!c.m_bPassWithoutHeuristics) {
            // As a heuristics dialog leaves it: the problem's stored settings.
            problem.m_pStartPosition->m_pContext->m_bRunFinalPass = 0;
            problem.SaveHeuristicSettings(*problem.m_pStartPosition);
        }
        RunMateSearchOn(problem);
        const auto events = m_host.Events();
        ASSERT_FALSE(events.empty());
        EXPECT_EQ(events.back().m_kind, L"information");
        EXPECT_EQ(events.back().m_caption, L"Result of analysis");
        EXPECT_EQ(events.back().m_text, c.m_text);
        EXPECT_EQ(g_bCurrentProblemAnalysed.load(), 0);
        EXPECT_EQ(g_nMateSearchThreads.load(), 0);
        // A search from a reached position counts no progress.
        EXPECT_EQ(problem.m_fProgressPercent.load(), 0.0f);
        EXPECT_EQ(problem.m_bSkipProgress.load(), 0);
    }
}

// The key leaves the found-move list once: a redo line whose next move is
// the key keeps the moves before it.
TEST_F(MateSearchTest, KeyLeavesTheRestOfARedoLine) {
    g_bRegressionTestRunning = 1;
    TChessProblem& problem = AddProblem(7, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, false);
    MakeCurrent(problem);
    // Taken back: ... Qa7-f2, then Kc1-d1; redo plays the last entry first.
    WindowState().m_foundMoves[7].m_moves = {TAnnotatedMove{Move("c1", "d1"), "Kc1-d1"},
                                             TAnnotatedMove{Move("a7", "f2"), "Qa7-f2"}};
    g_pMateSearchStart.store(problem.m_pStartPosition);
    std::thread(MateSearchThreadProc).join();
    const std::vector<TAnnotatedMove> left = GetFoundMoves(7);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(SameMoves({left[0].m_move}, {Move("c1", "d1")}));
    EXPECT_EQ(g_bCurrentProblemAnalysed.load(), 0);
}

// A whole-main-variant run goes on after the key while plies are left,
// also when the key mates at once: Black's analysis of the mated position
// then finds no move and ends the run.
TEST_F(MateSearchTest, MainVariantRunGoesOnAfterAnEarlyMate) {
    g_bRegressionTestRunning = 1;
    TChessProblem& problem = AddProblem(7, "6k1/R7/6K1/8/8/8/8/8 w - - 0 1", 3, false);
    MakeCurrent(problem);
    g_nMainVariantRunState = 1;
    g_pMateSearchStart.store(problem.m_pStartPosition);
    std::thread(MateSearchThreadProc).join();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (CountSolverThreads(TSolverThreadKind::BlackDefence) != 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(CountSolverThreads(TSolverThreadKind::BlackDefence), 0u);
    const TChessboard* shown = WindowState().m_pShownPosition.load();
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(SameMoves({shown->m_move}, {Move("a7", "a8")}));
    const auto events = m_host.Events();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().m_text, L"No valid move found");
    EXPECT_EQ(g_nMainVariantRunState.load(), 0);
    g_nMainVariantRunState = 0;
}

// A stopped run reports what it found as any other run: the box on the shown
// problem, the completion report of a problem no longer shown. While the
// program quits, neither shows.
TEST_F(MateSearchTest, StoppedRunIsReportedAsUsualExceptWhileQuitting) {
    g_bRegressionTestRunning = 1;
    struct TCase {
        bool m_bShown;
        bool m_bQuitting;
        const wchar_t* m_caption; // null: no box
    };
    const TCase cases[] = {
        {true, false, L"Result of analysis"},
        {false, false, L"Thread solving problem 8 has completed successfully."},
        {true, true, nullptr},
        {false, true, nullptr},
    };
    for (const TCase& c : cases) {
        TChessProblem& problem = AddProblem(8, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, false);
        TChessProblem& other = AddProblem(9, "8/8/8/8/8/8/8/k1K5 w - - 0 1", 1, false);
        // One ply left of a mate in two: nothing mates.
        problem.m_pStartPosition->PrepareSolvingStart(1, true);
        MakeCurrent(c.m_bShown ? problem : other);
        g_bQuitStopsSolves = c.m_bQuitting ? 1 : 0;
        g_pMateSearchStart.store(problem.m_pStartPosition);
        const size_t before = m_host.Events().size();
        // The stop is held in force from before the thread's start to its end,
        // as the window's stop command does.
        std::atomic<bool> done{false};
        std::thread stopper([&] {
            while (!done.load()) {
                if (problem.m_nRunState.load() != RS_STOP) problem.RequestStop();
                std::this_thread::yield();
            }
        });
        std::thread(MateSearchThreadProc).join();
        done = true;
        stopper.join();
        g_bQuitStopsSolves = 0;
        const auto events = m_host.Events();
        if (!c.m_caption) {
            EXPECT_EQ(events.size(), before) << c.m_bShown;
        } else {
            ASSERT_EQ(events.size(), before + 1) << c.m_bShown;
            EXPECT_EQ(events.back().m_kind, L"information");
            EXPECT_EQ(events.back().m_caption, c.m_caption);
            EXPECT_EQ(events.back().m_text.find(L"No solution found"), 0u);
        }
        EXPECT_EQ(g_nMateSearchThreads.load(), 0);
        Reset();
    }
}

// An invalid position ends the run with a warning whose caption is the same
// English text in every language.
TEST_F(MateSearchTest, ErrorOfTheShownProblemIsCaptionedInEnglish) {
    g_bRegressionTestRunning = 1;
    const int32_t language = LanguageId.load();
    for (const int32_t id : {0, 1, 2}) {
        LanguageId = id;
        TChessProblem& problem = AddProblem(7, "4k3/8/8/8/8/8/8/4K2R w - - 0 1", 3, false);
        // The rook goes to h8 after the problem was set up: Black is in check
        // with White to move.
        uint8_t* squares = problem.m_pStartPosition->m_aSquares;
        std::swap(squares[SquareOf(7, 0)], squares[SquareOf(7, 7)]);
        MakeCurrent(problem);
        g_pMateSearchStart.store(problem.m_pStartPosition);
        const size_t before = m_host.Events().size();
        std::thread(MateSearchThreadProc).join();
        const auto events = m_host.Events();
        ASSERT_EQ(events.size(), before + 1) << id;
        EXPECT_EQ(events.back().m_kind, L"warning");
        EXPECT_EQ(events.back().m_caption, L"An error occurred") << id;
        EXPECT_EQ(g_nMateSearchThreads.load(), 0);
        // Neither the busy cursor nor the clock stays on.
        EXPECT_EQ(g_nRunningTasks.load(), 0) << id;
        EXPECT_FALSE(IsProblemClockRunning(7)) << id;
        Reset();
    }
    LanguageId = language;
}

// A mate-search thread waiting at its entry is in its start phase: the
// window asks nothing about outside changes until it has its problem.
TEST_F(MateSearchTest, EntryWaitIsAStartPhase) {
    g_bRegressionTestRunning = 1;
    TChessProblem& problem = AddProblem(7, "8/Q7/8/8/8/8/8/2k1K2R w K - 0 1", 3, false);
    MakeCurrent(problem);
    g_pMateSearchStart.store(problem.m_pStartPosition);
    g_nMoveAnimations = 1; // the entry waits for it
    std::thread thread(MateSearchThreadProc);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_solverStartIndicators.m_nMateSearchStarting.load() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    EXPECT_TRUE(IsSolverStartPending());
    g_nMoveAnimations = 0;
    thread.join();
    EXPECT_EQ(g_solverStartIndicators.m_nMateSearchStarting.load(), 0);
    EXPECT_FALSE(IsSolverStartPending());
}

} // namespace
