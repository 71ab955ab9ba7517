// Button releases of the main window. The press only picks a square or a
// palette piece; everything a click or a drag achieves happens here.
#include "gui/board_input.h"
#include "precalc/precalc_jobs.h"

#include <QMessageBox>

#include <algorithm>
#include <chrono>
#include <cwchar>
#include <cstring>
#include <string>
#include <thread>

#include "board/chessboard.h"
#include "board/piece_counts.h"
#include "gui/board_commands.h"
#include "gui/commands.h"
#include "gui/main_window.h"
#include "gui/menus.h"
#include "gui/problem_files.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/variant_animation_state.h"
#include "gui/variant_markers.h"
#include "gui/window_state.h"
#include "platform/options_file.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/global_register.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_entry.h"
#include "problem/position_analysis.h"
#include "problem/short_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "solver/processor_count.h"

// Set around StopSolving by the Start/stop handling. While it is non-zero, HandleStartStopRelease
// drops a further release on the button or of the middle button, so a stop cannot be started
// inside a stop.
std::atomic<uint8_t> g_bStopClickInProgress{0};

namespace {

std::wstring ByLanguage(const wchar_t* pl, const wchar_t* en, const wchar_t* ua) {
    return SelectTextByLanguage(pl, en, ua);
}

QString Caption(TBoxKind kind) { return QString::fromStdWString(BoxCaption(kind, LanguageId.load())); }

// Rectangles of the layout: right edge outside, bottom edge inside.
bool InRect(const QRect& r, int x, int y) {
    // QRect::right() is left + width - 1, so a rectangle with left 10 and width 5 is hit for x
    // from 10 to 13. A null rectangle is refused first: an area that has not been set up takes no
    // release.
    return !r.isNull() && x >= r.left() && x < r.right() && y >= r.top() && y <= r.bottom();
}

// Fixed area with all four edges inside. Two parts of it have their own meaning: the corner x <
// 15, y < 477 sets g_bLookUpSolvedPositions, and the strip up to x = 17 stops even where the rest
// would resume or continue.
bool InStartStopButton(int x, int y) { return x >= 0 && x <= 51 && y >= 462 && y <= 501; }

// Origin and size of the list as HandleMoveListRelease divides it: two columns of 80 pixels from x
// = 440, one ply in each, so a row holds two plies. These must agree with where the list is
// painted.
constexpr int kMoveListLeft = 440, kMoveListTop = 130, kMoveListRows = 21;

// Commands whose actions other parts of the window own.
enum : int {
    CMD_SELECT_PROBLEM_NUMBER = 154,
    CMD_ADD_TAG = 161,
    CMD_OPTIONS = 170,
    CMD_POSITION_SETTING = 137,
    CMD_MOVE_BACK = 150,
    CMD_REDO_MOVE = 151,
    CMD_SAVE_MAIN_VARIANT = 270,
    CMD_OPEN_LINK = 320,
    CMD_EDIT_DESCRIPTION = 325,
    // The four stipulation commands are the exception here: InitBoardInputCommands below binds
    // them to ChangeStipulation.
    CMD_STIPULATION_PLUS_1 = 210,
    CMD_STIPULATION_MINUS_1 = 211,
    CMD_STIPULATION_PLUS_10 = 212,
    CMD_STIPULATION_MINUS_10 = 213,
};

// Status text after White's move (Black to move in `position`).
std::wstring VerdictAfterWhiteMove(TChessboard& position, const TChessProblem& problem) {
    // Other problem types get an empty text, which the caller still sets and so clears the old
    // status.
    if (problem.m_nProblemType != 1) return std::wstring();
    if (position.IsBlackStalemated()) return ByLanguage(L"Pat", L"Stalemate", L"Патова ситуація");
    // The caller passes a copy of the position before the move. Its special heuristics are cleared
    // and the state word is computed anew from the present squares before FindThreats runs, which
    // is why the parameter is not const.
    position.m_nSpecialHeuristics = 0;
    position.m_nHeuristicStateWord = position.ComputeHeuristicStateWord();
    TThreatMap threats;
    position.FindThreats(7, threats);
    std::wstring text;
    FormatThreats(text, threats, false);
    // Threats come first; the mate test and the text for no more moves are reached only when no
    // threat was formatted.
    if (!text.empty()) return text;
    if (const uint8_t kind = IsCheckmate(position, true)) return AnsiStringToWide(GetMateQualitySuffix(kind));
    return GetNoMoreMovesText(position);
}

} // namespace

bool AsksPrecalculatedDataAfterBlackMove(const TChessboard& position) {
    // Either condition is enough: at most seven men, or a context whose m_nSingleQueenMateKind is
    // set, which lets positions with more men through. A position without a context is judged by
    // its men alone.
    return CountMen(position) <= 7 || (position.m_pContext && position.m_pContext->m_nSingleQueenMateKind != kNoSquare);
}

