/*
 * Chooses one engine move for a problem and either plays it on the board or, if the user has
 * switched to another problem, reports it in a message box. The thread procedure claims a global
 * flag, marks the problem as being solved, asks for a move on the shown board and clears both
 * marks again on the normal and the exception path. Error texts go through one reporting helper,
 * which words them by whether the problem is still the current one. The status line shows a wait
 * text meanwhile and ends with the move or empty.
 */
#include "gui/engine_move_thread.h"

#include <exception>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_progress.h"
#include "gui/window_state.h"
#include "platform/running_problems.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_lists.h"
#include "problem/move_notation.h"
#include "problem/position_analysis.h"
#include "problem/text_utils.h"

std::atomic<uint8_t> g_bEngineMoveRunning{0};

namespace {

std::wstring Lang(const wchar_t* pl, const wchar_t* en, const wchar_t* ua) {
    return SelectTextByLanguage(std::wstring(pl), std::wstring(en), std::wstring(ua));
}

// The squares must be those from before the move: the piece is read from the source square, and a
// capture is an occupied target square. Indices of 64 and above are not looked up and count as no
// piece and no capture.
std::wstring MoveText(const TChessMove& move, const uint8_t* squares) {
    char text[kMoveTextSize + 1] = {};
    const uint8_t piece = move.m_nFrom < 64 ? squares[move.m_nFrom] : 0;
    const bool capture = move.m_nTo < 64 && squares[move.m_nTo] != 0;
    MoveToText(move, text, piece, capture);
    return AnsiStringToWide(text);
}

enum class TErrorKind { Chess, Text };

void ReportEngineMoveError(int32_t number, TErrorKind kind, const std::wstring& message) {
    // The solving mark is cleared before any box appears. If the problem is still current the
    // message stands alone; otherwise the text names the problem's number, because the board on
    // screen belongs to another one. The kind affects the wording only.
    SetProblemSolving(false, number);
    if (g_nCurrentProblemNumber.load() == number) {
        WindowHost().ShowWarning(message, Lang(L"Wystąpił błąd", L"An error has occurred", L"Сталася помилка"));
        return;
    }
    std::wstring caption, start;
    if (kind == TErrorKind::Chess) {
        caption = Lang(L"Wątek zakończył pracę z błędem.", L"A thread has completed with error.",
                       L"Потік завершено з помилкою.");
        start = Lang(L"Nie znaleziono ruchu na szachownicy problemu nr ", L"No move found on chessboard of problem no ",
                     L"Не знайдено ходу на шаховій дошці завдання № ");
    } else {
        caption = Lang(L"Wątek zakończył pracę z błędem.", L"The thread completed with error",
                       L"Потік завершено з помилкою ");
        start = Lang(L"Nie znaleziono ruchu na szachownicy problemu nr ", L"No move found on chessboard of problemm no ",
                     L"Ход не знайдено на шаховій дошці задачі № ");
    }
    WindowHost().ShowWarning(start + std::to_wstring(number) +
                                 Lang(L" z powodu błędu: ", L" because of the following error: ",
                                      L" через таку помилку: ") +
                                 message,
                             caption);
}

} // namespace

void EngineMoveThreadProc() {
    // The exchange tests and sets in one step, so of two simultaneous starts just one goes on.
    // There is no return between here and the reset at the end; adding one would leave the flag at
    // 1 and turn away later starts.
    if (g_bEngineMoveRunning.exchange(1) != 0) return;
    // The problem the thread was started for (its record keeps it alive).
    TChessProblem* problem = CurrentSolverThreadProblem();
    if (!problem) problem = WindowState().m_pCurrentProblem.load();
    // Taken once, outside the try block, so the handlers can still name the problem after the user
    // has moved on; -1 stands for no problem.
    const int32_t number = problem ? int32_t(problem->m_nNumber) : -1;
    SetCurrentProblemSolving(true);
    bool bMoved = false;
    std::wstring moveText;
    try {
        SetStatusMessage(Lang(L"...poczekaj...", L"...wait...", L"...чекай..."));
        WindowHost().Repaint(true);
        TChessboard* shown = WindowState().m_pShownPosition.load();
        // Only a board of the thread's own problem: the user may have gone to
        // another one meanwhile, whose board would get this problem's move.
        if (shown && shown->m_pProblem && shown->m_pProblem != problem) shown = nullptr;
        TMoveVector moves;
        bool bChosen = false;
        if (problem && shown) {
            shown->SetUpFromSquares(true);
            // The move list is tested as well as the result, because front() on an empty list is
            // undefined.
            bChosen = ChooseEngineMove(*shown, moves) && !moves.m_moves.empty();
        }
        // Cleared by number rather than for the current problem, which may have changed since the
        // mark was set. The handlers repeat this for the case where an exception skipped the line.
        SetProblemSolving(false, number);
        if (bChosen) {
            const TChessMove move = moves.m_moves.front();
            // Read before the move is played, from this problem's board: the
            // piece and the capture (the shown board may be another problem's
            // by then, and would give a wrong move text).
            moveText = MoveText(move, shown->m_aSquares);
            bMoved = true;
            if (IsProblemCurrent(problem)) {
                PlayMoveOnBoard(move, g_bRegressionTestRunning.load() ? 100 : 800);
            } else {
                // The problem is no longer on screen, so the move is announced and not played.
                const TChessboard* start = problem->m_pStartPosition;
                WindowHost().ShowInformation(
                    start ? MoveText(move, start->m_aSquares) : moveText,
                    Lang(L"Wykonany ruch na szachownicy problemu nr ", L"Move made on chessboard of problem no ",
                         L"Розроблено хід на шаховій дошці задачі № ") +
                        std::to_wstring(number));
            }
        } else if (problem && !IsProblemCurrent(problem)) {
            // Reached when no move was chosen for a problem that is no longer current. For the
            // current problem no box appears; the wait text is just removed below.
            WindowHost().ShowWarning(Lang(L"Nie znaleziono ruchu na szachownicy problemu nr ",
                                          L"No move found on chessboard of problemm no ",
                                          L"Не знайдено ходу на шаховій дошці задачі № ") +
                                         std::to_wstring(number),
                                     Lang(L"Wątek zakończył pracę.", L"A thread has completed.", L"Потік завершено. "));
        }
    } catch (const ChessException& e) {
        ReportEngineMoveError(number, TErrorKind::Chess, AnsiStringToWide(e.Message()));
    } catch (const std::string& text) {
        ReportEngineMoveError(number, TErrorKind::Text, AnsiStringToWide(text));
    } catch (const std::wstring& text) {
        ReportEngineMoveError(number, TErrorKind::Text, text);
    } catch (...) {
        // An exception of another type is dropped without a message, but the problem must still
        // lose its solving mark.
        SetProblemSolving(false, number);
    }
    // Normal and handled paths meet here. The empty string replaces the wait text when no move was
    // chosen.
    g_bEngineMoveRunning = 0;
    SetStatusMessage(bMoved ? moveText : std::wstring());
    WindowHost().Repaint(false);
}
