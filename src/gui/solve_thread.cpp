#include "gui/solve_thread.h"
#include "gui/heuristics_dialog.h"
#include "gui/solving_commands_threads.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "gui/commands.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/dialogs.h"
#include "platform/global_objects.h"
#include "platform/gui_log.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/search_observer.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/fen.h"
#include "problem/move_notation.h"
#include "problem/position_analysis.h"
#include "problem/short_notation.h"
#include "problem/solve_problem.h"
#include "problem/text_utils.h"
#include "search/search_context.h"
#include "solver/solve_root.h"

namespace {

std::wstring Lang(const wchar_t* pl, const wchar_t* en, const wchar_t* ua) {
    return SelectTextByLanguage(std::wstring(pl), std::wstring(en), std::wstring(ua));
}

std::wstring MateSearchResultCaption() {
    return Lang(L"Wynik poszukiwania mata", L"Mate search result", L"Результат пошуку мат");
}

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Solver threads touch the shown position only while no paint runs.
void WaitForPaintingToEnd() {
    while (g_nPaintingNesting.load() != 0) SleepMs(1);
}

// The stack slot for the child of `position`, its parent set; null when
// the position has no stack.
TChessboard* ChildCopy(const TChessboard& position) {
    if (!position.m_pContext || !position.m_pContext->m_aBoardStack || position.m_shPliesLeft == 0 ||
        position.m_shPliesLeft >= kBoardStackSize)
        return nullptr;
    TChessboard* copy = &position.m_pContext->m_aBoardStack[position.m_shPliesLeft];
    if (copy == &position) return nullptr;
    *copy = position;
    copy->m_pParent = &position;
    return copy;
}

// Makes White's move on the child copy as the mate quality and the move
// list judge it (restricted with one ply left); null when it was refused.
TChessboard* MakeKeyOnCopy(const TChessboard& position, TChessMove move) {
    TChessboard* copy = ChildCopy(position);
    if (!copy) return nullptr;
    const bool made = position.m_shPliesLeft == 1 ? copy->IsMoveAllowedByRestrictionMode(move)
                                                   : copy->MakeWhiteMoveOutsideSearch(move) != 0;
    return made ? copy : nullptr;
}

std::wstring LongMoveText(const TChessMove& move, const uint8_t* squares) {
    char text[kMoveTextSize + 1] = {};
    const uint8_t piece = squares && move.m_nFrom < 64 ? squares[move.m_nFrom] : 0;
    const bool capture = squares && move.m_nTo < 64 && squares[move.m_nTo] != 0;
    MoveToText(move, text, piece, capture);
    return AnsiStringToWide(text);
}

// The brute-force form of the solve that the thread ran: 0 none, 1 plain
// brute force, 2 hybrid.
uint8_t BruteForceKind(const TChessProblem& problem) {
    const uint8_t mode = g_nBruteForceMode.load();
    if (mode >= 2 || (problem.m_nOptionFlags & OF_HYBRIDBRUTEFORCE)) return 2;
    if (mode == 1 || (problem.m_nOptionFlags & OF_BRUTEFORCE)) return 1;
    return 0;
}

// What the solve asks of the window: the boxes through the host, the
// display before the brute-force phase on this thread.
class TSolveThreadWindow : public TSolveWindow {
public:
    bool AskYesNo(const std::wstring& text, const std::wstring& caption) override {
        return WindowHost().AskYesNo(text, caption);
    }
    void ShowInformation(const std::wstring& text, const std::wstring& caption) override {
        WindowHost().ShowInformation(text, caption);
    }
    void PrepareProblemForDisplay(TChessProblem& problem) override {
        PrepareDisplayForNextPhase(int32_t(problem.m_nNumber));
    }
};

// The regression-alive callback the solver asks before each log line:
// ResetProblemClock under the callback's number type.
bool IsRegressionTestAlive(uint32_t number) { return ResetProblemClock(int32_t(number)); }

void ShowErrorOfThread(TChessProblem& problem, int32_t number, const std::wstring& text) {
    SetStatusMessage(std::wstring());
    if (IsProblemCurrent(&problem)) {
        SetCurrentProblemSolving(false);
        g_bCurrentProblemAnalysed = 0;
        WindowHost().Repaint(true);
        WindowHost().ShowWarning(text, L"An error occurred");
    } else {
        SetProblemSolving(false, number);
        ReportThreadErrorWide(problem, text);
    }
}

std::wstring ShownStatusOf(const std::vector<TChessMove>& keys, TChessboard& start, int64_t elapsed,
                           const std::wstring& threats) {
    std::vector<uint8_t> qualities;
    for (const TChessMove& key : keys) qualities.push_back(GetKeyMateQuality(start, key));
    return FormatMoveList(keys, &qualities, &start) + FormatElapsedSeconds(elapsed) + threats;
}

std::wstring MoreSolutionsText(const TChessProblem& problem, size_t count) {
    if (problem.m_nOptionFlags & OF_STOPONDUAL)
        return Lang(L"Poszukiwanie rozwiązań przerwane po wykryciu dualu.",
                    L"Search for solutions has been stopped after detection of dual.",
                    L"Пошук рішень зупинено після виявлення подвійного/dual.");
    if (problem.m_nOptionFlags & OF_STOPON3SOL)
        return Lang(L"Poszukiwanie rozwiązań przerwane po wykryciu 3 rozwiązań.",
                    L"Search for solutions has been stopped after finding 3 solutions",
                    L"Пошук рішень зупинено після того, як знайдено 3 рішення");
    if (problem.m_bStopOn4Sol)
        return Lang(L"Poszukiwanie rozwiązań przerwane po wykryciu 4 rozwiązań.",
                    L"Search for solutions has been stopped after finding 4 solutions",
                    L"Пошук рішень зупинено після того, як знайдено 4 рішення");
    return Lang(L"Znaleziono więcej niż jedno rozwiązanie: ", L"More than one solution found: ",
                L"Знайдено більше одного рішення: ") +
           std::to_wstring(count);
}

// Shows the first key on the board with its two highlights.
void ShowKeyOnBoard(TChessProblem& problem, const TChessMove& key, uint32_t pauseMs) {
    g_bFoundMoveShowing = 1;
    g_nHighlightedSquare = int8_t(key.m_nFrom);
    WindowHost().Repaint(false);
    SleepMs(pauseMs);
    g_nHighlightedSquare = int8_t(key.m_nTo);
    TChessboard* shown = const_cast<TChessboard*>(ShownBoardOf(problem));
    // A problem chosen during the pause keeps its board: no other problem's
    // position is shown under it (edits would go to the wrong problem).
    if (shown && IsProblemCurrent(&problem)) {
        TChessMove move = key;
        TChessboard* copy = ChildCopy(*shown);
        if (copy && copy->MakeWhiteMoveOutsideSearch(move)) ShowProblem(copy, false, false);
        RemoveFoundMove(key, -1);
    }
    g_bFoundMoveShowing = 0;
    g_bCurrentProblemAnalysed = 0;
    WindowHost().Repaint(false);
    WindowHost().RefreshMenuState();
    SleepMs(pauseMs);
    int8_t arrival = int8_t(key.m_nTo);
    g_nHighlightedSquare.compare_exchange_strong(arrival, int8_t(-1));
    WindowHost().Repaint(false);
}

void ReportWhileShown(TChessProblem& problem, TChessboard& start, const std::vector<TChessMove>& keys,
                      int64_t elapsed, const TSolveStatistics& stats, bool stopped, uint8_t mode,
                      uint8_t variantRunAtStart) {
    const int32_t number = int32_t(problem.m_nNumber);
    const bool regression = g_bRegressionTestRunning.load();
    std::wstring threats;
    if (!keys.empty() && problem.m_nProblemType == 1 && !regression) {
        TThreatMap groups;
        start.CollectThreatsAfterWhiteMove(keys[0], groups);
        FormatThreats(threats, groups, true);
    }
    if (g_bLookUpSolvedPositions.load() == 1 && stats.m_nDate != 0) {
        ReportStoredResult(keys, stats, threats, stopped, start, mode);
    } else {
        const std::wstring status = ShownStatusOf(keys, start, elapsed, threats);
        if (!(stopped && keys.empty()))
            WriteSolveLogLine(start, stopped ? "Engine stopped: %s" : "Engine has completed: %s", WideToAnsi(status),
                              mode);
        SetStatusMessage(status);
    }
    SetProblemSolving(false, number);
    RestoreStatusOverStopNotice(number);
    WindowHost().Repaint(false);

    const int32_t limit = g_nSolveTimeLimit.load();
    if (g_bTimeLimitHit.load() && regression && limit != -1)
        AppendRegressionLog(problem, "Solving time limit hit: " + std::to_string(limit) + " seconds\n");

    if (!keys.empty()) {
        // No box holds up a quit.
        if (keys.size() >= 2 && !regression && !g_bQuitStopsSolves.load())
            WindowHost().ShowInformation(MoreSolutionsText(problem, keys.size()), MateSearchResultCaption());
        ShowKeyOnBoard(problem, keys[0], regression ? 100 : 800);
        if (variantRunAtStart == 1 && g_nMainVariantRunState.load() == 1 &&
            IsProblemCurrent(&problem)) {
            const TChessboard* shown = WindowState().m_pShownPosition.load();
            if (MainVariantRunGoesOn(shown)) {
                SleepMs(100);
                StartSolving(false, 0);
                return;
            }
            g_nMainVariantRunState = 0;
            WindowHost().Repaint(false);
        }
        return;
    }
    g_bCurrentProblemAnalysed = 0;
    if (!stopped && !regression) {
        // The note tells which of the user's heuristic choices narrowed the search.
        const TSearchContext* context = start.m_pContext;
        const bool relaxed = !context || context->m_bLetRelaxHeuristics != 0;
        const bool finalPass = !context || context->m_bRunFinalPass != 0;
        WindowHost().ShowInformation(FormatNoSolutionText(start.m_shPliesLeft / 2 + 1, relaxed, finalPass),
                                     MateSearchResultCaption());
    }
}

void ReportWhileAway(TChessProblem& problem, TChessboard& start, const std::vector<TChessMove>& keys, uint8_t mode,
                     bool stopped) {
    const int32_t number = int32_t(problem.m_nNumber);
    // Only this problem leaves the running set: the problem now shown may
    // be solving on a thread of its own, and marked idle it would accept a
    // second solve on the same boards (a data race).
    SetProblemSolving(false, number);
    // Else the problem now shown, not solving, would keep its position
    // details hidden for good (painted as under a solve that never ends).
    if (!IsCurrentProblemBeingSolved()) g_bCurrentProblemAnalysed = 0;
    TChessboard* copy = nullptr;
    // The slot must lie in the start position's stack: a write beyond it.
    if (!keys.empty() && start.m_pContext && start.m_shPliesAtRoot < kBoardStackSize) {
        copy = &start.m_pContext->m_aBoardStack[start.m_shPliesAtRoot];
        *copy = start;
        copy->m_pParent = &start;
        TChessMove key = keys[0];
        if (copy->MakeWhiteMoveOutsideSearch(key)) {
            RemoveFoundMove(keys[0], number);
            problem.m_pCurrentPosition = copy;
        } else {
            copy = nullptr;
        }
    }
    // While the program quits a box would hold up the quit: what was found
    // is only logged.
    if (g_bQuitStopsSolves.load()) {
        if (!(stopped && keys.empty()) && problem.m_pStartPosition)
            WriteSolveLogLine(*problem.m_pStartPosition,
                              stopped ? "Engine stopped: %s\n" : "Engine has completed: %s\n",
                              WideToAnsi(SolveResultText(problem, keys, copy)),
                              mode == 2 || mode == 3 ? mode : 1);
        return;
    }
    ReportSolveResult(problem, keys, copy, mode);
}

// The status the solve command found, for a solve that ends before it
// searched; noted by the command for the problem it hands to the thread.
std::mutex g_statusBeforeStartLock;
const TChessProblem* g_pStatusBeforeStartProblem = nullptr;
std::wstring g_sStatusBeforeStart;

std::wstring TakeStatusBeforeStart(const TChessProblem& problem) {
    {
        std::lock_guard<std::mutex> hold(g_statusBeforeStartLock);
        if (g_pStatusBeforeStartProblem == &problem) {
            g_pStatusBeforeStartProblem = nullptr;
            return std::move(g_sStatusBeforeStart);
        }
    }
    return GetStatusMessage();
}

// The heuristics were refused in the dialog: nothing was searched, so
// nothing is reported (a "Not found any solutions" box or log line would
// tell of a search that never ran); the status goes back to what it was.
void EndRefusedSolve(TChessProblem& problem, const std::wstring& statusBefore) {
    const int32_t number = int32_t(problem.m_nNumber);
    SetProblemSolving(false, number);
    if (IsProblemCurrent(&problem)) {
        g_bCurrentProblemAnalysed = 0;
        SetStatusMessage(statusBefore);
    } else if (!IsCurrentProblemBeingSolved()) {
        g_bCurrentProblemAnalysed = 0;
    }
    WindowHost().Repaint(false);
}

void SolveThreadBody(TChessProblem& problem, uint8_t variantRunAtStart) {
    const int32_t number = int32_t(problem.m_nNumber);
    const std::wstring statusBefore = TakeStatusBeforeStart(problem);
    // A new solve asks for its heuristics again.
    ResetSolveHeuristicSettings(problem.m_nNumber);
    g_nHeuristicsDialogMs = 0;
    g_nSelectedProgressLine = -1;
    problem.m_bCustomScheduler = CustomScheduler.load();
    problem.m_nMultithreadingLevels = MultithreadingLevels.load();
    {
        std::lock_guard<std::mutex> guard(g_progressContextMutex);
        g_pPanelContext.store(nullptr);
    }
    // A failure before the first showing must not leave the window's paint
    // waiting for it.
    struct TPendingClear {
        bool m_bArmed = true;
        ~TPendingClear() {
            if (m_bArmed) g_mainWindowFlags.m_bSolveStartPending.store(0);
        }
    } pendingClear;
    TChessboard* start = problem.PrepareForSolving(0);
    if (!start) throw std::string("No start position.");
    // A problem chosen meanwhile keeps its board: no other problem's
    // position is shown under it (edits would go to the wrong problem).
    if (IsProblemCurrent(&problem))
        ShowProblem(start, true, false);
    else
        g_mainWindowFlags.m_bSolveStartPending.store(0);
    pendingClear.m_bArmed = false;
    WaitForPaintingToEnd();
    ClearProgressLines(number);
    g_nSelectedProgressLine = -1;

    SetSearchObserverCallback(EngineProgressCallback);
    problem.m_pfnResultCallback = FoundMoveCallback;
    FoundMoveCallback(0, nullptr, problem.m_nNumber, nullptr);
    problem.m_pfnAskHeuristics = AskHeuristicsCallback;
    problem.m_solvedRegister.SetProblemPosition(start, &problem);
    TSolveStatistics stats;

    // The status line is the shown problem's: a solve whose problem the user
    // has left before this point would overwrite another problem's result.
    if (IsProblemCurrent(&problem))
        SetStatusMessageInLanguage([] {
            return Lang(L"Wstępna analiza pozycji...", L"Initial position type check...", L"Початковий аналіз позиції...");
        });
    RedrawProgressPanel(nullptr);
    ChangeBusyCount(1);
    ResetProblemClock(number);
    SetProblemClockRunning(number, true);
    problem.m_nHybridStage = 0;
    g_bTimeLimitHit = 0;

    std::vector<TChessMove> keys;
    int64_t elapsed = 0;
    const uint8_t bruteForce = BruteForceKind(problem);
    const bool regression = g_bRegressionTestRunning.load();
    const bool lookUp = g_bLookUpSolvedPositions.load() != 0;
    TSolveThreadWindow window;
    try {
        g_nSolveTimeLimitSeconds.store(g_nSolveTimeLimit.load());
        problem.m_bTimedOut = 0;
        // The dialog's time goes to this solve's own counter, not to the
        // shared g_nHeuristicsDialogMs: another problem's analysis from a
        // reached position clears and fills that one meanwhile, which gave
        // this result line a wrong time.
        uint64_t paused = 0;
        if (bruteForce != 0)
            SolveProblemInBruteForce(problem, keys, elapsed, &stats, regression, &window, bruteForce == 2 ? 2 : 1,
                                     lookUp, &paused, IsRegressionTestAlive);
        else
            SolveProblem(problem, keys, &window, &elapsed, lookUp, &stats, &paused, 0, regression ? 1 : 0,
                         IsRegressionTestAlive);
        g_bTimeLimitHit = problem.m_bTimedOut.load();
    } catch (...) {
        SetProblemClockRunning(number, false);
        ChangeBusyCount(0);
        throw;
    }
    SetProblemClockRunning(number, false);
    ChangeBusyCount(0);
    if (problem.m_bHeuristicsRefused) {
        EndRefusedSolve(problem, statusBefore);
        return;
    }
    const bool stopped = problem.m_bStoppedFromOutside.load() != 0;
    const uint8_t mode = SolveLogMode(problem, bruteForce);
    // The brute-force phase may have built the start position anew: the
    // pointer read before it could be dangling.
    start = problem.m_pStartPosition;
    if (!start) throw std::string("No start position.");

    if (!IsProblemCurrent(&problem))
        ReportWhileAway(problem, *start, keys, mode, stopped);
    else
        ReportWhileShown(problem, *start, keys, elapsed, stats, stopped, mode, variantRunAtStart);
}

} // namespace