namespace {

// Status text after Black's move (White to move in `position`); `unchanged`
// is set when the status is to stay as it is.
std::wstring VerdictAfterBlackMove(TChessboard& position, TChessProblem& problem, bool& unchanged) {
    // Cleared on entry, so an empty text normally means "clear the status". Just one path below
    // sets it, and then the caller keeps the old text.
    unchanged = false;
    const bool fewMen = AsksPrecalculatedDataAfterBlackMove(position);
    // A generation or verification unloads registers without waiting for
    // their users: the board asks no data meanwhile.
    if (fewMen && position.IsFreeOfCastlingAndEnPassant() && !IsPrecalcJobRunning()) {
        // The holder stays in scope while the register is read. When it holds nothing, control
        // falls through to the mate in one test and the temporary register.
        TGlobalRegisterHolder holder(GetGlobalRegister(&position));
        if (const TGlobalRegister* precalculated = holder.Get()) {
            // Three outcomes: 0 is no mate, a positive number is a ply count turned into moves by
            // r / 2 + 1 (r = 5 gives #3), and a negative number is no answer.
            const int r = precalculated->IsMateByIndex(&position);
            if (r == 0)
                return ByLanguage(L"Brak mata w bieżącej pozycji", L"No mate in this position",
                                  L"На поточній позиції немає мата ");
            if (r > 0) {
                const std::wstring n = std::to_wstring(r / 2 + 1);
                return ByLanguage(L"#", L"#", L"#") + n +
                       ByLanguage(L" w bieżącej pozycji", L" in current position", L" на поточній позиції");
            }
            // With no answer the function ends here: the temporary register is not consulted and
            // the status keeps its text.
            unchanged = true;
            return std::wstring();
        }
    }
    // Reached with too many men, with castling or en passant possible, during a precalculation job
    // or without a register.
    if (position.HasMateInOne())
        return ByLanguage(L"#1 w bieżącej pozycji", L"#1 in current position", L"#1 на поточній позиції");

    // The size follows the plies of the start position, not of the shown one, so it stays the same
    // as the user steps through a line. Root plies 9 give 0x4000 buckets and 21 give 0x80000; 31
    // give 0x400000 when the limit is above 8192 MiB, otherwise 0x80000.
    const TChessboard* start = problem.GetStartPosition();
    const uint16_t rootPlies = start ? start->m_shPliesAtRoot : position.m_shPliesAtRoot;
    const uint32_t buckets = rootPlies < 15                                               ? 0x4000u
                             : rootPlies < 23 || TempRegisterLimitMiB.load() <= 8192u ? 0x80000u
                                                                                        : 0x400000u;
    TAggregatedTemporaryChessboardRegister& reg = problem.m_tempRegister;
    reg.Resize(buckets, true);
    const uint8_t known = reg.Lookup(601, position, 0, 0);
    // The result is unsigned, so 1 to 127 is taken as a known mate, while 0 and values from 128 up
    // go on to the second look-up. The depth of 601 plies asks for a mate of any practical length,
    // not one within the stipulation.
    if (known >= 1 && known <= 127) {
        // The shortest distance found gives the number in the text: d = 7 is shown as #4. When no
        // distance is found, 601 stands in and the text says #301 or less.
        int d = reg.FindShortestKnownMate(599, position, 0, 0);
        if (d <= 0) d = 601;
        const std::wstring n = std::to_wstring(d / 2 + 1);
        return L"Temp.reg.: #" + n +
               ByLanguage(L" (lub mniej) w bieżącej pozycji", L" (or less) in the current position",
                          L" (або менше) у поточній позиції");
    }
    // The second look-up uses the plies the position has left, so its 0 speaks about the
    // stipulation alone. Any other result says nothing certain, and the empty text clears the
    // status.
    if (reg.Lookup(position.m_shPliesLeft, position, 0, 0) == 0)
        return ByLanguage(L"Temp.reg.: brak mata w bieżącej pozycji przy zadanym warunku #n",
                          L"Temp.reg.: no mate in the current position with the given stipulaton (#n)",
                          L"Temp.reg.: без мата в поточній позиції з заданою глибиною аналізу (#n)");
    return std::wstring();
}

} // namespace

// A step up is accepted only if the threads of all levels together, T + T² + ... up to `levels`
// terms, stay below 32767. With three levels 30 goes to 31 (31 + 961 + 29791 = 30783), but 31
// stays, because 32³ = 32768 is over the limit. A step down from 1 gives 0 and is clamped back to
// 1. The sums are 64-bit, and the check on each power ends the loop before it can overflow.
uint32_t NextThreadCount(uint32_t current, bool up, unsigned levels) {
    int64_t c = int64_t(current);
    if (up) {
        const int64_t candidate = c + 1;
        int64_t sum = 0, power = 1;
        bool accepted = true;
        for (unsigned level = 0; level < levels; ++level) {
            power *= candidate;
            if (power > 32767) {
                accepted = false;
                break;
            }
            sum += power;
        }
        if (accepted && sum < 32767) c = candidate;
    } else {
        c -= 1;
    }
    // The button keeps to 1..32; the "Threads" setting it writes allows more,
    // which the options dialog may still choose.
    return uint32_t(std::clamp<int64_t>(c, 1, kThreadButtonMax));
}

// The quarter of the target square where the pawn is dropped picks the piece. A square is two
// cells of 25 pixels wide and high, so the parity of the cell tells the half; heights are counted
// up from the board's bottom at y = 430. For x = 130, y = 45: 130 / 25 = 5 is odd, so right, and
// 385 / 25 = 15 is odd, so upper, which gives a rook. The flip of the board plays no part.
uint8_t PromotionKindAtPoint(int x, int y) {
    const bool right = ((x / 25) & 1) != 0;
    const bool upper = (((430 - y) / 25) & 1) != 0;
    if (upper) return right ? PK_ROOK : PK_QUEEN;
    return right ? PK_KNIGHT : PK_BISHOP;
}

