#include <gtest/gtest.h>

#include <QCheckBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHelpEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QImage>
#include <QSystemTrayIcon>
#include <QToolTip>

#include "board/chess_types.h"
#include "board/chessboard.h"
#include "gui/app_startup.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/progress_panel.h"
#include "gui/tray.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "platform/process_control.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "solver/solve_status.h"

namespace {

// Records the rectangles that paints were asked for.
class TRecordingWindow : public TMainWindow {
public:
    std::vector<QRect> m_paintedRects;

protected:
    void paintEvent(QPaintEvent* event) override {
        m_paintedRects.push_back(event->rect());
        TMainWindow::paintEvent(event);
    }
};

void Settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// Sends a button event at a client point (below the menu bar).
void Mouse(TMainWindow& window, QEvent::Type type, Qt::MouseButton button, QPoint client) {
    const QPointF at(client.x(), client.y() + window.PaintOriginY());
    QMouseEvent event(type, at, window.mapToGlobal(at), button,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : button, Qt::NoModifier);
    QCoreApplication::sendEvent(&window, &event);
}

// Centre of a board square as the window shows it.
QPoint SquareCentre(int square, bool flipped) {
    int file = square & 7, rank = square >> 3;
    if (flipped) {
        file = 7 - file;
        rank = 7 - rank;
    }
    return QPoint(50 * file + 25, 430 - 50 * rank - 25);
}

struct TBoxRecorder {
    std::vector<QString> texts;
    TBoxRecorder() {
        TMainWindow::s_messageBoxHook = [this](const QString& text, const QString&, int, int) {
            texts.push_back(text);
            return int(QMessageBox::Ok);
        };
    }
    ~TBoxRecorder() { TMainWindow::s_messageBoxHook = nullptr; }
};

} // namespace

TEST(WindowEvents, PressPointsMapToBoardSquaresAndPalettePieces) {
    struct {
        int x, y;
        bool flipped;
        int square;
    } const board[] = {
        {0, 430, false, 0},   {399, 31, false, 63},  {225, 405, false, 4},  {225, 55, false, 60},
        {400, 200, false, 7 + 8 * 4},                 // the right edge belongs to the h-file
        {0, 430, true, 63},   {225, 405, true, 59},
        {0, 30, false, -1},   {0, 431, false, -1},   {401, 200, false, -1}, {-1, 200, false, -1},
    };
    for (const auto& c : board) {
        g_bBoardFlipped = c.flipped;
        EXPECT_EQ(TMainWindow::BoardSquareAtPress(c.x, c.y), c.square) << c.x << "," << c.y;
    }
    g_bBoardFlipped = false;

    struct {
        int x, y;
        uint8_t piece;
    } const palette[] = {
        {430, 30, WK}, {462, 57, WQ}, {494, 58, BR}, {623, 95, BP}, {590, 40, WP},
        {429, 40, 0},  {624, 40, 0},  {500, 29, 0},  {500, 96, 0},
    };
    for (const auto& c : palette) EXPECT_EQ(TMainWindow::PalettePieceAt(c.x, c.y), c.piece) << c.x << "," << c.y;
}

// The second press of a double click does nothing: neither the piece under
// the pointer nor a palette piece is picked again.
TEST(WindowEvents, TheSecondPressOfADoubleClickDoesNothing) {
    auto problem = MakeDefaultProblem();
    TMainWindow window;
    window.SetPaintedProblem(problem.get());
    window.show();
    Settle();
    ASSERT_EQ(problem->GetStartPosition()->m_aSquares[4], WK);
    for (const QPoint at : {SquareCentre(4, g_bBoardFlipped), QPoint(462, 57)}) {
        window.m_mouseInput = {};
        Mouse(window, QEvent::MouseButtonDblClick, Qt::LeftButton, at);
        EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1) << at.x() << "," << at.y();
        EXPECT_EQ(window.m_mouseInput.nPieceInHand, 0) << at.x() << "," << at.y();
    }
    // A plain press there picks them.
    window.m_mouseInput = {};
    Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(462, 57));
    EXPECT_EQ(window.m_mouseInput.nPieceInHand, WQ);
}