void NoteStatusBeforeSolveStart(const TChessProblem& problem) {
    std::wstring status = GetStatusMessage();
    std::lock_guard<std::mutex> hold(g_statusBeforeStartLock);
    g_pStatusBeforeStartProblem = &problem;
    g_sStatusBeforeStart = std::move(status);
}

void SolveThreadProc() {
    TChessProblem* problem = CurrentSolverThreadProblem();
    if (!problem) problem = g_pStartingProblem.load();
    if (!problem) return;
    g_bCurrentProblemAnalysed = 1;
    // Counted, not saved and restored: two solving threads that overlap
    // would otherwise leave the flag set for good, and the regression
    // test's waits on it would never end.
    g_bSolveThreadActive.fetch_add(1);
    const uint8_t variantRun = g_nMainVariantRunState.load();
    const int32_t number = int32_t(problem->m_nNumber);
    try {
        SolveThreadBody(*problem, variantRun);
    } catch (const std::string& text) {
        ShowErrorOfThread(*problem, number, AnsiStringToWide(text));
    } catch (const std::wstring& text) {
        ShowErrorOfThread(*problem, number, text);
    } catch (const ChessException& e) {
        ShowErrorOfThread(*problem, number, AnsiStringToWide(e.Message()));
    } catch (const std::exception& e) {
        ShowErrorOfThread(*problem, number, AnsiStringToWide(e.what()));
    } catch (...) {
        ShowErrorOfThread(*problem, number, L"Unknown error");
    }
    g_bSolveThreadActive.fetch_sub(1);
}

