/*
 * Drives the heuristics dialog headlessly against one small position: controls are set in code,
 * then the flags, context values and message texts they lead to are checked. Two hooks stand in
 * for the user, one answering message boxes and one running a dialog in place of a modal loop. The
 * direct tests call the dialog's reading and listing methods, while the callback tests go through
 * AskHeuristicsCallback, some from solving threads while the test thread keeps processing GUI
 * events. Accepted settings, the open flag and the open time are globals, so tests reset them and
 * wait for their threads before looking at results.
 */
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QThread>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "gui/heuristics_dialog.h"
#include "gui/solving_state.h"
#include "gui/main_window.h"
#include "gui/small_dialogs.h"
#include "gui/window_resources.h"
#include "heuristics/special_heuristics.h"
#include "platform/dialogs.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "search/search_context.h"

namespace {

// White: Kf1, Re1, Nb2; Black: Ke8, Be5.
constexpr const char* kPlacement = "4k3/8/8/4b3/8/8/1N6/4RK2";

// Gives each test a fresh problem, main window and box record. What outlives a test (language,
// both hooks, settings stored under the problem's number) is put back in TearDown.
class HeuristicsDialogTest : public ::testing::Test {
public:
    // The language is pinned before anything is built because the tests compare message texts
    // literally. The box hook answers Ok at once, so a message ends up in m_boxes instead of
    // waiting for a click.
    void SetUp() override {
        m_language = LanguageId.load();
        LanguageId = 1;
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int) {
            std::lock_guard<std::mutex> hold(m_boxLock);
            m_boxes.push_back(text.toStdWString());
            return int(QMessageBox::Ok);
        };
        m_problem = std::make_unique<TChessProblem>();
        // Five moves make 2 * 5 - 1 = 9 plies, the number given to the position and to its
        // preparation below.
        m_problem->SetMoveCount(5);
        TChessboard& start = *m_problem->m_pStartPosition;
        bool castling = false, enPassant = false;
        ASSERT_TRUE(SetupFromFEN(start, kPlacement, castling, enPassant));
        start.m_shPliesLeft = start.m_shPliesAtRoot = 9;
        start.PrepareSolvingStart(9, true);
        // Cleared after the preparation, so a test starts with no heuristic flag, whatever the
        // steps above left there.
        start.m_nSpecialHeuristics = 0;
        m_window = std::make_unique<TMainWindow>();
        // Accepted settings are kept globally by problem number; without this reset an earlier
        // test's answer could be taken and no dialog would come.
        ResetSolveHeuristicSettings(m_problem->m_nNumber);
    }
    // The window goes first, while the box hook that captures this fixture is still in place. The
    // settings are reset by the number the problem has now, which a test may have changed since
    // SetUp.
    void TearDown() override {
        m_window.reset();
        TMainWindow::s_messageBoxHook = nullptr;
        g_fnRunDialog = nullptr;
        ResetSolveHeuristicSettings(m_problem->m_nNumber);
        LanguageId = m_language;
    }
    TChessboard& Start() { return *m_problem->m_pStartPosition; }
    TSearchContext& Context() { return *Start().m_pContext; }
    // Builds the dialog from the current position and context, so parameters must be set before
    // the call. The four fields are overwritten afterwards; a test about what the constructor
    // shows in them has to build the dialog itself.
    std::unique_ptr<THeuristicsDialog> Dialog() {
        auto d = std::make_unique<THeuristicsDialog>(*m_window, Start(), uint8_t(0), nullptr);
        // Neutral numbers, as a fresh context shows them.
        d->Edit(1420)->setText(QStringLiteral("0"));
        d->Edit(1440)->setText(QStringLiteral("0"));
        d->Edit(1631)->setText(QStringLiteral("0"));
        d->Edit(1626)->setText(QString());
        return d;
    }

    int m_language = 1;
    // Held by the hook while it appends. The tests read and clear m_boxes without it, which works
    // as those tests start no solving thread.
    std::mutex m_boxLock;
    std::vector<std::wstring> m_boxes;
    // Declared before the window, so the problem is destroyed after it even if TearDown did not
    // get to release the window.
    std::unique_ptr<TChessProblem> m_problem;
    std::unique_ptr<TMainWindow> m_window;
};