TEST(WindowEvents, AClickOnTheBoardSelectsThePieceOfThatSquare) {
    auto problem = MakeDefaultProblem();
    const TChessboard* start = problem->GetStartPosition();
    ASSERT_EQ(start->m_aSquares[4], WK);
    ASSERT_EQ(start->m_aSquares[60], BK);

    TMainWindow window;
    window.SetPaintedProblem(problem.get());
    window.show();
    Settle();
    const bool wasFlipped = g_bBoardFlipped;
    for (bool flipped : {false, true}) {
        g_bBoardFlipped = flipped;
        // Position setting: any piece can be picked, an empty square gives nothing.
        for (int square : {4, 60}) {
            window.m_mouseInput = {};
            Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, SquareCentre(square, flipped));
            EXPECT_EQ(window.m_mouseInput.nSelectedSquare, square) << "flipped " << flipped;
            EXPECT_EQ(window.m_mouseInput.nHighlightedSquare, square);
        }
        window.m_mouseInput = {};
        Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, SquareCentre(28, flipped));
        EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
    }
    g_bBoardFlipped = wasFlipped;

    // Play mode: only the side to move's pieces.
    window.m_mouseInput = {};
    window.m_mouseInput.bSetupFinished = true;
    const int mover = start->IsWhiteToMove() ? 4 : 60, other = start->IsWhiteToMove() ? 60 : 4;
    Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, SquareCentre(other, false));
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
    Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, SquareCentre(mover, false));
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, mover);

    // The palette gives a piece in position setting.
    window.m_mouseInput = {};
    Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, QPoint(462 + 5, 70));
    EXPECT_EQ(window.m_mouseInput.nPieceInHand, BQ);
}

// Without a painted problem the clicks go to the window state's current
// problem, the one the painting shows.
TEST(WindowEvents, ClicksFollowTheCurrentProblemOfTheWindowState) {
    TMainWindowState& state = WindowState();
    state.m_collection.m_problems[1] = MakeDefaultProblem();
    SetCurrentProblemByNumber(1);
    ShowProblem(CurrentProblem()->m_pStartPosition, false, true);

    TMainWindow window;
    window.show();
    Settle();
    window.m_mouseInput = {};
    Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, SquareCentre(60, g_bBoardFlipped));
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, 60); // position setting: either side's piece

    ShowProblem(nullptr, false, true);
    state.m_collection.Clear();
    SetCurrentProblem(state.m_collection.m_problems.end());
}

TEST(WindowEvents, DragHoverAndDropMoveThePieceInPositionSetting) {
    auto problem = MakeDefaultProblem();
    TMainWindow window;
    window.SetPaintedProblem(problem.get());
    window.show();
    Settle();
    TBoxRecorder boxes;
    const bool wasFlipped = g_bBoardFlipped;
    g_bBoardFlipped = false;

    Mouse(window, QEvent::MouseButtonPress, Qt::LeftButton, SquareCentre(4, false));
    ASSERT_EQ(window.m_mouseInput.nSelectedSquare, 4);
    window.OnMainWindowMouseMove(SquareCentre(12, false).x(), SquareCentre(12, false).y());
    EXPECT_EQ(window.m_mouseInput.nDragHoverSquare, 12);
    EXPECT_FALSE(window.m_mouseInput.bHoverMoveIllegal); // no legality in position setting
    window.OnMainWindowMouseMove(500, 300);               // off the board
    EXPECT_EQ(window.m_mouseInput.nDragHoverSquare, -1);

    window.OnMainWindowMouseMove(SquareCentre(12, false).x(), SquareCentre(12, false).y());
    Mouse(window, QEvent::MouseButtonRelease, Qt::LeftButton, SquareCentre(12, false));
    EXPECT_EQ(window.m_mouseInput.nSelectedSquare, -1);
    EXPECT_EQ(window.m_mouseInput.nDragHoverSquare, -1);
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(problem->GetStartPosition()->m_aSquares[12], WK); // the drop moved the king
    EXPECT_EQ(problem->GetStartPosition()->m_aSquares[4], 0);

    // A right click on the board removes the piece.
    Mouse(window, QEvent::MouseButtonPress, Qt::RightButton, SquareCentre(12, false));
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_EQ(problem->GetStartPosition()->m_aSquares[12], 0);
    g_bBoardFlipped = wasFlipped;
}