// ---- Result reports ----

std::string FormatSolveLogLine(const TChessboard& position, const char* format, uint8_t mode) {
    std::string line = ToFENString(position, true) + " #" + std::to_string(position.m_shPliesLeft / 2 + 1);
    if (mode == 1)
        line += " (AllSolutions) ";
    else if (mode == 2)
        line += " (BruteForce) ";
    else if (mode == 3)
        line += " (HybridForce) ";
    line += ": ";
    line += format ? format : "";
    return line;
}

void WriteSolveLogLine(const TChessboard& position, const char* format, const std::string& text, uint8_t mode) {
    WriteGuiLog(FormatSolveLogLine(position, format, mode).c_str(), text.c_str());
}

uint8_t GetKeyMateQuality(TChessboard& position, TChessMove move) {
    const TChessboard* copy = MakeKeyOnCopy(position, move);
    return copy ? IsCheckmate(*copy, true) : 0;
}

namespace {

// Black, not in check, has no legal reply: every piece move, and under a
// one-colour-play restriction the king's standing move, after the legality
// filter.
bool HasNoLegalBlackReply(TChessboard& position) {
    TChessMove moves[kMaxMoves];
    const int count = trial_moves::GenerateBlackMoves(position, moves);
    return count == 0 || (count > 0 && position.RemoveIllegalBlackMoves(moves, uint8_t(count)) == 0);
}

} // namespace

