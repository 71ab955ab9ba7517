// Mouse input of the main window (press, hover, right click), the start-up
// banner timer, the tooltips, the notification-area icon and the priority
// and processor-affinity commands. Coordinates are the fixed client layout's
// (below the menu bar).
#include <algorithm>

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QEvent>
#include <QHelpEvent>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QTimerEvent>
#include <QToolTip>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/solving_state.h"
#include "gui/main_window.h"
#include "gui/drawing_helpers.h"
#include "gui/window_resources.h"
#include "gui/window_state.h"
#include "gui/menus.h"
#include "gui/tray.h"
#include "platform/global_objects.h"
#include "platform/process_control.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "solver/processor_count.h"

namespace {

// Turns Qt mouse events into client coordinates and then into squares, palette pieces or links. A
// press stores the picked-up piece or square in m_mouseInput, and later moves read it to follow
// the drag and test the hovered move. Tooltips have two layers: stored texts and areas, and the
// tooltip objects made by CreateToolTips, which the Sync methods bring up to date after a paint or
// a single change. Priority and affinity commands arrive through callbacks set in InitEvents and
// refresh the menu state after the system call.
enum class TEventText { AffinityChangedOutside, Count };

struct TEventTextEntry {
    const char* pl;
    const char* en;
    const char* ua;
};

// One row for each TEventText value, in the same order, because EventText uses the value as the
// index. The assertion below stops the build when the counts differ.
constexpr TEventTextEntry kEventTexts[] = {
    {"Bieżące ustawienia zostały zmienione poza programem.\nPonów próbę zmiany ustawień.",
     "Settings were changed outside the program.\nRetry the attempt to change settings.",
     "Поточні налаштування були змінені поза програмою.\nСпробуйте змінити налаштування."},
};
static_assert(std::size(kEventTexts) == size_t(TEventText::Count));

QString EventText(TEventText id) {
    const TEventTextEntry& e = kEventTexts[size_t(id)];
    const int language = LanguageId.load();
    // 0 selects Polish and 2 Ukrainian; any other language id falls back to English.
    return QString::fromUtf8(language == 0 ? e.pl : language == 2 ? e.ua : e.en);
}

QString InformationCaption() { return QString::fromStdWString(BoxCaption(TBoxKind::Information, LanguageId.load())); }

constexpr int kMoveListLeft = 440, kMoveListTop = 130;
// The left edge of White's moves in the list (Black's are 80 further).
constexpr int kMoveCellLeft = 475;

} // namespace

void TMainWindow::InitEvents() {
    // Without tracking Qt reports moves only while a button is held, and links would not get their
    // hand cursor on a plain hover.
    setMouseTracking(true);
    // Both bindings capture this, so they must not be called after the window is gone. Until they
    // are set, OnCommand answers these commands with the not-available box.
    m_commandBindings.setPriorityClass = [this](int index) { OnPriorityCommand(index); };
    m_commandBindings.toggleProcessorAffinity = [this](int index) { OnProcessorAffinityCommand(index); };
}

// ---- Coordinates ----

int TMainWindow::BoardSquareAtPress(int x, int y) {
    // Both edges count as board, so x = 400 would give column 8 without the min(). Ranks are
    // counted upwards from y = 430: the point (120, 400) gives file 120 / 50 = 2 and rank 30 / 50
    // = 0, before any flipping. -1 means off the board.
    if (x < 0 || x > 400 || y < 31 || y > 430) return -1;
    const int file = FlipBoardCoordinate(std::min(x / 50, 7)), rank = FlipBoardCoordinate(std::min((430 - y) / 50, 7));
    return rank * 8 + file;
}

uint8_t TMainWindow::PalettePieceAt(int x, int y) {
    // 0 means no piece. The upper row, y from 30 to 57, adds 0x40 and the lower one 0x80, the same
    // side bits that the press handler tests on the board. At x = 500 the column is 70 / 32 = 2.
    if (x < 430 || x > 623 || y < 30 || y > 95) return 0;
    // The extent keeps the column at 6 or below, which ColumnToPiece takes.
    return uint8_t(ColumnToPiece((x - 430) / 32) | (y < 58 ? 0x40 : 0x80));
}

