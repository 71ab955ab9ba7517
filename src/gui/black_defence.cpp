#include "gui/black_defence.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <cstring>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "gui/commands.h"
#include "gui/heuristics_dialog.h"
#include "gui/mate_search_thread.h"
#include "gui/solve_thread.h"
#include "gui/solving_commands_threads.h"
#include "gui/solving_progress.h"
#include "gui/solving_state.h"
#include "gui/window_state.h"
#include "heuristics/special_heuristics.h"
#include "platform/global_objects.h"
#include "platform/running_problems.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "precalc/search_observer.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/move_notation.h"
#include "problem/position_analysis.h"
#include "problem/problem_copy_solve.h"
#include "problem/text_utils.h"
#include "register/temporary_register.h"
#include "search/defence_root.h"
#include "search/search_context.h"
#include "solver/solve_root.h"

namespace {

std::mutex g_analysisMutex;

std::atomic<int64_t>& CounterOf(TAnalysisKind kind) {
    return kind == TAnalysisKind::BlackDefence ? g_nBlackDefenceThreads : g_nMateSearchThreads;
}

std::atomic<int64_t>& OtherCounterOf(TAnalysisKind kind) {
    return kind == TAnalysisKind::BlackDefence ? g_nMateSearchThreads : g_nBlackDefenceThreads;
}

// Called with g_analysisMutex held: the test of the other kind's count and
// the raise of one's own are one step, or two analyses of different kinds
// starting at once could each see the other's count still 0 and both run.
bool TryEnterLocked(TAnalysisKind kind) {
    if (OtherCounterOf(kind).load() != 0 || g_nMoveAnimations.load() != 0 || g_nPaintingNesting.load() != 0)
        return false;
    ++CounterOf(kind);
    return true;
}

} // namespace

bool TryEnterAnalysis(TAnalysisKind kind) {
    std::lock_guard lock(g_analysisMutex);
    return TryEnterLocked(kind);
}

void EnterAnalysis(TAnalysisKind kind) {
    // A busy wait: it yields the processor between looks, never sleeps.
    for (;;) {
        {
            std::lock_guard lock(g_analysisMutex);
            if (TryEnterLocked(kind)) return;
        }
        std::this_thread::yield();
    }
}

void LeaveAnalysis(TAnalysisKind kind) {
    std::lock_guard lock(g_analysisMutex);
    if (CounterOf(kind).load() > 0) --CounterOf(kind);
}


