/*
 * Drives the main window through its numeric commands and synthetic key, wheel and focus events,
 * then checks the global window state, the in-place editors and the message boxes that result. The
 * fixture fills the shared WindowState with problems 3, 5 and 9, records message boxes through a
 * hook that answers from a queue, and creates the window last. Language, tag names, host pointer
 * and solving flags are process-wide, so what SetUp changes TearDown puts back. Many tests run a
 * table of rows against one window, and in most of these a row starts from the state the row
 * before it left.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QKeyEvent>
#include <QWheelEvent>
#include <QAbstractItemView>
#include <QTest>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>
#include <thread>
#include <atomic>
#include <chrono>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/inplace_editors.h"
#include "gui/main_window.h"
#include "gui/menu_state_source.h"
#include "gui/menus.h"
#include "gui/navigation.h"
#include "gui/problem_search.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/tag_names.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_entry.h"
#include "problem/move_lists.h"
#include "problem/tags_variants.h"
#include "support/scoped_temp_dir.h"
#include "window_state_reset.h"

namespace {

// One message box as the hook received it. Text and caption are converted from QString so that
// they compare directly with wide literals; buttons is the mask of buttons the box offered.
struct TBox {
    std::wstring text, caption;
    int buttons;
};

// Seed data for one problem. The placement holds just the piece field of a FEN string, and the
// description differs from problem to problem, so a test can tell from it which problem's text it
// sees.
struct TProblemEntry {
    int number;
    const char* placement;
    std::wstring description;
};

// Legal #2 diagrams, Black not in check.
const TProblemEntry kProblems[] = {
    {3, "k7/8/1K6/8/8/8/8/6Q1", L"three"},
    {5, "7k/8/6K1/8/8/8/8/R7", L"five"},
    {9, "k7/8/2K5/8/8/8/8/1R6", L"nine"},
};

// GoogleTest builds a new fixture object for each test, so the box list and the answer queue start
// empty, while the globals behind WindowState outlive the object. A test stopped halfway by a
// failed ASSERT skips its own cleanup but still gets TearDown, which is why the solving flags are
// also cleared there.
class NavigationTest : public ::testing::Test {
protected:
    // The tag names the window saves go to a directory of the test's own.
    testing_support::TScopedTempDir m_startupDir;

    // The order matters: language, host and message hook are in place before any problem is
    // loaded, and the window is built last, so it starts with problem 3 current, shown and loaded
    // into the edit copy. After this the viewing history holds the single entry 3.
    void SetUp() override {
        m_language = LanguageId.load();
        m_showMainVariant = ShowMainVariant.load();
        LanguageId = 1;
        ShowMainVariant = 0;
        g_pWindowHost.store(&m_host);
        // The hook captures this, so it must be taken down before the fixture goes away. The box
        // is recorded before an answer is picked, and an answer from the queue is returned as it
        // is, without a check that the box offered that button.
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString& caption, int, int buttons) {
            m_boxes.push_back({text.toStdWString(), caption.toStdWString(), buttons});
            // With no answer queued the box gets Yes when it offers Yes and OK otherwise, so a
            // test that expects no question has to check m_boxes: an unexpected box does not block
            // the run.
            if (m_answers.empty()) return int(buttons & QMessageBox::Yes ? QMessageBox::Yes : QMessageBox::Ok);
            const int answer = m_answers.front();
            m_answers.erase(m_answers.begin());
            return answer;
        };
        ResetWindowState();
        for (const TProblemEntry& entry : kProblems) Add(entry.number, entry.placement, entry.description);
        SetCurrentProblemByNumber(3);
        ShowProblem(CurrentProblem()->m_pStartPosition, false, true);
        // Follows SetCurrentProblemByNumber because the edit copy is taken from the current
        // problem. It is the state that answering No to the save question goes back to, as the
        // closing test shows with the description three.
        LoadProblemEditCopy(false);
        // Entered by hand, because the steps above choose the problem without a navigation
        // command. Without it the history expected by the walking test would not begin with 3.
        PushHistory(3);
        {
            // The known tag names are guarded by a mutex and shared by the whole process. They are
            // set aside and emptied, so a tag test sees just the names it added itself.
            std::lock_guard<std::mutex> hold(g_allTagNamesLock);
            m_savedTags = g_allTagNames;
            g_allTagNames.clear();
        }
        m_window = std::make_unique<TMainWindow>();
    }
    // Undoes SetUp. The window goes first and pending events are run while the hook, the host and
    // the problems still exist, so nothing that is late in closing meets a cleared global.
    void TearDown() override {
        m_window.reset();
        QApplication::processEvents();
        TMainWindow::s_messageBoxHook = nullptr;
        // Walks the collection, so it has to come before ResetWindowState. Flags are cleared by
        // problem number, and the next test uses the same numbers 3, 5 and 9.
        for (const auto& [number, problem] : WindowState().m_collection.m_problems) SetProblemSolving(false, number);
        ResetWindowState();
        {
            std::lock_guard<std::mutex> hold(g_allTagNamesLock);
            g_allTagNames = m_savedTags;
        }
        // The global points at a member of this fixture, which is destroyed after TearDown
        // returns; a pointer left behind would dangle.
        g_pWindowHost.store(nullptr);
        LanguageId = m_language;
        ShowMainVariant = m_showMainVariant;
    }

    // Builds a two-move problem and stores it under its number, replacing one already there. The
    // reference returned stays good as long as something, normally the collection, still owns the
    // problem. It makes the problem neither current nor shown; callers do that themselves.
    static TChessProblem& Add(int number, const char* placement, const std::wstring& description) {
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = uint32_t(number);
        problem->SetMoveCount(2);
        problem->m_description = description;
        TChessboard& start = *problem->m_pStartPosition;
        bool castling = false, enPassant = false;
        // Both flags are handed over because the call takes them and are not looked at afterwards.
        // A placement that does not parse fails the test with its text, but the problem is still
        // added.
        EXPECT_TRUE(SetupFromFEN(start, placement, castling, enPassant)) << placement;
        // A mate in two is three plies long, White, Black, White, or 2 x 2 - 1 = 3. The plies left
        // and the plies at the root start equal because no move has been made yet.
        start.m_shPliesLeft = start.m_shPliesAtRoot = 3;
        try {
            start.PrepareSolvingStart(3, true);
        } catch (...) {
            // Illegal diagrams are kept for the position-setting cases.
        }
        WindowState().m_collection.m_problems[number] = problem;
        return *problem;
    }
    // Gives -1 when no problem is current. Zero would not do as the mark, because the first
    // problem of an empty collection gets the number 0.
    static int Current() {
        const TChessProblem* problem = CurrentProblem();
        return problem ? int(problem->m_nNumber) : -1;
    }
    // Keeps the order in which the boxes came, so one comparison with a vector checks their
    // number, their order and their wording.
    std::vector<std::wstring> BoxTexts() const {
        std::vector<std::wstring> texts;
        for (const TBox& box : m_boxes) texts.push_back(box.text);
        return texts;
    }
    // Delivers a key press straight to the widget, without a release, and returns once it has been
    // handled. An editable combo box takes its keys in its line edit, so the event goes there;
    // sent to the combo itself it would bypass the edit. The event carries no text, so it works
    // for Return, Escape and arrows but types no character. The key may close the editor, so
    // callers fetch the box again afterwards instead of using the old pointer.
    static void Key(QWidget* widget, Qt::Key key) {
        QWidget* target = widget;
        if (auto* combo = qobject_cast<QComboBox*>(widget)) target = combo->lineEdit();
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }

    // Declared before the window and therefore destroyed after it. Its event list grows through a
    // test, so the position-setting test compares sizes before and after a command.
    THeadlessWindowHost m_host{false};
    std::unique_ptr<TMainWindow> m_window;
    // Oldest first and never cleared by the hook; a test that counts boxes more than once clears
    // it in between.
    std::vector<TBox> m_boxes;
    std::vector<int> m_answers; // in order, then Yes or OK
    std::set<std::wstring> m_savedTags;
    int m_language = 1;
    uint8_t m_showMainVariant = 0;
};

// ---- Moving between problems ----

TEST_F(NavigationTest, CommandsWalkTheFileAndTheViewingHistory) {
    // Each row starts where the one before it ended, so rows cannot be moved or dropped without
    // working out the later ones again. The walk begins on problem 3.
    const struct {
        int command;
        int current;
    } steps[] = {
        {145, 5}, {688, 9},  // next
        {146, 5},            // previous
        {159, 3}, {146, 9},  // first; previous on the first wraps round
        {160, 9}, {685, 3},  // last (no change), first
        {167, 9}, {167, 3},  // back in the history (not recorded again)
        {168, 9},            // forward
        {689, 5},            // a new visit cuts the forward part
        {168, 5},            // nothing to return to
    };
    for (const auto& step : steps) {
        m_window->OnCommand(step.command);
        EXPECT_EQ(Current(), step.current) << step.command;
        // Compares pointers: the board on show must be the problem's own start position and not an
        // equal copy, since position setting and the editors work on that object.
        EXPECT_EQ(WindowState().m_pShownPosition.load(), CurrentProblem()->m_pStartPosition) << step.command;
    }
    EXPECT_TRUE(m_boxes.empty());
    // Up to command 685 the visits are 3, 5, 9, 5, 3, 9, 3; the 160 given while already on 9 adds
    // none. Two steps back and one forward leave the index at 5, on the second 9. Command 689 then
    // cuts the last 3 and appends 5, which gives seven entries and index 6, so the final 168 has
    // nowhere to go.
    EXPECT_EQ(WindowState().m_history, (std::vector<int32_t>{3, 5, 9, 5, 3, 9, 5}));
    EXPECT_EQ(WindowState().m_nHistoryIndex, 6);
    EXPECT_EQ(WindowState().m_editCopy.m_description, L"five");
}

// A new problem is numbered one more than the last problem of the file: 10
// after 9, and 0 when the collection is empty.
TEST_F(NavigationTest, ANewProblemIsNumberedAfterTheLastOne) {
    m_window->OnCommand(147);
    EXPECT_EQ(Current(), 10);
    {
        TMainWindowState& state = WindowState();
        TCriticalSectionLock hold(state.m_collectionLock);
        // The shown position is let go before the problems are erased, because it points into one
        // of them. The current problem is then set to the end of the emptied map, as clearing a
        // map invalidates iterators to its elements.
        ShowProblem(nullptr, false, true);
        state.m_collection.m_problems.clear();
        SetCurrentProblem(state.m_collection.m_problems.end());
    }
    m_window->OnCommand(147);
    ASSERT_EQ(WindowState().m_collection.m_problems.size(), 1u);
    EXPECT_EQ(WindowState().m_collection.m_problems.begin()->first, 0);
    EXPECT_EQ(Current(), 0);
}

// A solver thread showing a found move writes the shown problem: the current
// problem changes only once it is done, for a move and for a new problem.
TEST_F(NavigationTest, ProblemChangesWaitForAFoundMoveBeingShown) {
    // The first round goes from 3 to 5 and the second from 5 to the new problem 10, so the
    // starting number is read anew in each round.
    for (const int command : {145, 147}) {
        SCOPED_TRACE(command);
        const int before = Current();
        // Raised before the thread starts, so the command finds it set however the two threads are
        // scheduled.
        g_bFoundMoveShowing = 1;
        std::atomic<int> currentWhenDone{0};
        std::thread solver([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            // Sampled before the flag drops. In the other order the window could move on between
            // the two lines, and the sample would show the new problem although the command had
            // waited correctly.
            currentWhenDone = Current();
            g_bFoundMoveShowing = 0;
        });
        // Has to block until the solver thread lowers the flag. The thread's 50 ms pause gives a
        // command that did not wait enough time to change the problem, which the sample would then
        // reveal.
        m_window->OnCommand(command);
        solver.join();
        EXPECT_EQ(currentWhenDone.load(), before);
        EXPECT_NE(Current(), before);
        EXPECT_EQ(g_bFoundMoveShowing.load(), 0);
    }
}

// A redo kept across a change of problem would write the left problem's
// squares and description into the one shown: both histories go.
TEST_F(NavigationTest, ARedoNeverCarriesAnotherProblemsStateOver) {
    // The rounds follow on from each other: 145 goes from 3 to 5, 146 back to 3, and 147 to the
    // new problem 10. In each round a committed edit is undone first, so that exactly one redo
    // entry is there to be carried over.
    for (const int command : {145, 146, 147}) {
        SCOPED_TRACE(command);
        m_window->OnCommand(325);
        QLineEdit* box = DescriptionEditBox();
        ASSERT_NE(box, nullptr);
        const std::wstring left = CurrentProblem()->m_description;
        box->setText("edited");
        Key(box, Qt::Key_Return);
        m_window->OnCommand(208);
        ASSERT_EQ(CurrentProblem()->m_description, left);
        ASSERT_EQ(WindowState().m_redo.size(), 1u);
        m_answers = {QMessageBox::No}; // the changes are not saved
        m_window->OnCommand(command);
        TChessProblem& shown = *CurrentProblem();
        // Taken after the change of problem and before the redo command, so the comparison shows
        // what the redo did and not what the navigation did.
        const std::wstring description = shown.m_description;
        uint8_t squares[64];
        std::memcpy(squares, shown.m_pStartPosition->m_aSquares, 64);
        EXPECT_TRUE(WindowState().m_undo.empty());
        EXPECT_TRUE(WindowState().m_redo.empty());
        // With the redo history empty this has to be a no-op. An entry left over would put the
        // text edited and the other problem's squares into the problem now shown.
        m_window->OnCommand(209);
        EXPECT_EQ(shown.m_description, description);
        EXPECT_EQ(std::memcmp(squares, shown.m_pStartPosition->m_aSquares, 64), 0);
    }
}

// Goes through the life of an unsaved problem: the offer declined, the offer accepted, and the new
// problem dropped on leaving it by previous, first and last. Since it is dropped each time, the
// number 10 is free again for the next round.
TEST_F(NavigationTest, NextOnTheLastProblemOffersANewOneThatCanBeDroppedAgain) {
    m_window->OnCommand(160);
    m_answers = {QMessageBox::No};
    m_window->OnCommand(145);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"This is the last problem.\nDo you want to create a new one?");
    EXPECT_EQ(m_boxes[0].caption, L"Question");
    EXPECT_EQ(Current(), 9);

    m_boxes.clear();
    m_answers = {QMessageBox::Yes};
    m_window->OnCommand(145);
    ASSERT_EQ(Current(), 10);
    const TChessboard& start = *CurrentProblem()->m_pStartPosition;
    // The new board holds just the two kings on e8 and e1, and with true as the second argument
    // the string ends after the piece placement.
    EXPECT_EQ(ToFENString(start, true), "4k3/8/8/8/8/8/8/4K3");
    EXPECT_EQ(WindowState().m_pShownPosition.load(), &start);
    EXPECT_TRUE(IsPositionSettingMode());
    // Marks the problem as not saved yet. Leaving it therefore brings the save question although
    // nothing was edited, and answering No removes it from the collection.
    EXPECT_EQ(WindowState().m_editCopy.m_bNew, 1);
    EXPECT_EQ(WindowState().m_history.back(), 10);

    // The never-saved problem is dropped when its changes are not kept.
    m_boxes.clear();
    m_answers = {QMessageBox::No};
    m_window->OnCommand(146);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, L"There are changes in the current problem.\nDo you want to save them?");
    EXPECT_EQ(WindowState().m_collection.m_problems.count(10), 0u);
    EXPECT_EQ(Current(), 9);

    // Left for the first or the last problem (Ctrl+Home, Ctrl+End), the
    // command ends on the first problem, or on the last one left.
    const struct {
        int command, current;
    } ends[] = {{685, 3}, {686, 9}};
    // Each round returns to 9, accepts the offer to get problem 10, and leaves it with No. Command
    // 686 aims at the last problem, which is 10 when the command is given; once 10 is dropped the
    // target has to be 9.
    for (const auto& c : ends) {
        SCOPED_TRACE(c.command);
        m_window->OnCommand(160);
        m_answers = {QMessageBox::Yes};
        m_window->OnCommand(145);
        ASSERT_EQ(Current(), 10);
        m_answers = {QMessageBox::No};
        m_window->OnCommand(c.command);
        EXPECT_EQ(WindowState().m_collection.m_problems.count(10), 0u);
        EXPECT_EQ(Current(), c.current);
        EXPECT_EQ(WindowState().m_pShownPosition.load(), CurrentProblem()->m_pStartPosition);
        EXPECT_FALSE(IsPositionSettingMode());
    }
}

// Back in the viewing history to a problem that has left the file: no
// problem is current until another is chosen.
TEST_F(NavigationTest, AHistoryEntryOfARemovedProblemLeavesNoCurrentProblem) {
    m_window->OnCommand(145);
    m_window->OnCommand(145);
    ASSERT_EQ(Current(), 9);
    // Erased behind the navigation's back, so the history still reads 3, 5, 9 with the index on 9.
    // Stepping back lands on an entry whose problem no longer exists.
    WindowState().m_collection.m_problems.erase(5);
    m_window->OnCommand(167);
    EXPECT_EQ(CurrentProblem(), nullptr);
    EXPECT_EQ(g_nCurrentProblemNumber.load(), -1);
    EXPECT_TRUE(m_boxes.empty());
    // The window still paints and takes commands without a problem.
    m_window->UpdateMenuState();
    EXPECT_FALSE(m_window->grab().isNull());
    // With no current problem there is no position to set and no neighbour to step to, so these
    // commands must leave things as they are instead of choosing a problem by themselves.
    for (const int command : {137, 140, 145, 146}) m_window->OnCommand(command);
    EXPECT_EQ(CurrentProblem(), nullptr);
    // The earlier step back did move the index onto the dead entry 5, so one more step reaches 3.
    // Had the index stayed on 9, this command would find 5 again.
    m_window->OnCommand(167);
    EXPECT_EQ(Current(), 3);
}

// The direct command makes the same two-king problem as accepting the offer on the last one, but
// without a question. The problem counts as modified from the start, and that is what later brings
// up the save question.
TEST_F(NavigationTest, NewProblemCommandAppendsKingsInPositionSetting) {
    m_window->OnCommand(636);
    ASSERT_EQ(Current(), 10);
    EXPECT_EQ(ToFENString(*CurrentProblem()->m_pStartPosition, true), "4k3/8/8/8/8/8/8/4K3");
    EXPECT_TRUE(IsPositionSettingMode());
    EXPECT_TRUE(IsProblemModified());
    EXPECT_TRUE(m_boxes.empty());
}

TEST_F(NavigationTest, ARunningSearchIsStoppedKeptOrStaysOnItsProblem) {
    const struct {
        int command; // 145 next problem, 636 new problem
        bool selectorOpen;
        int answer; // 0: no question
        int current;
        bool stillRunning;
    } cases[] = {
        {145, false, QMessageBox::Cancel, 3, true},
        {145, false, QMessageBox::No, 5, true},
        {145, false, QMessageBox::Yes, 5, false},
        // A step with the problem chooser open keeps the analysis unasked;
        // a new problem asks all the same.
        {145, true, 0, 5, true},
        {636, true, QMessageBox::Cancel, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.command << " " << c.selectorOpen << " " << c.answer);
        // Returns to problem 3 before anything is marked as running, so this step asks nothing and
        // each row starts from the same place.
        m_window->OnCommand(159);
        SetProblemSolving(true, 3);
        if (c.selectorOpen) {
            m_window->OnCommand(634);
            ASSERT_EQ(g_mainWindowFlags.m_bProblemSelectorOpen.load(), 1);
        }
        m_boxes.clear();
        // In the row without a question the 0 stays in the queue unused. It is cleared at the end
        // of the round, or the next box would get it as its answer.
        m_answers = {c.answer};
        m_window->OnCommand(c.command);
        if (c.answer == 0) {
            EXPECT_TRUE(m_boxes.empty());
        } else {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, L"Search for mate pending. Do you want to stop this task?");
            EXPECT_EQ(m_boxes[0].caption, L"Navigation between problems");
        }
        EXPECT_EQ(Current(), c.current);
        // Asked about problem 3 itself and not about the one now shown: after No the window is on
        // 5 while the analysis of 3 goes on.
        EXPECT_EQ(IsProblemRunning(3, false), c.stillRunning);
        CloseProblemSelector();
        m_answers.clear();
        SetProblemSolving(false, 3);
    }
}

// With ShowMainVariant on, navigation shows the main variant of the problem
// it goes to, also when that problem shows a position reached by moves or
// has found moves.
TEST_F(NavigationTest, NavigationShowsTheMainVariantOverPlayedAndFoundMoves) {
    // Problem 5 gets a three-move main variant and then, in turn, a played position and a found
    // move, either of which could be shown instead. Each round leaves for problem 3 first, so that
    // the change to 5 is a real one.
    TChessProblem& five = *WindowState().m_collection.m_problems.at(5);
    TProblemVariant main;
    main.m_sName = L"Main variant";
    // Squares count from a1 = 0 along the ranks, so a square is 8 x rank + file: a7 is 8 x 6 + 0 =
    // 48, h8 is 63, g8 is 62 and a8 is 56. The first field is the square left, the second the one
    // reached.
    const TChessMove a7{0, 48, 0, 0}, g8{63, 62, 0, 0}, a8{48, 56, 0, 0};
    main.m_moves = {{a7, "Ra1-a7", L""}, {g8, "Kh8-g8", L""}, {a8, "Ra7-a8", L""}};
    five.m_variants[main.m_sName] = main;
    ShowMainVariant = 1;
    for (const bool reached : {true, false}) {
        SCOPED_TRACE(reached ? "a position reached by moves" : "found moves");
        m_window->OnCommand(159);
        ASSERT_EQ(Current(), 3);
        // Clears the position left by the first round, so the second round tests the found move on
        // its own.
        five.m_pCurrentPosition = nullptr;
        if (reached) {
            five.m_pCurrentPosition = MakeMove(*five.m_pStartPosition, "Ra1-a7");
            ASSERT_NE(five.m_pCurrentPosition, nullptr);
        } else {
            // The lock is held just while the entry is written. A std::mutex cannot be taken twice
            // by one thread, so the block has to end before the command, which works on the found
            // moves too.
            std::lock_guard<std::mutex> hold(WindowState().m_foundMovesLock);
            WindowState().m_foundMoves[5].m_moves = {TAnnotatedMove{g8, "Kh8-g8"}};
        }
        m_window->OnCommand(145);
        ASSERT_EQ(Current(), 5);
        EXPECT_EQ(WindowState().m_pShownPosition.load(), five.m_pStartPosition);
        const std::vector<TAnnotatedMove> found = GetFoundMoves(5);
        // The length tells the sources apart: the variant has three moves, while the planted
        // result has one.
        ASSERT_EQ(found.size(), 3u);
        EXPECT_EQ(found.back().m_move.m_nTo, 48); // the next move to make is the variant's first
    }
    // A problem under analysis keeps its found moves: its solver writes them.
    m_window->OnCommand(159);
    SetProblemSolving(true, 5);
    {
        std::lock_guard<std::mutex> hold(WindowState().m_foundMovesLock);
        WindowState().m_foundMoves[5].m_moves = {TAnnotatedMove{g8, "Kh8-g8"}};
    }
    m_window->OnCommand(145);
    ASSERT_EQ(Current(), 5);
    // Still the one planted move. Had navigation loaded the main variant here as well, there would
    // be three.
    EXPECT_EQ(GetFoundMoves(5).size(), 1u);
    SetProblemSolving(false, 5);
}

// Leaving a problem frees what its search cost map holds.
TEST_F(NavigationTest, LeavingAProblemClearsItsSearchCostMap) {
    // The reference is taken while 3 is still current, since CurrentProblem gives 5 after the
    // command. The collection keeps the problem alive, so its map can be looked at afterwards.
    TChessProblem& three = *CurrentProblem();
    three.m_positionCostMap[1][TSquareBytes{}] = 42;
    m_window->OnCommand(145);
    ASSERT_EQ(Current(), 5);
    EXPECT_TRUE(three.m_positionCostMap.empty());
}

// ---- Position setting ----

TEST_F(NavigationTest, PositionSettingIsLeftAlsoWithAnIllegalPositionAndRefusedWhileSolving) {
    // The rook on e1 gives check along the open e-file to the king on e8 with White to move, so
    // the diagram is illegal. Add keeps it all the same.
    Add(11, "4k3/8/8/8/8/8/8/4R1K1", L"black king in check");
    // The first two rows leave the mode, the second with a warning; the third stays in it because
    // an analysis is running. The refusal comes as a message box and the warning through the
    // window host, so the two are checked separately.
    const struct {
        int number;
        bool solving;
        bool modeAfter;
        const wchar_t* box;     // information box, or null
        bool warning;           // the error through the window host
    } cases[] = {
        {3, false, false, nullptr, false},
        {11, false, false, nullptr, true},
        {3, true, true, L"The tool is unavailable when engine is analysing a position", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.number);
        SetCurrentProblemByNumber(c.number);
        ShowProblem(CurrentProblem()->m_pStartPosition, false, true);
        PreparePositionSetting();
        SetProblemSolving(c.solving, c.number);
        m_boxes.clear();
        // The host's list still holds the events of earlier rows, so just its growth during the
        // command counts.
        const size_t warnings = m_host.Events().size();
        m_window->OnCommand(137);
        EXPECT_EQ(IsPositionSettingMode(), c.modeAfter);
        if (c.box) {
            ASSERT_EQ(m_boxes.size(), 1u);
            EXPECT_EQ(m_boxes[0].text, c.box);
        } else {
            EXPECT_TRUE(m_boxes.empty());
        }
        const auto events = m_host.Events();
        EXPECT_EQ(events.size() > warnings, c.warning);
        if (c.warning) {
            EXPECT_EQ(events.back().m_kind, L"warning");
        }
        SetProblemSolving(false, c.number);
    }
    // Mended, the position leaves the mode without a warning.
    SetCurrentProblemByNumber(11);
    TChessboard& illegal = *CurrentProblem()->m_pStartPosition;
    ShowProblem(&illegal, false, true);
    PreparePositionSetting();
    // File 4 and rank 0 are e1, and 0 is an empty square. With the rook gone the e-file check is
    // gone, so leaving the mode has nothing to warn about.
    illegal.m_aSquares[SquareOf(4, 0)] = 0; // the rook leaves e1
    const size_t warnings = m_host.Events().size();
    m_window->OnCommand(137);
    EXPECT_FALSE(IsPositionSettingMode());
    EXPECT_EQ(m_host.Events().size(), warnings);
    // Entering again from play mode shows the start position.
    SetCurrentProblemByNumber(3);
    TChessProblem& problem = *CurrentProblem();
    ShowProblem(problem.m_pStartPosition, false, true);
    // The queen goes from g1 to g7, which puts a position other than the start on show. Entering
    // the mode must drop it, because the mode edits the start position.
    PlayMoveOnBoard(MakeMove(SquareOf(6, 0), SquareOf(6, 6)), 0);
    ASSERT_NE(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
    m_window->OnCommand(137);
    EXPECT_TRUE(IsPositionSettingMode());
    EXPECT_EQ(WindowState().m_pShownPosition.load(), problem.m_pStartPosition);
}

// ---- In-place editors ----

TEST_F(NavigationTest, DescriptionEditorCancelsRestoresAndCommitsWithOneUndoEntry) {
    TChessProblem& problem = *CurrentProblem();
    // The undo column is a running total over the rows: cancelling adds nothing, committing
    // unchanged text adds nothing, and a real change adds one entry.
    const struct {
        const char* typed;
        Qt::Key key;
        const wchar_t* after;
        size_t undo;
    } cases[] = {
        {"changed", Qt::Key_Escape, L"three", 0},
        {"three", Qt::Key_Return, L"three", 0},
        {"new text", Qt::Key_Return, L"new text", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_window->OnCommand(325);
        QLineEdit* box = DescriptionEditBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), "500");
        EXPECT_EQ(box->text(), QString::fromStdWString(problem.m_description));
        EXPECT_LE(box->width(), 490);
        box->setText(c.typed);
        // The typed text is already in the problem before Return or Escape is pressed. That makes
        // Escape more than closing the box: it has to write the old description back.
        EXPECT_EQ(problem.m_description, QString(c.typed).toStdWString());
        Key(box, c.key);
        EXPECT_EQ(DescriptionEditBox(), nullptr);
        EXPECT_EQ(problem.m_description, c.after);
        EXPECT_EQ(WindowState().m_undo.size(), c.undo);
    }
    // An undo entry holds the state before the change, hence the old text three and not the new
    // one.
    EXPECT_EQ(WindowState().m_undo.back()->m_sDescription, L"three");
    EXPECT_EQ(g_mainWindowFlags.m_bDescriptionEditorOpen.load(), 0);
}

TEST_F(NavigationTest, CommentsDropClosingBracketsAndBelongOnlyToVariantMoves) {
    TChessProblem& problem = *CurrentProblem();
    // The name is both the map key and a field of the variant, so a variant put together by hand
    // needs it in both places.
    TProblemVariant& main = problem.m_variants[MainVariantName(1)];
    main.m_sName = MainVariantName(1);
    main.m_moves.push_back(TVariantMove{MakeMove(SquareOf(6, 0), SquareOf(6, 6)), "Qg7", L"old"});
    // Loaded again after the variant is added, so the edit copy includes it and the variant itself
    // does not count as an unsaved change.
    LoadProblemEditCopy(false);

    // A move of the main variant opens the editor on its entry.
    PlayMoveOnBoard(MakeMove(SquareOf(6, 0), SquareOf(6, 6)), 0);
    m_window->OnCommand(176);
    QLineEdit* box = CommentEditBox();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->objectName(), "505");
    EXPECT_EQ(box->text(), "old");
    // The bracket is taken out while typing, so a]b reaches the variant as ab before anything is
    // committed.
    box->setText("a]b");
    EXPECT_EQ(main.m_moves[0].m_sComment, L"ab");
    Key(box, Qt::Key_Return);
    EXPECT_EQ(CommentEditBox(), nullptr);
    // The list was not cleared before, so this also shows that opening the editor, typing the
    // other characters and committing raised no box.
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"Komentarze nie mogą zawierać znaku ']'"});
    ASSERT_EQ(WindowState().m_undo.size(), 1u);
    EXPECT_EQ(WindowState().m_undo.back()->m_variants.at(MainVariantName(1)).m_moves[0].m_sComment, L"old");

    // Escape gives the entry its comment back.
    m_window->OnCommand(176);
    ASSERT_NE(CommentEditBox(), nullptr);
    CommentEditBox()->setText("x");
    Key(CommentEditBox(), Qt::Key_Escape);
    EXPECT_EQ(main.m_moves[0].m_sComment, L"ab");

    // A move outside every variant is refused.
    m_boxes.clear();
    ShowProblem(problem.m_pStartPosition, false, true);
    // Queen g1 to g2 leaves the main variant, whose first move is g1 to g7, and no other variant
    // exists yet, so there is no entry a comment could belong to.
    PlayMoveOnBoard(MakeMove(SquareOf(6, 0), SquareOf(6, 1)), 0);
    m_window->OnCommand(176);
    EXPECT_EQ(CommentEditBox(), nullptr);
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"You can add comments only to moves that belong to a variant"});

    // A move that only another variant follows opens the editor on that
    // variant's entry.
    TProblemVariant& side = problem.m_variants[L"side"];
    side.m_sName = L"side";
    side.m_moves.push_back(TVariantMove{MakeMove(SquareOf(6, 0), SquareOf(6, 1)), "Qg2", L"side note"});
    // The position on show is still the one after g1 to g2. What changed is that the variant side
    // now contains that move, and the command refused above succeeds.
    m_window->OnCommand(176);
    ASSERT_NE(CommentEditBox(), nullptr);
    EXPECT_EQ(CommentEditBox()->text(), "side note");
    Key(CommentEditBox(), Qt::Key_Escape);
}

TEST_F(NavigationTest, VariantSelectorSavesTheMovesUnderTheTypedName) {
    TChessProblem& problem = *CurrentProblem();
    PlayMoveOnBoard(MakeMove(SquareOf(6, 0), SquareOf(6, 6)), 0);
    // The first name is stored as line, without its blanks and braces. The second row types that
    // stored name again, which is taken now, so nothing is saved and the list stays open.
    const struct {
        const char* typed;
        bool open; // a name that was not saved keeps the list open
    } cases[] = {
        {"  {line} ", false},
        {"line", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        m_window->OnCommand(271);
        QComboBox* box = VariantSelectorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), "504");
        box->setEditText(c.typed);
        Key(box, Qt::Key_Return);
        EXPECT_EQ(VariantSelectorBox() != nullptr, c.open);
        ASSERT_EQ(problem.m_variants.count(L"line"), 1u);
        // The one move played before the loop is what gets saved. The second row must leave this
        // variant as it was.
        EXPECT_EQ(problem.m_variants.at(L"line").m_moves.size(), 1u);
    }
    Key(VariantSelectorBox(), Qt::Key_Escape);
    EXPECT_EQ(VariantSelectorBox(), nullptr);
    // Two attempts, one entry: the refused name must not leave an undo step behind.
    EXPECT_EQ(WindowState().m_undo.size(), 1u);
}

// The window's accelerators are off while the description editor (or the
// comment editor, the tag or the variant selector) is open, and stay on
// while the problem selector is.
TEST_F(NavigationTest, AcceleratorsAreOffOnlyWhileAnEditorOtherThanTheProblemSelectorIsOpen) {
    // Shown because the second half needs real keyboard focus, which a hidden window cannot give.
    m_window->show();
    // Finds the accelerator by its key sequence and not by its place in the list. Triggering a
    // disabled action does nothing, so while an editor is open the problem has to stay at 3.
    auto next = [&] {
        for (QAction* action : m_window->AcceleratorActions())
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Right))) action->trigger();
    };
    m_window->OnCommand(325);
    ASSERT_NE(DescriptionEditBox(), nullptr);
    next();
    EXPECT_EQ(Current(), 3);
    Key(DescriptionEditBox(), Qt::Key_Escape);
    ASSERT_EQ(DescriptionEditBox(), nullptr);

    m_window->OnCommand(634);
    QComboBox* box = ProblemSelectorBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QApplication::processEvents();
    next();
    EXPECT_EQ(Current(), 5);
    CloseProblemSelector();

    // A key typed into the open problem selector reaches the window's
    // accelerators first, also one the selector's edit could use.
    m_window->activateWindow();
    m_window->OnCommand(634);
    box = ProblemSelectorBox();
    ASSERT_NE(box, nullptr);
    box->setFocus();
    QApplication::processEvents();
    // Focus may rest on the combo box or on the line edit inside it, so both are accepted and the
    // key goes to whichever has it.
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    ASSERT_TRUE(focus == box || box->isAncestorOf(focus));
    const int before = Current();
    // QTest offers the key to the shortcuts before the widget gets it, as a real key press would
    // be. The Key helper sends the event straight to the widget and would pass the accelerators
    // by.
    QTest::keyClick(focus, Qt::Key_Right, Qt::ControlModifier | Qt::ShiftModifier);
    QApplication::processEvents();
    EXPECT_NE(Current(), before);
    if (ProblemSelectorBox()) CloseProblemSelector();
}

// The short chooser is as wide as the number box, or 2 x (5d + 10) pixels
// for d digits of the last number when the box is narrower; the long one
// runs from x 400 to 634.
TEST_F(NavigationTest, ProblemSelectorWidthFollowsTheDigitsOfTheLastNumber) {
    m_window->show();
    for (const int number : {9, 12345}) {
        SCOPED_TRACE(number);
        if (number > 9) Add(number, "k7/8/1K6/8/8/8/8/6Q1", L"long number");
        // One digit gives 2 x (5 x 1 + 10) = 30 pixels and the five digits of 12345 give 2 x (5 x
        // 5 + 10) = 70. The digits of the last number count, not those of the current problem,
        // which stays 3 in both rounds.
        const int digits = int(std::to_string(number).size());
        m_window->grab(); // a paint lays the number box out
        m_window->OnCommand(634);
        QComboBox* box = ProblemSelectorBox();
        ASSERT_NE(box, nullptr);
        const QRect numberBox = m_window->LaidOutProblemNumberArea();
        // An empty area would mean that the paint had not placed the number box, and the width and
        // x checks below would then compare against nothing useful.
        ASSERT_FALSE(numberBox.isEmpty());
        EXPECT_EQ(box->width(), std::max(numberBox.width(), 2 * (5 * digits + 10)));
        EXPECT_EQ(box->x(), numberBox.x());
        CloseProblemSelector();
        m_window->OnCommand(640);
        box = ProblemSelectorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->x(), 400);
        EXPECT_EQ(box->width(), 634 - 400);
        CloseProblemSelector();
    }
}

TEST_F(NavigationTest, ProblemSelectorShowsProblemsAtOnceAndClosesOnTheFinalChoice) {
    // Command 634 lists bare numbers; 155 lists number, move count and description. Both go
    // through the same steps below, so the two forms must behave alike.
    const struct {
        int command;
        QStringList items;
    } cases[] = {
        {634, {"3", "5", "9"}},
        {155, {"3. #2 three", "5. #2 five", "9. #2 nine"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.command);
        m_window->OnCommand(159);
        m_window->OnCommand(c.command);
        QComboBox* box = ProblemSelectorBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->objectName(), "501");
        QStringList items;
        for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
        EXPECT_EQ(items, c.items);
        EXPECT_EQ(box->currentIndex(), 0);
        EXPECT_GE(box->width(), 2 * (5 * 1 + 10));
        EXPECT_EQ(g_mainWindowFlags.m_bProblemSelectorOpen.load(), 1);

        // Changing the index counts as a step: problem 9 is shown and the same box stays open.
        box->setCurrentIndex(2);
        EXPECT_EQ(Current(), 9);
        EXPECT_EQ(ProblemSelectorBox(), box);
        // Emitted by hand in place of the user's final choice. The index was last set to 2, so
        // arriving at problem 5 shows that the row passed with the signal decides.
        emit box->activated(1);
        EXPECT_EQ(Current(), 5);
        EXPECT_EQ(ProblemSelectorBox(), nullptr);
        EXPECT_EQ(g_mainWindowFlags.m_bProblemSelectorOpen.load(), 0);
    }
    // Enter goes to a typed number; an unknown number keeps the list open.
    m_window->OnCommand(154);
    ASSERT_NE(ProblemSelectorBox(), nullptr);
    // There is no problem 7, so Return must leave problem 5 current and the list open for another
    // try. The number 9 typed next has a blank in front, which has to be ignored.
    ProblemSelectorBox()->setEditText("7");
    Key(ProblemSelectorBox(), Qt::Key_Return);
    EXPECT_EQ(Current(), 5);
    ASSERT_NE(ProblemSelectorBox(), nullptr);
    ProblemSelectorBox()->setEditText(" 9");
    Key(ProblemSelectorBox(), Qt::Key_Return);
    EXPECT_EQ(Current(), 9);
    EXPECT_EQ(ProblemSelectorBox(), nullptr);
    EXPECT_TRUE(m_boxes.empty());
}

// The arrow keys, the page keys and the wheel step through the chooser: each
// step shows its problem at once and the chooser stays open; a choice in its
// open list is the final selection and closes it.
TEST_F(NavigationTest, ProblemChooserStepsWithKeysAndWheelAndClosesOnAChoiceInTheList) {
    m_window->show();
    m_window->OnCommand(634);
    QComboBox* box = ProblemSelectorBox();
    ASSERT_NE(box, nullptr);
    ASSERT_EQ(box->currentIndex(), 0);
    // One run through 3, 5, 9, 5, 9, 5, 9. A page down from 5 goes no further than the last item,
    // and a wheel turn of +120 goes back one item while -120 goes forward one.
    const struct {
        const char* name;
        Qt::Key key; // Qt::Key_unknown: the wheel
        int wheel;
        int shown;
    } steps[] = {
        {"down", Qt::Key_Down, 0, 5},       {"down again", Qt::Key_Down, 0, 9}, {"up", Qt::Key_Up, 0, 5},
        {"page down", Qt::Key_PageDown, 0, 9}, {"wheel up", Qt::Key_unknown, 120, 5},
        {"wheel down", Qt::Key_unknown, -120, 9},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.key != Qt::Key_unknown) {
            Key(box, step.key);
        } else {
            // A wheel event needs its position both in the box and on the screen, so the centre is
            // given once directly and once mapped.
            const QPointF at(box->width() / 2.0, box->height() / 2.0);
            QWheelEvent wheel(at, box->mapToGlobal(at), QPoint(), QPoint(0, step.wheel), Qt::NoButton, Qt::NoModifier,
                              Qt::NoScrollPhase, false);
            QApplication::sendEvent(box, &wheel);
        }
        EXPECT_EQ(Current(), step.shown);
        // Compares pointers, so a chooser that closed and opened again at each step would fail as
        // well.
        ASSERT_EQ(ProblemSelectorBox(), box);
        EXPECT_EQ(g_mainWindowFlags.m_bProblemSelectorOpen.load(), 1);
    }
    // Return in the open list chooses its item.
    box->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(box->view()->isVisible());
    // Puts the highlight on the first row; the Return sent to the list view then chooses the
    // highlighted row, problem 3, as the final selection.
    box->view()->setCurrentIndex(box->model()->index(0, 0));
    QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->view(), &choose);
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(ProblemSelectorBox(), nullptr);
    EXPECT_EQ(g_mainWindowFlags.m_bProblemSelectorOpen.load(), 0);
}

// In the open list too, each arrow step shows its problem at once and the
// list stays open; a highlight the mouse moves shows nothing, and only the
// final choice closes the chooser.
TEST_F(NavigationTest, ArrowKeysInTheOpenChooserListShowEachProblemAtOnce) {
    m_window->show();
    m_window->OnCommand(634);
    QComboBox* box = ProblemSelectorBox();
    ASSERT_NE(box, nullptr);
    box->showPopup();
    QApplication::processEvents();
    ASSERT_TRUE(box->view()->isVisible());
    // Keys go to the list view here, since an open list takes the keyboard in place of the edit.
    // The row reached must show its problem without the list closing.
    const struct {
        Qt::Key key;
        int shown;
    } steps[] = {{Qt::Key_Down, 5}, {Qt::Key_Down, 9}, {Qt::Key_Up, 5}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.shown);
        QKeyEvent press(QEvent::KeyPress, step.key, Qt::NoModifier);
        QApplication::sendEvent(box->view(), &press);
        EXPECT_EQ(Current(), step.shown);
        ASSERT_EQ(ProblemSelectorBox(), box);
        EXPECT_TRUE(box->view()->isVisible());
        EXPECT_EQ(g_mainWindowFlags.m_bProblemSelectorOpen.load(), 1);
    }
    // Moves the highlight with no key behind it, as the mouse does. Problem 5 has to stay until
    // Return makes row 0 the choice.
    box->view()->setCurrentIndex(box->model()->index(0, 0));
    EXPECT_EQ(Current(), 5);
    QKeyEvent choose(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(box->view(), &choose);
    EXPECT_EQ(Current(), 3);
    EXPECT_EQ(ProblemSelectorBox(), nullptr);
    EXPECT_EQ(g_mainWindowFlags.m_bProblemSelectorOpen.load(), 0);
}

// Ctrl+G opens the chooser on the current number, selected: a typed number
// replaces it (typing 9 over 5 gives 9, not 59); the box selects its text
// again whenever it takes the focus back.
TEST_F(NavigationTest, ProblemChooserTextIsReplacedByWhatIsTyped) {
    m_window->show();
    m_window->OnCommand(159);
    NavigateToProblem(5, true, true, false);
    ASSERT_EQ(Current(), 5);
    m_window->OnCommand(634);
    QComboBox* box = ProblemSelectorBox();
    ASSERT_NE(box, nullptr);
    QApplication::processEvents();
    QLineEdit* edit = box->lineEdit();
    EXPECT_EQ(edit->text(), "5");
    EXPECT_EQ(edit->selectedText(), "5");
    // Carries its text, unlike the events made by Key, because a line edit inserts the text of the
    // event and not its key code. With 5 selected the result is 9.
    QKeyEvent nine(QEvent::KeyPress, Qt::Key_9, Qt::NoModifier, QStringLiteral("9"));
    QApplication::sendEvent(edit, &nine);
    EXPECT_EQ(edit->text(), "9");

    edit->deselect();
    edit->end(false);
    // A QLineEdit does not select its text by itself when focus comes from the mouse, so a
    // selection after this event is the chooser's own doing. Events are run before the check to
    // let a queued selection happen.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(edit, &focus);
    QApplication::processEvents();
    EXPECT_EQ(edit->selectedText(), "9");

    Key(box, Qt::Key_Return);
    EXPECT_EQ(Current(), 9);
    EXPECT_EQ(ProblemSelectorBox(), nullptr);

    // A chooser closed with Escape does nothing more, also when its edit
    // loses the focus before the box is gone.
    m_window->OnCommand(634);
    box = ProblemSelectorBox();
    ASSERT_NE(box, nullptr);
    edit = box->lineEdit();
    QKeyEvent three(QEvent::KeyPress, Qt::Key_3, Qt::NoModifier, QStringLiteral("3"));
    QApplication::sendEvent(edit, &three);
    ASSERT_EQ(edit->text(), "3");
    Key(box, Qt::Key_Escape);
    EXPECT_EQ(ProblemSelectorBox(), nullptr);
    // No events may be run between Escape and this line: the edit pointer is used once more, and
    // the box must not be destroyed yet. A handler still active would take the typed 3 and leave
    // problem 9.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QApplication::sendEvent(edit, &out);
    EXPECT_EQ(Current(), 9);
}

// ---- Tags ----

TEST_F(NavigationTest, TagEntryAddsAndRemovesTagsOfTheProblemAndOfTheFile) {
    TProblemMap& problems = WindowState().m_collection.m_problems;
    // Problem 5 holds Zugzwang all through the test. That is why the name stays known after
    // problem 3 gives it up in the last row, while zugzwang, used by no other problem, disappears.
    problems[5]->m_tags = {L"Zugzwang"};
    AddToAllTagNames(L"Zugzwang");
    // Returns a copy made under the lock, so the comparison runs without holding it.
    const auto known = [] {
        std::lock_guard<std::mutex> hold(g_allTagNamesLock);
        return g_allTagNames;
    };
    const std::wstring removeQuestion = L"Are you sure you want to delete the following tag from this problem?\n";
    const std::wstring addQuestion = L"Are you sure you want to create a new tag:\n";
    // The rows build on one another through the tags of problem 3. Names differing just in case
    // are different tags: zugzwang is asked about as new although Zugzwang is known. A row with a
    // box but no answers gets OK from the hook.
    const struct {
        const char* name;
        int command;       // 161 add, 162 remove
        const char* typed; // null: the selector does not open
        std::vector<int> answers;
        std::vector<std::wstring> boxes;
        std::set<std::wstring> tags; // of problem 3 afterwards
        std::set<std::wstring> file; // known tags afterwards
        bool open;                   // the selector stays open
        size_t undoAdded;
    } cases[] = {
        {"nothing to remove", 162, nullptr, {}, {L"No tags are assigned to this problem"}, {}, {L"Zugzwang"}, false, 0},
        {"known tag: no question", 161, "Zugzwang", {}, {}, {L"Zugzwang"}, {L"Zugzwang"}, false, 1},
        {"new tag, cancelled", 161, "zugzwang", {QMessageBox::Cancel}, {addQuestion + L"zugzwang"}, {L"Zugzwang"},
         {L"Zugzwang"}, true, 0},
        {"new tag differing in case", 161, "zugzwang", {QMessageBox::Ok}, {addQuestion + L"zugzwang"},
         {L"Zugzwang", L"zugzwang"}, {L"Zugzwang", L"zugzwang"}, false, 1},
        {"unknown tag cannot be removed", 162, "Mansfield", {}, {L"Select the tag to delete from the list"},
         {L"Zugzwang", L"zugzwang"}, {L"Zugzwang", L"zugzwang"}, true, 0},
        {"last use leaves the file", 162, "zugzwang", {QMessageBox::Ok}, {removeQuestion + L"zugzwang"},
         {L"Zugzwang"}, {L"Zugzwang"}, false, 1},
        {"another problem keeps it", 162, "Zugzwang", {QMessageBox::Ok}, {removeQuestion + L"Zugzwang"}, {},
         {L"Zugzwang"}, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Two rows end with the selector still open. It is closed here, so that the next command
        // opens a new one with its own list.
        CancelOpenEditors();
        m_boxes.clear();
        m_answers = c.answers;
        // Undo entries pile up across the rows, so each row checks the difference. A cancelled or
        // refused entry must add none.
        const size_t undoBefore = WindowState().m_undo.size();
        m_window->OnCommand(c.command);
        QComboBox* box = TagSelectorBox();
        if (c.typed) {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->objectName(), "503");
            box->setEditText(c.typed);
            Key(box, Qt::Key_Return);
        } else {
            EXPECT_EQ(box, nullptr);
        }
        EXPECT_EQ(BoxTexts(), c.boxes);
        EXPECT_EQ(problems[3]->m_tags, c.tags);
        EXPECT_EQ(known(), c.file);
        EXPECT_EQ(TagSelectorBox() != nullptr, c.open);
        EXPECT_EQ(WindowState().m_undo.size() - undoBefore, c.undoAdded);
    }
}

// The tags of the problem are shown in the tooltip of the tags button, and
// follow an added tag at once.
TEST_F(NavigationTest, TheTagsButtonShowsTheProblemsTags) {
    // The menu state comes through this function, which is set here to the one that reads the real
    // window state. Without a source the window would have no problem tags to put into the
    // tooltip.
    m_window->m_fnMenuStateSource = [](TMenuStateInput& input) { FillMenuStateFromWindowState(input); };
    m_window->AllowMenuState();
    m_window->CreateToolTips();
    m_window->show();
    m_window->grab();
    // A point inside the tags button in window coordinates; it has to move along if the button's
    // place changes. The grab before it paints the window, which lays the buttons out.
    const QPoint button(514, 109);
    EXPECT_TRUE(m_window->ToolTipTextAt(button).endsWith("Tags")) << m_window->ToolTipTextAt(button).toStdString();
    // Made known beforehand, so adding it asks no question and the selector closes on Return.
    AddToAllTagNames(L"Zugzwang");
    m_window->OnCommand(161);
    QComboBox* box = TagSelectorBox();
    ASSERT_NE(box, nullptr);
    box->setEditText("Zugzwang");
    Key(box, Qt::Key_Return);
    // Paints once more, so that the tooltip is read after the window has taken up the added tag.
    m_window->grab();
    EXPECT_TRUE(m_window->ToolTipTextAt(button).endsWith("Tags: Zugzwang"))
        << m_window->ToolTipTextAt(button).toStdString();
}

// A language switch renames the main variant before the menu state is read:
// showing and animating it stay available at once.
TEST_F(NavigationTest, MainVariantItemsStayAvailableAcrossALanguageSwitch) {
    m_window->m_fnMenuStateSource = [](TMenuStateInput& input) { FillMenuStateFromWindowState(input); };
    // The main variant is stored under its name in the current language. This hook must run before
    // the menu state is read, or the lookup under the new name finds nothing and both items go
    // grey.
    m_window->m_fnMenuLanguageChanged = [](int languageId) { TranslateOpenProblems(languageId); };
    TChessProblem& problem = *CurrentProblem();
    TProblemVariant& main = problem.m_variants[MainVariantName(1)];
    main.m_sName = MainVariantName(1);
    main.m_moves.push_back(TVariantMove{MakeMove(SquareOf(6, 0), SquareOf(6, 6)), "Qg7", L""});
    m_window->AllowMenuState();
    TMenus& menus = *m_window->Menus();
    for (int id : {274, 275}) EXPECT_TRUE(menus.MenuBarAction(id)->isEnabled()) << id;
    // Starts from language 1, so each value differs from the one before and each round is a real
    // switch, the last one back to 1.
    for (int language : {2, 0, 1}) {
        // Only the global is changed; the single UpdateMenuState call has to notice the switch,
        // rename the variant and then work out the items.
        LanguageId = language;
        m_window->UpdateMenuState();
        ASSERT_EQ(problem.m_variants.count(MainVariantName(language)), 1u) << language;
        for (int id : {274, 275}) EXPECT_TRUE(menus.MenuBarAction(id)->isEnabled()) << id << " " << language;
    }
}

// The menu items follow the program's own state: a paused whole-main-variant
// solve or animation, the thread chosen to peek at, the last problem search
// and a regression test between its problems.
TEST_F(NavigationTest, MenuItemsFollowTheRunStateOfTheProgram) {
    m_window->m_fnMenuStateSource = [](TMenuStateInput& input) { FillMenuStateFromWindowState(input); };
    m_window->AllowMenuState();
    TMenus& menus = *m_window->Menus();
    // An id that has no action in the menu bar counts as disabled.
    const auto enabled = [&menus](int id) {
        QAction* action = menus.MenuBarAction(id);
        return action && action->isEnabled();
    };
    // For both run states 0 is idle, 1 running and 2 paused. A peek of -1 means all threads. Each
    // row lists just the items that matter to its state; others are not checked.
    const struct {
        const char* name;
        uint8_t wholeVariant, animation, regression;
        bool solving;
        int16_t peek;
        bool found;
        std::vector<std::pair<int, bool>> items;
    } cases[] = {
        {"idle", 0, 0, 0, false, -1, false,
         {{140, true}, {142, false}, {143, false}, {144, false}, {157, false}, {158, false}, {137, true}}},
        {"whole main variant paused", 2, 0, 0, false, -1, false,
         {{142, true}, {143, false}, {144, true}, {140, false}, {137, false}}},
        {"whole main variant running", 1, 0, 0, false, -1, false, {{142, true}, {143, true}, {144, false}}},
        {"animation paused", 0, 2, 0, false, -1, false,
         {{142, true}, {143, false}, {144, true}, {278, true}, {150, false}}},
        {"animation running", 0, 1, 0, false, -1, false, {{143, true}, {144, false}, {278, true}}},
        {"a search found problems", 0, 0, 0, false, -1, true, {{157, true}, {158, true}}},
        {"regression test between problems", 0, 0, 1, false, -1, false,
         {{140, false}, {137, false}, {184, false}, {142, true}, {149, true}}},
        {"solving, peeking at all threads", 0, 0, 0, true, -1, false, {{169, false}, {143, true}}},
        {"solving, peeking at thread 2", 0, 0, 0, true, 2, false, {{169, true}, {143, true}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row sets the whole run state, also the parts that are idle, so nothing carries over
        // and rows can be added or moved freely.
        g_nMainVariantRunState = c.wholeVariant;
        g_nVariantAnimationState = c.animation;
        g_bRegressionTestRunning = c.regression;
        g_nSelectedProgressLine = c.peek;
        SetProblemSolving(c.solving, 3);
        g_problemSearchResults.m_found.clear();
        if (c.found) g_problemSearchResults.m_found = {5, 9};
        m_window->UpdateMenuState();
        for (const auto& [id, on] : c.items) EXPECT_EQ(enabled(id), on) << id;
    }
    // TearDown does not touch these globals, so they go back to idle here. The checks in the loop
    // are EXPECTs, which do not end the test, so this is reached after a failed one too.
    g_nMainVariantRunState = 0;
    g_nVariantAnimationState = 0;
    g_bRegressionTestRunning = 0;
    g_nSelectedProgressLine = -1;
    SetProblemSolving(false, 3);
    g_problemSearchResults.m_found.clear();
}

// ---- Closing and the clipboard ----

TEST_F(NavigationTest, ClosingAsksAboutUnsavedChangesFirst) {
    // Cancel keeps both the window and the edit, while No closes and puts the description three
    // back from the edit copy.
    const struct {
        int answer;
        bool closes;
        const wchar_t* description;
    } cases[] = {
        {QMessageBox::Cancel, false, L"edited"},
        {QMessageBox::No, true, L"three"},
    };
    for (const auto& c : cases) {
        // Written straight into the problem, without the editor and without an undo entry, so the
        // question cannot depend on the undo history.
        CurrentProblem()->m_description = L"edited";
        m_boxes.clear();
        m_answers = {c.answer};
        // Calls the window's own question and does not close it, so the same window serves the
        // second row.
        EXPECT_EQ(m_window->m_fnConfirmQuit(), c.closes);
        EXPECT_EQ(CurrentProblem()->m_description, c.description);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].text, L"There are changes in the current problem.\nDo you want to save them?");
    }
    // Nothing left to ask about and nothing running.
    m_boxes.clear();
    // The No above restored the description, so there is no change left and closing is allowed
    // without a box.
    EXPECT_TRUE(CanCloseProgram());
    EXPECT_TRUE(m_boxes.empty());
    // A new problem the user does not keep is dropped, and the program
    // closes as asked.
    m_window->OnCommand(636);
    ASSERT_EQ(Current(), 10);
    m_answers = {QMessageBox::No};
    EXPECT_TRUE(CanCloseProgram());
    EXPECT_EQ(WindowState().m_collection.m_problems.count(10), 0u);
}

TEST_F(NavigationTest, ClipboardTextComesAsUtf8OrSaysThereIsNone) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    // Starts non-empty to show that a failed read empties the string and does not leave the old
    // text for the caller to use.
    std::string text = "stale";
    EXPECT_FALSE(GetClipboardTextAnsi(text));
    EXPECT_EQ(text, "");
    EXPECT_EQ(BoxTexts(), std::vector<std::wstring>{L"No text data in clipboard"});
    // The Polish letters take two bytes each in UTF-8, so a conversion through a one-byte code
    // page would not give back the same string.
    clipboard->setText(QString::fromUtf8("Zażółć 1. Qg7"));
    EXPECT_TRUE(GetClipboardTextAnsi(text));
    EXPECT_EQ(text, "Zażółć 1. Qg7");
}

TEST_F(NavigationTest, ThreadButtonInfoIsShownInTheLanguage) {
    const struct {
        int language;
        const wchar_t* caption;
        const wchar_t* start;
    } cases[] = {
        {0, L"Informacja", L"Kliknij przycisk z ikoną wątku"},
        {1, L"Information", L"Click the button with the thread icon"},
        {2, L"Інформація", L"Натисніть кнопку зі значком потоку"},
    };
    for (const auto& c : cases) {
        // Setting the global is enough: the box takes its language when it is shown, with no menu
        // update in between.
        LanguageId = c.language;
        m_boxes.clear();
        m_window->OnCommand(165);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(m_boxes[0].caption, c.caption);
        // Searching backwards from position 0 can match at the very start alone, so this is a
        // prefix test; the rest of the message is left unchecked.
        EXPECT_EQ(m_boxes[0].text.rfind(c.start, 0), 0u) << c.language;
    }
}

} // namespace
