/*
 * Checks the window's problem navigation, history, undo and tablebase handling without a real
 * window, then frame fitting, bitmaps and tooltips. The first group works on one process-wide
 * state, so its fixture resets that state before and after each test and supplies a headless host
 * that counts repaints and menu refreshes and records error messages. A typical test adds a
 * problem, makes it current (which also takes the copy that edits are compared with and reverted
 * to), calls a window function and reads the state back. Where the solver's side is played on a
 * second thread, the thread is joined before the results are read.
 */
#include <gtest/gtest.h>

#include <QMenu>
#include <QWidget>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <thread>
#include <utility>

#include "gui/commands.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "online/lichess_client.h"
#include "platform/settings.h"
#include "support/scoped_temp_dir.h"
#include "platform/running_problems.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "search/search_context.h"
#include "window_state_reset.h"

namespace {

// Piece bytes as the board squares hold them. The two kings share the low bits and differ in 0x40
// against 0x80; an empty square is 0.
constexpr uint8_t kWhiteKing = 0x41, kBlackKing = 0x81, kWhiteRook = 0x48;

// A fresh window state with a headless host; problems are added with kings
// on e1 and e8 and a white rook on a1, #2.
class WindowStateTest : public ::testing::Test {
protected:
    // The host is stored before the reset, so that anything the reset sets off already finds a
    // host.
    void SetUp() override {
        g_pWindowHost.store(&m_host);
        Reset();
    }
    // Reverse order of SetUp: the reset waits for a running tablebase query, which may still need
    // the host, and only then is the host pointer cleared. m_host itself dies later, with the
    // fixture.
    void TearDown() override {
        Reset();
        g_pWindowHost.store(nullptr);
    }
    // Also called in the middle of tests that loop over cases, so that each case starts without
    // the problem, history and edit copy of the one before.
    static void Reset() {
        ResetWindowState();
        WindowState().m_hooks = TWindowStateHooks{};
        g_runningProblems.Clear();
        g_stoppingProblems.Clear();
    }
    // The collection owns the problem; the returned reference holds until the collection lets go
    // of it. A number that is already in use gets its problem replaced, which would leave an
    // earlier reference dangling.
    static TChessProblem& AddProblem(int number) {
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = uint32_t(number);
        // Mate in two is three plies: White, Black, White. The board's own two ply counts below
        // must agree with it.
        problem->m_shPlies = 3;
        problem->m_description = L"Problem " + std::to_wstring(number);
        TChessboard& start = *problem->m_pStartPosition;
        std::memset(start.m_aSquares, 0, 64);
        start.m_aSquares[SquareOf(4, 0)] = kWhiteKing;
        start.m_aSquares[SquareOf(4, 7)] = kBlackKing;
        start.m_aSquares[SquareOf(0, 0)] = kWhiteRook;
        start.m_shPliesLeft = start.m_shPliesAtRoot = 3;
        // Has to follow the writes to the squares, as it sets the board up from them. A test that
        // changes squares afterwards and needs a consistent board must call it again.
        start.SetUpFromSquares(true);
        WindowState().m_collection.m_problems[number] = problem;
        return *problem;
    }
    // Makes the problem current and shown, with its edit copy.
    static void MakeCurrent(TChessProblem& problem) {
        // The order matters: the problem has to be current before its position is shown, and the
        // edit copy comes last because it is taken from the current problem. Whatever a test
        // changes before this call belongs to the unedited state; whatever it changes afterwards
        // is an edit.
        SetCurrentProblemByNumber(int(problem.m_nNumber));
        ShowProblem(problem.m_pStartPosition, false, true);
        LoadProblemEditCopy(false);
    }
    // gtest builds a new fixture for each test, so the host's event list starts out empty. The
    // error text test relies on that when it expects exactly one event.
    THeadlessWindowHost m_host;
};

// Pushing drops everything behind the current index before it appends. With {5, 7, 9} at index 0,
// the 7 and 9 go and 12 follows the 5. Index -1 means no entry is current, so {4, 6} is dropped
// entirely and only the pushed 1 remains.
TEST_F(WindowStateTest, PushHistoryTruncatesBehindTheIndex) {
    struct TCase {
        std::vector<int32_t> m_history;
        int32_t m_nIndex;
        int m_nPushed;
        std::vector<int32_t> m_expected;
    };
    const TCase cases[] = {
        {{5, 7, 9}, 0, 12, {5, 12}},
        {{5, 7, 9}, 2, 12, {5, 7, 9, 12}},
        {{}, -1, 3, {3}},
        {{4, 6}, -1, 1, {1}},
    };
    for (const TCase& c : cases) {
        WindowState().m_history = c.m_history;
        WindowState().m_nHistoryIndex = c.m_nIndex;
        // The result is the index of the pushed entry, not the new length: {5, 12} gives 1.
        EXPECT_EQ(PushHistory(c.m_nPushed), int(c.m_expected.size()) - 1);
        EXPECT_EQ(WindowState().m_history, c.m_expected);
    }
}

TEST_F(WindowStateTest, ModificationIsDetectedAndReverted) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    EXPECT_FALSE(IsProblemModified());