// Table test of ReadHeuristicsDialog: a case sets controls, names the start of the message it
// expects, and may check the values written.
TEST_F(HeuristicsDialogTest, ReadingRulesAndMessages) {
    struct TCase {
        const char* name;
        // Applied to a new dialog after the neutral numbers are in, so a case can replace them.
        std::function<void(THeuristicsDialog&)> set;
        const wchar_t* message; // empty: accepted without a message
        // May be null. It also runs after a refused reading, which is how partial writes are
        // checked.
        std::function<void(HeuristicsDialogTest&)> check;
    };
    // The ids are copied into a vector because the array behind an initializer_list is gone once
    // tick returns, long before the case runs.
    const auto tick = [](std::initializer_list<int> list) {
        return [ids = std::vector<int>(list)](THeuristicsDialog& d) {
            for (int id : ids) d.SetCheckBox(id, true);
        };
    };
    // Keeps the bare pointer, not a copy, so t must outlive the table; string literals do.
    const auto text = [](int id, const char* t) {
        return [id, t](THeuristicsDialog& d) { d.Edit(id)->setText(QString::fromUtf8(t)); };
    };
    // Runs a, then b. Three steps are made by nesting, as in the key diagonal cases.
    const auto both = [](auto a, auto b) {
        return [a, b](THeuristicsDialog& d) {
            a(d);
            b(d);
        };
    };
    // Order matters a little: the flags and root kind are reset between cases but the context is
    // not, so a value written by one case is still there when the next begins.
    const std::vector<TCase> cases = {
        {"nothing ticked", [](THeuristicsDialog&) {}, L"",
         [](HeuristicsDialogTest& t) {
             // The loop sets the root kind to 1 beforehand, so finding 2 shows that it is written
             // even when no heuristic is chosen.
             EXPECT_EQ(t.Start().m_nSpecialHeuristics, 0u);
             EXPECT_EQ(t.Start().m_nRootKind, 2);
         }},
        {"ext.edge conflict", tick({1030, 1031}), L"Conflict of heuristics: select only one of", nullptr},
        {"move and edge", tick({1010, 1020}), L"Conflict of heuristics (\"Don't let black king move\"", nullptr},
        {"exceptions alone", tick({1015}), L"Heuristics 'Don't let black king move' is off", nullptr},
        {"move with ext.edge", tick({1010, 1030}), L"",
         [](HeuristicsDialogTest& t) {
             // Together the two boxes give a pair of edge flags plus the strict marker, not the
             // SH_DONTLETKINGMOVE that box 1010 gives alone in the listing test at the end.
             EXPECT_EQ(t.Start().m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE));
             EXPECT_EQ(t.Context().m_bStrictKingOnEdge, 1);
         }},
        {"corner 5 squares", both(tick({1041, 1043}), text(1042, "5")), L"",
         [](HeuristicsDialogTest& t) { EXPECT_EQ(t.Context().m_nKingNearCornerLimit, 5); }},
        {"corner 2 moves", both(tick({1041, 1044}), text(1042, "2")), L"",
         [](HeuristicsDialogTest& t) { EXPECT_EQ(t.Context().m_nKingNearCornerLimit, -2); }},
        {"corner 6 squares", both(tick({1041, 1043}), text(1042, "6")), L"Invalid maximum distance from corner", nullptr},
        {"corner 3 moves", both(tick({1041, 1044}), text(1042, "3")), L"Invalid maximum distance from corner", nullptr},
        {"corner empty", both(tick({1041, 1043}), text(1042, "")), L"Invalid maximum distance from corner", nullptr},
        {"captures empty", text(1420, ""), L"Invalid number of figures to capture", nullptr},
        {"defer alone", text(1440, "2"), L"Defer check is meaningful only when", nullptr},
        {"watched first empty", tick({1120}), L"Invalid piece (Figure not let unblock #1)", nullptr},
        {"watched 1, 3, 5",
         both(tick({1120}), [](THeuristicsDialog& d) {
             // Fields 1, 3 and 5 are filled and the ones between stay empty. The spellings differ
             // on purpose: a bare square, one with a piece letter, and one in capitals.
             d.Edit(1131)->setText(QStringLiteral("e8"));
             d.Edit(1133)->setText(QStringLiteral("Be5"));
             d.Edit(1135)->setText(QStringLiteral("E8"));
         }),
         L"",
         [](HeuristicsDialogTest& t) {
             // The gaps are closed up: e8, e5, e8 land at indexes 0, 1, 2. Squares count from a1 =
             // 0 along the ranks, so e5 is 4 * 8 + 4 = 36 and e8 is 7 * 8 + 4 = 60. A square named
             // twice is kept twice.
             EXPECT_EQ(t.Context().m_nWatchedFigureCount, 3);
             EXPECT_EQ(t.Context().m_aWatchedFigureSquares[1], 36);
             EXPECT_EQ(t.Start().m_aWatchedFigures[2], 60);
         }},
        // The count goes to 0 with the list before the fields are read.
        {"watched white piece", both(tick({1120}), text(1131, "b2")), L"Improper field: Figure not let unblock #1",
         [](HeuristicsDialogTest& t) {
             // The previous case left a count of 3, so 0 here proves the list was emptied although
             // b2, a white knight, was refused. 255 marks an empty slot.
             EXPECT_EQ(t.Context().m_nWatchedFigureCount, 0);
             EXPECT_EQ(t.Context().m_aWatchedFigureSquares[0], 255);
         }},
        {"key figure knight", both(tick({1190}), text(1200, "b2")), L"Invalid key white figure", nullptr},
        {"key figure rook", both(tick({1190}), text(1200, "e1")), L"",
         [](HeuristicsDialogTest& t) {
             // The rook on e1 is accepted where the knight on b2 was not. Looking up the e-file
             // towards the king on e8, the bishop on e5 is the piece in between, hence blocker
             // square 36.
             EXPECT_TRUE(t.Start().m_nSpecialHeuristics & SH_KEYWHITEFIGURE);
             EXPECT_EQ(t.Context().m_nKeyFigureBlockerSquare, 36); // e5
             EXPECT_EQ(t.Context().m_bKeyWhiteFigureIsRook, 1);
         }},
        {"key line e", both(tick({1300}), text(1310, "e")), L"",
         [](HeuristicsDialogTest& t) { EXPECT_EQ(t.m_problem->m_nHeuristicParamByte, 4); }},
        {"key line e2", both(tick({1300}), text(1310, "e2")), L"Invalid field Key line", nullptr},
        {"key diagonal", both(tick({1320}), both(text(1330, "a1"), text(1340, "c3"))), L"",
         [](HeuristicsDialogTest& t) { EXPECT_EQ(t.m_problem->m_shKeyDiagonal, 0 | (18 << 8)); }},
        {"key diagonal bad", both(tick({1320}), both(text(1330, "a1"), text(1340, "c2"))),
         L"Invalid field Key diagonal", nullptr},
        {"FFM #2 and 4 steps", both(tick({1600, 1604, 1608}), text(1631, "4")), L"",
         [](HeuristicsDialogTest& t) {
             // Four relaxation steps are the most this setting takes; the next case enters 5 and
             // gets the message naming that limit.
             EXPECT_EQ(t.Context().m_nFFMKind, 5);
             EXPECT_EQ(t.Context().m_nFFMRelaxSteps, 4);
         }},
        {"FFM #2 and 5 steps", both(tick({1600, 1604}), text(1631, "5")),
         L"Number of heuristics relaxations for FFM is too large (max = 4 => #5)", nullptr},
        {"FFM steps with a blank", both(tick({1600}), text(1631, " 1")), L"Invalid value in field with number of heuristics",
         nullptr},
        {"FFM steps without relaxation",
         both(both(tick({1600}), text(1631, "2")), [](THeuristicsDialog& d) { d.SetCheckBox(1608, false); }),
         L"Note: relaxation of heuristics is off, so setting for FFM (2 time(s)) will be ignored",
         [](HeuristicsDialogTest& t) { EXPECT_EQ(t.Context().m_nFFMRelaxSteps, 2); }},
        {"sea snake with its squares",
         both(tick({1360}), [](THeuristicsDialog& d) {
             d.Edit(1362)->setText(QStringLiteral("d6"));
             d.Edit(1375)->setText(QStringLiteral("g8"));
             d.Edit(1376)->setText(QStringLiteral("f7"));
         }),
         L"",
         [](HeuristicsDialogTest& t) {
             // All three squares were given, so the parameters count as complete. Pendulum square
             // 1 is g8, 7 * 8 + 6 = 62.
             EXPECT_TRUE(t.Start().m_nSpecialHeuristics & SH_SEASNAKE);
             EXPECT_EQ(t.Context().m_bSeaSnakeParamsGiven, 1);
             EXPECT_EQ(t.Context().m_bSeaSnakeDetection, 1);
             EXPECT_EQ(t.Context().m_seaSnakeParams.m_nPendulumSquare1, 62);
         }},
        // A failing step keeps what the steps before it wrote.
        {"sea snake with FindForcedMate",
         both(tick({1360, 1600}), [](THeuristicsDialog& d) {
             d.Edit(1362)->setText(QStringLiteral("d6"));
             d.Edit(1375)->setText(QStringLiteral("g8"));
             d.Edit(1376)->setText(QStringLiteral("f7"));
         }),
         L"FindForcedMate cannot be used together with SeaSnake.",
         [](HeuristicsDialogTest& t) { EXPECT_EQ(t.Context().m_seaSnakeParams.m_nApproachSquare, 43); }},
        {"sea snake without its last square",
         both(tick({1360}), [](THeuristicsDialog& d) {
             // Uses c6 = 42 instead of the d6 = 43 of the cases before, so the check can tell a
             // new write from a value left in the context.
             d.Edit(1362)->setText(QStringLiteral("c6"));
             d.Edit(1375)->setText(QStringLiteral("g8"));
         }),
         L"Invalid piece (Sea snake - pendulum square 2)",
         [](HeuristicsDialogTest& t) {
             // The approach square and the first pendulum square were stored before the empty
             // third field stopped the reading.
             EXPECT_EQ(t.Context().m_seaSnakeParams.m_nApproachSquare, 42);
             EXPECT_EQ(t.Context().m_seaSnakeParams.m_nPendulumSquare1, 62);
         }},
        {"depth 7", text(1626, "7"), L"", [](HeuristicsDialogTest& t) { EXPECT_EQ(t.m_problem->m_shLFQMDepth, 13); }},
        {"depth 17", text(1626, "17"), L"Value of depth for quicker mate is out of range.", nullptr},
    };
    // The flags are cleared before Dialog() because the constructor ticks boxes from them;
    // otherwise one case's choices would show up in the next.
    for (const TCase& c : cases) {
        m_boxes.clear();
        Start().m_nSpecialHeuristics = 0;
        Start().m_nRootKind = 1;
        auto d = Dialog();
        c.set(*d);
        const bool accepted = d->ReadHeuristicsDialog();
        // A text starting with "Note:" is a warning that still lets the dialog be accepted; any
        // other message means refusal.
        const bool wantAccepted = *c.message == 0 || std::wstring(c.message).rfind(L"Note:", 0) == 0;
        EXPECT_EQ(accepted, wantAccepted) << c.name;
        if (*c.message) {
            // Ends the test here if no box came, since the next line reads m_boxes[0].
            ASSERT_FALSE(m_boxes.empty()) << c.name;
            // Compares the start of the first box only: rfind with position 0 matches nowhere but
            // at the beginning. The table can therefore leave out the variable tail of a message.
            EXPECT_EQ(m_boxes[0].rfind(c.message, 0), 0u) << c.name << ": " << std::string(m_boxes[0].begin(), m_boxes[0].end());
        } else {
            EXPECT_TRUE(m_boxes.empty()) << c.name;
        }
        if (c.check) c.check(*this);
    }
}