// A mouse move off the panel drops the hovered line and its board preview;
// the mouse leaving the window is no move.
TEST(WindowEvents, AMoveOffTheProgressPanelDropsTheHoveredLineAndItsPreview) {
    auto problem = MakeDefaultProblem();
    TMainWindow window;
    window.SetPaintedProblem(problem.get());
    window.show();
    Settle();
    TProgressLineEntry line{};
    line.m_move = TChessMove{12, 28, 0, 0};
    line.m_sText = "e2-e4";
    line.m_shPliesLeft = 5;
    line.m_shDepth = 1;
    line.m_aSquares[28] = WP;
    {
        std::lock_guard lock(g_csWindowState);
        g_progressPanelData.m_bPlainTextMode = false;
        g_bShowStatusText = 1;
        g_sStatusText = L"Solving";
        g_progressPanelData.m_pFiguresProblem = problem.get();
        g_aProgressLine = {line};
    }
    // Where the window lays the panel out while it is not enlarged.
    const QRect panel(QPoint(55, 470), QPoint(610, 502));
    QImage image(640, 600, QImage::Format_RGB32);
    QPainter painter(&image);
    ProgressPanel().Paint(painter, panel, problem->GetStartPosition(), QPoint(435, 130));
    painter.end();
    const std::vector<TPaintedLine> lines = ProgressPanel().PaintedLines();
    ASSERT_EQ(lines.size(), 1u);
    const QPoint inside = panel.topLeft() +
                          QPoint((lines[0].m_rect.left + lines[0].m_rect.right) / 2,
                                 (lines[0].m_rect.top + lines[0].m_rect.bottom) / 2);
    uint8_t preview[64];
    window.OnMainWindowMouseMove(inside.x(), inside.y());
    ASSERT_EQ(ProgressPanel().HoveredLine(), 0);
    ASSERT_TRUE(ProgressPanel().PreviewSquares(preview));

    window.OnMainWindowMouseMove(200, 200); // over the board
    EXPECT_EQ(ProgressPanel().HoveredLine(), -1);
    EXPECT_FALSE(ProgressPanel().PreviewSquares(preview));

    // Only a mouse move ends the hover: leaving the window straight from the
    // panel keeps the line and its preview until the mouse comes back.
    window.OnMainWindowMouseMove(inside.x(), inside.y());
    ASSERT_EQ(ProgressPanel().HoveredLine(), 0);
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(&window, &leave);
    EXPECT_EQ(ProgressPanel().HoveredLine(), 0);
    EXPECT_TRUE(ProgressPanel().PreviewSquares(preview));

    std::lock_guard lock(g_csWindowState);
    g_aProgressLine.clear();
    g_progressPanelData.m_pFiguresProblem = nullptr;
}