namespace {

std::wstring ByLanguage(const wchar_t* pl, const wchar_t* en, const wchar_t* ua) {
    const int language = LanguageId.load();
    return language == 0 ? pl : language == 2 ? ua : en;
}

bool IsReversible(const TChessboard& position) {
    const TChessboard* parent = position.m_pParent;
    if (!parent) return false;
    const TChessMove& m = position.m_move;
    if (m.m_nFrom == m.m_nTo) return true;
    // A target beyond the board has no square to read (an out-of-bounds read).
    if (m.m_nTo >= 64) return false;
    if ((position.m_aSquares[m.m_nTo] & 0x1F) == (BP & 0x1F)) return false;
    return parent->m_aSquares[m.m_nTo] == 0;
}

// Black castling code of a position: 0 when the black king has left e8
// (or never stood there in the root), else 2 for the a8 rook and 1 for the
// h8 rook that never moved.
int BlackCastlingCode(const TChessboard& p) {
    constexpr uint8_t e8 = 60, a8 = 56, h8 = 63;
    const TChessboard* root = p.m_pContext ? p.m_pContext->m_pRootBoard : nullptr;
    if (p.m_aSquares[e8] != BK || !root || root->m_aSquares[e8] != BK) return 0;
    const auto untouched = [&](uint8_t square) {
        for (const TChessboard* q = &p; q && q->m_pParent; q = q->m_pParent)
            if (q->m_move.m_nTo == square) return false;
        return true;
    };
    if (!untouched(e8)) return 0;
    int code = 0;
    if (p.m_aSquares[a8] == BR && root->m_aSquares[a8] == BR && untouched(a8)) code += 2;
    if (p.m_aSquares[h8] == BR && root->m_aSquares[h8] == BR && untouched(h8)) code += 1;
    return code;
}

bool SamePosition(const TChessboard& x, const TChessboard& y) {
    if (std::memcmp(x.m_aSquares, y.m_aSquares, 64) != 0) return false;
    const bool rookAtHome = x.m_aSquares[56] == BR || x.m_aSquares[63] == BR;
    if (x.m_aSquares[60] == BK && rookAtHome) return BlackCastlingCode(x) == BlackCastlingCode(y);
    return true;
}

using TMoveList = std::vector<TAnnotatedMove>;

uint32_t RegisterBuckets(const TChessProblem& problem) {
    // A problem without its start position (a null read) counts its stipulation.
    const uint16_t plies = problem.m_pStartPosition ? problem.m_pStartPosition->m_shPliesAtRoot : problem.m_shPlies;
    const uint64_t budget = g_nPhysicalMemoryAtLoad / (1024 * 1024) * MaxMemRatioForTempReg.load() / 100;
    return TemporaryRegisterBucketCount(plies, budget);
}

// Threats of White in the position, searched ever deeper until some are
// found; the threat move when exactly one threat with one move exists.
bool FindSingleThreat(TChessboard& b, TChessMove& threat) {
    TThreatMap threats;
    b.FindThreats(1, threats);
    for (uint16_t plies : {3, 5, 7})
        if (threats.empty() && b.m_shPliesLeft > plies) b.FindThreats(plies, threats);
    if (threats.size() != 1 || threats.begin()->second.size() != 1) return false;
    threat = threats.begin()->second.front().m_move;
    return true;
}


// The mated reply that makes White's task hardest.
void RefineLostPosition(TChessProblem& problem, uint32_t number, TChessboard& b, TChessMove& m, TMoveList& q,
                        uint8_t& separator) {
    SetProblemSolving(true, int(number));
    struct TUnmark {
        uint32_t n;
        ~TUnmark() { SetProblemSolving(false, int(n)); }
    } unmark{number};
    TChessMove threat{};
    const bool hasThreat = FindSingleThreat(b, threat);
    TChessboard* p = &b.m_pContext->m_aBoardStack[b.m_shPliesLeft];
    bool made;
    {
        TCriticalSectionLock lock(g_csWindowState);
        *p = b;
        p->m_pParent = &b;
        TChessMove move = m;
        made = p->MakeBlackMoveOutsideSearch(move);
    }
    // A reply the position refuses leaves no position to measure: the depth
    // taken from B itself would rank the replies by a wrong count.
    if (!made) return;
    uint16_t d;
    if (p->m_shPliesLeft == 1 || p->HasMateInOne())
        d = 1;
    else if (p->m_shPliesLeft == 3 || IsMateInTwoBounded(*p))
        d = 3;
    else if (p->m_shPliesLeft == 5 || p->IsMateInThree())
        d = 5;
    else if (p->m_shPliesLeft == 7 || p->IsMateInFour())
        d = 7;
    else
        d = p->m_shPliesLeft;

    const uint8_t savedMode = problem.m_nSolveMode;
    const auto savedResult = problem.m_pfnResultCallback;
    struct TRestore {
        TChessProblem& problem;
        uint8_t mode;
        decltype(savedResult) result;
        ~TRestore() {
            problem.m_nSolveMode = mode;
            problem.m_pfnResultCallback = result;
        }
    } restore{problem, savedMode, savedResult};
    problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    // The solution callback cleared: the searches report solutions and
    // refutations through the one result callback, which left in place would
    // list White's mating moves of the ranking's all-solutions searches as
    // refutations found, and their end report would empty that text.
    problem.m_pfnResultCallback = nullptr;

    std::vector<TDefenceCandidate> ranked;
    TChessMove chosen{};
    b.FindReplyWithFewestMates(chosen, d, hasThreat ? &threat : nullptr, &ranked);
    TChessMove newM = m;
    if (ranked.size() == 1)
        newM = chosen;
    else if (ranked.size() >= 2)
        newM = ChooseShownReply(b, ranked);
    TMoveList newQ;
    for (const TDefenceCandidate& r : ranked) {
        bool present = false;
        for (const TAnnotatedMove& e : newQ) present = present || IsSameMove(e.m_move, r.m_move);
        if (!present) newQ.push_back({r.m_move, r.m_sText});
    }
    m = newM;
    q.swap(newQ);
    separator = uint8_t(CountUnrefutedCandidates(ranked));
}

} // namespace