// Escape must do the whole work of Cancel: result 2, open flag cleared and time noted, while the
// dialog object still exists.
TEST_F(HeuristicsDialogTest, EscapeIsCancel) {
    auto d = Dialog();
    ASSERT_EQ(int(m_problem->m_bHeuristicsDialogOpen), 1);
    // An impossibly long time as a marker; closing must replace it with the short time this dialog
    // was really open.
    g_nLastHeuristicsDialogMs = 123456789;
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // sendEvent delivers the key before it returns, so no event loop is needed.
    QCoreApplication::sendEvent(d.get(), &escape);
    EXPECT_EQ(d->result(), 2);
    EXPECT_EQ(int(m_problem->m_bHeuristicsDialogOpen), 0);
    EXPECT_LT(g_nLastHeuristicsDialogMs.load(), 123456789u) << "the time in the dialog is noted";
}

// Every control of the template, of its kind, in the template's order (the
// focus chain keeps the order the controls were made in).
TEST_F(HeuristicsDialogTest, ControlsFollowTheTemplatesOrder) {
    // Short names for check box, radio button, edit field, static text, group box and push button.
    enum TKind { CB, RB, ED, TX, GB, PB };
    const std::pair<int, TKind> expected[] = {
        {1010, CB}, {1015, CB}, {1020, CB}, {1025, CB}, {1032, TX}, {1030, CB}, {1031, CB}, {1041, CB}, {1042, ED},
        {1043, RB}, {1044, RB}, {1040, CB}, {1046, CB}, {1400, GB}, {1407, CB}, {1410, TX}, {1420, ED}, {1415, TX},
        {1416, CB}, {1430, TX}, {1440, ED}, {1435, TX}, {1445, CB}, {1450, CB}, {1452, CB}, {1211, CB}, {1060, CB},
        {1050, CB}, {1070, CB}, {1080, CB}, {1082, CB}, {1084, CB}, {1090, CB}, {1092, TX}, {1091, ED}, {1100, CB},
        {1102, RB}, {1104, RB}, {1106, CB}, {1110, CB}, {1120, CB}, {1131, ED}, {1132, ED}, {1133, ED}, {1134, ED},
        {1135, ED}, {1136, ED}, {1137, ED}, {1138, ED}, {1139, CB}, {1178, CB}, {1180, CB}, {1170, CB}, {1172, TX},
        {1174, CB}, {1175, TX}, {1210, CB}, {1190, CB}, {1200, ED}, {1300, CB}, {1310, ED}, {1320, CB}, {1330, ED},
        {1340, ED}, {1370, CB}, {1372, TX}, {1371, ED}, {1350, CB}, {1360, CB}, {1364, TX}, {1362, ED}, {1368, TX},
        {1366, ED}, {1373, TX}, {1375, ED}, {1374, TX}, {1376, ED}, {1369, TX}, {1377, ED}, {1613, GB}, {1600, CB},
        {1601, RB}, {1602, RB}, {1603, RB}, {1604, RB}, {1605, RB}, {1611, RB}, {1612, RB}, {1614, RB}, {1606, CB},
        {1619, TX}, {1621, RB}, {1620, RB}, {1622, RB}, {1623, RB}, {1630, TX}, {1631, ED}, {1632, TX}, {1615, CB},
        {1608, CB}, {1256, PB}, {1610, CB}, {1609, CB}, {1625, TX}, {1626, ED}, {1255, PB}, {1, PB}, {2, PB},
        {222, TX},
    };
    auto d = Dialog();
    std::vector<std::pair<int, TKind>> made;
    // The focus chain is a ring that also holds widgets which take no focus, such as labels. The
    // walk starts after the dialog and ends on coming back to it.
    for (QWidget* w = d->nextInFocusChain(); w && w != d.get(); w = w->nextInFocusChain()) {
        const QString name = w->objectName();
        // Helper widgets under other names are passed over, so they may sit between the controls
        // without upsetting the order.
        if (!name.startsWith(QStringLiteral("control"))) continue;
        // TX is what remains when no cast fits, so a widget of an unexpected class would be listed
        // as text.
        const TKind kind = qobject_cast<QRadioButton*>(w) ? RB
                           : qobject_cast<QCheckBox*>(w) ? CB
                           : qobject_cast<QLineEdit*>(w) ? ED
                           : qobject_cast<QGroupBox*>(w) ? GB
                           : qobject_cast<QPushButton*>(w) ? PB
                                                            : TX;
        // "control" has 7 letters, so "control1010" yields 1010.
        made.push_back({name.mid(7).toInt(), kind});
    }
    const std::vector<std::pair<int, TKind>> want(std::begin(expected), std::end(expected));
    EXPECT_EQ(made, want);
}