std::wstring FormatMoveList(const std::vector<TChessMove>& moves, const std::vector<uint8_t>* qualities,
                           TChessboard* position) {
    TChessboard* board = position ? position : WindowState().m_pShownPosition.load();
    std::wstring text;
    for (size_t i = 0; i < moves.size(); ++i) {
        if (i) text += L", ";
        text += LongMoveText(moves[i], board ? board->m_aSquares : nullptr);
        if (!board) continue;
        TChessboard* copy = MakeKeyOnCopy(*board, moves[i]);
        if (copy) {
            const uint8_t check = GetCheckKind(*copy);
            if (check == 0) {
                if (HasNoLegalBlackReply(*copy)) text += L"=";
            } else if (!copy->CanBlackEscapeCheck()) {
                text += L"x";
            } else {
                text += check == 2 ? L"++" : L"+";
            }
        }
        if (qualities && i < qualities->size() && (*qualities)[i] != 0)
            text += Utf8ToWide(GetMateQualitySuffix((*qualities)[i]));
    }
    return text;
}

std::wstring FormatElapsedSeconds(int64_t ms) {
    if (ms < 0) ms = 0;
    const int digits = ms < 1000 ? 3 : ms < 60000 ? 2 : ms < 600000 ? 1 : 0;
    std::wstring text = L" (" + std::to_wstring(ms / 1000);
    int64_t fraction = ms % 1000;
    for (int i = digits; i < 3; ++i) fraction /= 10;
    if (digits > 0 && fraction != 0)
        text += L"." + Utf8ToWide(IntToZeroPaddedString(uint32_t(fraction), uint16_t(digits)));
    return text + L" sec.)";
}

