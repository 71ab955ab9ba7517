/*
 * Right-clicks the main window at chosen points and checks which popup menu opens, how its items
 * are enabled and what the chosen item does. Open puts a problem with parsed variants into the
 * global window state, Play makes moves on the shown position, and the click then goes to
 * OnMainWindowRButtonDown. Hooks catch menus, boxes and commands, with m_choose as the answer to a
 * menu. Clickable rectangles come from painting, so a window or panel has to be painted before it
 * is clicked. TearDown resets the shared state for the next test.
 */
#include <gtest/gtest.h>

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QMessageBox>
#include <QPainter>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "gui/board_commands.h"
#include "gui/context_menus.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/progress_panel.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/variant_markers.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_entry.h"
#include "problem/tags_variants.h"
#include "window_state_reset.h"

namespace {

// White Kg6, Ra1, Black Kh8; three moves.
constexpr const char* kRookFen = "7k/8/6K1/8/8/8/8/R7 w - - 0 1";

class ContextMenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_language = LanguageId.load();
        // English is forced because the tests compare literal menu and box texts.
        LanguageId = 1;
        g_pWindowHost.store(&m_host);
        ResetWindowState();
        // Logs the menu instead of opening it and returns the id of the item taken as chosen.
        TMainWindow::s_popupMenuHook = [this](const TMainWindow::TPopupMenuShown& menu) {
            m_menus.push_back(menu);
            return m_choose;
        };
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int) {
            m_boxes.push_back(text);
            return int(QMessageBox::Ok);
        };
        // Every command is noted, but returning true stops only that one from running.
        TMainWindow::s_commandHook = [this](int id, int, int) {
            m_commands.push_back(id);
            return id == 290; // the comment editor is not opened; the rest runs for real
        };
    }
    void TearDown() override {
        TMainWindow::s_popupMenuHook = nullptr;
        TMainWindow::s_messageBoxHook = nullptr;
        TMainWindow::s_commandHook = nullptr;
        g_nVariantAnimationState = 0;
        // The position in a marker's cycle of variants outlives a test, so it is reset along with
        // the rest.
        ResetVariantMarkerCycle();
        ShowProblem(nullptr, false, true);
        ResetWindowState();
        // The host is a member of the fixture, so the pointer must go before the fixture does. It
        // is dropped only after the window state has been reset.
        g_pWindowHost.store(nullptr);
        LanguageId = m_language;
    }
    // Replaces whatever was open with problem 1. The window state's collection keeps the problem
    // alive, so the returned reference holds until the next Open or reset.
    TChessProblem& Open(const char* fen, uint16_t plies, const std::vector<std::wstring>& variants = {}) {
        ResetWindowState();
        auto problem = std::make_shared<TChessProblem>();
        problem->m_nNumber = 1;
        // Plies are rounded up to full moves: 5 plies give (5 + 1) / 2 = 3, a mate in three.
        problem->SetMoveCount((plies + 1) / 2);
        TChessboard& start = *problem->m_pStartPosition;
        bool castling = false, enPassant = false;
        // Both flags are outputs the tests have no use for.
        EXPECT_TRUE(SetupFromFEN(start, fen, castling, enPassant));
        start.PrepareSolvingStart(plies, true);
        for (const std::wstring& text : variants) {
            TProblemVariant v;
            ParseVariantText(v, text, false);
            // Stored under the name parsed from the braces, so a second text with the same name
            // would replace the first.
            problem->m_variants[v.m_sName] = v;
        }
        // The problem has to be in the collection before it can be selected by number, and
        // selected before its start position is shown.
        WindowState().m_collection.m_problems[1] = problem;
        SetCurrentProblemByNumber(1);
        ShowProblem(problem->m_pStartPosition, false, true);
        return *problem;
    }
    static const TChessboard* Shown() { return WindowState().m_pShownPosition.load(); }
    // Each text is read against the position shown at that moment, so every move must be shown
    // before the next one is made.
    static void Play(const std::vector<std::string>& moves) {
        for (const std::string& text : moves) {
            TChessboard* next = MakeMove(*Shown(), text);
            // A failed ASSERT leaves only this helper; the calling test goes on with the position
            // reached so far.
            ASSERT_NE(next, nullptr) << text;
            ShowProblem(next, false, true);
        }
    }
    // Paints (laying out the rectangles) and right-clicks at the point.
    void RightClick(TMainWindow& window, int x, int y, bool ctrl = false) {
        window.grab();
        window.OnMainWindowRButtonDown(x, y, ctrl);
    }
    // Maps each item id to its enabled and grayed flags. Both are kept because an item can be
    // neither. Separators have id 0 and are left out.
    static std::map<int, std::pair<bool, bool>> States(const TMainWindow::TPopupMenuShown& menu) {
        std::map<int, std::pair<bool, bool>> states;
        for (const auto& item : menu.items)
            if (item.id != 0) states[item.id] = {item.enabled, item.grayed};
        return states;
    }
    // Unlike States, this keeps the separators, as empty texts, so that positions match those in
    // the menu.
    static std::vector<QString> Texts(const TMainWindow::TPopupMenuShown& menu) {
        std::vector<QString> texts;
        for (const auto& item : menu.items) texts.push_back(item.text);
        return texts;
    }

    THeadlessWindowHost m_host;
    std::vector<TMainWindow::TPopupMenuShown> m_menus;
    std::vector<QString> m_boxes;
    std::vector<int> m_commands;
    // The id given back as the chosen item; -1 picks nothing.
    int m_choose = -1;
    int m_language = 1;
};