    // One trailing space is enough: the description is compared exactly, without trimming.
    problem.m_description += L" ";
    EXPECT_TRUE(IsProblemModified());
    problem.m_tags.insert(L"castling");
    problem.m_pStartPosition->m_aSquares[SquareOf(0, 0)] = 0;
    problem.m_shPlies = 5;
    EXPECT_TRUE(IsProblemModified());

    // False means the problem stayed in the collection and got its old values back; true is kept
    // for a new problem that was dropped.
    EXPECT_FALSE(RevertProblemEdits());
    EXPECT_FALSE(IsProblemModified());
    EXPECT_EQ(problem.m_description, L"Problem 1");
    EXPECT_TRUE(problem.m_tags.empty());
    EXPECT_EQ(problem.m_shPlies, 3);
    EXPECT_EQ(problem.m_pStartPosition->m_aSquares[SquareOf(0, 0)], kWhiteRook);
    EXPECT_EQ(problem.m_pStartPosition->m_shPliesAtRoot, 3);

    // The edit copy is still usable after a revert: a variant added now is again seen as a
    // modification.
    TVariantMap variants;
    variants[L"line"].m_sName = L"line";
    problem.m_variants = variants;
    EXPECT_TRUE(IsProblemModified());
}

// A problem whose position is no legal set-up (as a file may hold it) gets
// its squares back too, without an error out of the navigation.
TEST_F(WindowStateTest, RevertingAProblemWithAnIllegalPositionRestoresItsSquares) {
    struct TCase {
        const char* m_sWhat;
        int m_nSquare;
        uint8_t m_nPiece;
    };
    const TCase cases[] = {
        {"white pawn on the 8th rank", SquareOf(2, 7), 0x42},
        {"second black king", SquareOf(7, 3), kBlackKing},
    };
    for (const TCase& c : cases) {
        // Both cases use number 1, so the first case's problem and its edit copy must be gone
        // before the second is built.
        Reset();
        TChessProblem& problem = AddProblem(1);
        // Written after AddProblem has set up the legal board and before MakeCurrent, so the edit
        // copy holds the illegal piece as part of the original.
        problem.m_pStartPosition->m_aSquares[c.m_nSquare] = c.m_nPiece;
        MakeCurrent(problem);
        problem.m_description += L" edited";
        problem.m_pStartPosition->m_aSquares[c.m_nSquare] = 0;
        // Starts as true so that an exception, which would skip the assignment, also fails the
        // next check.
        bool dropped = true;
        EXPECT_NO_THROW(dropped = RevertProblemEdits()) << c.m_sWhat;
        EXPECT_FALSE(dropped) << c.m_sWhat;
        EXPECT_EQ(problem.m_description, L"Problem 1") << c.m_sWhat;
        EXPECT_EQ(problem.m_pStartPosition->m_aSquares[c.m_nSquare], c.m_nPiece) << c.m_sWhat;
        EXPECT_FALSE(IsProblemModified()) << c.m_sWhat;
    }
}

TEST_F(WindowStateTest, DroppingTheOnlyNewProblemEmptiesTheCollection) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    PushHistory(1);
    // With true the copy is that of a newly added problem: its description is "New Problem",
    // whatever the problem itself says. This is what makes the revert below drop the problem
    // instead of restoring it.
    LoadProblemEditCopy(true);
    EXPECT_EQ(WindowState().m_editCopy.m_description, L"New Problem");
    EXPECT_TRUE(RevertProblemEdits());
    EXPECT_EQ(WindowState().m_collection.Count(), 0u);
    EXPECT_EQ(CurrentProblem(), nullptr);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), nullptr);
    EXPECT_TRUE(WindowState().m_history.empty());
    // With no problem left, -1 stands for "none" both in the history index and in the current
    // number.
    EXPECT_EQ(WindowState().m_nHistoryIndex, -1);
    EXPECT_EQ(g_nCurrentProblemNumber.load(), -1);
}