// The opposite direction to the reading test: values in the position, context and problem must
// appear in the controls.
TEST_F(HeuristicsDialogTest, FillShowsTheParameters) {
    Start().m_nSpecialHeuristics = SH_KEEPKINGNEARCORNER;
    // The sign carries the unit: a negative limit counts moves. So -2 must show as "2" with radio
    // button 1044 on, the reverse of the "corner 2 moves" case.
    Context().m_nKingNearCornerLimit = -2;
    // Stored in plies and shown in moves: (13 + 1) / 2 = 7.
    m_problem->m_shLFQMDepth = 13;
    {
        // Built directly, as Dialog() would blank field 1626. The inner scope lets the destructor
        // run, which has to clear the open flag without Ok or Cancel.
        auto d = std::make_unique<THeuristicsDialog>(*m_window, Start(), uint8_t(0), nullptr);
        EXPECT_TRUE(d->IsCheckBoxChecked(1041));
        EXPECT_EQ(d->Edit(1042)->text(), QStringLiteral("2"));
        EXPECT_TRUE(d->IsCheckBoxChecked(1044));
        EXPECT_EQ(d->Edit(1626)->text(), QStringLiteral("7"));
        EXPECT_EQ(m_problem->m_bHeuristicsDialogOpen.load(), 1);
    }
    EXPECT_EQ(m_problem->m_bHeuristicsDialogOpen.load(), 0);
    // -1 stands for no depth, and the field stays empty rather than showing a number.
    m_problem->m_shLFQMDepth = -1;
    auto d = std::make_unique<THeuristicsDialog>(*m_window, Start(), uint8_t(0), nullptr);
    EXPECT_TRUE(d->Edit(1626)->text().isEmpty());
    // Nothing ticked: "Show" says so.
    d->SetCheckBox(1041, false);
    // The numbers must be valid here because "Show" reads the dialog first.
    d->Edit(1420)->setText(QStringLiteral("0"));
    d->Edit(1440)->setText(QStringLiteral("0"));
    m_boxes.clear();
    EXPECT_EQ(d->OnShow(), L"No heuristics selected.");
    ASSERT_EQ(m_boxes.size(), 1u);
    // A set lists its first pass.
    d->SetCheckBox(1050, true);
    m_boxes.clear();
    const std::wstring listing = d->OnShow();
    EXPECT_EQ(listing.rfind(L"Pass 1: SH_AREKINGSNEAR", 0), 0u) << std::string(listing.begin(), listing.end());
}