QPoint TMainWindow::ClientPointOf(const QPointF& windowPoint) const {
    // Qt counts from the top of the window with the menu bar included, the layout from below it.
    // ToolTipArea adds the same offset back.
    return QPoint(int(windowPoint.x()), int(windowPoint.y()) - PaintOriginY());
}

int TMainWindow::GetMoveListItemAt(int x, int y) const {
    // Before a paint has set the row height, 25 is used, which also keeps the division below from
    // dividing by zero.
    const uint16_t rowHeight = uint16_t(m_nPaintRowHeight > 0 ? m_nPaintRowHeight : 25);
    // Two items per row: with height 25 and first listed row 0, the point (530, 190) gives row 60
    // / 25 = 2 and column 90 / 80 = 1, so item 5. The 16-bit arithmetic wraps above the list (y =
    // 129 becomes 65535), so the caller has to bound the result.
    const uint16_t row = uint16_t(uint16_t(y - kMoveListTop) / rowHeight + m_nPaintFirstListedRow);
    return uint16_t(row * 2 + uint16_t(x - kMoveListLeft) / 80);
}

// Uses the numbering of GetMoveListItemAt: row 3, column 1 with first listed row 10 is item 27.
int TMainWindow::GetMoveListItemOfCell(int row, int column) const {
    return (row + m_nPaintFirstListedRow) * 2 + column;
}

// The problem the window shows: the painter's until the window state
// names the current problem.
// The board the window shows, as the painting chooses it: the painted
// problem, else the current one, at its shown position.
const TChessboard* TMainWindow::EventBoard() const {
    const TChessProblem* problem = m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem();
    return problem ? ShownBoardOf(*problem) : nullptr;
}

bool TMainWindow::IsEventSetupMode() const {
    const TChessProblem* problem = m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem();
    // Compares addresses, not positions: the window is in setup mode only while the board on show
    // is the problem's own start position and setup has not been finished.
    return !m_mouseInput.bSetupFinished && problem && EventBoard() == problem->GetStartPosition();
}

void TMainWindow::InvalidateBoardSquare(int square) {
    // Lets callers pass -1 for "no square", as the mouse move does with the previous hover square.
    // Otherwise the low three bits are the file and the rest the rank: 28 is file 4, rank 3.
    if (square < 0 || square > 63) return;
    ::InvalidateBoardSquare(*this, square & 7, square >> 3, g_bBoardFlipped, PaintOriginY());
}

void TMainWindow::SelectSquareForDrag(int square) {
    // The highlighted square is where the drag began. OnMainWindowMouseMove takes it as the move's
    // origin and drops the drag once it is -1.
    m_mouseInput.nSelectedSquare = m_mouseInput.nHighlightedSquare = int8_t(square);
    InvalidateBoardSquare(square);
    setCursor(Qt::ClosedHandCursor);
}

// ---- Mouse ----

void TMainWindow::mousePressEvent(QMouseEvent* event) {
    const QPoint p = ClientPointOf(event->position());
    if (event->button() == Qt::LeftButton)
        OnMainWindowLButtonDown(p.x(), p.y());
    else if (event->button() == Qt::RightButton)
        OnMainWindowRButtonDown(p.x(), p.y(), event->modifiers() & Qt::ControlModifier);
    else
        return QMainWindow::mousePressEvent(event);
    event->accept();
}

// Qt's default handler passes a double click on to mousePressEvent, which would count as another
// press. Accepting it here prevents that.
void TMainWindow::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }

void TMainWindow::mouseMoveEvent(QMouseEvent* event) {
    const QPoint p = ClientPointOf(event->position());
    OnMainWindowMouseMove(p.x(), p.y());
    event->accept();
}