bool FindRepeatedEarlierPosition(const TChessboard& x) {
    const TChessProblem* problem = x.m_pProblem;
    const uint16_t limit = problem ? problem->m_shSearchPlies : 0;
    // The four moves before the first candidate must all be reversible.
    const TChessboard* y = &x;
    for (int i = 0; i < 4; ++i) {
        if (!y->m_pParent || !IsReversible(*y)) return false;
        y = y->m_pParent;
    }
    for (;;) {
        if (SamePosition(x, *y)) {
            const bool sameSide = ((y->m_shPliesLeft ^ x.m_shPliesLeft) & 1) == 0;
            return sameSide && y->m_shPliesLeft != 0 && y->m_shPliesLeft <= limit;
        }
        for (int i = 0; i < 2; ++i) {
            if (!y->m_pParent || !IsReversible(*y)) return false;
            y = y->m_pParent;
        }
    }
}

void BlackDefenceThreadProc() {
    TStartPhase startPhase(g_solverStartIndicators.m_nBlackDefenceStarting);
    g_bCurrentProblemAnalysed = 1;
    const TAnalysisGuard guard(TAnalysisKind::BlackDefence);

    TMainWindowState& state = WindowState();
    // The problem the thread was started for, which its record keeps alive:
    // the window may have moved to another one (and dropped it) since, and
    // the current one could then be a freed problem.
    TChessProblem* pProblem = CurrentSolverThreadProblem();
    if (!pProblem) pProblem = state.m_pCurrentProblem.load();
    TChessboard* pBoard = state.m_pShownPosition.load();
    // No board to read (a crash), or a board of another problem, whose
    // position this problem's registers would be searched and filled with.
    if (!pProblem || !pBoard || !pBoard->m_pContext ||
        (pBoard->m_pProblem && pBoard->m_pProblem != pProblem)) {
        g_bCurrentProblemAnalysed = 0;
        return;
    }
    TChessProblem& problem = *pProblem;
    TChessboard& b = *pBoard;
    const uint32_t number = problem.m_nNumber;
    startPhase.End();

    problem.m_nNodeCount.store(0);
    problem.m_nProgressDone.store(0);
    problem.m_fProgressPercent.store(0.0f);
    {
        std::lock_guard lock(g_progressContextMutex);
        g_pPanelContext.store(nullptr);
    }
    {
        std::lock_guard lock(g_sharedMovesLogOwnerMutex);
        g_pSharedMovesLogOwner = nullptr;
    }
    FoundMoveCallback(0, nullptr, number, nullptr);
    // Refutations reach the window. The result callback is also the solution
    // callback: the ranking of the replies, the thread's only root solves on
    // this problem, runs with it cleared (a solved copy starts without it), so
    // the thread reports no solutions.
    const auto savedResult = problem.m_pfnResultCallback;
    problem.m_pfnResultCallback = FoundMoveCallback;

    TAggregatedTemporaryChessboardRegister privateRegister;
    bool swapped = false;
    const auto swapBack = [&] {
        if (swapped) problem.m_tempRegister.SwapContents(privateRegister);
        swapped = false;
    };
    const auto leaveAnalysis = [&] {
        problem.m_bDefenceAnalysis = 0;
        problem.m_shSearchPlies = problem.m_shPlies;
    };
    const auto restoreCallbacks = [&] { problem.m_pfnResultCallback = savedResult; };
    bool nextRunStarted = false;

    try {
        // The shown position is searched as it stands: one the editor left no
        // legal set-up ends here with its reason, before any move of it is
        // generated (the set-up below comes after the first generation; the
        // moves of a pawn on its last rank would be read beyond the board).
        {
            TChessboard check = b;
            check.SetUpFromSquares(false);
        }
        const uint32_t buckets = RegisterBuckets(problem);
        privateRegister.Resize(buckets, true);
        problem.m_tempRegister.Resize(buckets, true);

        StorePauseRequest(*b.m_pContext, 0);
        if (b.m_nRootKind == 0) b.m_nRootKind = 1;

        TMoveList q, d;
        TBlackDefenceAnswer answer;
        answer.m_pEquivalent = &q;
        answer.m_pData = &d;
        const bool allMode = g_bBlackDefenceSingle.load() == 0;
        uint8_t r = 254;
        if (b.m_shPliesLeft > 11) r = b.EvaluateBlackRepliesFromRegister(q, allMode);

        TChessMove legal[kMaxMoves];
        const uint8_t legalCount = b.GenerateLegalBlackMoves(legal);
        bool single = legalCount == 1;
        bool onlyAvoidsShortMate = false;
        TChessMove s = single ? legal[0] : TChessMove{};
        if (!single) {
            b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
            TChessMove only{};
            if (b.FindOnlyReplyAvoidingShortMate(only)) {
                s = only;
                single = true;
                onlyAvoidsShortMate = true;
            }
        }
        bool decided = single && (!allMode || b.IsReplyKnownToLose(s));

        const int16_t v = b.EvaluateBlackRepliesFromPrecalculatedData(d, allMode);

        problem.m_tempRegister.SwapContents(privateRegister);
        swapped = true;
        problem.m_bDefenceAnalysis = 1;
        problem.m_shSearchPlies = b.m_shPliesLeft;
        problem.ClearPositionCostMap();
        problem.m_bDefenceSingle = g_bBlackDefenceSingle.load();
        // A choice made in the heuristics dialog for an earlier start is not
        // applied to this analysis.
        ResetSolveHeuristicSettings(problem.m_nNumber);
        g_nHeuristicsDialogMs = 0;
        g_nSelectedProgressLine = -1;
        problem.m_bSafeMode = (QuickMode.load() && !(problem.m_nOptionFlags & OF_SAFEMODE)) ? 0 : 1;
        problem.m_nSchedulerLevelsInUse = uint8_t(b.LimitSchedulerLevels(SchedulerLevels.load()));

        if (b.m_shPliesLeft == 0) {
            SetProblemSolving(false, int(number));
            WindowHost().Repaint(false);
            swapBack();
            leaveAnalysis();
            restoreCallbacks();
            return;
        }

        problem.m_nRunState.store(RS_RUN);
        b.m_nRootKind = 1;
        b.SetUpFromSquares(true);

        if (v == -1 && FindRepeatedEarlierPosition(b)) {
            SetProblemSolving(false, int(number));
            WindowHost().Repaint(false);
            WindowHost().ShowInformation(
                ByLanguage(L"Program wykrył powtórzenie pozycji.\nDla optymalizacji każde powtórzenie pozycji jest "
                           L"traktowane jako uniemożliwiające danie mata w zadanej liczbie posunięć i program kończy "
                           L"w takim przypadku analizę.",
                           L"Program detected position repetition\nFor optimization reasons every postion "
                           L"repetition is treated as preventing mate and, thus, program terminates analysis in such "
                           L"case.",
                           L"Виявлене програмою повторення позиції\nЗ міркувань оптимізації кожне повторення позиції "
                           L"розглядається як запобігання сполучення, і, таким чином, програма припиняє аналіз у "
                           L"такому випадку."),
                BoxCaption(TBoxKind::Information, LanguageId.load()));
            swapBack();
            leaveAnalysis();
            restoreCallbacks();
            return;
        }

        SetSearchObserverCallback(EngineProgressCallback);
        problem.ClearRefutations();
        bool fromRegister = false;
        if (!decided) {
            bool addFirst = r != 254;
            if (!addFirst && v == -1 && g_bLookUpSolvedPositions.load() && b.IsStateImpliedBySquares()) {
                TChessMove stored{};
                const uint8_t x = problem.m_solvedRegister.Find(b.m_shPliesLeft, b, &stored);
                if (x != 254) {
                    fromRegister = true;
                    r = x == 0 ? 1 : 0;
                    problem.AddRefutation(stored, false);
                    addFirst = true;
                }
            }
            if (addFirst && !q.empty()) problem.AddRefutation(q.front().m_move, false);
        }

        ChangeBusyCount(1);
        ResetProblemClock(int32_t(number));
        SetProblemClockRunning(int32_t(number), true);

        TSearchContext& ctx = *b.m_pContext;
        if (r == 254 && !decided && v == -1) {
            if (!problem.ApplyStoredHeuristicSettings(b) && b.m_nSpecialHeuristics == 0) {
                b.m_nSpecialHeuristics = DeriveSpecialHeuristics(problem, &ctx);
                b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
            }
            for (;;) {
                ctx.ResetPlyTables();
                ctx.m_shAnalysisRootPlies = b.m_shPliesLeft;
                if (b.m_nSpecialHeuristics == 0) b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
                r = b.FindMateBlack<0, 1>();
                if (int8_t(r) > 0) break;
                if (TryRelaxSpecialHeuristics(&b) == 0) break;
            }
            if (r >= 128) {
                const auto savedSet = b.m_nSpecialHeuristics;
                const uint32_t savedWord = b.m_nHeuristicStateWord;
                b.m_nRootKind = 2;
                b.m_nSpecialHeuristics = 0;
                b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
                ctx.ResetPlyTables();
                ctx.m_shAnalysisRootPlies = b.m_shPliesLeft;
                DecideRootPrecalculatedDataFlag(b, TRootFlagForm::Entry);
                r = b.FindMateBlack<0, 1>();
                if (r == 253) r = 0;
                b.m_nRootKind = 1;
                b.m_nSpecialHeuristics = savedSet;
                b.m_nHeuristicStateWord = savedWord;
            }
        }

        ChangeBusyCount(0);
        SetProblemClockRunning(int32_t(number), false);
        if (r >= 128 && !decided && v == -1) r = 0;

        SetProblemSolving(false, int(number));
        swapBack();
        problem.m_bDefenceAnalysis = 0;

        bool stopped = false;
        if (problem.m_nRunState.load() != RS_RUN) {
            if (GetFoundSoFarText(int32_t(number)).empty()) {
                problem.m_nRunState.store(RS_RUN);
                SetStatusMessageInLanguage([] {
                    return ByLanguage(L"Analiza przerwana przez użytkownika", L"Analysis stopped by user",
                                      L"Аналіз зупинений користувачем");
                });
                RedrawProgressArea();
                goto exit;
            }
            stopped = true;
        }

        {
            std::vector<TChessMove> j;
            if (v == -1 && decided) {
                j.push_back(s);
            } else if (v == -1) {
                TChessMove m = problem.m_refutations.empty() ? TChessMove{} : problem.m_refutations.front();
                const bool isNull = m.m_nFrom == 0 && m.m_nTo == 0;
                if (r != 0 && b.m_shPliesLeft <= 8 && !isNull) {
                    const TChessMove savedM = m;
                    TMoveList savedQ = q;
                    const uint8_t savedSeparator = answer.m_nSeparator;
                    try {
                        RefineLostPosition(problem, number, b, m, q, answer.m_nSeparator);
                    } catch (...) {
                        m = savedM;
                        q.swap(savedQ);
                        answer.m_nSeparator = savedSeparator;
                    }
                }
                if (m.m_nFrom == 0 && m.m_nTo == 0) {
                    SetProblemSolving(true, int(number));
                    b.FindLongestResistingReply(m, true);
                    SetProblemSolving(false, int(number));
                    problem.AddRefutation(m, false);
                }
                if (!fromRegister && problem.m_nRunState.load() != RS_STOP && b.m_shPliesLeft > 12 &&
                    b.IsStateImpliedBySquares())
                    problem.m_solvedRegister.InsertDefence(b.m_shPliesLeft, b, r == 0, &m, true);
                if (!problem.m_refutations.empty() && !IsSameMove(problem.m_refutations.front(), m))
                    problem.m_refutations.front() = m;
                j = problem.m_refutations;
            } else if (!d.empty()) { // an empty list has no first move to read
                j.push_back(d.front().m_move);
            }
            answer.m_moves = j;
            answer.m_nResult = r;
            answer.m_shDataValue = v;
            answer.m_single = s;
            answer.m_bSingle = single;
            answer.m_bOnlyAvoidsShortMate = onlyAvoidsShortMate;
            answer.m_bDecided = decided;
            answer.m_bFromRegister = fromRegister;
            answer.m_bStopped = stopped;
            nextRunStarted = ReportBlackDefence(problem, number, b, answer);
        }
    } catch (...) {
        std::wstring wide;
        std::string narrow;
        try {
            throw;
        } catch (const ChessException& e) {
            narrow = e.Message();
        } catch (const std::string& e) {
            narrow = e;
        } catch (const std::wstring& e) {
            wide = e;
        } catch (const std::exception& e) {
            // Any other exception too: one left to escape the thread ends the
            // whole program.
            narrow = e.what();
        } catch (...) {
            narrow = "Unknown error";
        }
        try {
            SetProblemSolving(false, int(number));
            g_bCurrentProblemAnalysed = 0;
            leaveAnalysis();
            swapBack();
            SetStatusMessage(L"");
            if (IsProblemCurrent(&problem)) {
                WindowHost().Repaint(false);
                WindowHost().ShowWarning(wide.empty() ? AnsiStringToWide(narrow) : wide, L"An error occurred");
            } else if (wide.empty()) {
                ReportThreadError(problem, narrow);
            } else {
                ReportThreadErrorWide(problem, wide);
            }
        } catch (...) {
        }
    }
exit:
    swapBack();
    if (!nextRunStarted) {
        problem.m_shSearchPlies = problem.m_shPlies;
        g_bCurrentProblemAnalysed = 0;
        WindowHost().Repaint(false);
    }
    restoreCallbacks();
}