TEST(WindowEvents, BannerTimerRepaintsTheWindowOnceThenOnlyTheBannerStrip) {
    TRecordingWindow window;
    window.show();
    Settle();
    window.StartBannerTimer();
    EXPECT_TRUE(window.IsBannerTimerRunning());

    window.m_paintedRects.clear();
    QElapsedTimer clock;
    clock.start();
    while (window.m_paintedRects.empty() && clock.elapsed() < 2000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_FALSE(window.m_paintedRects.empty()) << "the timer never ticked";
    EXPECT_EQ(window.m_paintedRects.front(), window.rect());

    window.StopBannerTimer();
    EXPECT_FALSE(window.IsBannerTimerRunning());
    Settle();
    window.m_paintedRects.clear();
    window.OnBannerTimerTick();
    Settle();
    ASSERT_FALSE(window.m_paintedRects.empty());
    for (const QRect& rect : window.m_paintedRects)
        EXPECT_EQ(rect, QRect(5, 5 + window.PaintOriginY(), 636, 26) & window.rect()); // clipped to the window
}

TEST(WindowEvents, TooltipsFollowThePainterAndThePool) {
    TMainWindow window;
    EXPECT_TRUE(window.ToolTipTextAt(QPoint(450, 140)).isEmpty()); // none before creation
    window.CreateToolTips();
    // The Start/stop button's tooltip covers its hit rectangle, position
    // (0, 463) and size 51 x 31.
    EXPECT_EQ(window.LaidOutToolArea(int(TMainTool::StartStop)), QRect(QPoint(0, 463), QPoint(50, 493)));
    window.SetMoveListCellToolTip(3, QStringLiteral("third"));    // row 1, column 1
    const QPoint cell(555 + 10, 130 + 25 + 5);
    EXPECT_EQ(window.ToolTipTextAt(cell), QStringLiteral("third"));
    // A cell's tooltip is the painted move cell, position (555, 155) and
    // size 75 x 25, less its right 15 pixels.
    const struct {
        QPoint at;
        bool covered;
    } edges[] = {
        {QPoint(555, 160), true},  {QPoint(554, 160), false}, {QPoint(613, 160), true}, {QPoint(614, 160), false},
        {QPoint(560, 155), true},  {QPoint(560, 179), true},  {QPoint(560, 154), false}, {QPoint(560, 180), false},
        {QPoint(530, 160), false}, // White's move text in the same row
    };
    for (const auto& e : edges)
        EXPECT_EQ(window.ToolTipTextAt(e.at), e.covered ? QStringLiteral("third") : QString())
            << e.at.x() << "," << e.at.y();
    // A new text over the same rectangle keeps the tooltip where it was.
    window.SetMoveListCellToolTip(3, QStringLiteral("third again"));
    EXPECT_EQ(window.ToolTipTextAt(cell), QStringLiteral("third again"));
    window.SetMoveListCellToolTip(3, QStringLiteral("third"));
    window.ClearToolTipText(3);
    EXPECT_TRUE(window.ToolTipTextAt(cell).isEmpty());

    window.AddPooledToolTip(QRect(100, 100, 20, 20), QStringLiteral("pooled"));
    EXPECT_EQ(window.ToolTipTextAt(QPoint(110, 110)), QStringLiteral("pooled"));
    window.ClearPooledToolTips();
    EXPECT_TRUE(window.ToolTipTextAt(QPoint(110, 110)).isEmpty());
    // The pool never grows beyond 64 in one paint.
    for (int i = 0; i < 70; ++i) window.AddPooledToolTip(QRect(0, 0, 1, 1), QString::number(i));
    EXPECT_EQ(window.ToolTipTextAt(QPoint(0, 0)), QStringLiteral("0"));
    window.ClearPooledToolTips();
}

// What the window shows when the mouse rests at a client point.
QString ShownToolTip(TMainWindow& window, const QPoint& client) {
    QToolTip::hideText();
    const QPoint at = client + QPoint(0, window.PaintOriginY());
    QHelpEvent event(QEvent::ToolTip, at, window.mapToGlobal(at));
    QCoreApplication::sendEvent(&window, &event);
    // The window itself has no text and leaves the event unaccepted.
    return event.isAccepted() && QToolTip::isVisible() ? QToolTip::text() : QString();
}

TEST(WindowEvents, EachToolOfTheWindowIsATooltipOfItsOwn) {
    TMainWindow window;
    window.m_fnMenuStateSource = [](TMenuStateInput& input) { input.hasBoardAndProblem = true; };
    window.AllowMenuState();
    window.show();
    window.CreateToolTips();
    ASSERT_FALSE(window.MainToolTipText(int(TMainTool::Tags)).isEmpty());
    // One tooltip per tool, cell and pooled entry: rectangle tools of the
    // window, except the remaining-moves box's own.
    const QList<TTooltip*> tips = window.findChildren<TTooltip*>();
    EXPECT_EQ(tips.size(), kMainToolCount + 42 + 64);
    int controls = 0;
    for (const TTooltip* tip : tips) {
        EXPECT_EQ(tip->Info().m_owner, &window);
        if (tip->Info().m_control) {
            ++controls;
            EXPECT_EQ(tip->Info().m_control, window.findChild<QCheckBox*>());
        } else {
            EXPECT_TRUE(tip->Info().m_bTopmost);
        }
    }
    EXPECT_EQ(controls, 1);

    const QPoint cell(555 + 25, 130 + 25 + 10); // cell 3
    window.SetMoveListCellToolTip(3, QStringLiteral("third"));
    window.SetMoveListCellToolTip(2, QStringLiteral("second"));
    window.SetToolArea(int(TMainTool::Tags), QRect(100, 300, 30, 30));
    window.AddPooledToolTip(QRect(560, 150, 10, 10), QStringLiteral("marker")); // on cell 3
    const struct {
        QPoint at;
        const char* shown;
    } cases[] = {
        {cell, "third"},
        {QPoint(475 + 10, 130 + 25 + 5), "second"},
        {QPoint(565, 156), "marker"}, // the pool goes first
        {QPoint(110, 310), nullptr},  // the tags tool: its own text
        {QPoint(300, 200), ""},       // no tool
    };
    for (const auto& c : cases) {
        const QString expected = c.shown ? QString::fromUtf8(c.shown) : window.MainToolTipText(int(TMainTool::Tags));
        EXPECT_EQ(ShownToolTip(window, c.at), expected) << c.at.x() << "," << c.at.y();
        EXPECT_EQ(window.ToolTipTextAt(c.at), expected) << c.at.x() << "," << c.at.y();
    }
    // A cell without text leaves the point to the tool below it.
    window.ClearToolTipText(3);
    window.SetToolArea(int(TMainTool::Tags), QRect(570, 150, 30, 30));
    EXPECT_EQ(ShownToolTip(window, cell), window.MainToolTipText(int(TMainTool::Tags)));
    QToolTip::hideText();
}

// The tools whose tooltip the menu state leaves alone keep the Polish text
// they were created with, under the title of the language.
TEST(WindowEvents, ToolsOutsideTheMenuStateKeepTheirCreationTexts) {
    const int savedLanguage = LanguageId.load();
    const TMainTool kept[] = {TMainTool::Description,     TMainTool::ProblemNumber, TMainTool::StartStop,
                              TMainTool::PreviousProblem, TMainTool::NextProblem,   TMainTool::RemainingMoves,
                              TMainTool::Options};
    for (int language : {0, 1}) {
        SCOPED_TRACE(language);
        LanguageId = language;
        TMainWindow window;
        window.m_fnMenuStateSource = [](TMenuStateInput& input) {
            input.hasBoardAndProblem = true;
            input.busy = true; // the remaining-moves box is shown
        };
        window.AllowMenuState();
        window.show();
        window.CreateToolTips();
        for (TMainTool tool : kept) {
            const QString title = ToolTipTitle(tool, language), body = ToolTipCreationText(tool);
            ASSERT_FALSE(body.isEmpty()) << int(tool);
            EXPECT_EQ(window.MainToolTipText(int(tool)), title.isEmpty() ? body : title + QLatin1Char('\n') + body)
                << int(tool);
        }
        EXPECT_EQ(window.MainToolTipText(int(TMainTool::Options)),
                  QString::fromUtf8(language == 0 ? "Opcje programu" : "Program options\nOpcje programu"));
        EXPECT_EQ(ShownToolTip(window, QPoint(20, 480)), window.MainToolTipText(int(TMainTool::StartStop)));
        EXPECT_EQ(ShownToolTip(window, QPoint(10, 10)), window.MainToolTipText(int(TMainTool::PreviousProblem)));
        EXPECT_EQ(ShownToolTip(window, QPoint(620, 10)), window.MainToolTipText(int(TMainTool::NextProblem)));

        // The remaining-moves box shows its own tooltip.
        QCheckBox* box = window.findChild<QCheckBox*>();
        ASSERT_NE(box, nullptr);
        const TTooltip* boxTip = nullptr;
        for (const TTooltip* tip : window.findChildren<TTooltip*>())
            if (tip->Info().m_control == box) boxTip = tip;
        ASSERT_NE(boxTip, nullptr);
        EXPECT_EQ(boxTip->Info().m_text, window.MainToolTipText(int(TMainTool::RemainingMoves)));
        QToolTip::hideText();
        QHelpEvent event(QEvent::ToolTip, QPoint(4, 4), box->mapToGlobal(QPoint(4, 4)));
        QCoreApplication::sendEvent(box, &event);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), boxTip->ShownText());
        QToolTip::hideText();
    }
    LanguageId = savedLanguage;
}