void InitBoardInputCommands(TMainWindow& window) {
    const std::pair<int, int8_t> stipulation[] = {{CMD_STIPULATION_PLUS_1, 1},
                                                  {CMD_STIPULATION_MINUS_1, -1},
                                                  {CMD_STIPULATION_PLUS_10, 10},
                                                  {CMD_STIPULATION_MINUS_10, -10}};
    // The delta is copied into each lambda because the table is local and gone after the return.
    // The window is held by reference and must outlive the bindings.
    for (const auto& [id, delta] : stipulation)
        window.BindCommand(id, [&window, delta = delta]() { window.ChangeStipulation(delta); });
}

// ---- The handler ----

TChessProblem* TMainWindow::EventProblem() const {
    // The painted problem has priority, so a release acts on what the user sees even if the
    // current problem has changed since the last paint. Without a painted one the current problem
    // is used; it may be null, and callers check.
    return const_cast<TChessProblem*>(m_pPaintedProblem ? m_pPaintedProblem : CurrentProblem());
}

void TMainWindow::HandleMainWindowButtonUp(int x, int y, bool bMiddleButton, bool bCtrl, bool bShift) {
    if (!m_bWindowReady) return;
    // A release that arrives while a message box or a stop of this handler
    // pumps events is ignored.
    const uint8_t nesting = m_nClickNesting;
    if (nesting != 0 && nesting != 255) return;
    ++m_nClickNesting;
    // Puts the counter back to its value on entry at every way out, early returns included. A
    // missed restore would leave the counter non-zero and the window deaf to later releases.
    struct TRestore {
        uint8_t& counter;
        uint8_t value;
        ~TRestore() { counter = value; }
    } restore{m_nClickNesting, nesting};

    const bool onStartStop = InStartStopButton(x, y);
    // Written for every release that gets this far, so one outside the corner of the button also
    // resets it. It has to be set before HandleStartStopRelease starts the solving.
    g_bLookUpSolvedPositions = onStartStop && x < 15 && y < 477 ? 1 : 0;
    // While a found move is being shown, one kind of release passes: on the Start/stop button
    // during a main variant run or a variant animation, so that these can still be stopped.
    if (g_bFoundMoveShowing.load() &&
        !(onStartStop && (g_nMainVariantRunState.load() != 0 || g_nVariantAnimationState.load() != 0)))
        return;
    // Nothing may escape an event handler (Qt ends the program on an
    // exception out of one): a failed action leaves the window as the
    // failure left it.
    try {
        // The middle button skips the whole chain of regions and acts as Start/stop wherever it is
        // released.
        if (!bMiddleButton) {
            bool goOn = true;
            if (HandleBodyRelease(x, y, goOn) || !goOn) return;
        }
        HandleStartStopRelease(x, y, bMiddleButton, bCtrl, bShift);
    } catch (...) {
        // The action may have failed with a square still selected. Ending the drag keeps the next
        // release from being read as the end of this one.
        EndBoardDrag();
        update();
    }
}