void TMainWindow::mouseReleaseEvent(QMouseEvent* event) {
    const Qt::MouseButton button = event->button();
    // The right button has already acted on its press, so its release goes to the base class. Left
    // and middle share one handler and are told apart by a flag.
    if (button != Qt::LeftButton && button != Qt::MiddleButton) return QMainWindow::mouseReleaseEvent(event);
    event->accept();
    const QPoint p = ClientPointOf(event->position());
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    HandleMainWindowButtonUp(p.x(), p.y(), button == Qt::MiddleButton, modifiers & Qt::ControlModifier,
                          modifiers & Qt::ShiftModifier);
}

void TMainWindow::OnMainWindowLButtonDown(int x, int y) {
    if (!m_bWindowReady) return;
    g_bInSizeMove = false;
    // A found move on show keeps the board as it is until it ends.
    if (g_bFoundMoveShowing.load() != 0) return;
    const TChessboard* board = EventBoard();
    if (!board) return;
    const bool solving = IsCurrentProblemBeingSolved();
    const int square = BoardSquareAtPress(x, y);
    if (IsEventSetupMode()) {
        // The position cannot be edited while it is being solved.
        if (solving) return;
        if (square >= 0) {
            // During setup a piece of either side can be picked up; an empty square starts no
            // drag.
            if (board->m_aSquares[square] != 0) SelectSquareForDrag(square);
        } else if (uint8_t piece = PalettePieceAt(x, y)) {
            m_mouseInput.nPieceInHand = piece;
            update();
        }
        return;
    }
    if (solving || square < 0 || board->m_shPliesLeft == 0) return;
    // The parity of the plies left gives the side to move: with 3 left it is the 0x40 side, with 2
    // the 0x80 side. An empty square has neither bit and is not selected.
    const uint8_t sideToMove = (board->m_shPliesLeft & 1) ? 0x40 : 0x80;
    if (board->m_aSquares[square] & sideToMove) SelectSquareForDrag(square);
}

void TMainWindow::OnMainWindowMouseMove(int x, int y) {
    // Held until the handler returns, so nothing called from here may wait for a thread that needs
    // this lock.
    TCriticalSectionLock lock(g_csWindowState);
    // Asked on every move, so that leaving the panel drops the hovered line and its preview.
    if (HitTestProgressPanel(int16_t(x), int16_t(y))) return;
    if (m_mouseInput.bInMouseMove) return;
    // Keeps a nested move event out. The catch below swallows exceptions so that the reset at the
    // end is reached; otherwise hovering would stay dead.
    m_mouseInput.bInMouseMove = true;
    try {
        bool overLink = false;
        for (const QRect& area : m_eventLinkAreas) overLink = overLink || area.contains(x, y);
        // The cursor is changed only on entering or leaving a link, not on each move.
        if (overLink != m_mouseInput.bHandCursorShown) {
            m_mouseInput.bHandCursorShown = overLink;
            if (overLink)
                setCursor(Qt::PointingHandCursor);
            else
                unsetCursor();
        }
        TMouseInput& in = m_mouseInput;
        if (in.nSelectedSquare != -1) {
            // The drag's origin has been cleared elsewhere, so the rest of the drag state is
            // dropped too.
            if (in.nHighlightedSquare == -1) {
                in.nSelectedSquare = in.nDragHoverSquare = -1;
                update();
            } else {
                // Set again on each move, since the link check above may just have replaced or
                // removed the closed hand.
                setCursor(Qt::ClosedHandCursor);
                const int square = BoardSquareAtPress(x, y);
                if (square < 0) {
                    if (in.nDragHoverSquare != -1) {
                        const int old = in.nDragHoverSquare;
                        in.nDragHoverSquare = -1;
                        in.bHoverPromotion = false;
                        InvalidateBoardSquare(old);
                    }
                } else if (square != in.nDragHoverSquare) {
                    // Reached only when the pointer enters another square, so the legality test
                    // runs once per square and not once per pixel.
                    const int old = in.nDragHoverSquare;
                    in.bHoverPromotion = false;
                    in.nDragHoverSquare = int8_t(square);
                    const TChessboard* board = EventBoard();
                    const bool playMode = IsPlayMode();
                    if (playMode && board) {
                        const int from = in.nHighlightedSquare;
                        if (from == square) {
                            // Back on the origin square there is no move to test, so it is not
                            // marked as illegal.
                            in.bHoverMoveIllegal = false;
                        } else {
                            const uint8_t piece = board->m_aSquares[from];
                            const int targetRank = square >> 3;
                            // A pawn that reaches rank 0 or 7 is tested as a queen promotion. The
                            // choice of the new piece does not affect legality, so one test is
                            // enough.
                            const bool promotion = (piece & 0x1F) == PK_PAWN && (targetRank == 0 || targetRank == 7);
                            const TChessMove move = MakeMove(uint8_t(from), uint8_t(square), promotion ? PK_QUEEN : 0);
                            const bool legal = TryMove(*board, move);
                            in.bHoverMoveIllegal = !legal;
                            in.bHoverPromotion = legal && promotion;
                        }
                    } else {
                        // Outside play mode pieces are placed freely, and no target counts as
                        // illegal.
                        in.bHoverMoveIllegal = false;
                    }
                    InvalidateBoardSquare(square);
                    InvalidateBoardSquare(old);
                    if (playMode) InvalidateBoardSquare(in.nHighlightedSquare);
                }
            }
        }
    } catch (...) {
        // A failed legality probe leaves the hover as it was.
    }
    m_mouseInput.bInMouseMove = false;
}