// The single-queen targets: one square per byte in lower case, up to the
// first empty byte, and only with the heuristics on.
TEST_F(HeuristicsDialogTest, SingleQueenTargetsAreListed) {
    // The lowest byte comes first. In 0xFF3F001C, 0x1C = 28 = 3 * 8 + 4 is e4, 0x00 is a1, 0x3F =
    // 63 is h8, and 0xFF ends the list. Zero is thus a real square and not the end mark. The
    // second row fills all four bytes and has no end mark; the third starts with 0xFF, so the e4
    // behind it is not shown.
    const struct {
        uint32_t heuristics, targets;
        const char* shown;
    } cases[] = {
        {SH_SINGLEQUEENMATE, 0xFF3F001Cu, "e4, a1, h8"},
        {SH_SINGLEQUEENMATE, 0x07060504u, "e1, f1, g1, h1"},
        {SH_SINGLEQUEENMATE, 0x001C00FFu, ""},
        {0, 0xFF3F001Cu, ""},
    };
    for (const auto& c : cases) {
        // Both values are set before the dialog is built, since the label is filled during
        // construction.
        Start().m_nSpecialHeuristics = c.heuristics;
        Context().m_nSingleQueenTargets = c.targets;
        auto d = std::make_unique<THeuristicsDialog>(*m_window, Start(), uint8_t(0), nullptr);
        EXPECT_EQ(d->Label(1172)->text().toStdString(), c.shown) << std::hex << c.targets;
    }
}

TEST_F(HeuristicsDialogTest, PartiallyExplainsWhenTheOtherHeuristicsCount) {
    auto d = Dialog();
    const TTooltip* tip = nullptr;
    // Tooltips are found as children of the dialog and matched by the control they belong to; tip
    // stays null if none fits, which the ASSERT catches before it is used.
    for (const TTooltip* t : d->findChildren<TTooltip*>())
        if (t->Info().m_control == d->Button(1622)) tip = t;
    ASSERT_NE(tip, nullptr);
    EXPECT_EQ(tip->Info().m_nMaxWidth, 750);
    EXPECT_EQ(tip->Info().m_nAutoHideMs, 32000);
    EXPECT_EQ(tip->Info().m_text,
              QStringLiteral("'Partially with other heuristics' means that these additional heuristics will be "
                             "considered only near the end of the analysis (when making first moves of the analysis, "
                             "only FindForcedMate heuristics will be applied)"));
}