TEST_F(WindowStateTest, DroppingANewProblemShowsTheLastOne) {
    AddProblem(2);
    TChessProblem& added = AddProblem(5);
    TChessProblem& last = AddProblem(3);
    (void)last;
    // Dropping 5 takes out both of its entries and leaves {2, 2}; the equal neighbours are not
    // merged. Showing problem 3 then appends it, which gives {2, 2, 3} with index 2.
    WindowState().m_history = {2, 5, 2, 5};
    WindowState().m_nHistoryIndex = 3;
    MakeCurrent(added);
    LoadProblemEditCopy(true);
    EXPECT_TRUE(RevertProblemEdits());
    // Last means the highest number left, 3 out of {2, 3}.
    EXPECT_EQ(GetLastProblemNumber(), 3);
    ASSERT_NE(CurrentProblem(), nullptr);
    EXPECT_EQ(CurrentProblem()->m_nNumber, 3u);
    EXPECT_EQ(WindowState().m_history, (std::vector<int32_t>{2, 2, 3}));
    EXPECT_EQ(WindowState().m_nHistoryIndex, 2);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), CurrentProblem()->m_pCurrentPosition);
    EXPECT_FALSE(IsProblemModified());
}

// The moves e8Q and e8N share both squares and differ in the third field, so they count as
// different moves. The bit 0x20 in that field is ignored: 0x0C | 0x20 still removes e8Q and leaves
// one move. Ra8 is in the list but not at its end, and removing it leaves nothing.
TEST_F(WindowStateTest, RemoveFoundMoveDropsTheSameMoveElseEmptiesTheList) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    const TChessMove e7e8q{SquareOf(4, 6), SquareOf(4, 7), 0x0C, 0};
    const TChessMove e7e8n{SquareOf(4, 6), SquareOf(4, 7), 0x10, 0};
    const TChessMove a1a8{SquareOf(0, 0), SquareOf(0, 7), 0, 0};
    struct TCase {
        TChessMove m_removed;
        size_t m_left;
    };
    const TCase cases[] = {{e7e8q, 1}, {TChessMove{e7e8q.m_nFrom, e7e8q.m_nTo, uint8_t(0x0C | 0x20), 0}, 1},
                           {e7e8n, 0}, {a1a8, 0}};
    for (const TCase& c : cases) {
        WindowState().m_foundMoves[1].m_moves = {TAnnotatedMove{a1a8, "Ra8"}, TAnnotatedMove{e7e8q, "e8Q"}};
        // Here -1 selects the current problem, which is number 1; the call after the loop names it
        // directly.
        RemoveFoundMove(c.m_removed, -1);
        EXPECT_EQ(GetFoundMoves(1).size(), c.m_left);
    }
    // Removing from an empty list is allowed and leaves it empty.
    WindowState().m_foundMoves[1].m_moves.clear();
    RemoveFoundMove(a1a8, 1);
    EXPECT_TRUE(GetFoundMoves(1).empty());
}