// The name stands in braces, followed by the moves. Both variants mate on the third ply, with the
// king on g6 guarding f7, g7 and h7. They differ from the first move on, which is what creates a
// branch.
const std::wstring kVariantA = L"{A} Ra1-a7 Kh8-g8 Ra7-a8";
const std::wstring kVariantB = L"{B} Ra1-b1 Kh8-g8 Rb1-b8";

TEST_F(ContextMenusTest, VariantMenuFollowsVariantsBoardAndAnimation) {
    // The pairs are enabled and grayed. An inert item is neither, as 279 is when the board already
    // stands on the main variant.
    constexpr std::pair<bool, bool> on{true, false}, off{false, true}, inert{false, false};
    struct TCase {
        const char* name;
        std::vector<std::wstring> variants;
        std::vector<std::string> moves;
        int animation;
        std::map<int, std::pair<bool, bool>> expected;
    } const cases[] = {
        {"no variants, start", {}, {}, 0,
         {{270, off}, {271, off}, {274, off}, {275, off}, {276, off}, {277, off}, {278, off}, {279, off}, {280, off}}},
        {"main variant followed further by A", {L"{Main variant} Ra1-b1 Kh8-g8", kVariantA}, {"Ra1-a7"}, 0,
         {{270, on}, {271, on}, {274, on}, {275, on}, {276, on}, {277, on}, {278, off}, {279, on}, {280, on}}},
        {"board on the main variant", {L"{Main variant} Ra1-b1 Kh8-g8", kVariantA}, {"Ra1-b1"}, 0,
         {{270, on}, {271, on}, {274, on}, {275, on}, {276, on}, {277, on}, {278, off}, {279, inert}, {280, on}}},
        {"animation runs", {L"{Main variant} Ra1-b1 Kh8-g8", kVariantA}, {"Ra1-a7"}, 1,
         {{270, off}, {271, off}, {274, off}, {275, off}, {276, off}, {277, off}, {278, on}, {279, off}, {280, off}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Open(kRookFen, 5, c.variants);
        Play(c.moves);
        // Set after the moves are played, so they are made with no animation running.
        g_nVariantAnimationState = uint8_t(c.animation);
        TMainWindow window;
        window.m_mouseInput.bSetupFinished = true;
        window.grab();
        // Has to follow grab, because painting lays out the rectangles and could replace one set
        // by hand. The click at 612, 136 falls 5 pixels inside it, and the RightClick helper is
        // avoided since it would paint again.
        window.SetToolArea(int(TMainTool::MainVariant), QRect(607, 131, 16, 16));
        m_menus.clear();
        window.OnMainWindowRButtonDown(612, 136, false);
        // Cleared right after the click, so the next case opens its problem with no animation
        // running.
        g_nVariantAnimationState = 0;
        ASSERT_EQ(m_menus.size(), 1u);
        EXPECT_EQ(m_menus[0].menuId, 115);
        // Comparing whole maps also fails on an additional or a missing item, not just on a wrong
        // flag.
        EXPECT_EQ(States(m_menus[0]), c.expected);
    }
}

TEST_F(ContextMenusTest, BranchMarkersListTheirVariants) {
    // Both variants go on from the start position: the branching row.
    Open(kRookFen, 5, {kVariantA, kVariantB});
    TMainWindow window;
    window.m_mouseInput.bSetupFinished = true;
    window.grab();
    const std::vector<TVariantMarker> markers = VariantMarkers();
    // Both variants part at the same row, so they share a single marker.
    ASSERT_EQ(markers.size(), 1u);
    const QPoint inside = markers[0].m_rect.center();
    RightClick(window, inside.x(), inside.y());
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(m_menus[0].menuId, 119);
    const std::vector<QString> expected = {"Variant A (1. Ra1-a7 e.t.c.)", "Variant B (1. Ra1-b1 e.t.c.)", "",
                                           "1. Ra1-a7 (A)", "1. Ra1-b1 (B)"};
    EXPECT_EQ(Texts(m_menus[0]), expected);
    std::vector<int> ids;
    for (const auto& item : m_menus[0].items) ids.push_back(item.id);
    // The ids follow the position in the menu: the separator at index 2 uses up 1902, so the first
    // move below it is 1900 + 3 = 1903.
    EXPECT_EQ(ids, (std::vector<int>{1900, 1901, 0, 1903, 1904}));

    // After 1. Ra1-a7 the marker beside that move lists only B, which leaves
    // there; choosing it shows B on the board.
    Play({"Ra1-a7"});
    // The markers must be laid out again after the move, since the earlier ones belong to the
    // start position.
    window.grab();
    const std::vector<TVariantMarker> after = VariantMarkers();
    ASSERT_EQ(after.size(), 1u);
    m_menus.clear();
    // The first item of the new menu, which now stands for variant B.
    m_choose = 1900;
    const QPoint marker = after[0].m_rect.center();
    RightClick(window, marker.x(), marker.y());
    ASSERT_EQ(m_menus.size(), 1u);
    EXPECT_EQ(Texts(m_menus[0])[0], "Variant B (1. Ra1-b1 e.t.c.)");
    ASSERT_NE(Shown()->m_pParent, nullptr);
    // Squares count as file + 8 * rank from zero, so 7 * 8 + 1 is b8. The rook there shows that
    // the board went to the end of B and not just to its first move.
    EXPECT_EQ(Shown()->m_aSquares[7 * 8 + 1], WR);

    // Left clicks on a marker cycle through its variants.
    window.grab();
    // The point is taken once and used for all three clicks; the loop does not paint in between.
    const QPoint again = VariantMarkers().at(0).m_rect.center();
    std::vector<std::wstring> names;
    // Three clicks on two variants show that the cycle starts over after the last one.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(ShowNextMarkerVariant(again.x(), again.y()));
        // Only A ends with the rook on a8, so that square is enough to tell the two apart.
        names.push_back(Shown()->m_aSquares[7 * 8 + 0] == WR ? L"A" : L"B");
    }
    EXPECT_EQ(names, (std::vector<std::wstring>{L"A", L"B", L"A"}));
}

TEST_F(ContextMenusTest, RightClicksOfTheWindow) {
    // How the board is prepared before the click. The checks after it depend on this state as
    // well.
    enum class TState { Setup, Played3, PlayedVariantMove, PlayedOtherMove, Solving };
    struct TCase {
        const char* name;
        TState state;
        QPoint point;
        int expectedMenu; // 0: none
        bool infoBox;
    } const cases[] = {
        {"comment on a variant move", TState::PlayedVariantMove, {500, 140}, 117, false},
        {"move outside every variant", TState::PlayedOtherMove, {500, 140}, 0, true},
        {"below the last listed move", TState::PlayedVariantMove, {500, 190}, 0, false},
        {"take back three moves", TState::Played3, {440, 105}, 0, false},
        {"lower stipulation arrow", TState::Setup, {0, 20}, 0, false},
        {"remove a piece (a1)", TState::Setup, {25, 405}, 0, false},
        {"pause while solving", TState::Solving, {30, 490}, 0, false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        TChessProblem& problem = Open(kRookFen, 5, {kVariantA});
        TMainWindow window;
        // Only the Setup cases leave the position editable, which is what lets a right click
        // remove a piece or change the stipulation.
        window.m_mouseInput.bSetupFinished = c.state != TState::Setup;
        if (c.state == TState::Played3) Play({"Ra1-a7", "Kh8-g8", "Kg6-f6"});
        if (c.state == TState::PlayedVariantMove) Play({"Ra1-a7"});
        // The king move is not in variant A, so it can be listed but not commented on.
        if (c.state == TState::PlayedOtherMove) Play({"Kg6-f6"});
        if (c.state == TState::Solving) SetProblemSolving(true, 1);
        // Gives the redo list one entry, so that finding it empty later proves the edit cleared
        // it.
        if (c.state == TState::Setup) WindowState().m_redo.push_back(std::make_unique<TProblemSnapshot>());
        m_menus.clear();
        m_boxes.clear();
        m_commands.clear();
        // If a menu opens, the comment command is taken as chosen; the command hook then keeps the
        // editor closed.
        m_choose = 290;
        // Starts at -1, so the 0 expected later can only have been set by this click.
        g_nContextMenuPlyIndex = -1;
        window.grab();
        QPoint point = c.point;
        // A y of 20 marks the arrow case. Its x is left at 0 in the table because it depends on
        // the width of the title in the font.
        if (c.state == TState::Setup && point.y() == 20) {
            // The arrows follow the title text "1. #3".
            QFont font(QStringLiteral("Liberation Sans"));
            font.setPixelSize(16);
            point.setX(31 + QFontMetrics(font).horizontalAdvance(QStringLiteral("1. #3")) + 5);
            ASSERT_EQ(problem.m_shPlies, 5);
            window.OnMainWindowRButtonDown(point.x(), point.y(), false);
            EXPECT_TRUE(m_boxes.empty());
            EXPECT_EQ(problem.m_shPlies, 1); // #3 lowered by 10 moves stops at one ply
            EXPECT_EQ(problem.m_pStartPosition->m_shPliesLeft, 1);
            EXPECT_EQ(problem.m_pStartPosition->m_shPliesAtRoot, 1);
            EXPECT_EQ(WindowState().m_undo.size(), 1u);
            // The checks below for this state expect the rook to be gone from a1, which is not so
            // here.
            continue;
        }
        window.OnMainWindowRButtonDown(point.x(), point.y(), false);
        if (c.expectedMenu) {
            ASSERT_EQ(m_menus.size(), 1u);
            EXPECT_EQ(m_menus[0].menuId, c.expectedMenu);
        } else {
            EXPECT_TRUE(m_menus.empty());
        }
        // The missing menu alone would not tell a refused comment from a click on empty space; the
        // box does.
        EXPECT_EQ(m_boxes.size(), c.infoBox ? 1u : 0u);
        // EXPECT does not stop the test, so the list may still be empty here and must not be
        // indexed blindly.
        if (c.infoBox && !m_boxes.empty()) {
            EXPECT_EQ(m_boxes[0], "You can add comments only to moves that belong to a variant");
        }
        switch (c.state) {
        case TState::PlayedVariantMove:
            // The case below the last listed move has the same state but opens no menu, so there
            // is nothing to check for it.
            if (c.expectedMenu) {
                EXPECT_EQ(m_commands, std::vector<int>{290});
                // Ply 0 is Ra1-a7, the first move played.
                EXPECT_EQ(g_nContextMenuPlyIndex, 0);
            }
            break;
        case TState::Played3:
            // A single right click takes back all three moves, down to the start position itself.
            EXPECT_EQ(Shown(), problem.m_pStartPosition);
            EXPECT_EQ(GetFoundMoves(1).size(), 3u);
            break;
        case TState::Setup:
            // Index 0 is a1, where the rook stood; 6 + 5 * 8 is g6. The king still being there
            // shows that only the clicked piece was removed.
            EXPECT_EQ(problem.m_pStartPosition->m_aSquares[0], 0);
            EXPECT_EQ(problem.m_pStartPosition->m_aSquares[6 + 5 * 8], WK);
            // A removal with the right button is an undo step as every edit is,
            // and leaves nothing to redo.
            EXPECT_EQ(WindowState().m_undo.size(), 1u);
            EXPECT_EQ(WindowState().m_redo.size(), 0u);
            break;
        case TState::Solving:
            EXPECT_EQ(problem.m_nRunState.load(), RS_PAUSE);
            // The solving mark is taken back here, as the case itself set it.
            SetProblemSolving(false, 1);
            ChangeBusyCount(2); // the pause was counted; nothing runs to resume it
            break;
        default:
            break;
        }
    }
}

// The thread menu's two reorder items (256, 257): greyed for the first
// move, without manual engine control, and for an odd depth inside the
// scheduler's levels of the running solve (not the file's keyword).
TEST_F(ContextMenusTest, ReorderItemsOfTheThreadMenuFollowTheSolvesSchedulerLevels) {
    struct TCase {
        int16_t depth;
        uint8_t levelsInUse;  // the solve's scheduler levels
        int16_t fileLevels;   // SCHEDULERLEVELS of the file, -1 none
        bool manual;
        bool enabled;
    } const cases[] = {
        {3, 2, -1, true, false}, // odd, 3 <= 2 x 2 + 1
        {5, 2, -1, true, false}, // odd, the last level
        {7, 2, -1, true, true},  // beyond the levels
        {4, 2, -1, true, true},  // even
        {3, 0, 6, true, true},   // the solve runs without the scheduler
        {1, 0, -1, true, false}, // the first move
        {7, 2, -1, false, false},
    };
    // The setting is global and changed by each case, so it is written back after the loop.
    const uint8_t manual = EnableManualEngineControl.load();
    for (const TCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "depth " << c.depth << ", levels " << int(c.levelsInUse) << ", file "
                                        << c.fileLevels << ", manual " << c.manual);
        TChessProblem& problem = Open(kRookFen, 5);
        problem.m_nSchedulerLevelsInUse = c.levelsInUse;
        // In the case with 6 levels in the file and none in use, the file's value would gray depth
        // 3, as 3 <= 2 x 6 + 1. The item being enabled shows that only the levels in use count.
        problem.m_shSchedulerLevels = c.fileLevels;
        EnableManualEngineControl = c.manual ? 1 : 0;
        TMainWindow window;
        bool plainText = false;
        TProgressLineEntry line{};
        // From square 0, a1, to square 48, which is file 0 on rank 6, so a7. This matches the text
        // below.
        line.m_move = TChessMove{0, 48, 0, 0};
        line.m_sText = "Ra1-a7";
        line.m_shPliesLeft = 5;
        line.m_shDepth = c.depth;
        std::memcpy(line.m_aSquares, problem.m_pStartPosition->m_aSquares, 64);
        {
            // The progress data is shared under this lock. The braces release it before Paint is
            // called.
            std::lock_guard lock(g_csWindowState);
            plainText = g_progressPanelData.m_bPlainTextMode;
            g_progressPanelData.m_bPlainTextMode = false;
            // A raw pointer to this case's problem, which the next Open drops from the collection,
            // so it is cleared at the end of every case.
            g_progressPanelData.m_pFiguresProblem = &problem;
            g_aProgressLine = {line};
        }
        const QRect panel(QPoint(55, 470), QPoint(610, 502));
        // The panel is painted into an image of its own, large enough to hold the panel rectangle,
        // to give the line a place that can be clicked.
        QImage image(640, 600, QImage::Format_RGB32);
        QPainter painter(&image);
        ProgressPanel().Paint(painter, panel, problem.m_pStartPosition, QPoint(435, 130));
        painter.end();
        ASSERT_EQ(ProgressPanel().PaintedLines().size(), 1u);
        const TRect r = ProgressPanel().PaintedLines()[0].m_rect;
        m_menus.clear();
        // The painted rectangle is relative to the panel, so the panel's corner is added to get
        // window coordinates. The click goes to the middle of the line.
        window.OnMainWindowRButtonDown(panel.left() + (r.left + r.right) / 2, panel.top() + (r.top + r.bottom) / 2,
                                       false);
        ASSERT_EQ(m_menus.size(), 1u);
        EXPECT_EQ(m_menus[0].menuId, 110);
        const auto states = States(m_menus[0]);
        for (int id : {256, 257}) {
            // Stops here if the item is missing, because at would throw below.
            ASSERT_EQ(states.count(id), 1u) << id;
            // The two flags must be opposite: neither item may be inert.
            EXPECT_EQ(states.at(id), std::make_pair(c.enabled, !c.enabled)) << id;
        }
        bool bRedraw = false;
        ProgressPanel().MouseLeft(&bRedraw);
        // Declared last, so the lock is released before the window and the other locals of the
        // case are destroyed.
        std::lock_guard lock(g_csWindowState);
        g_aProgressLine.clear();
        g_progressPanelData.m_pFiguresProblem = nullptr;
        g_progressPanelData.m_bPlainTextMode = plainText;
    }
    EnableManualEngineControl = manual;
}

} // namespace