// Two threads ask for the same problem: the first request opens the dialog, and the second must
// receive its answer without a dialog of its own.
TEST_F(HeuristicsDialogTest, SolvingThreadsShareOneDialog) {
    std::atomic<int> shown{0};
    std::atomic<bool> onGuiThread{true};
    // Takes the place of the modal loop: it fills the dialog, presses OK in code and returns 1 as
    // the dialog's result.
    g_fnRunDialog = [&](QDialog& d) {
        ++shown;
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) onGuiThread = false;
        auto& dialog = static_cast<THeuristicsDialog&>(d);
        dialog.SetCheckBox(1050, true);
        dialog.Edit(1420)->setText(QStringLiteral("0"));
        dialog.Edit(1440)->setText(QStringLiteral("0"));
        dialog.Edit(1631)->setText(QStringLiteral("0"));
        EXPECT_TRUE(dialog.OnOk());
        return 1;
    };
    // A second position of the same problem, as a second solving thread has it.
    TChessboard second = Start();
    // -1 means the thread has not come back yet; both the second thread and the event loop below
    // rely on it.
    std::atomic<int> first{-1}, other{-1};
    std::thread a([&] { first = AskHeuristicsCallback(&Start(), 0, nullptr); });
    // Waits until the first thread's dialog is open or already answered, so the second request
    // cannot be the one that opens it.
    std::thread b([&] {
        while (first.load() == -1 && !g_bHeuristicsDialogOpen.load()) std::this_thread::yield();
        other = AskHeuristicsCallback(&second, 0, nullptr);
    });
    // The GUI thread keeps running its events meanwhile.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The dialog has to run on this thread, so events must be processed while the solving threads
    // wait. Joining at once would leave both sides waiting for each other.
    while ((first.load() == -1 || other.load() == -1) && std::chrono::steady_clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    a.join();
    b.join();
    EXPECT_EQ(first.load(), 1);
    EXPECT_EQ(other.load(), 1);
    EXPECT_EQ(shown.load(), 1);
    EXPECT_TRUE(onGuiThread.load());
    // The dialog was filled for the other position, so this flag shows that the accepted settings
    // were carried over to the second one.
    EXPECT_TRUE(second.m_nSpecialHeuristics & SH_AREKINGSNEAR);
    EXPECT_FALSE(g_bHeuristicsDialogOpen.load());

    // Cancel ends with 2 and keeps no settings for the solve.
    ResetSolveHeuristicSettings(m_problem->m_nNumber);
    g_fnRunDialog = [](QDialog& d) {
        static_cast<THeuristicsDialog&>(d).OnCancel();
        return 2;
    };
    // Called on the GUI thread itself this time, so no event loop has to be run around it.
    EXPECT_EQ(AskHeuristicsCallback(&Start(), 0, nullptr), 2);
    EXPECT_TRUE(g_solveHeuristicSettings.Get(m_problem->m_nNumber).IsEmpty());
}

// Without the main window no dialog can be made: the callback fails, so the
// solve ends instead of going on with heuristics nobody chose.
TEST_F(HeuristicsDialogTest, WithoutTheMainWindowTheSolveEnds) {
    int shown = 0;
    // If a dialog came up after all, this would count and cancel it, and the test would fail on
    // shown instead of waiting for a user.
    g_fnRunDialog = [&](QDialog& d) {
        ++shown;
        static_cast<THeuristicsDialog&>(d).OnCancel();
        return 2;
    };
    SetHeuristicsDialogOwner(nullptr);
    const int result = AskHeuristicsCallback(&Start(), 0, nullptr);
    // The owner is put back before the checks, so the window is registered again when TearDown
    // destroys it.
    SetHeuristicsDialogOwner(m_window.get());
    EXPECT_NE(result, 1);
    EXPECT_EQ(shown, 0);
    EXPECT_FALSE(g_bHeuristicsDialogOpen.load());
    EXPECT_TRUE(g_solveHeuristicSettings.Get(m_problem->m_nNumber).IsEmpty());
}

// The time the dialog stood open is no solving time: an analysis from a
// reached position takes it off through g_nHeuristicsDialogMs, a solve of the
// start position through its driver's paused counter (never both).
TEST_F(HeuristicsDialogTest, OpenTimeIsTakenOffTheSolvingTime) {
    g_fnRunDialog = [](QDialog& d) {
        // Stands for a user who takes 60 ms. The checks use a lower bound because a sleep may last
        // longer but not shorter.
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        static_cast<THeuristicsDialog&>(d).OnCancel();
        return 2;
    };
    m_problem->m_pStartPosition->m_pProblem = m_problem.get();
    g_nHeuristicsDialogMs = 0;
    EXPECT_EQ(AskHeuristicsCallback(&Start(), 0, nullptr), 2);
    // The first call has no paused counter, so its time goes to the global. The value is kept to
    // show that the second call adds nothing to it.
    const uint64_t alone = g_nHeuristicsDialogMs.load();
    EXPECT_GE(alone, 60u);

    uint64_t paused = 0;
    m_problem->m_pPausedMilliseconds = &paused;
    EXPECT_EQ(AskHeuristicsCallback(&Start(), 0, nullptr), 2);
    // The pointer refers to a local variable and must be cleared before that goes out of scope.
    m_problem->m_pPausedMilliseconds = nullptr;
    EXPECT_GE(paused, 60u);
    EXPECT_EQ(g_nHeuristicsDialogMs.load(), alone);
    g_nHeuristicsDialogMs = 0;
}