TEST_F(WindowStateTest, UndoAndRedoOfAPositionEdit) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    TChessboard& start = *problem.m_pStartPosition;
    // The snapshot must be taken before the edit, since it holds the state that Undo returns to.
    // Besides the squares it covers the number of plies, changed from 3 to 5 below.
    PushUndoSnapshot(start, true, nullptr, nullptr);
    start.m_aSquares[SquareOf(0, 0)] = 0;
    start.m_aSquares[SquareOf(7, 0)] = kWhiteRook;
    problem.m_shPlies = 5;
    // Found moves belong to the edited position, so an undo has to discard them.
    WindowState().m_foundMoves[1].m_moves = {TAnnotatedMove{TChessMove{0, 8, 0, 0}, "x"}};

    Undo();
    EXPECT_EQ(start.m_aSquares[SquareOf(0, 0)], kWhiteRook);
    EXPECT_EQ(start.m_aSquares[SquareOf(7, 0)], 0);
    EXPECT_EQ(problem.m_shPlies, 3);
    EXPECT_TRUE(GetFoundMoves(1).empty());
    EXPECT_TRUE(WindowState().m_undo.empty());
    ASSERT_EQ(WindowState().m_redo.size(), 1u);

    // The rook on h1 and the 5 plies can only come from what Undo saved on the redo list, because
    // the snapshot was taken before that edit.
    Redo();
    EXPECT_EQ(start.m_aSquares[SquareOf(7, 0)], kWhiteRook);
    EXPECT_EQ(problem.m_shPlies, 5);
    EXPECT_EQ(WindowState().m_undo.size(), 1u);
    EXPECT_TRUE(WindowState().m_redo.empty());

    Undo();
    EXPECT_EQ(start.m_aSquares[SquareOf(0, 0)], kWhiteRook);
    // A new edit that clears the redo history.
    PushUndoSnapshot(start, true, nullptr, nullptr);
    EXPECT_TRUE(WindowState().m_redo.empty());
    // Removes the newest snapshot without applying it; the board stays as it is.
    DropLastUndo();
    EXPECT_TRUE(WindowState().m_undo.empty());
    Undo(); // nothing to undo
    EXPECT_EQ(start.m_aSquares[SquareOf(0, 0)], kWhiteRook);
}

TEST_F(WindowStateTest, WhileSolvingOnlyTextEditsAreUndone) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    TChessboard& start = *problem.m_pStartPosition;
    SetCurrentProblemSolving(true);

    const std::wstring old = problem.m_description;
    // The description pointer makes this a text edit. With null for both pointers, as further
    // down, the snapshot stands for a position edit.
    PushUndoSnapshot(start, true, &old, nullptr);
    problem.m_description = L"Edited";
    const uint8_t rook = start.m_aSquares[SquareOf(0, 0)];
    Undo();
    EXPECT_EQ(problem.m_description, old);
    EXPECT_EQ(start.m_aSquares[SquareOf(0, 0)], rook);
    EXPECT_EQ(WindowState().m_redo.size(), 1u);

    PushUndoSnapshot(start, true, nullptr, nullptr);
    start.m_aSquares[SquareOf(0, 0)] = 0;
    Undo(); // a position edit: refused
    EXPECT_EQ(start.m_aSquares[SquareOf(0, 0)], 0);
    // The text entry was used up by the first Undo, so the one left is the refused position edit.
    // It stays on the list and can be undone once solving has ended.
    EXPECT_EQ(WindowState().m_undo.size(), 1u);

    SetCurrentProblemSolving(false);
    Undo();
    EXPECT_EQ(start.m_aSquares[SquareOf(0, 0)], rook);
}

// Freed problems leave nothing of the window pointing into them: the board
// would paint from freed memory.
TEST_F(WindowStateTest, FreeingTheOpenProblemsLetsGoOfTheShownPosition) {
    const std::function<void(TProblemCollection&)> freeings[] = {
        [](TProblemCollection& collection) { collection.Clear(); },
        [](TProblemCollection& collection) {
            // The new collection holds problem 7, yet no problem may be current afterwards:
            // replacing does not move the window on to a new one.
            collection.Replace(TProblemMap{{7, std::make_shared<TChessProblem>()}});
        },
    };
    for (const auto& free : freeings) {
        TMainWindowState& state = WindowState();
        MakeCurrent(AddProblem(1));
        // A weak pointer, so that the test does not keep the problem alive. If it has not expired
        // after the freeing, something still shares ownership.
        const std::weak_ptr<TChessProblem> watched = state.m_collection.m_problems.at(1);
        ASSERT_NE(state.m_pShownPosition.load(), nullptr);
        ASSERT_EQ(state.m_pLastTablebaseProblem, watched.lock().get());
        free(state.m_collection);
        EXPECT_TRUE(watched.expired());
        EXPECT_EQ(state.m_pShownPosition.load(), nullptr);
        EXPECT_EQ(state.m_pLastTablebaseProblem, nullptr);
        EXPECT_EQ(CurrentProblem(), nullptr);
        EXPECT_EQ(state.m_pCurrentProblem.load(), nullptr);
        EXPECT_EQ(g_nCurrentProblemNumber.load(), -1);
        Reset();
    }
    // Showing no position lets go of the shown one.
    MakeCurrent(AddProblem(2));
    ShowProblem(nullptr, false, true);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), nullptr);

    // A problem taken out alone: only its own positions are let go.
    TChessProblem& shown = AddProblem(3);
    MakeCurrent(shown);
    ForgetProblem(&AddProblem(4));
    EXPECT_EQ(WindowState().m_pShownPosition.load(), shown.m_pStartPosition);
    ForgetProblem(&shown);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), nullptr);
    EXPECT_EQ(WindowState().m_pLastTablebaseProblem, nullptr);
}

