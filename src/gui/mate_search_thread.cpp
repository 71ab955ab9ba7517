// The mate search from a position reached on the board, White to move: the
// shortest forced mates within the plies left, short depths first, reported
// grouped by mate length; the first key is then played on the board.
#include "gui/heuristics_dialog.h"
#include "gui/mate_search_thread.h"

#include <chrono>
#include <exception>
#include <thread>

#include "board/chessboard.h"
#include "board/root_position.h"
#include "gui/black_defence.h"
#include "gui/commands.h"
#include "gui/solve_thread.h"
#include "gui/solving_commands.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "platform/dialogs.h"
#include "platform/global_objects.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/ticks.h"
#include "platform/window_host.h"
#include "precalc/search_observer.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/position_analysis.h"
#include "problem/short_notation.h"
#include "problem/text_utils.h"
#include "search/search_context.h"

namespace {

uint16_t OddStipulationPlies(uint16_t plies) { return uint16_t(((plies + 1) / 2) * 2 - 1); }

uint32_t RegisterBuckets(uint16_t rootPlies) {
    const uint64_t budgetMb = g_nPhysicalMemoryAtLoad / (1024 * 1024) * MaxMemRatioForTempReg.load() / 100;
    if (rootPlies < 15) return 0x4000;
    if (rootPlies < 23 || budgetMb <= 8192) return 0x80000;
    return 0x400000;
}

std::wstring FromRegisterText() {
    return SelectTextByLanguage(std::wstring(L" (z rejestru)"), std::wstring(L" (from register)"),
                                std::wstring(L" (з реєстру)"));
}

void ShowNoSolution(std::wstring beyond, bool passWithoutHeuristics) {
    if (!passWithoutHeuristics) {
        if (!beyond.empty()) beyond += L"; ";
        beyond += SelectTextByLanguage(
            std::wstring(L" UWAGA: Przebieg bez heurystyk jest obecnie wyłączony (p. okno wyboru heurystyk)"),
            std::wstring(L" NOTE: Pass without heuristics is currently switched off (see heuristics selection dialog box)"),
            std::wstring(L" ПРИМІТКА. Перехід без евристики наразі вимкнено (див. діалогове вікно вибору евристики) "));
    }
    const std::wstring none = SelectTextByLanguage(std::wstring(L"Nie znaleziono rozwiązań"),
                                                   std::wstring(L"No solution found"),
                                                   std::wstring(L"Рішення не знайдено"));
    const std::wstring text = beyond.empty() ? none : none + L" (" + beyond + L")";
    WindowHost().ShowInformation(text, SelectTextByLanguage(std::wstring(L"Wynik poszukiwania mata"),
                                                            std::wstring(L"Result of analysis"),
                                                            std::wstring(L"Результат аналізу")));
}

void Pause(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// What is left of a run after the searches, for its completion.
struct TRun {
    TChessProblem* m_pProblem = nullptr;
    uint32_t m_nNumber = 0;
    TChessboard* m_pP = nullptr;
    TChessboard* m_pDisplayed = nullptr; // the board shown at the start
    uint16_t m_nQ = 0;
    TDepthLadder m_ladder;
    TMoveVector m_found;
    std::wstring m_result, m_beyond;
    uint8_t m_bFound = 0;
    bool m_bPrePassDecided = false;
    uint64_t m_nElapsed = 0;
};

// The key goes onto a copy of the board shown at the start: its squares are
// highlighted in turn, and the key leaves the problem's found-move list once.
void PlayKeyOnDisplayedBoard(TChessboard* displayed, TChessMove key, uint32_t pause) {
    g_bFoundMoveShowing = 1;
    g_nHighlightedSquare = int8_t(key.m_nFrom);
    WindowHost().Repaint();
    Pause(pause);
    g_nHighlightedSquare = int8_t(key.m_nTo);
    // No board, or no stack slot above it: the copy would go through a null
    // pointer or beyond the stack.
    if (displayed && displayed->m_pContext && displayed->m_shPliesLeft < kBoardStackSize) {
        TChessboard* copy = &displayed->m_pContext->m_aBoardStack[displayed->m_shPliesLeft];
        *copy = *displayed;
        copy->m_pParent = displayed;
        ShowProblem(copy, false, false);
        TCriticalSectionLock lock(g_csWindowState);
        copy->MakeWhiteMoveOutsideSearch(key);
    }
    g_bCurrentProblemAnalysed = 0;
    RemoveFoundMove(key, -1);
    g_bFoundMoveShowing = 0;
    WindowHost().Repaint();
    WindowHost().RefreshMenuState();
    Pause(pause);
    int8_t arrival = int8_t(key.m_nTo);
    g_nHighlightedSquare.compare_exchange_strong(arrival, int8_t(-1));
    WindowHost().Repaint();
}

void CompleteShown(TRun& run) {
    TChessProblem& problem = *run.m_pProblem;
    TChessboard& P = *run.m_pP;
    std::wstring threats;
    if (!run.m_found.m_moves.empty() && problem.m_nProblemType == 1) {
        if (P.m_nRootKind > 2) P.m_nRootKind = 2;
        TThreatMap threatMap;
        if (P.CollectThreatsAfterWhiteMove(run.m_found.m_moves.front(), threatMap))
            FormatThreats(threats, threatMap, true);
    }

    std::wstring status;
    if (run.m_found.m_moves.empty()) status = run.m_beyond;
    else if (!run.m_result.empty()) status = run.m_result;
    else status = FormatKeyMovesOn(run.m_found.m_moves, P, true);
    status += run.m_bPrePassDecided ? FromRegisterText() : FormatElapsedSeconds(int64_t(run.m_nElapsed));
    status += threats;
    SetStatusMessage(status);
    SetProblemSolving(false, int(run.m_nNumber));
    // A stop notice set just after the result would stand for good over it:
    // a finished solve shown as one still ending, its result hidden.
    RestoreStatusOverStopNotice(int32_t(run.m_nNumber));

    if (!run.m_bPrePassDecided && problem.m_nRunState.load() != RS_STOP && run.m_nQ >= 13 &&
        (!P.m_pParent || P.IsStateImpliedBySquares())) {
        const bool mate = !run.m_found.m_moves.empty();
        problem.m_solvedRegister.Insert(run.m_nQ, P, mate, mate ? &run.m_found.m_moves.front() : nullptr, true);
    }

    WindowHost().Repaint();
    if (!run.m_found.m_moves.empty()) {
        const TChessMove key = run.m_found.m_moves.front();
        const uint32_t pause = g_bRegressionTestRunning.load() ? 100 : 800;
        PlayKeyOnDisplayedBoard(run.m_pDisplayed, key, pause);
        if (g_nMainVariantRunState.load() == 1 && IsProblemCurrent(run.m_pProblem)) {
            const TChessboard* shown = WindowState().m_pShownPosition.load();
            if (MainVariantRunGoesOn(shown)) {
                problem.m_shSearchPlies = problem.m_shPlies;
                Pause(100);
                StartSolving(false, 0);
            } else {
                g_nMainVariantRunState = 0;
                WindowHost().Repaint();
            }
        }
        return;
    }
    g_bCurrentProblemAnalysed = 0;
    // A stopped run is reported as any other, except while the program quits:
    // a box then would hold up the quit.
    if (!g_bQuitStopsSolves.load()) ShowNoSolution(run.m_beyond, P.m_pContext->m_bRunFinalPass != 0);
}

// The solved problem is no longer shown: the key goes onto its own position.
void CompleteHidden(TRun& run) {
    TChessProblem& problem = *run.m_pProblem;
    SetProblemSolving(false, int(run.m_nNumber));
    TChessboard* after = nullptr;
    if (!run.m_found.m_moves.empty()) {
        TChessMove key = run.m_found.m_moves.front();
        // A problem not yet moved on has only its start position (no null read).
        TChessboard* own = problem.m_pCurrentPosition ? problem.m_pCurrentPosition : problem.m_pStartPosition;
        {
            TCriticalSectionLock lock(g_csWindowState);
            TChessboard* copy = &own->m_pContext->m_aBoardStack[own->m_shPliesLeft];
            *copy = *own;
            copy->m_pParent = own;
            if (copy->MakeWhiteMoveOutsideSearch(key)) after = copy;
        }
        // A key the position refuses leaves the copy as it was: taken as the
        // position after the key, the problem would show a wrong position.
        if (after) {
            RemoveFoundMove(key, int(run.m_nNumber));
            problem.m_pCurrentPosition = after;
        }
    }
    if (g_bQuitStopsSolves.load()) return;
    ReportSolveResult(problem, CopyMoveList(run.m_found).m_moves, after);
}

void RunMateSearch(TRun& run) {
    TChessboard& P = *run.m_pP;
    TChessProblem& problem = *run.m_pProblem;
    TSearchContext& ctx = *P.m_pContext;
    TChessboard* const displayed = WindowState().m_pShownPosition.load();
    run.m_pDisplayed = displayed;

    ctx.ResetThreadData();
    {
        std::lock_guard lock(g_progressContextMutex);
        g_pPanelContext.store(nullptr);
    }
    // A problem without its start position (a null read) counts P's root.
    const TChessboard* start = problem.m_pStartPosition ? problem.m_pStartPosition : &P;
    problem.m_tempRegister.Resize(RegisterBuckets(start->m_shPliesAtRoot), true);

    run.m_nQ = P.m_shPliesLeft;
    const uint16_t Q = run.m_nQ;
    problem.m_bReachedPosition = 1;
    problem.m_bReachedPositionSearch = 1;
    problem.m_bAnalysisMateSearch = 1;
    problem.m_shSearchPlies = Q;
    g_nHeuristicsDialogMs = 0;
    g_nSelectedProgressLine = -1;
    problem.m_bSafeMode = (QuickMode.load() && !(problem.m_nOptionFlags & OF_SAFEMODE)) ? 0 : 1;
    const TChessboard& levelsBoard = displayed ? *displayed : P; // no null read
    problem.m_nSchedulerLevelsInUse = uint8_t(levelsBoard.LimitSchedulerLevels(SchedulerLevels.load()));
    problem.m_fProgressPercent = 0.0f;
    problem.m_nProgressDone = 0;

    DecideRootPrecalculatedDataFlag(P, TRootFlagForm::Entry);
    const uint16_t searchFlags = P.m_shSearchFlags;
    const bool settingsApplied = problem.ApplyStoredHeuristicSettings(P);
    problem.m_bHeuristicSettingsApplied = settingsApplied ? 1 : 0;
    const uint8_t askHeuristics = g_bAskHeuristicsOnStart.load();

    problem.m_pfnAskHeuristics = AskHeuristicsCallback;
    // A new solve asks for its heuristics again.
    ResetSolveHeuristicSettings(problem.m_nNumber);
    SetSearchObserverCallback(EngineProgressCallback);
    problem.m_pfnResultCallback = FoundMoveCallback; // also the solution callback
    FoundMoveCallback(0, nullptr, run.m_nNumber, nullptr);

    const int16_t known = problem.m_tempRegister.FindShortestKnownMate(Q, P, P.m_nSpecialHeuristics,
                                                                        P.m_nHeuristicStateWord);
    P.m_nRootKind = 1;
    P.SetUpFromSquares(false);
    ctx.m_pRootBoard = GetRootPosition(P);
    const uint16_t S = OddStipulationPlies(problem.m_shPlies);

    TLadderInputs inputs;
    inputs.m_nPliesLeft = Q;
    inputs.m_nKnownMate = known;
    inputs.m_bSettingsApplied = settingsApplied;
    inputs.m_bAllowThirteen = !(P.m_shStateFlags & STF_ROOT_MARK) && !P.HasSpecialHeuristic(SH_ZUGZWANGTRIANGLES) &&
                              !P.MatchesZugzwangTrianglePattern(ctx.m_zugzwangTrianglePattern);
    run.m_ladder = BuildDepthLadder(inputs);

    if (RunMateSearchPrePass(P, Q, S, run.m_found, run.m_result, run.m_beyond)) {
        run.m_bPrePassDecided = true;
        return;
    }

    const uint64_t begin = TickCount64();
    ChangeBusyCount(1);
    ResetProblemClock(int32_t(run.m_nNumber));
    SetProblemClockRunning(int32_t(run.m_nNumber), true);
    problem.SetRunState(RS_RUN, -1);

    TChessMove moves[256];
    uint8_t count = 0;
    if (GetCheckKind(P) != 0) {
        count = P.GenerateWhiteCheckEvasions(moves);
    } else {
        TChessMove piece[256];
        for (uint8_t sq = 0; sq < 64; ++sq) {
            if (!IsWhitePiece(P.m_aSquares[sq])) continue;
            const uint8_t k = P.GenerateWhitePieceMoves(sq, piece);
            // The list holds 256 moves: no write beyond it.
            for (uint8_t i = 0; i < k && count < 255; ++i) moves[count++] = piece[i];
        }
    }
    problem.m_nRootMoveCount = P.RemoveIllegalWhiteMoves(moves, count);
    problem.m_nProgressRounds = 0x8000;
    if (!settingsApplied) problem.m_bSkipProgress = 1;

    try {
        RunMateSearchStages(problem, P, GetRootPosition(P), run.m_ladder, 0, askHeuristics, searchFlags, run.m_bFound,
                            run.m_found, run.m_result);
    } catch (...) {
        // An invalid position at a depth would leave the busy cursor and the
        // problem's clock running for good: the window would tell a solve
        // running when none runs (a wrong state for the rest of the session).
        ChangeBusyCount(0);
        SetProblemClockRunning(int32_t(run.m_nNumber), false);
        throw;
    }

    ChangeBusyCount(0);
    SetProblemClockRunning(int32_t(run.m_nNumber), false);
    const uint64_t spent = TickCount64() - begin;
    const uint64_t dialog = g_nHeuristicsDialogMs.load();
    run.m_nElapsed = spent > dialog ? spent - dialog : 0;
}

void EndProblemRun(TChessProblem& problem) {
    problem.m_bReachedPosition = 0;
    problem.m_bReachedPositionSearch = 0;
    problem.m_bAnalysisMateSearch = 0;
}

void ReportError(TRun& run, const std::wstring& text, bool wide, const std::string& narrow) {
    SetProblemSolving(false, int(run.m_nNumber));
    g_bCurrentProblemAnalysed = 0;
    if (run.m_pProblem) {
        EndProblemRun(*run.m_pProblem);
        run.m_pProblem->m_shSearchPlies = run.m_pProblem->m_shPlies;
    }
    SetStatusMessage(L"");
    // Without a problem there is no other problem's report to hand it to.
    if (IsProblemCurrent(run.m_pProblem) || !run.m_pProblem) {
        WindowHost().Repaint();
        WindowHost().ShowWarning(text, L"An error occurred");
    } else if (wide) {
        ReportThreadErrorWide(*run.m_pProblem, text);
    } else {
        ReportThreadError(*run.m_pProblem, narrow);
    }
}

} // namespace


TMoveVector CopyMoveList(const TMoveVector& list) {
    TMoveVector copy;
    copy.m_bUnique = list.m_bUnique;
    copy.m_moves = list.m_moves;
    return copy;
}

TDepthLadder BuildDepthLadder(const TLadderInputs& in) {
    const uint16_t Q = in.m_nPliesLeft;
    TDepthLadder ladder{Q};
    if (Q > 1) ladder.insert(1);
    if (in.m_nKnownMate > 0 && in.m_nKnownMate < Q) ladder.insert(uint16_t(in.m_nKnownMate));
    if (Q >= 5) ladder.insert(3);
    if (Q >= 7) ladder.insert(5);
    if (Q >= 10) ladder.insert(7);
    if (Q >= 12) ladder.insert(9);
    if (Q >= 14) ladder.insert(11);
    if ((!in.m_bSettingsApplied || in.m_nKnownMate < 1) && in.m_bAllowThirteen && Q >= 16) ladder.insert(13);
    return ladder;
}

void MateSearchThreadProc() {
    TStartPhase startPhase(g_solverStartIndicators.m_nMateSearchStarting);
    g_bCurrentProblemAnalysed = 1;
    // Waits while a Black-defence thread, a move animation or the painting
    // runs, and counts this thread in g_nMateSearchThreads until it ends.
    TAnalysisGuard guard(TAnalysisKind::MateSearch);
    TRun run;
    run.m_pP = g_pMateSearchStart.load();
    // Without a position, its problem or its context there is nothing to
    // search (a null read).
    if (!run.m_pP || !run.m_pP->m_pProblem || !run.m_pP->m_pContext) {
        g_bCurrentProblemAnalysed = 0;
        return;
    }
    // P's own problem, not the one shown now: the user may have moved on
    // during the entry wait, and another problem's registers and flags
    // would then serve this P.
    run.m_pProblem = run.m_pP->m_pProblem;
    run.m_nNumber = run.m_pProblem->m_nNumber;
    startPhase.End();
    try {
        RunMateSearch(run);
        TChessProblem& problem = *run.m_pProblem;
        EndProblemRun(problem);
        TChessboard& P = *run.m_pP;
        P.m_shPliesAtRoot = OddStipulationPlies(problem.m_shPlies);
        P.m_shPliesLeft = run.m_nQ;
        P.m_pContext->m_pRootBoard = GetRootPosition(P);
        if (IsProblemCurrent(run.m_pProblem))
            CompleteShown(run);
        else CompleteHidden(run);
        problem.m_shSearchPlies = problem.m_shPlies;
    } catch (const ChessException& e) {
        ReportError(run, AnsiStringToWide(e.what()), false, e.what());
    } catch (const std::wstring& text) {
        ReportError(run, text, true, std::string());
    } catch (const std::string& text) {
        ReportError(run, AnsiStringToWide(text), false, text);
    } catch (const char* text) {
        ReportError(run, AnsiStringToWide(text), false, text);
    } catch (const std::exception& e) {
        // Any other exception too: one left to escape the thread ends the
        // whole program.
        ReportError(run, AnsiStringToWide(e.what()), false, e.what());
    } catch (...) {
        ReportError(run, L"Unknown error", false, "Unknown error");
    }
}