// A stop while the dialog waits for the user: the solving thread gives up
// within a bound, and the dialog, the sort-indications dialog opened from it
// or a box of its reading is closed as Cancel before the thread goes on, so
// that an answer given afterwards writes nothing into a position the ended
// solve may have freed.
TEST_F(HeuristicsDialogTest, StopClosesTheOpenDialogBeforeTheSolveGoesOn) {
    using Clock = std::chrono::steady_clock;
    // Which window is on top when the stop comes: the heuristics dialog, the sort dialog opened
    // from it, or a message box raised while OK reads the fields.
    enum class EOpen { Dialog, SortDialog, Box };
    for (const EOpen open : {EOpen::Dialog, EOpen::SortDialog, EOpen::Box}) {
        SCOPED_TRACE(int(open));
        ResetSolveHeuristicSettings(m_problem->m_nNumber);
        m_problem->m_nRunState = RS_RUN;
        m_problem->m_sortIndications.DestroyIndicationMap();
        // The solving thread's own copy of the root, freed when its solve ends.
        auto position = std::make_unique<TChessboard>(Start());
        std::atomic<bool> returned{false}, answered{false};
        std::atomic<int> result{-1};
        // Both start as true, so a round in which the stop was never played out fails the checks
        // below.
        bool heuristicsOpen = true, topOpen = true;
        Clock::duration took{};
        QDialog* heuristics = nullptr;
        // The stop comes (a reload after an outside change, from inside the
        // top window's event loop) before the user has answered; the user
        // answers afterwards.
        const auto stopThenAnswer = [&](QDialog* top) {
            const auto t0 = Clock::now();
            m_problem->m_nRunState = RS_STOP;
            // Closing the dialogs needs this thread, so events are processed while waiting. The 5
            // seconds only keep a failing test from hanging; the real bound is checked at the end.
            while (!returned.load() && Clock::now() < t0 + std::chrono::seconds(5))
                QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            took = Clock::now() - t0;
            heuristicsOpen = heuristics->isVisible();
            topOpen = top && top->isVisible();
            // Markers set after the solving thread has gone: 0, 7 and 77. Anything the dialog
            // writes later would change one of them.
            position->m_nSpecialHeuristics = 0;
            m_problem->m_bHeuristicsDialogOpen = 7;
            Context().m_seaSnakeParams.m_nApproachSquare = 77;
        };
        int boxes = 0;
        // Replaces the fixture's hook for this test. Only the first box plays the stop; later ones
        // are merely counted, so a reading that goes on and complains again is noticed.
        TMainWindow::s_messageBoxHook = [&](const QString&, const QString&, int, int) {
            if (++boxes == 1) stopThenAnswer(nullptr);
            return int(QMessageBox::Ok);
        };
        g_fnRunDialog = [&](QDialog& d) {
            // Shown explicitly because the hook replaces the modal loop that would do it, and
            // visibility is what the test measures.
            d.show();
            // Both dialogs come through this hook, the sort dialog nested inside the click on
            // button 1255 below, so they are told apart by name.
            if (d.objectName() == QLatin1String("sortIndicationsDialog")) {
                stopThenAnswer(&d);
                // A late answer: a move is entered and OK pressed after the stop. The indication
                // map must still be empty at the end.
                d.findChild<QLineEdit*>(QStringLiteral("edit1007"))->setText(QStringLiteral("e2-e4"));
                d.findChild<QPushButton*>(QStringLiteral("button1"))->click();
                return d.result();
            }
            heuristics = &d;
            auto& dialog = static_cast<THeuristicsDialog&>(d);
            dialog.Edit(1420)->setText(QStringLiteral("0"));
            dialog.Edit(1440)->setText(QStringLiteral("0"));
            dialog.Edit(1631)->setText(QStringLiteral("0"));
            // With this box ticked, an OK that still worked after the stop would set a flag in the
            // position, so a 0 there has meaning.
            dialog.SetCheckBox(1050, true);
            if (open == EOpen::SortDialog) {
                dialog.Button(1255)->click(); // the sort dialog comes through here again
            } else if (open == EOpen::Box) {
                // OK with a wrong square: the reading's box comes.
                dialog.SetCheckBox(1360, true);
                dialog.Edit(1362)->setText(QStringLiteral("Z9"));
                // Z9 is no square, so the reading stops in a box and the hook plays the stop from
                // there. When the box returns, the reading must end without writing further.
                dialog.Button(1)->click();
            } else {
                stopThenAnswer(&d);
                dialog.Button(1)->click();
            }
            // Set once the click handlers have unwound, which tells the outer loop that the late
            // answer has been given.
            answered = true;
            return d.result();
        };
        std::thread solving([&] {
            result = AskHeuristicsCallback(position.get(), 0, nullptr);
            // Set after result, so whoever sees returned as true also finds the result stored.
            returned = true;
        });
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        // Waits for both sides: the solving thread normally returns first, while the hook is still
        // giving its late answer within this event processing.
        while (!(returned.load() && answered.load()) && Clock::now() < deadline)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        solving.join();
        // Whatever the heuristics dialog still does on its way out.
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        EXPECT_EQ(result.load(), 2);
        // Well below the 5 second cap, so a wait that ran out there cannot pass as a quick return.
        EXPECT_LT(std::chrono::duration_cast<std::chrono::milliseconds>(took).count(), 1000);
        EXPECT_FALSE(heuristicsOpen) << "the dialog outlived the request";
        EXPECT_FALSE(topOpen);
        EXPECT_EQ(position->m_nSpecialHeuristics, 0u) << "an answer after the stop wrote into the position";
        EXPECT_EQ(m_problem->m_bHeuristicsDialogOpen.load(), 7) << "the dialog wrote into the problem after the stop";
        EXPECT_EQ(Context().m_seaSnakeParams.m_nApproachSquare, 77) << "the reading went on after the stop";
        EXPECT_EQ(boxes, open == EOpen::Box ? 1 : 0);
        EXPECT_TRUE(m_problem->m_sortIndications.m_mapByMove.empty()) << "the sort dialog wrote after the stop";
        EXPECT_FALSE(g_bHeuristicsDialogOpen.load());
    }
    m_problem->m_nRunState = RS_RUN;
}