// A problem shown for the first time brings its cached tablebase answers
// along when its start position has at most 7 men; with 8 they stay on disk.
TEST_F(WindowStateTest, ShowingAProblemLoadsTheCachedAnswersOfSevenMenOnly) {
    testing_support::TScopedTempDir dir;
    std::filesystem::create_directory("SavedTmpSyzygyData");
    const int16_t levels = LichessLevels.load();
    // A process-wide setting, which the fixture's reset does not cover; hence the saved value put
    // back at the end.
    LichessLevels = 0;
    struct TCase {
        int men;
        bool loaded;
    } const cases[] = {{7, true}, {8, false}};
    for (const TCase& c : cases) {
        ClearLiChessAnswerMap();
        TChessProblem& problem = AddProblem(c.men);
        TChessboard& start = *problem.m_pStartPosition;
        // Kings and the rook, then white pawns on the second rank.
        for (int i = 0; i < c.men - 3; ++i) start.m_aSquares[SquareOf(i + 1, 1)] = 0x42; // white pawns
        // The added pawns changed the squares, so the board is set up again before the cache key
        // is formed from it. Seven men means four pawns, b2 to e2; eight means five, b2 to f2.
        start.SetUpFromSquares(true);
        TLiChessAnswer answer;
        answer.m_nWdl = LICHESS_WIN;
        answer.m_shMoveCount = 0;
        ASSERT_TRUE(SaveLiChessCacheFile(LiChessKey(start, 0), answer, LiChessCacheFileOf(&start)));
        // Emptied after saving, so that the file is the one place left that holds the answer. If
        // it is found later, showing the problem has loaded it.
        ClearLiChessAnswerMap();
        ShowProblem(nullptr, false, true);
        MakeCurrent(problem);
        EXPECT_EQ(FindLiChessAnswer(&start) != nullptr, c.loaded) << c.men << " men";
    }
    ClearLiChessAnswerMap();
    LichessLevels = levels;
}

TEST_F(WindowStateTest, ShowProblemMakesThePositionShownAndClearsThePendingFlag) {
    TChessProblem& problem = AddProblem(1);
    SetCurrentProblemByNumber(1);
    g_mainWindowFlags.m_bSolveStartPending.store(1);
    // Compared relative to this count, since the steps before it may already have refreshed the
    // menu.
    const int refreshes = m_host.m_nMenuRefreshes.load();
    ShowProblem(problem.m_pStartPosition, true, true);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
    EXPECT_EQ(problem.m_pCurrentPosition, problem.m_pStartPosition);
    EXPECT_EQ(problem.m_pfnWindowCallback, &OnProblemPositionReset);
    EXPECT_EQ(WindowState().m_pLastTablebaseProblem, &problem);
    EXPECT_EQ(g_mainWindowFlags.m_bSolveStartPending.load(), 0);
    EXPECT_GT(m_host.m_nMenuRefreshes.load(), refreshes);
    EXPECT_EQ(g_bCurrentProblemSolving.load(), 0);

    // The solver resets the shown position from its own thread.
    TChessboard other{};
    // The board names its problem, and that link decides: a reset of this problem moves the window
    // from this board to the start position. A reset reported for a problem that is not shown, as
    // by the stranger below, changes nothing.
    other.m_pProblem = &problem;
    WindowState().m_pShownPosition.store(&other);
    std::thread solver([&] { OnProblemPositionReset(&problem); });
    solver.join();
    EXPECT_EQ(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
    TChessProblem stranger;
    OnProblemPositionReset(&stranger);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
}

// A solving thread that prepares its problem with another thread count
// builds the start position anew: the window must be on the new board, and
// off the old board's contexts, before the old one is freed.
TEST_F(WindowStateTest, StartPositionBuiltAnewOnASolvingThreadIsShownBeforeTheOldOneGoes) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    const TChessboard* old = problem.m_pStartPosition;
    // Gives the old board a search context, so that the panel has something to point to that goes
    // away with the board.
    problem.EnsureSearchContext();
    g_pPanelContext.store(old->m_pContext);
    // Must differ from the present count, as the start position is built anew only then: 2 becomes
    // 3, anything else becomes 2.
    const uint8_t threads = problem.m_nThreadSlots == 2 ? 3 : 2;
    std::thread solver([&] { problem.PrepareForSolving(threads); });
    solver.join();
    // Compares addresses only; the old board may be freed by now and must not be read.
    ASSERT_NE(problem.m_pStartPosition, old);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
    EXPECT_EQ(problem.m_pCurrentPosition, problem.m_pStartPosition);
    EXPECT_EQ(g_pPanelContext.load(), nullptr);
    EXPECT_EQ(problem.m_nThreadSlots, threads);
}