// The chain of regions before the Start/stop button; true when a region
// took the release. bGoOn false: the release is done with.
bool TMainWindow::HandleBodyRelease(int x, int y, bool& bGoOn) {
    // A tool without an entry in m_toolAreas yields a null rectangle, which InRect refuses, so the
    // chain needs no check of its own.
    const auto tool = [this](TMainTool t) {
        const size_t index = size_t(t);
        return index < m_toolAreas.size() ? m_toolAreas[index] : QRect();
    };
    if (InRect(m_rcPaintProgressPanel, x, y)) {
        OnCommand(CMD_TOGGLE_PROGRESS_PANEL);
        return true;
    }
    // Nothing else lies at the selector: the chain goes on.
    if (InRect(m_rcPaintThreadSelector, x, y)) ClickThreadSelector(y, m_rcPaintThreadSelector);
    if (InRect(m_rcPaintBoardFlip, x, y)) {
        g_bBoardFlipped = !g_bBoardFlipped;
        update();
        return true;
    }
    if (InRect(tool(TMainTool::Tags), x, y)) {
        OnCommand(CMD_ADD_TAG);
        return true;
    }
    if (InRect(tool(TMainTool::MainVariant), x, y)) {
        OnCommand(CMD_SAVE_MAIN_VARIANT);
        return true;
    }
    if (const QRect button = tool(TMainTool::ThreadCount); InRect(button, x, y)) {
        ClickThreadCount(y, button);
        return true;
    }
    if (InRect(m_rcPaintProblemNumber, x, y)) {
        OnCommand(CMD_SELECT_PROBLEM_NUMBER);
        return true;
    }
    for (size_t i = 0; i < m_eventLinkAreas.size() && i < 5; ++i) {
        if (m_eventLinkAreas[i].contains(x, y)) { // the areas hold their last column
            // The command carries nothing but its id, so the link's index has to be stored before
            // OnCommand.
            g_nSelectedLinkIndex = i;
            OnCommand(CMD_OPEN_LINK);
            return true;
        }
    }
    if (InRect(tool(TMainTool::Description), x, y)) {
        OnCommand(CMD_EDIT_DESCRIPTION);
        return true;
    }
    if (InRect(tool(TMainTool::Options), x, y)) {
        OnCommand(CMD_OPTIONS);
        return true;
    }

    // The body of the window.
    if (m_nRightPanelTab == 0) {
        // Tab 0 shows the list of moves, the other tab the position details. Each handler is asked
        // only while its tab is open, and one that returns false lets the chain continue.
        if (ShowNextMarkerVariant(x, y)) return true;
        if (HandleMoveListRelease(x, y)) return true;
    } else if (HandlePositionDetailsRelease(x, y)) {
        return true;
    }
    const bool setup = IsEventSetupMode();
    // In play mode a release with a square selected is the end of a move drag wherever it lands.
    // It is taken before the tabs and tools below, so dropping a piece over one of them does not
    // trigger it.
    if (!setup && m_mouseInput.nSelectedSquare >= 0 && EventBoard()) {
        HandleMoveRelease(x, y);
        return true;
    }
    const bool solving = IsCurrentProblemBeingSolved();
    // Neither tab ends the chain.
    if (InRect(m_rcPaintMovesTab, x, y)) {
        m_nRightPanelTab = 0;
        update();
    }
    if (InRect(m_rcPaintDetailsTab, x, y)) {
        m_nRightPanelTab = 1;
        update();
    }
    if (InRect(tool(TMainTool::PositionSetting), x, y)) {
        OnCommand(CMD_POSITION_SETTING);
        return true;
    }
    if (InRect(tool(TMainTool::Redo), x, y)) {
        // The release is consumed even when the command is not sent: during solving, or when there
        // is no move to make again.
        if (!solving && !GetFoundMoves(-1).empty()) OnCommand(CMD_REDO_MOVE);
        return true;
    }
    if (InRect(tool(TMainTool::MoveBack), x, y)) {
        if (!solving) OnCommand(CMD_MOVE_BACK);
        return true;
    }
    if (InRect(tool(TMainTool::Save), x, y)) {
        bool keptEditing = false;
        // The error box needs three things: the problem was modified, saving failed, and
        // keptEditing is still false. A save that ended with the user going on editing is not
        // reported as an error.
        if (IsProblemModified() && !SaveProblemFile(*this, &keptEditing) && !keptEditing)
            ShowMessageBox(QString::fromStdWString(ByLanguage(L"Błąd zapisu do pliku", L"Error saving to file",
                                                              L"Помилка запису файлу")),
                           Caption(TBoxKind::Error), QMessageBox::Warning, QMessageBox::Ok);
        return true;
    }
    if (const QRect arrows = m_rcPaintStipulationArrows; InRect(arrows, x, y)) {
        ChangeStipulation(y > (arrows.bottom() - arrows.top()) / 2 ? -1 : 1);
        return true;
    }
    // Tells the end of the drag below whether this release already has an undo entry, so that one
    // release does not record two.
    bool recorded = false;
    if (setup && !solving && BoardSquareAtPress(x, y) >= 0) recorded = HandleSetupRelease(x, y);

    // End of a drag.
    if (m_mouseInput.nSelectedSquare >= 0 && !solving && setup) {
        TChessProblem* problem = EventProblem();
        TChessboard* start = problem ? problem->GetStartPosition() : nullptr;
        const int square = m_mouseInput.nSelectedSquare;
        m_mouseInput.nHighlightedSquare = -1;
        g_nHighlightedSquare = -1;
        if (start) {
            if (!recorded) PushUndoEntry(*start, true);
            start->m_aSquares[square] = 0;
            // The paint probes the shown board's data by its piece counts and
            // kings: they follow each edit, or it reads the diagram before it.
            start->TrySetUpFromSquares(true);
            ShowPositionSummary(*start);
        }
        m_mouseInput.nSelectedSquare = m_mouseInput.nDragHoverSquare = -1;
        unsetCursor();
        update();
        UpdateMenuState();
        bGoOn = false;
        return true;
    }
    // A selection left over here, for instance in setup mode while solving runs, is dropped
    // without changing the diagram.
    if (m_mouseInput.nSelectedSquare >= 0) EndBoardDrag();
    if (setup) {
        // A palette click loads the hand and still returns false, so the Start/stop test runs
        // after it.
        if (const uint8_t piece = PalettePieceAt(x, y)) {
            m_mouseInput.nPieceInHand = piece;
            update();
        }
    }
    return false;
}

void TMainWindow::EndBoardDrag() {
    // The squares are saved before the reset because they are needed at the end to repaint the
    // places where the drag was drawn.
    const int selected = m_mouseInput.nSelectedSquare, hover = m_mouseInput.nDragHoverSquare;
    m_mouseInput.nSelectedSquare = m_mouseInput.nHighlightedSquare = m_mouseInput.nDragHoverSquare = -1;
    m_mouseInput.bHoverMoveIllegal = m_mouseInput.bHoverPromotion = false;
    g_nHighlightedSquare = -1;
    InvalidateBoardSquare(selected);
    InvalidateBoardSquare(hover);
}