void TMainWindow::OnMainWindowRButtonDown(int x, int y, bool ctrl) { HandleRightButtonDown(x, y, ctrl); }

// ---- Start-up banner timer ----

void TMainWindow::StartBannerTimer() {
    // An id of 0 means no timer is running, so a repeated start keeps the first one.
    if (m_nBannerTimerId == 0) m_nBannerTimerId = startTimer(250);
}

void TMainWindow::StopBannerTimer() {
    if (m_nBannerTimerId != 0) killTimer(m_nBannerTimerId);
    m_nBannerTimerId = 0;
}

void TMainWindow::timerEvent(QTimerEvent* event) {
    if (event->timerId() != m_nBannerTimerId || m_nBannerTimerId == 0) return QMainWindow::timerEvent(event);
    OnBannerTimerTick();
}

void TMainWindow::OnBannerTimerTick() {
    // The first tick repaints the whole window, later ones only the strip.
    if (!m_bBannerTickSeen) {
        m_bBannerTickSeen = true;
        update();
        return;
    }
    // The banner strip (5, 5)-(640, 30) only.
    update(QRect(5, 5 + PaintOriginY(), 636, 26));
}

// ---- Tooltips ----

constexpr size_t kPooledToolTipCount = 64;

void TMainWindow::CreateToolTips() {
    if (m_bToolTipsCreated) return;
    CreateRemainingMovesCheckbox();
    for (QString& text : m_aMoveListToolTips) text.clear();
    m_pooledToolTips.assign(kPooledToolTipCount, {});
    m_nPooledToolTipsInUse = 0;
    m_toolAreas.resize(kMainToolCount);
    // Fixed areas of the layout; the painter adds the others.
    // The Start/stop button's hit rectangle: position (0, 463), size 51 x 31.
    const TRect startStop = TRect{}.SetRectFromSize(0, 463, 51, 31);
    // This QRect constructor takes both corners as inside. No tooltip object exists yet, so
    // SetToolArea only stores the area; SyncMainToolTip stops at its size check.
    SetToolArea(int(TMainTool::StartStop),
                QRect(QPoint(startStop.left, startStop.top), QPoint(startStop.right, startStop.bottom)));
    SetToolArea(int(TMainTool::PreviousProblem), QRect(0, 0, 31, 30));
    SetToolArea(int(TMainTool::NextProblem), QRect(599, 0, 41, 30));

    // The painter's own rectangles go before the fixed areas.
    std::vector<int> mainOrder = {int(TMainTool::StipulationArrows), int(TMainTool::ProblemNumber),
                                  int(TMainTool::ProgressPanelSize)};
    // Adds the remaining tools in numeric order, so each tool appears exactly once.
    for (int tool = 0; tool < kMainToolCount; ++tool)
        if (std::find(mainOrder.begin(), mainOrder.end(), tool) == mainOrder.end()) mainOrder.push_back(tool);
    for (int tool = 0; tool < kMainToolCount; ++tool)
        m_menuToolTipBodies[size_t(tool)] = ToolTipCreationText(TMainTool(tool));
    // The filter installed last is asked first: create from the lowest
    // priority up.
    TToolInfo info;
    m_mainToolTips.assign(kMainToolCount, nullptr);
    for (auto it = mainOrder.rbegin(); it != mainOrder.rend(); ++it) {
        const QRect area = MainToolTipArea(*it);
        // The remaining-moves box owns its tooltip.
        QWidget* const control = *it == int(TMainTool::RemainingMoves) ? m_pRemainingMovesCheckbox : nullptr;
        // The tooltip gets either an area of this window or a control, never both.
        m_mainToolTips[size_t(*it)] = CreateTooltip(this, info, control ? nullptr : &area, MainToolTipText(*it), control);
    }
    m_moveListToolTips.assign(42, nullptr);
    // 42 cells are 21 rows of two. They are created after the main tools and before the pool,
    // which places them between the two in priority.
    for (int index = 41; index >= 0; --index) {
        const QRect area = MoveListCellToolTipArea(index);
        m_moveListToolTips[size_t(index)] = CreateTooltip(this, info, &area, QString(), nullptr);
        // Remembers the rectangle the tooltip was given; SyncMoveListCellToolTip compares against
        // it.
        int32_t* const sent = m_aMoveListToolTipSent[index];
        sent[0] = area.left(), sent[1] = area.top(), sent[2] = area.left() + area.width(),
        sent[3] = area.top() + area.height();
    }
    m_pooledToolTipObjects.assign(kPooledToolTipCount, nullptr);
    // The test decrements before the body runs, so the unsigned index goes from 63 down to 0
    // without wrapping.
    for (size_t index = kPooledToolTipCount; index-- > 0;) {
        const QRect area = PooledToolTipArea(index);
        m_pooledToolTipObjects[index] = CreateTooltip(this, info, &area, QString(), nullptr);
    }
    // The same priority as the creation order gives, highest first: pool, move cells, main tools.
    // ToolTipTextAt takes the first match. Tooltips that belong to a control are left out.
    m_toolTipsByPriority = m_pooledToolTipObjects;
    m_toolTipsByPriority.insert(m_toolTipsByPriority.end(), m_moveListToolTips.begin(), m_moveListToolTips.end());
    for (int tool : mainOrder)
        if (!m_mainToolTips[size_t(tool)]->Info().m_control) m_toolTipsByPriority.push_back(m_mainToolTips[size_t(tool)]);
    m_bToolTipsCreated = true;
    UpdateMenuState();
}