uint8_t SolveLogMode(const TChessProblem& problem, uint8_t bruteForceKind) {
    // The run's own brute-force byte (m_bHybridSecondPass) is put back when
    // the run ends, so read as it stands here it would tag no run: the kind
    // the thread started tells brute force, the run's stage whether a hybrid
    // run came to its brute-force phase.
    if (bruteForceKind == 2 && problem.m_nHybridStage >= 2) return 3;
    if (bruteForceKind == 1) return 2;
    return (problem.m_nSolveMode & SM_ALL_SOLUTIONS) ? 1 : 0;
}

std::wstring SolveResultText(const TChessProblem& problem, const std::vector<TChessMove>& keys,
                             const TChessboard* position) {
    const std::wstring number = std::to_wstring(problem.m_nNumber);
    std::wstring text;
    if (!keys.empty()) {
        const TChessboard* before = position && position->m_pParent ? position->m_pParent : problem.m_pStartPosition;
        text = std::to_wstring(keys.size()) + L" solution(s) found of the problem " + number + L". " +
               problem.m_description + L": ";
        for (size_t i = 0; i < keys.size(); ++i) {
            if (i) text += L", ";
            text += LongMoveText(keys[i], before ? before->m_aSquares : nullptr);
        }
    } else {
        text = Lang(L"Nie znaleziono rozwiązania problemu ", L"No solution found of the problem ",
                    L"Не знайдено рішення проблеми ") +
               number + L". " + problem.m_description;
    }
    return text;
}