void TMainWindow::ClickThreadCount(int y, const QRect& button) {
    const TChessProblem* problem = EventProblem();
    const TChessboard* board = EventBoard();
    // The count can be changed only with the start position itself on the board, White to move and
    // no solving under way. Otherwise the click does nothing.
    if (!problem || IsCurrentProblemBeingSolved() || board != problem->GetStartPosition() || !board->IsWhiteToMove())
        return;
    // The upper half counts up. With bottom - top = 39 the border is 19, so offsets 0 to 19 raise
    // the count and 20 to 39 lower it.
    const bool up = y - button.top() <= (button.bottom() - button.top()) / 2;
    // The setting is 64 bits wide; it is capped before the cast, since a plain cast would drop the
    // high bits.
    const uint32_t before = uint32_t(std::min<uint64_t>(g_nThreadCount.load(), 0xFFFFFFFF));
    const uint32_t after = NextThreadCount(before, up, MultithreadingLevels.load());
    g_nThreadCount = after;
    // The choice is kept for the next start.
    if (after != before) WriteOptionsInt(kThreadsKey, int32_t(after));
    // The button's area is in layout coordinates; PaintOriginY shifts it to where the widget has
    // to repaint.
    update(button.translated(0, PaintOriginY()));
}

// Walks in a ring in which -1 stands for all lines. With three lines, forward goes -1, 1, 2, 3, -1
// and backward -1, 3, 2, 1, -1; 0 is left out.
int16_t NextSelectedProgressLine(int16_t current, bool forward, uint32_t lines) {
    const int32_t n = int32_t(std::min<uint32_t>(lines, 32767));
    // A selection made while more lines ran walks on past the count; only
    // the ends of the 16-bit range turn to "all" instead of wrapping round.
    if (forward) {
        if (current == -1) return 1;
        if (current == n || current == INT16_MAX) return -1;
        return int16_t(current + 1);
    }
    if (current == -1) return int16_t(n);
    if (current == 1 || current == INT16_MIN) return -1;
    return int16_t(current - 1);
}

uint32_t ThreadSelectorLineCount(uint64_t threads, unsigned levels, bool doubling, uint64_t workers) {
    // T threads on the first level; under each thread of every further level
    // two more in a brute-force pass (its levels split in pairs), else T; the
    // start position's root worker count replaces the first level's count.
    const uint64_t t = std::max<uint64_t>(threads, 1);
    // With 4 threads and 3 levels there are 4 * 4 * 4 = 64 lines, or 4 * 2 * 2 = 16 when doubling.
    const uint64_t f = doubling ? 2 : t;
    uint64_t n = t;
    for (unsigned level = 1; level < std::max(levels, 1u) && n <= 32767; ++level) n *= f;
    // Example without doubling: 4 threads, 2 levels and 6 root workers give 16 / 4 * 6 = 24 lines.
    // With a single thread the worker count is ignored.
    if (t > 1 && workers != 0) n = n / f * workers;
    // The cap keeps the count within the signed 16-bit range of the selected line. The loop above
    // leaves off once it passes the same limit, so the product stays small.
    return uint32_t(std::min<uint64_t>(n, 32767));
}

void TMainWindow::ClickThreadSelector(int y, const QRect& selector) {
    const TChessProblem* problem = EventProblem();
    if (!problem) return;
    // The root worker count the threaded start position holds (a switch of
    // the solve's thread count updates it); a plain start position has none.
    const uint64_t workers = problem->HasThreadedStartPosition() && problem->m_pStartPosition
                                 ? static_cast<const TThreadedPosition*>(problem->m_pStartPosition)->m_shThreadCount
                                 : 0;
    // Uses the thread count and levels stored in the problem, not the global settings, which the
    // thread button may have changed since. Nothing here depends on solving being stopped, so the
    // selector also works during a solve.
    const uint32_t n = ThreadSelectorLineCount(problem->m_nThreadCount, problem->m_nMultithreadingLevels,
                                               problem->m_bHybridSecondPass != 0, workers);
    const bool forward = y - selector.top() <= (selector.bottom() - selector.top()) / 2;
    g_nSelectedProgressLine =
        NextSelectedProgressLine(g_nSelectedProgressLine.load(), forward, n);
    RestartProgressLines(int32_t(problem->GetNumber()));
    UpdateMenuState();
    update();
}

// Stepping through the list of moves; true when the release is handled here.
bool TMainWindow::HandleMoveListRelease(int x, int y) {
    // At least 1, because the row is found by dividing by this height, which may still be zero
    // before a paint.
    const int rowHeight = std::max(m_nPaintRowHeight, 1);
    if (x < kMoveListLeft || x > 600 || y < kMoveListTop || y > kMoveListTop + kMoveListRows * rowHeight) return false;
    // During a drag the release is left to the move handling further down the chain. Solving, a
    // main variant run and an animation also bar the stepping.
    if (m_mouseInput.nSelectedSquare >= 0 || IsCurrentProblemBeingSolved() || g_nMainVariantRunState.load() != 0 ||
        g_nVariantAnimationState.load() != 0)
        return false;
    const int row = (y - kMoveListTop) / rowHeight, column = (x - kMoveListLeft) / 80;
    const int lastRow = m_nPaintLastListedRow, lastColumn = m_nPaintLastListedColumn;
    // A release past the last listed ply is consumed without effect.
    if (row > lastRow || (row == lastRow && column > lastColumn)) return true;
    // Plies are numbered 2 * row + column. The list ends with the moves that can be made again, so
    // the shown ply is the last index less m_nPaintRedoListed. With the last entry at row 4,
    // column 1 (index 9) and 3 such moves, ply 6 is shown: a click on index 8 gives 8 - 9 + 3 = 2
    // steps forward, on index 5 one step back. At most one of the two loops runs.
    const int steps = (2 * row + column) - (2 * lastRow + lastColumn) + m_nPaintRedoListed;
    // Only the last step asks the tablebase.
    for (int i = 0; i < steps; ++i) RedoMoveOnBoard(i + 1 < steps);
    for (int i = 0; i < -steps; ++i) StepBackOnBoard(true, i + 1 < -steps);
    return true;
}