// Accepted settings belong to a problem number, so resets for another number, even from a running
// thread, must leave them alone.
TEST_F(HeuristicsDialogTest, AnotherProblemsSolveKeepsTheAcceptedSettings) {
    std::atomic<int> shown{0};
    g_fnRunDialog = [&](QDialog& d) {
        ++shown;
        auto& dialog = static_cast<THeuristicsDialog&>(d);
        dialog.SetCheckBox(1050, true);
        dialog.Edit(1420)->setText(QStringLiteral("0"));
        dialog.Edit(1440)->setText(QStringLiteral("0"));
        dialog.Edit(1631)->setText(QStringLiteral("0"));
        EXPECT_TRUE(dialog.OnOk());
        return 1;
    };
    m_problem->m_nNumber = 1;
    ASSERT_EQ(AskHeuristicsCallback(&Start(), 0, nullptr), 1);
    ASSERT_EQ(shown.load(), 1);
    // A later pass of problem 1 while problem 2 starts its solve: problem 1
    // keeps what its dialog accepted and asks no more.
    auto laterPassTakesTheSettings = [&] {
        // The copy's flags are cleared first, so SH_AREKINGSNEAR can come back only through the
        // callback. That shown stays at 1 proves it came from the kept settings and not from a new
        // dialog.
        TChessboard later = Start();
        later.m_nSpecialHeuristics = 0;
        return AskHeuristicsCallback(&later, 0, nullptr) == 1 && (later.m_nSpecialHeuristics & SH_AREKINGSNEAR);
    };
    ResetSolveHeuristicSettings(2);
    EXPECT_TRUE(laterPassTakesTheSettings());
    EXPECT_EQ(shown.load(), 1);

    // The same while problem 2's solving thread starts solves all along.
    std::atomic<bool> done{false};
    std::atomic<int> resets{0};
    // Resets problem 2 without pause to collide with the 200 lookups for problem 1. The main
    // thread waits for the first reset, so the lookups do not finish before this thread has
    // started.
    std::thread other([&] {
        while (!done.load()) {
            ResetSolveHeuristicSettings(2);
            ++resets;
        }
    });
    while (resets.load() == 0) std::this_thread::yield();
    for (int i = 0; i < 200; ++i) EXPECT_TRUE(laterPassTakesTheSettings()) << i;
    done = true;
    other.join();
    EXPECT_EQ(shown.load(), 1);
}

} // namespace

// "Show" lists the first pass and every relaxation after it, lettered from
// "b", and leaves the position relaxed.
TEST_F(HeuristicsDialogTest, ShowListsEveryRelaxationPass) {
    // Box 1010 supplies the heuristic and box 1608 switches relaxation on.
    auto d = Dialog();
    d->SetCheckBox(1010, true);
    d->SetCheckBox(1608, true);
    Context().m_nRelaxationStep = 0;
    m_boxes.clear();
    const std::wstring listing = d->OnShow();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0], listing);
    const std::string text(listing.begin(), listing.end());
    // Each step loosens the king's restriction: not moving, then staying on the edge, then within
    // the extended edge. The first pass has no letter, so the two relaxations are 1b and 1c.
    EXPECT_EQ(text, "Pass 1: SH_DONTLETKINGMOVE,  QuickMode (CannotApplyDLFUDynamically)"
                    "\n\nPass 1b: SH_KEEPKINGONTHEEDGE,  QuickMode (CannotApplyDLFUDynamically)"
                    "\n\nPass 1c: SH_KEEPKINGWITHINEXTEDGE,  QuickMode (CannotApplyDLFUDynamically)");
    EXPECT_EQ(Context().m_nRelaxationStep, 0) << "the pass count is put back";
}