void ReportSolveResult(TChessProblem& problem, const std::vector<TChessMove>& keys, const TChessboard* position,
                       uint8_t mode) {
    const std::wstring number = std::to_wstring(problem.m_nNumber);
    const std::wstring caption =
        Lang(L"Wątek rozwiązujący problem ", L"Thread solving problem ", L"Потік, який вирішує проблему ") + number +
        Lang(L" zakończył działanie sukcesem.", L" has completed successfully.", L" успішно завершено.");
    const std::wstring text = SolveResultText(problem, keys, position);
    if (problem.m_pStartPosition)
        WriteSolveLogLine(*problem.m_pStartPosition, "Engine has completed: %s\n", WideToAnsi(text),
                          mode == 2 || mode == 3 ? mode : 1);
    WindowHost().ShowInformation(text, caption);
}

void ReportThreadErrorWide(const TChessProblem& problem, const std::wstring& message) {
    const std::wstring number = std::to_wstring(problem.m_nNumber);
    WindowHost().ShowWarning(L"Thread solving problem " + number + L". \"" + problem.m_description +
                                 L"\" completed with error:\n\n" + message,
                             L"Thread solving problem " + number + L" completed with error.");
}

void ReportThreadError(const TChessProblem& problem, const std::string& message) {
    ReportThreadErrorWide(problem, AnsiStringToWide(message));
}