bool TMainWindow::HandlePositionDetailsRelease(int x, int y) {
    if (m_mouseInput.nSelectedSquare >= 0 || IsCurrentProblemBeingSolved() || g_nVariantAnimationState.load() != 0)
        return false;
    bool found = false;
    TChessMove move{};
    {
        // The lock covers the search alone. The move is copied out, so it can be played after the
        // lock is released, even if the list of details changes meanwhile.
        TCriticalSectionLock hold(g_csWindowState);
        for (const TPositionDetailsEntry& entry : m_positionDetails) {
            if (x >= entry.rect.left() && x <= entry.rect.right() && y >= entry.rect.top() &&
                y <= entry.rect.bottom()) {
                found = true;
                move = entry.move;
                break;
            }
        }
    }
    TChessProblem* problem = EventProblem();
    TChessboard* shown = const_cast<TChessboard*>(EventBoard());
    if (!found || !problem || !shown) return false;
    // With no plies left the stipulation is used up. The number shown comes from the plies at the
    // root: 5 plies are #3. The translated text has to fit the 160 characters of the buffer.
    if (shown->m_shPliesLeft == 0) {
        wchar_t text[160];
        std::swprintf(text, 160,
                      ByLanguage(L"Nie można wykonanać więcej ruchów - problem ma ustawiony warunek #%d",
                                 L"No more moves can be made because of stipulation #%d",
                                 L"Більше жодних ходів робити не можна - проблема має умову #%d")
                          .c_str(),
                      int(shown->m_shPliesAtRoot / 2 + 1));
        {
            TCriticalSectionLock hold(g_csWindowState);
            ClearProgressLines(int32_t(problem->GetNumber()));
        }
        SetStatusMessage(text);
        update();
        return false;
    }
    // Checked on the shown position before any slot of the board stack is touched.
    if (!TryMove(*shown, move)) return false;
    // A slot outside the board stack would be written past its end.
    if (!shown->m_pContext || shown->m_shPliesLeft >= kBoardStackSize) return false;
    TChessboard* copy = &shown->m_pContext->m_aBoardStack[shown->m_shPliesLeft];
    // The slot may hold the next position already shown; a refused move must
    // not leave a half-made position there.
    const TChessboard before = *copy;
    *copy = *shown;
    // Has to follow the copy, which brought along the shown position's own parent.
    copy->m_pParent = shown;
    const bool whiteMoved = shown->IsWhiteToMove();
    // White's call returns a code with more than two values, Black's a bool mapped to 1 or 0. Here
    // everything except 1 is a refusal and puts the slot back as it was.
    const uint8_t result =
        whiteMoved ? copy->MakeWhiteMoveOutsideSearch(move) : uint8_t(copy->MakeBlackMoveOutsideSearch(move) ? 1 : 0);
    if (result != 1) {
        *copy = before;
        return false;
    }
    // The mark was copied along with the shown position; the position after a move is not a root.
    copy->m_shStateFlags &= uint16_t(~STF_ROOT_MARK);
    // Stays empty after a move of Black or for another problem type, and setting it then clears
    // the status.
    std::wstring verdict;
    if (whiteMoved && problem->m_nProblemType == 1) {
        if (copy->IsBlackStalemated()) {
            verdict = ByLanguage(L"Pat", L"Stalemate", L"Патова ситуація");
        } else {
            copy->m_nSpecialHeuristics = 0;
            copy->m_nHeuristicStateWord = copy->ComputeHeuristicStateWord();
            TThreatMap threats;
            copy->FindThreats(7, threats);
            FormatThreats(verdict, threats, false);
        }
    }
    RemoveFoundMove(move, -1);
    ShowProblem(copy, false, false);
    SetStatusMessage(verdict);
    update();
    UpdateMenuState();
    return true;
}

// Position setting on the released square; true when an undo entry was
// recorded.
bool TMainWindow::HandleSetupRelease(int x, int y) {
    // A release either ends a drag or is a plain click. A drag to another square moves the piece;
    // one back to its own square ends the drag and goes on as a click. A click on a piece with an
    // empty hand takes that piece into the hand, and a click on an empty square puts down what the
    // hand holds. Each undo entry is pushed before the edit, so that it holds the old diagram.
    TChessProblem* problem = EventProblem();
    TChessboard* start = problem ? problem->GetStartPosition() : nullptr;
    const int square = BoardSquareAtPress(x, y);
    if (!start || square < 0) return false;
    TMouseInput& in = m_mouseInput;
    const int selected = in.nSelectedSquare;
    if (selected >= 0 && selected != square) {
        PushUndoEntry(*start, true);
        // A piece standing on the target is replaced. The two squares are known to differ here;
        // with equal ones the second line would erase the piece just moved.
        start->m_aSquares[square] = start->m_aSquares[selected];
        start->m_aSquares[selected] = 0;
        // The derived fields follow the edit (the paint reads them).
        start->TrySetUpFromSquares(true);
        ShowPositionSummary(*start);
        in.nSelectedSquare = in.nHighlightedSquare = in.nDragHoverSquare = -1;
        g_nHighlightedSquare = -1;
        unsetCursor();
        update();
        UpdateMenuState();
        return true;
    }
    if (selected == square) {
        in.nSelectedSquare = in.nHighlightedSquare = in.nDragHoverSquare = -1;
        g_nHighlightedSquare = -1;
        unsetCursor();
    }
    bool recorded = false;
    if (start->m_aSquares[square] != 0) {
        // The hand gets a copy and the square keeps its piece. With something already in the hand,
        // a click on an occupied square changes nothing but asks for a repaint.
        if (in.nPieceInHand == 0) {
            PushUndoEntry(*start, true);
            recorded = true;
            in.nPieceInHand = start->m_aSquares[square];
        }
        update();
    } else if (in.nPieceInHand != 0) {
        PushUndoEntry(*start, true);
        recorded = true;
        // The hand keeps its piece, so the same one can be set on several squares by repeated
        // clicks.
        start->m_aSquares[square] = in.nPieceInHand;
        // The derived fields follow the edit (the paint reads them).
        start->TrySetUpFromSquares(true);
        ShowPositionSummary(*start);
        update();
        UpdateMenuState();
    }
    return recorded;
}