// Runs a window event that was queued before the task first.
class TEarlierEventHost : public THeadlessWindowHost {
public:
    void Invoke(std::function<void()> task) override {
        // The event is taken out of the member before it runs, so it runs once, even if it calls
        // Invoke itself.
        if (auto earlier = std::exchange(m_earlier, nullptr)) earlier();
        THeadlessWindowHost::Invoke(std::move(task));
    }
    std::function<void()> m_earlier;
};

// The window showed the old start board once more (an event that had read it
// before the switch) just before it moved to the new one: the problem's
// current position must not stay on the board that goes next.
TEST_F(WindowStateTest, StartPositionBuiltAnewLeavesNoCurrentPositionOnTheOldBoard) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    TChessboard* old = problem.m_pStartPosition;
    TEarlierEventHost host;
    host.m_earlier = [old] { ShowProblem(old, false, true); };
    // Installed after MakeCurrent, whose own calls to the host would otherwise use up the queued
    // event too early.
    g_pWindowHost.store(&host);
    const uint8_t threads = problem.m_nThreadSlots == 2 ? 3 : 2;
    std::thread solver([&] { problem.PrepareForSolving(threads); });
    solver.join();
    // Put back once the solver has ended and before the first ASSERT, which could leave the test
    // while the pointer still names the local host.
    g_pWindowHost.store(&m_host);
    ASSERT_NE(problem.m_pStartPosition, old);
    EXPECT_EQ(problem.m_pCurrentPosition, problem.m_pStartPosition);
    EXPECT_EQ(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
}

TEST_F(WindowStateTest, TablebaseAnswerRepaintsOnlyForTheShownPosition) {
    TChessProblem& problem = AddProblem(1);
    MakeCurrent(problem);
    std::string fen = ToFENString(*problem.m_pStartPosition, false);
    // Answers are reported under a key in which the FEN's spaces are underscores, with more text
    // behind it. The shown position matches as the beginning of the key, so "_extra" does no harm.
    std::replace(fen.begin(), fen.end(), ' ', '_');
    const int before = m_host.m_nRepaints.load();
    OnLiChessAnswer((fen + "_extra").c_str(), 1);
    EXPECT_EQ(m_host.m_nRepaints.load(), before + 1);
    // Neither of these two calls repaints: the first names the shown position but passes 0, the
    // second passes 1 for another position.
    OnLiChessAnswer((fen + "_extra").c_str(), 0);
    OnLiChessAnswer("8/8/8/8/8/8/8/8_w_-_-_0_1_x", 1);
    EXPECT_EQ(m_host.m_nRepaints.load(), before + 1);
}

TEST_F(WindowStateTest, ProgressContextIsSwappedOnlyFromTheShownOne) {
    // Made-up addresses: the swap only compares and stores the pointers, so nothing may ever read
    // through them.
    auto* a = reinterpret_cast<TSearchThreadData*>(0x1000);
    auto* b = reinterpret_cast<TSearchThreadData*>(0x2000);
    g_pPanelContext.store(a);
    SwapProgressContext(b, nullptr);
    EXPECT_EQ(g_pPanelContext.load(), a);
    SwapProgressContext(a, b);
    EXPECT_EQ(g_pPanelContext.load(), b);
    // The fixture's reset leaves this pointer alone, so the test must clear it or a later one
    // would find an invented address.
    g_pPanelContext.store(nullptr);
}

TEST_F(WindowStateTest, ErrorTextCaptionFollowsTheLanguage) {
    ShowErrorText(nullptr, "Bad file");
    const auto events = m_host.Events();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].m_text, L"Bad file");
    // The test sets no language, so the caption in any of the three is accepted.
    EXPECT_TRUE(events[0].m_caption == L"Error" || events[0].m_caption == L"Błąd" ||
                events[0].m_caption == L"Помилка");
}