QRect TMainWindow::ToolTipArea(const QRect& layout) const {
    return layout.isEmpty() ? QRect() : layout.translated(0, PaintOriginY());
}

QRect TMainWindow::MainToolTipArea(int tool) const {
    switch (TMainTool(tool)) {
    case TMainTool::StipulationArrows: return ToolTipArea(m_rcPaintStipulationArrows);
    case TMainTool::ProblemNumber: return ToolTipArea(m_rcPaintProblemNumber);
    case TMainTool::ProgressPanelSize: return ToolTipArea(m_rcPaintProgressPanel);
    default: return size_t(tool) < m_toolAreas.size() ? ToolTipArea(m_toolAreas[size_t(tool)]) : QRect();
    }
}

QRect TMainWindow::MoveListCellToolTipArea(int index) const {
    // A cell without text leaves the point to the tools below it.
    if (m_aMoveListToolTips[index].isEmpty()) return QRect();
    // The height can still be 0 before a paint has set it.
    const int rowHeight = std::max(m_nPaintRowHeight, 1);
    // The painted move cell, position (475 + 80 x column, 130 + h x row) and
    // size 75 x h, less its right 15 pixels, at least 15 wide.
    TRect cell;
    // Even indexes are the left column, odd ones the right. With row height 25, index 3 starts at
    // 475 + 80 = 555 and 130 + 25 = 155, and the cut leaves 75 - 15 = 60 pixels of width.
    cell.SetRectFromSize(kMoveCellLeft + 80 * (index % 2), kMoveListTop + rowHeight * (index / 2), 75, rowHeight);
    cell.right = std::max(cell.left + 15, cell.right - 15);
    // Right edge outside, bottom edge inside.
    return ToolTipArea(QRect(cell.left, cell.top, cell.right - cell.left, cell.bottom - cell.top + 1));
}