// A move dragged in play mode.
void TMainWindow::HandleMoveRelease(int x, int y) {
    TChessProblem* problem = EventProblem();
    TChessboard* shown = const_cast<TChessboard*>(EventBoard());
    const int target = BoardSquareAtPress(x, y);
    const int from = m_mouseInput.nSelectedSquare;
    const auto finish = [this]() {
        EndBoardDrag();
        update();
    };
    // Released off the board or on its own square: the drag ends and no move is tried.
    if (!problem || !shown || target < 0 || target == from) return finish();

    TChessMove move = MakeMove(uint8_t(from), uint8_t(target), 0);
    const uint8_t piece = shown->m_aSquares[from];
    // Squares are numbered rank by rank, so 60 >> 3 = 7 is the last rank. The mask 0x1F compares
    // the kind of piece without its colour, which is why both end ranks are tested.
    const int targetRank = target >> 3;
    if ((piece & 0x1F) == PK_PAWN && (targetRank == 0 || targetRank == 7)) move.m_nPromotion = PromotionKindAtPoint(x, y);

    // The first move from the root is where the diagram is checked, since it may have been edited
    // freely. SetUpFromSquares reports a bad position by returning false or by throwing; both lead
    // to a message and no move.
    if (shown->m_shPliesLeft == shown->m_shPliesAtRoot) {
        bool invalid = false;
        try {
            invalid = !shown->SetUpFromSquares(true);
            if (invalid)
                SetStatusMessageInLanguage(
                    [] { return ByLanguage(L"Niepoprawna pozycja", L"Invalid position", L"Неправильне положення"); });
        } catch (const ChessException& e) {
            invalid = true;
            // The message is passed as a function, so its text can be built for the language in
            // use. The reason is copied into it because the exception is gone after the handler.
            SetStatusMessageInLanguage([reason = AnsiStringToWide(e.what())] {
                return ByLanguage(L"Niepoprawna pozycja: ", L"Invalid position: ", L"Неправильне положення: ") + reason;
            });
        } catch (...) {
            invalid = true;
            SetStatusMessageInLanguage(
                [] { return ByLanguage(L"Niepoprawna pozycja", L"Invalid position", L"Неправильне положення"); });
        }
        // Runs even when the set-up failed, and its more exact message then replaces the earlier
        // one. The range test protects the array access, and the test for BK makes sure the
        // recorded square really holds the king.
        const uint8_t king = shown->BlackKingSquare();
        if (king < 64 && shown->m_aSquares[king] == BK &&
            shown->IsSquareAttackedByWhite(shown->m_nBlackKingFile, shown->m_nBlackKingRank)) {
            invalid = true;
            SetStatusMessageInLanguage([] {
                return ByLanguage(L"Niepoprawna pozycja: Czarny król nie może być szachowany w pozycji startowej.",
                                  L"Invalid position: Black king cannot be checked in starting position.",
                                  L"Неправильна позиція: Чорний король може не перебувати під шахом із вихідної позиції.");
            });
        }
        if (invalid) return finish();
    }
    if (!TryMove(*shown, move)) return finish();

    // The new position lives in the slot of the shown position's plies left;
    // a slot outside the board stack would be written past its end.
    if (!shown->m_pContext || shown->m_shPliesLeft == 0 || shown->m_shPliesLeft >= kBoardStackSize) return finish();
    TChessboard* copy = &shown->m_pContext->m_aBoardStack[shown->m_shPliesLeft];
    *copy = *shown;
    // Set after the copy, since the copy overwrote the field with the parent of the shown
    // position.
    copy->m_pParent = shown;
    const bool whiteMoved = shown->IsWhiteToMove();
    const uint8_t result =
        whiteMoved ? copy->MakeWhiteMoveOutsideSearch(move) : uint8_t(copy->MakeBlackMoveOutsideSearch(move) ? 1 : 0);
    copy->m_shStateFlags &= uint16_t(~STF_ROOT_MARK);
    if (result == 255) {
        ShowMessageBox(QString::fromStdWString(ByLanguage(
                           L"Silnik odmawia wykonania tego posunięcia.\nObala ono możliwość dania mata, a w takie "
                           L"pozycje się nie bawimy :)",
                           L"Engine refuses to make this move.\nIt makes mating black king impossible...",
                           L"Двигун відмовляється робити цей крок.\nЦе робить неможливим спарювання чорного "
                           L"короля...")),
                       Caption(TBoxKind::Information), QMessageBox::Information, QMessageBox::Ok);
        return;
    }
    if (result == 0) {
        // A refused move leaves no verdict: the old one named another
        // position. The refused copy is discarded, so no Black verdict is
        // read from it.
        SetStatusMessage(std::wstring());
        return finish();
    }

    bool unchanged = false;
    // Both helpers get the position after the move, so the side to move there is the opponent of
    // the one that moved. `unchanged` can become true only for a move of Black.
    const std::wstring verdict =
        whiteMoved ? VerdictAfterWhiteMove(*copy, *problem) : VerdictAfterBlackMove(*copy, *problem, unchanged);
    if (!unchanged) SetStatusMessage(verdict);
    RemoveFoundMove(move, -1);
    ShowProblem(copy, false, false);
    // Taken after ShowProblem, so that the window's shown position is already the new one. A
    // played position recorded earlier is kept.
    if (!problem->m_pPlayedPosition) problem->m_pPlayedPosition = WindowState().m_pShownPosition.load();
    // The drag is closed before a game's reply starts the engine, so no selected square is left
    // over during the solve.
    finish();
    UpdateMenuState();
    if (problem->m_nProblemType == 4) {
        // The engine answers a move of a game.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        StartSolving(false, 0);
    }
}