std::wstring FormatStoredResult(const std::vector<TChessMove>& keys, const TSolveStatistics& record,
                                const std::wstring& suffix, TChessboard& position) {
    std::wstring text = FormatMoveList(keys, nullptr, &position);
    if (record.m_nDate != 0) {
        wchar_t buffer[64];
        std::swprintf(buffer, 64, L" (%d-%02d-%02d, %02d:%02d", record.m_nDate / 10000, record.m_nDate / 100 % 100,
                      record.m_nDate % 100, record.m_nTime / 10000, record.m_nTime / 100 % 100);
        text += buffer;
        if (record.m_nVersion != 991)
            text += Lang(L", wersja: ", L", version: ", L", версія: ") + std::to_wstring(record.m_nVersion);
        text += L")";
    }
    return text + suffix;
}

void ReportStoredResult(const std::vector<TChessMove>& keys, const TSolveStatistics& record, const std::wstring& suffix,
                        bool bStopped, TChessboard& position, uint8_t mode) {
    const std::wstring text = FormatStoredResult(keys, record, suffix, position);
    if (!(bStopped && keys.empty()))
        WriteSolveLogLine(position, bStopped ? "Engine stopped: %s" : "Engine has completed: %s", WideToAnsi(text),
                          mode);
    SetStatusMessage(text);
}

void PrepareDisplayForNextPhase(int32_t problemNumber) {
    TChessProblem* problem = CurrentSolverThreadProblem();
    if (!problem) problem = g_pStartingProblem.load();
    if (!problem || int32_t(problem->m_nNumber) != problemNumber) {
        problem = WindowState().m_pCurrentProblem.load();
        if (!problem || int32_t(problem->m_nNumber) != problemNumber) return;
    }
    TChessboard* start = problem->PrepareForSolving(0);
    // Another problem shown meanwhile keeps the board (edits would go to the
    // wrong problem).
    if (start && IsProblemCurrent(problem)) ShowProblem(start, true, true);
    WaitForPaintingToEnd();
    ClearProgressLines(problemNumber);
    g_nSelectedProgressLine = -1;
}

std::wstring FormatNoSolutionText(int n, bool bRelaxHeuristics, bool bPassWithoutHeuristics) {
    std::wstring text = Lang(L"Nie znaleziono rozwiązań #", L"Not found any solutions for #",
                             L"Не знайдено жодних рішень для #") +
                        std::to_wstring(n);
    const std::wstring heading = Lang(L"\n\nUwaga:\n", L"\n\nNote:\n", L"\n\nПримітка:\n");
    if (!bRelaxHeuristics)
        text += heading +
                Lang(L"\t* wykonany został tylko jeden przebieg heurystyczny (rozluźnianie heurystyk zostało "
                     L"wyłączone na żądanie użytkownika)\n",
                     L"\t* there was only one pass with heuristcs (relaxation of heuristics was switched off by "
                     L"user's request)\n",
                     L"\t* there was only one pass with heuristcs (relaxation of heuristics was switched off by "
                     L"user's request)\n");
    if (!bPassWithoutHeuristics) {
        if (bRelaxHeuristics) text += heading;
        text += Lang(L"\t* pominięty został przebieg bez heurystyk (na żądanie użytkownika)\n",
                     L"\t* pass without heuristics has been skipped (on user's request)\n",
                     L"\t* перехід без евристики пропущено (за запитом користувача)\n");
    }
    return text;
}