QRect TMainWindow::PooledToolTipArea(size_t index) const {
    if (index >= m_nPooledToolTipsInUse || index >= m_pooledToolTips.size() || m_pooledToolTips[index].second.isEmpty())
        return QRect();
    return ToolTipArea(m_pooledToolTips[index].first);
}

void TMainWindow::SyncMainToolTip(int tool) {
    // Does nothing before CreateToolTips has made the objects. The cast turns a negative index
    // into a huge one, so the same check rejects it.
    if (size_t(tool) >= m_mainToolTips.size()) return;
    m_mainToolTips[size_t(tool)]->SetRect(MainToolTipArea(tool));
    m_mainToolTips[size_t(tool)]->SetText(MainToolTipText(tool));
}

void TMainWindow::SyncMoveListCellToolTip(int index) {
    if (size_t(index) >= m_moveListToolTips.size()) return;
    const QRect area = MoveListCellToolTipArea(index);
    TRect next;
    next.SetRectSides(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
    int32_t* const sent = m_aMoveListToolTipSent[index];
    TRect last;
    last.SetRectSides(sent[0], sent[1], sent[2], sent[3]);
    // The rectangle is passed on only when it has changed; the text is passed on each time.
    if (next.RectsDiffer(last)) {
        m_moveListToolTips[size_t(index)]->SetRect(area);
        sent[0] = next.left, sent[1] = next.top, sent[2] = next.right, sent[3] = next.bottom;
    }
    m_moveListToolTips[size_t(index)]->SetText(m_aMoveListToolTips[index]);
}

void TMainWindow::SyncPooledToolTip(size_t index) {
    if (index >= m_pooledToolTipObjects.size()) return;
    m_pooledToolTipObjects[index]->SetRect(PooledToolTipArea(index));
    m_pooledToolTipObjects[index]->SetText(index < m_pooledToolTips.size() ? m_pooledToolTips[index].second : QString());
}

void TMainWindow::SyncToolTips() {
    // After a paint: the painter's rectangles, the row height and the menu
    // bar's height may all have changed.
    for (int tool = 0; tool < int(m_mainToolTips.size()); ++tool) SyncMainToolTip(tool);
    for (int index = 0; index < int(m_moveListToolTips.size()); ++index) SyncMoveListCellToolTip(index);
    for (size_t index = 0; index < m_pooledToolTipObjects.size(); ++index) SyncPooledToolTip(index);
}

void TMainWindow::SetMoveListCellToolTip(int index, const QString& text) {
    if (index < 0 || index >= 42) return;
    // Stored before the sync, because the cell's area depends on its text: an empty text gives an
    // empty area.
    m_aMoveListToolTips[index] = text;
    SyncMoveListCellToolTip(index);
}

void TMainWindow::ClearToolTipText(int index) { SetMoveListCellToolTip(index, QString()); }

void TMainWindow::AddPooledToolTip(const QRect& rect, const QString& text) {
    // The pool holds 64 tooltips; further requests of one paint are dropped.
    if (m_nPooledToolTipsInUse >= kPooledToolTipCount) return;
    if (m_pooledToolTips.size() <= m_nPooledToolTipsInUse) m_pooledToolTips.resize(m_nPooledToolTipsInUse + 1);
    // The count goes up before the sync, since PooledToolTipArea returns no area for a slot at or
    // above it.
    const size_t index = m_nPooledToolTipsInUse++;
    m_pooledToolTips[index] = {rect, text};
    SyncPooledToolTip(index);
}

void TMainWindow::ClearPooledToolTips() {
    // The old count is kept because the sync at the end must reach the slots that were in use,
    // while the member must already be 0 for their areas to come out empty.
    const size_t used = m_nPooledToolTipsInUse;
    for (size_t i = 0; i < used && i < m_pooledToolTips.size(); ++i) m_pooledToolTips[i].second.clear();
    m_nPooledToolTipsInUse = 0;
    for (size_t i = 0; i < used; ++i) SyncPooledToolTip(i);
}

void TMainWindow::SetToolArea(int tool, const QRect& rect) {
    if (tool < 0 || tool >= kMainToolCount) return;
    if (int(m_toolAreas.size()) < kMainToolCount) m_toolAreas.resize(kMainToolCount);
    m_toolAreas[size_t(tool)] = rect;
    SyncMainToolTip(tool);
}

QString TMainWindow::ToolTipTextAt(const QPoint& client) const {
    const QPoint point = client + QPoint(0, PaintOriginY());
    for (const TTooltip* tip : m_toolTipsByPriority)
        if (tip->Covers(point)) return tip->ShownText();
    return QString();
}

// ---- Priority and processor affinity ----

void TMainWindow::OnPriorityCommand(int index) {
    // The index is cast straight to TPriorityClass, so the menu's arguments 0 to 4 have to match
    // the order of that enum.
    if (index < 0 || index > 4) return;
    // The menu marks the class really in force, whatever happened.
    SetProcessPriorityClass(TPriorityClass(index));
    UpdateMenuState();
}

uint64_t TMainWindow::ShownAffinityMask(unsigned count) const {
    uint64_t mask = 0;
    TMenus* menus = Menus();
    // Reads the mask from the check marks: items 0 and 2 checked give 5. An item may have several
    // actions, and one checked is enough. The limit of 64 keeps the shift within the mask's width;
    // without menus the result is 0.
    for (unsigned i = 0; i < count && i < 64; ++i) {
        bool checked = false;
        if (menus)
            for (QAction* action : menus->Actions(kAffinityItemBase + int(i))) checked = checked || action->isChecked();
        if (checked) mask |= uint64_t(1) << i;
    }
    return mask;
}

void TMainWindow::OnProcessorAffinityCommand(int index) {
    if (index < 0 || index > 63) return;
    const unsigned count = unsigned(std::min<uint64_t>(GetProcessorCount(true, true), 64));
    // Every item: under a restricted start the checked ones lie above the count.
    const TAffinityToggleResult result = ToggleProcessorAffinity(unsigned(index), ShownAffinityMask(64), count);
    // Nothing was changed, so neither a box nor a menu refresh follows.
    if (result == TAffinityToggleResult::Unavailable) return;
    if (result == TAffinityToggleResult::ChangedOutside)
        ShowMessageBox(EventText(TEventText::AffinityChangedOutside), InformationCaption(), QMessageBox::Information,
                       QMessageBox::Ok);
    // The menu marks the processors really in use, also after a refused mask.
    UpdateMenuState();
}

// ---- Notification area ----

void TMainWindow::MinimizeToTray() {
    // Created on first use and kept for later calls. The popup callback asks Menus() each time it
    // runs and copes with there being none.
    if (!m_pTrayIcon)
        m_pTrayIcon = new TTrayIcon(
            this, [this]() -> QMenu* { return Menus() ? Menus()->Popup(TPopupMenu::Tray) : nullptr; },
            [this](const QString& text) { ShowMessageBox(text, QString(), QMessageBox::NoIcon, QMessageBox::Ok); });
    // The minimising below must not start another hiding.
    const bool hiding = m_bHidingToTray;
    m_bHidingToTray = true;
    m_pTrayIcon->MinimizeToTray();
    // Restores the earlier value instead of false, so that a nested call does not end the mark of
    // the outer one.
    m_bHidingToTray = hiding;
}

void TMainWindow::RemoveTrayIcon() {
    // Takes away the icon but keeps the object, which the next MinimizeToTray uses again.
    if (m_pTrayIcon) m_pTrayIcon->RemoveIcon();
}