TEST(WindowEvents, AffinityToggleAgainstAStaleMenuIsReportedAndChangesNothing) {
    const int32_t language = LanguageId.load();
    LanguageId = 1;
    uint64_t before = 0, system = 0;
    ASSERT_TRUE(GetProcessAffinityMask(before, system));

    TMainWindow window;
    ASSERT_NE(window.Menus(), nullptr);
    window.Menus()->BuildAffinityItems(64 - __builtin_clzll(system));
    // Menu items left unchecked: the menu does not show the real mask.
    for (int i = 0; i < 64; ++i) window.Menus()->SetChecked(kAffinityItemBase + i, false);
    TBoxRecorder boxes;
    window.OnCommand(kFirstAffinityCommand);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0],
              QStringLiteral("Settings were changed outside the program.\nRetry the attempt to change settings."));
    uint64_t after = 0;
    ASSERT_TRUE(GetProcessAffinityMask(after, system));
    EXPECT_EQ(after, before);
    LanguageId = language;
}

// Events the window passes on yield to the solver threads first, unless the
// program runs below normal priority; the window's own events never wait.
TEST(WindowEvents, DefaultProcessingYieldsUnlessBelowNormalPriority) {
    const struct {
        QEvent::Type type;
        TPriorityClass priority;
        bool yields;
    } cases[] = {
        {QEvent::Resize, TPriorityClass::Normal, true},
        {QEvent::KeyPress, TPriorityClass::High, true},
        {QEvent::Enter, TPriorityClass::Idle, true},
        {QEvent::Resize, TPriorityClass::BelowNormal, false},
        {QEvent::Paint, TPriorityClass::Normal, false},
        {QEvent::MouseButtonRelease, TPriorityClass::Normal, false},
        {QEvent::Timer, TPriorityClass::AboveNormal, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TMainWindow::YieldsBeforeDefaultProcessing(c.type, c.priority), c.yields)
            << int(c.type) << " " << int(c.priority);
}

TEST(WindowEvents, TrayMenuOpensOnClicksAndContextRequestsOnly) {
    EXPECT_TRUE(OpensTrayMenu(QSystemTrayIcon::Context));
    EXPECT_TRUE(OpensTrayMenu(QSystemTrayIcon::Trigger));
    EXPECT_FALSE(OpensTrayMenu(QSystemTrayIcon::MiddleClick));
    EXPECT_FALSE(OpensTrayMenu(QSystemTrayIcon::Unknown));
}

TEST(WindowEvents, HidingToTheTrayAddsTheIconOnceOrReportsTheFailure) {
    TMainWindow window;
    window.show();
    Settle();
    TBoxRecorder boxes;
    window.MinimizeToTray();
    Settle();
    if (!QSystemTrayIcon::isSystemTrayAvailable()) {
        // The icon cannot be added: the box says so and nothing is hidden.
        ASSERT_EQ(boxes.texts.size(), 1u);
        EXPECT_EQ(boxes.texts[0], QStringLiteral("Unable to Set Tray Icon"));
        EXPECT_TRUE(window.isVisible());
        EXPECT_FALSE(window.isMinimized());
        EXPECT_FALSE(window.TrayIcon()->IsIconShown());
        return;
    }
    EXPECT_TRUE(boxes.texts.empty());
    EXPECT_TRUE(window.TrayIcon()->IsIconShown());
    EXPECT_FALSE(window.isVisible());
    window.show();
    window.MinimizeToTray();
    Settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(window.TrayIcon()->IsIconShown());
    window.RemoveTrayIcon();
}

TEST(WindowEvents, MissingTrayMenuIsReportedAndTheHidingGoesOn) {
    QWidget window;
    window.show();
    std::vector<QString> boxes;
    TTrayIcon tray(&window, [] { return static_cast<QMenu*>(nullptr); },
                   [&boxes](const QString& text) { boxes.push_back(text); });
    const bool hidden = tray.MinimizeToTray();
    ASSERT_FALSE(boxes.empty());
    EXPECT_EQ(boxes[0], QStringLiteral("Unable to Load menu"));
    EXPECT_EQ(hidden, QSystemTrayIcon::isSystemTrayAvailable());
    EXPECT_EQ(boxes.size(), hidden ? 1u : 2u);
    EXPECT_EQ(window.isVisible(), !hidden);
    tray.RemoveIcon();
}