void TMainWindow::HandleStartStopRelease(int x, int y, bool bMiddleButton, bool bCtrl, bool bShift) {
    if (bMiddleButton || InStartStopButton(x, y)) {
        if (g_bStopClickInProgress.load()) return;
        TChessProblem* problem = EventProblem();
        const bool solving = IsCurrentProblemBeingSolved();
        const uint8_t mainVariant = g_nMainVariantRunState.load(), animation = g_nVariantAnimationState.load();
        const bool stopStrip = InStartStopButton(x, y) && x <= 17;
        const auto stop = []() {
            g_bStopClickInProgress = 1;
            StopSolving();
            g_bStopClickInProgress = 0;
        };
        // Nothing is running, so the release starts something, except that a regression test still
        // flagged is switched off first and takes the whole click.
        if (!solving && mainVariant == 0 && animation == 0) {
            if (g_bRegressionTestRunning.load()) {
                g_bRegressionTestRunning = 0;
                return;
            }
            // Both settings must be in place before StartSolving: Ctrl requests the question about
            // heuristics, and the middle button turns the start into a main variant run (state 1).
            // Shift goes along as the argument.
            if (bCtrl) g_bAskHeuristicsOnStart = 1;
            g_nMainVariantRunState = bMiddleButton ? 1 : 0;
            StartSolving(bShift, 0);
        } else if (problem && problem->m_nRunState.load() == RS_PAUSE) {
            if (stopStrip)
                stop();
            else
                ResumeSolving();
        } else {
            g_bRegressionTestRunning = 0;
            // When either state is 2, a release outside the strip calls StartSolving again instead
            // of stopping: with mainVariant = 2, x = 30 starts and x = 10 stops. In the other
            // running states the whole button stops.
            if ((mainVariant != 2 && animation != 2) || stopStrip)
                stop();
            else
                StartSolving(false, 0);
        }
        return;
    }
    // The two top corners of the window: x from 0 to 30 sends command 146 and x from 598 up sends
    // 145, both within the first 31 rows.
    if (!bMiddleButton && y >= 0 && y <= 30 && x >= 0 && (x < 31 || x > 597)) OnCommand(x <= 30 ? 146 : 145);
}

bool TMainWindow::ChangeStipulation(int8_t delta) {
    TChessProblem* problem = EventProblem();
    TChessboard* start = problem ? problem->GetStartPosition() : nullptr;
    // Needs a start position, no solving and setup mode; otherwise the user is told how to get
    // there, nothing changes and the result is false.
    if (!start || IsCurrentProblemBeingSolved() || !IsEventSetupMode()) {
        ShowMessageBox(
            QString::fromStdWString(ByLanguage(
                L"Zmiana warunku ilości posunięć (dłogości analizy dwu/trzy/wielochodówki) jest obecnie "
                L"niedostępna.\n\nPrzejdź w tryb ustawiania pozycji (narzędzie 'rączka' po prawej dolnej stronie "
                L"szachownicy - dostępne, gdy nie trwa analiza pozycji)",
                L"Tool to change stipulation (length of analysis) is currently unavailable.\n\nSwitch to position "
                L"setting mode (tool 'hand' in right bottom of chessboard - it is available when position analysis "
                L"is not pending)",
                L"Інструмент для зміни умови (довжини аналізу) наразі недоступний.\n\nПерейти в режим "
                L"налаштування позиції (інструмент «рука» в правій нижній частині шахової дошки – він доступний, "
                L"коли аналіз позиції не очікується)")),
            Caption(TBoxKind::Information), QMessageBox::Information, QMessageBox::Ok);
        return false;
    }
    // Recorded before the change, so that undo brings back the old stipulation.
    PushUndoEntry(*start, true);
    problem->ChangeStipulationBy(delta);
    // The tall window's height depends on the plies.
    ReapplyEnlargedLayout();
    update();
    UpdateMenuState();
    return true;
}