// ---- Window resources ----

TEST(WindowResources, FrameFitKeepsOrSetsTheExtras) {
    // A border of 5 gives the base size 640 x 557 and leaves the extras 3 and 4 untouched and
    // uncounted. Any other border tried here sets both extras to twice the border less 5 and adds
    // them to the base: 8 gives 11 and 651 x 568, 0 gives -5 and 635 x 552.
    int16_t width = 3, height = 4;
    EXPECT_EQ(ComputeFrameFit(5, width, height), QSize(640, 557));
    EXPECT_EQ(width, 3);
    EXPECT_EQ(height, 4);
    EXPECT_EQ(ComputeFrameFit(8, width, height), QSize(651, 568));
    EXPECT_EQ(width, 11);
    EXPECT_EQ(height, 11);
    // Only a border of exactly 5 keeps the extras; a thinner one shrinks them.
    EXPECT_EQ(ComputeFrameFit(0, width, height), QSize(635, 552));
    EXPECT_EQ(width, -5);
    EXPECT_EQ(height, -5);
    EXPECT_EQ(ComputeFrameFit(4, width, height), QSize(643, 560));
    EXPECT_EQ(width, 3);
}

// A paint in progress (on another thread's say) holds the fitting back until
// it ends.
TEST(WindowResources, FrameFitWaitsForAPaintInProgress) {
    QWidget window;
    window.resize(300, 200);
    // Set before the thread starts and before the fitting is called; otherwise the fitting could
    // find no paint and return at once.
    g_nPaintingNesting = 1;
    std::atomic<bool> fitted{false};
    std::thread painter([&fitted] {
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
        // Checked before the counter goes to 0, because the fitting may finish at any moment after
        // that.
        EXPECT_FALSE(fitted.load()) << "the window was fitted during the paint";
        g_nPaintingNesting = 0;
    });
    FitMainWindowToFrame(&window);
    fitted = true;
    painter.join();
    EXPECT_EQ(g_nPaintingNesting.load(), 0);
}

TEST(WindowResources, EveryBitmapIsDrawn) {
    ASSERT_TRUE(LoadMainBitmaps());
    EXPECT_EQ(g_mainBitmaps.m_lightSquares.size(), 13u);
    EXPECT_EQ(g_mainBitmaps.m_darkSquares.size(), 13u);
    EXPECT_EQ(g_mainBitmaps.m_further.size(), 42u);
    // The pictures are looked up by piece byte, not by position: 0x41 is the white king, although
    // there are just 13 entries.
    EXPECT_EQ(g_mainBitmaps.m_lightSquares[0x41].size(), QSize(50, 50));
    EXPECT_NE(g_mainBitmaps.m_lightSquares[0x41], g_mainBitmaps.m_darkSquares[0x41]);
    EXPECT_NE(g_mainBitmaps.m_lightSquares[0x41], g_mainBitmaps.m_lightSquares[0x81]);
}

TEST(WindowResources, TooltipsForControlsAndRectangles) {
    QWidget parent;
    // Declared after its parent so that it is destroyed first; Qt would otherwise have the parent
    // delete an object on the stack.
    QWidget control(&parent);
    TToolInfo info;
    TTooltip* balloon = CreateTooltip(&parent, info, nullptr, QStringLiteral("Start"), &control);
    EXPECT_EQ(info.m_control, &control);
    EXPECT_TRUE(info.m_bBalloon);
    EXPECT_EQ(info.m_nMaxWidth, 750);
    EXPECT_EQ(info.m_nAutoHideMs, 32000);
    EXPECT_TRUE(balloon->ShownText().contains(QStringLiteral("Start")));

    const QRect rect(10, 20, 30, 40);
    // The same info is passed again, so the control left from the first call must be replaced by
    // null. The text of a rectangle's tooltip is shown unchanged, "<" included, while the balloon
    // is only required to contain its text.
    TTooltip* area = CreateTooltip(&parent, info, &rect, QStringLiteral("a<b"), nullptr);
    EXPECT_EQ(info.m_control, nullptr);
    EXPECT_EQ(info.m_rect, rect);
    EXPECT_TRUE(info.m_bTopmost);
    EXPECT_EQ(area->ShownText(), QStringLiteral("a<b"));
}

} // namespace
