// The program's main window: the board, the move list, the progress panel
// and the menus. Each group of members below is defined in its own file of
// this folder.
#pragma once

#include <QEvent>
#include <QMainWindow>
#include <functional>
#include <map>
#include <vector>

#include "board/chess_types.h"
#include "platform/process_control.h"

class TMainWindow : public QMainWindow {
    Q_OBJECT

public:
    explicit TMainWindow(QWidget* parent = nullptr);
    ~TMainWindow() override;

    // ---- painting (gui/main_window_paint.cpp) ----
public:
    // Which cells the list of moves fills (plies to list, redo plies cut).
    struct TMoveListLayout {
        bool bShown = false;   // anything to list at all
        int nPlies = 0;        // n: plies to list
        int nRowHeight = 25;
        int nCells = 42;       // V
        int nRedoListed = 0;   // k after the cut
        int nRedoCut = 0;      // c: farthest redo plies not listed
        int nTopPosition = -1; // first list position walked (n, or n - 1)
        int nLowestPosition = 0; // s0
        int nLastRow = 0;
        int nLastColumn = -1;
    };
    // rootPlies: the problem's plies; pliesLeft, pliesAtRoot: the board's.
    static TMoveListLayout LayOutMoveList(int rootPlies, int pliesLeft, int pliesAtRoot, int redoPlies,
                                          bool branching, bool playMode);
    // The problem shown until the window state names the current problem.
    void SetPaintedProblem(const class TChessProblem* problem);
    // The client coordinates of the drawing start below the menu bar.
    int PaintOriginY() const;
    // Until the start-up has shown its first problem the window paints only
    // the initialisation banner.
    void SetWindowReady(bool ready);
    bool IsWindowReady() const { return m_bWindowReady; }
    // "Initialization... <problems read so far>..." in the window's language.
    static QString BannerText();
    // The right panel's tab: 0 "Moves made so far", 1 "Position details";
    // the paint sets it back to 0 while no details are available.
    uint8_t m_nRightPanelTab = 0; // also g_nRightPanelTab
    // One move of the position details as the last paint drew it.
    struct TPositionDetailsEntry {
        QRect rect;
        TChessMove move;
        QString text;
    };
    // A copy taken under the status lock.
    std::vector<TPositionDetailsEntry> PositionDetailsEntries() const;
    // The tabs' rectangles of the last paint (empty when not shown).
    QRect MovesTabRect() const { return m_rcPaintMovesTab; }
    QRect DetailsTabRect() const { return m_rcPaintDetailsTab; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void PaintWindow(QPainter& painter);
    void PaintBanner(QPainter& painter);
    bool m_bWindowReady = true; // also g_bWindowReady
    void PaintMoveList(QPainter& painter, const class TChessboard& board, bool playMode);
    // The moves of the board with their verdicts from the tablebase answer.
    // From the precalculated data when `pRegister` is given, else from the
    // tablebase answer.
    void PaintPositionDetails(QPainter& painter, const class TChessboard& board, const struct TLiChessAnswer* answer,
                              class TGlobalRegister* pRegister = nullptr);
    // A paint only reads what is loaded: the data of the shown board are
    // loaded after the paint, from the event loop (a load may open a box or
    // ask a question), then the window is painted again.
    void RequestDetailsLoadAfterPaint();
    void LoadShownDetailsRegister();
    bool m_bDetailsLoadRequested = false;
    QRect m_rcPaintMovesTab, m_rcPaintDetailsTab;
    std::vector<TPositionDetailsEntry> m_positionDetails; // under the status lock
    const class TChessProblem* m_pPaintedProblem = nullptr;
    // Published for the mouse handlers, valid from one paint to the next.
    QRect m_rcPaintProblemNumber, m_rcPaintStipulationArrows, m_rcPaintProgressPanel;
    // The viewed-thread selector while a problem of several threads per level is solved.
    QRect m_rcPaintThreadSelector;
    int m_nPaintRowHeight = 25, m_nPaintFirstListedRow = 0, m_nPaintLastListedRow = 0;
    int m_nPaintLastListedColumn = -1, m_nPaintRedoListed = 0;

    // ---- commands (gui/main_window_commands.cpp) ----
public:
    // Fixed size of the client area in pixels (below the menu bar).
    static constexpr int kClientWidth = 640;
    static constexpr int kClientHeight = 508;
    // The client width that lets the menu bar show every title in the
    // current language: the fixed width, or wider for longer titles.
    int ClientWidth() const;
    // Every command ends here: menus, accelerators, buttons, popups.
    void OnCommand(int id);
    // A message box owned by the window (or by `owner`, a dialog of it).
    // `icon` is a QMessageBox::Icon, `buttons` QMessageBox::StandardButtons;
    // returns the button pressed.
    int ShowMessageBox(const QString& text, const QString& caption, int icon, int buttons,
                       QWidget* owner = nullptr);
    // Test hooks (empty in the program): a box that is not shown, a file
    // that is not opened, and a handler that is only recorded (return true
    // to skip the real handler). Arguments: id, action, argument.
    static inline std::function<int(const QString&, const QString&, int, int)> s_messageBoxHook;
    static inline std::function<bool(const QString&)> s_openLocalFileHook;
    static inline std::function<bool(int, int, int)> s_commandHook;
    // The painter calls this at the end of every complete paint.
    void OnCompletePaintDone();
    bool OpenReadme();
    bool OpenQuickStartManual();
    // The accelerator actions (one per key of the accelerator table).
    const std::vector<QAction*>& AcceleratorActions() const { return m_acceleratorActions; }
    // Handlers that other parts of the window own, bound by their init
    // functions; a command whose binding is empty says that it is not
    // available yet.
    struct TCommandBindings {
        // NavigateToProblem (target, by number, record in history, show).
        std::function<void(int, bool, bool, bool)> navigateToProblem;
        // Numbers of the first and last problem of the open collection.
        std::function<int()> firstProblemNumber, lastProblemNumber;
        // Moves the viewing-history index by -1 or +1 when it can and gives
        // the problem number there, else -1.
        std::function<int(int)> stepViewingHistory;
        std::function<void()> updateMenuState;
        std::function<void(int)> setPriorityClass;   // 0 high .. 4 low
        std::function<void(int)> toggleProcessorAffinity;
        std::function<void()> showProgram, closeProgram;
        // False for an id whose menu item is grayed (its accelerator is
        // then not translated either).
        std::function<bool(int)> isCommandEnabled;
    };
    TCommandBindings m_commandBindings;
    // Commands of the table that the solving control, the file commands and
    // other parts of the window handle: bound by their init functions. A
    // command that nobody has bound says that it is not available yet.
    void BindCommand(int id, std::function<void()> handler);
    bool IsCommandBound(int id) const { return m_boundCommands.count(id) != 0; }
    // Whether an event goes to the default processing with a yield to the
    // solver threads first: one the window does not handle itself, while the
    // process runs at normal priority or above.
    static bool YieldsBeforeDefaultProcessing(QEvent::Type type, TPriorityClass priorityClass);

protected:
    bool event(QEvent* e) override;

private:
    void InstallAccelerators();
    void OnAccelerator(int id);
    bool IsAcceleratorBlocked(int id) const;
    void ShowNotAvailableYet();
    bool RunBoundCommand(int id);
    void ChangeLanguage(int languageId);
    void ShowScalingWarningIfDue();
    bool OpenLocalFile(const QString& path);
    // Opens a file of the start-up directory; whether it opened.
    bool OpenProgramFile(const char* name);
    void Navigate(const struct TCommandEntry& entry);
    template <class F, class... Args>
    void CallBinding(const F& binding, Args... args);
    std::vector<QAction*> m_acceleratorActions;
    std::map<int, std::function<void()>> m_boundCommands;

    // ---- menus (gui/main_window_menus.cpp) ----
public:
    // Creates the menu bar and the popups; their items reach OnCommand.
    void InitMenus();
    class TMenus* Menus() const { return m_pMenus; }
    // Checks the language item; on the first call and after a language
    // change rewrites every menu text and tooltip title in the language.
    void BuildMenus();
    void UpdateEngineControlMenuItems();
    void UpdateManualEngineControlMenus() { UpdateEngineControlMenuItems(); }
    // Brings menus, tooltips and marks in line with the program state. A
    // call from another thread is handed to the GUI thread.
    void UpdateMenuState();
    // Set by the start-up thread once the window is initialised.
    void AllowMenuState();
    void RedrawMainWindow(bool erase);
    // False for a command whose menu items are all grayed.
    bool IsMenuCommandEnabled(int id) const;
    // Title and body of a tool's tooltip (a TMainTool); empty when the body
    // is empty.
    QString MainToolTipText(int tool) const;
    // Fills the program state the menus follow (the window state sets it).
    std::function<void(struct TMenuStateInput&)> m_fnMenuStateSource;
    // The language-dependent data of the open problems follow a language
    // change (main-variant names, tag names).
    std::function<void(int)> m_fnMenuLanguageChanged;
    // Shows or hides the remaining-moves check box.
    std::function<void(bool)> m_fnShowRemainingMovesBox;

private:
    class TMenus* m_pMenus = nullptr;
    std::vector<QString> m_menuToolTipTitles, m_menuToolTipBodies;
    bool m_bMenuStateReady = false;
    bool m_bInMenuStateUpdate = false;
    int m_nMenuPriorityItem = 0;

    // ---- progress panel (gui/main_window_progress.cpp) ----
public:
    // Once, with the tooltips: child 502 at (610, 494), whose state numbers
    // the analysed line by plies left.
    void CreateRemainingMovesCheckbox();
    // Repaints the panel rectangle, background included.
    void InvalidateProgressPanel();
    // Mouse moves in the layout's client coordinates (below the menu bar);
    // true on the lines area of the panel.
    bool HitTestProgressPanel(int16_t x, int16_t y);

private:
    class QCheckBox* m_pRemainingMovesCheckbox = nullptr;

    // ---- mouse, timers, tray and tooltips (gui/main_window_events.cpp, gui/tray.cpp) ----
public:
    // Binds the priority and affinity commands, turns on mouse tracking and
    // the tooltip filter. Called once by the constructor.
    void InitEvents();
    // Client points (below the menu bar) of a press: the board square
    // (rank x 8 + file) or -1; the palette piece (0x40 White or 0x80 Black
    // or-ed with the kind) or 0.
    static int BoardSquareAtPress(int x, int y);
    static uint8_t PalettePieceAt(int x, int y);
    QPoint ClientPointOf(const QPointF& windowPoint) const;
    // The state of the board input, shared with the painter and the release.
    // (The fields are the board input's globals g_nSelectedSquare ...
    // g_bPauseClickInProgress. No g_hSavedCursor: the release unsets the drag
    // cursor, which gives the window's own cursor back.)
    struct TMouseInput {
        int8_t nSelectedSquare = -1;     // g_nSelectedSquare
        int8_t nHighlightedSquare = -1;  // g_nHighlightedSquare
        int8_t nDragHoverSquare = -1;    // g_nDragHoverSquare
        bool bHoverMoveIllegal = false;  // g_bHoverMoveIllegal
        bool bHoverPromotion = false;    // g_bHoverPromotion
        uint8_t nPieceInHand = 0;        // g_nPieceInHand
        bool bInMouseMove = false;       // g_bInMouseMove
        bool bHandCursorShown = false;   // g_bHandCursorShown
        bool bPauseClickInProgress = false; // g_bPauseClickInProgress
        // Position setting is finished (play mode on the start position).
        bool bSetupFinished = false; // also g_bSetupFinished
    };
    TMouseInput m_mouseInput;
    // The board flip control; the layout gives it no place yet (empty).
    QRect m_rcPaintBoardFlip;
    // Link areas of the description line (up to five), set by the painter.
    std::vector<QRect> m_eventLinkAreas;
    // Handlers of the press, move and right click (client coordinates).
    void OnMainWindowLButtonDown(int x, int y);
    void OnMainWindowMouseMove(int x, int y);
    void OnMainWindowRButtonDown(int x, int y, bool ctrl);
    // The start-up banner timer (250 ms) and its tick.
    void StartBannerTimer();
    void StopBannerTimer();
    bool IsBannerTimerRunning() const { return m_nBannerTimerId != 0; }
    void OnBannerTimerTick();
    // Tooltips: the 42 cells of the list of moves (texts set by the painter),
    // the pooled ones handed out during one paint, and the tools' areas.
    void CreateToolTips();
    void SetMoveListCellToolTip(int index, const QString& text);
    void ClearToolTipText(int index);
    void AddPooledToolTip(const QRect& rect, const QString& text);
    void ClearPooledToolTips();
    void SetToolArea(int tool, const QRect& rect);
    QString ToolTipTextAt(const QPoint& client) const;
    int GetMoveListItemAt(int x, int y) const;
    int GetMoveListItemOfCell(int row, int column) const;
    // Priority (0 high .. 4 low) and processor affinity commands.
    void OnPriorityCommand(int index);
    void OnProcessorAffinityCommand(int index);
    // Hides the window into the notification area; removes the icon again.
    void MinimizeToTray();
    void HideWindowToTray() { MinimizeToTray(); }
    void RemoveTrayIcon();
    class TTrayIcon* TrayIcon() const { return m_pTrayIcon; }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    // The second press of a double click does nothing (Qt's default would
    // take it as another press).
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    const class TChessboard* EventBoard() const;
    bool IsEventSetupMode() const;
    // Moves are played: the set-up is finished or another position than the start is shown.
    bool IsPlayMode() const { return !IsEventSetupMode(); }
    void InvalidateBoardSquare(int square);
    void SelectSquareForDrag(int square);
    uint64_t ShownAffinityMask(unsigned count) const;
    int m_nBannerTimerId = 0;
    bool m_bBannerTickSeen = false;
    // The areas below are in the layout's coordinates; the tooltips hold
    // them in the window's (below the menu bar).
    QRect ToolTipArea(const QRect& layout) const;
    QRect MainToolTipArea(int tool) const;
    QRect MoveListCellToolTipArea(int index) const;
    QRect PooledToolTipArea(size_t index) const;
    void SyncMainToolTip(int tool);
    void SyncMoveListCellToolTip(int index);
    void SyncPooledToolTip(size_t index);
    void SyncToolTips();
    QString m_aMoveListToolTips[42];
    // The rectangle each cell tooltip was last given (left, top, right, bottom;
    // right and bottom exclusive): a rectangle is sent only when it changed.
    int32_t m_aMoveListToolTipSent[42][4] = {};
    std::vector<std::pair<QRect, QString>> m_pooledToolTips;
    size_t m_nPooledToolTipsInUse = 0;
    std::vector<QRect> m_toolAreas;
    bool m_bToolTipsCreated = false;
    // One tooltip per tool, per cell of the list of moves and per pooled
    // entry; a point shows the first of m_toolTipsByPriority that covers it.
    std::vector<class TTooltip*> m_mainToolTips, m_moveListToolTips, m_pooledToolTipObjects;
    std::vector<class TTooltip*> m_toolTipsByPriority;
    class TTrayIcon* m_pTrayIcon = nullptr;

    // ---- open file, tray commands and closing (gui/main_window_wiring.cpp) ----
public:
    // Binds the tray commands and creates the watch of the open file.
    // Called once by the constructor.
    void InitWiring();
    // Starts watching the open file again (after opening it or saving it
    // under its name); an empty path stops watching.
    void WatchOpenFile(const std::wstring& path);
    class TOutsideChangeWatch* OutsideChangeWatch() const { return m_pOutsideChangeWatch; }
    // Reads the open file again; true on success.
    bool ReloadOpenFile();
    // Asks to save and, while solving runs, whether to quit; unset: quit.
    std::function<bool()> m_fnConfirmQuit;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void OnOutsideChange();
    class TOutsideChangeWatch* m_pOutsideChangeWatch = nullptr;
    bool m_bAskingReload = false;
    int m_nCommandDepth = 0; // commands of the window under way (nested ones counted)
    bool m_bHidingToTray = false;
    bool m_bQuitConfirmed = false;

    // ---- board input (gui/board_input.cpp) ----
public:
    // The release of the left button (or of the middle one, which is always
    // the Start/stop button) at a client point.
    void HandleMainWindowButtonUp(int x, int y, bool bMiddleButton, bool bCtrl, bool bShift);
    // Changes the stipulation by delta moves in position setting; false
    // (after saying why) elsewhere.
    bool ChangeStipulation(int8_t delta);

private:
    bool HandleBodyRelease(int x, int y, bool& bGoOn);
    void HandleMoveRelease(int x, int y);
    bool HandleMoveListRelease(int x, int y);
    // A move of the position details; true when the release is done with.
    bool HandlePositionDetailsRelease(int x, int y);
    bool HandleSetupRelease(int x, int y);
    void HandleStartStopRelease(int x, int y, bool bMiddleButton, bool bCtrl, bool bShift);
    void EndBoardDrag();
    void ClickThreadCount(int y, const QRect& button);
    void ClickThreadSelector(int y, const QRect& selector);
    // The problem the clicks act on: the painted one, else the current one.
    class TChessProblem* EventProblem() const;
    uint8_t m_nClickNesting = 0; // also g_nClickNesting

    // ---- navigation and in-place editors (gui/navigation_layout.cpp) ----
public:
    // Client rectangles of a tool (a TMainTool) and of the problem number as
    // the last paint laid them out; empty before the first paint.
    QRect LaidOutToolArea(int tool) const;
    QRect LaidOutProblemNumberArea() const;

    // ---- context menus (gui/context_menus.cpp) ----
public:
    // One item of a context popup as it is shown: a separator has id 0.
    // A disabled item that is not grayed looks normal but sends nothing.
    struct TPopupItemState {
        int id = 0;
        QString text;
        bool enabled = true;
        bool grayed = false;
    };
    struct TPopupMenuShown {
        int menuId = 0; // 110, 115, 117, 118 or 119
        QPoint point;   // client coordinates
        std::vector<TPopupItemState> items;
    };
    // Tests: called instead of showing a popup; returns the id chosen, or -1.
    static inline std::function<int(const TPopupMenuShown&)> s_popupMenuHook;
    // The right-button press at a client point.
    void HandleRightButtonDown(int x, int y, bool ctrl);

private:
    // Shows the popup at the client point and sends the chosen command.
    void OpenContextMenu(int menuId, const std::vector<TPopupItemState>& items, int x, int y);
    std::vector<TPopupItemState> PopupItemsOf(int menuId) const;
    bool HandleMoveListRightClick(int x, int y);
    void OpenVariantMenu(int x, int y);
    void OpenVariantListMenu(int x, int y, const struct TVariantMarkerHit& hit);
};
