// The threaded root driver: prepares the root moves on the calling thread as
// the one-thread driver does, tries the cheap proofs, may ask for another
// thread count, then lets up to 64 root workers share the moves while it
// waits in one-second steps, enforces the time limit and merges their keys.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <mutex>

#include "heuristics/forced_find_forced_mate.h"
#include "heuristics/heuristic_setup.h"
#include "heuristics/special_heuristics.h"
#include "platform/settings.h"
#include "precalc/search_observer.h"
#include "solver/console_observer.h"
#include "problem/chess_exception.h"
#include "problem/chess_problem.h"
#include "problem/solve_problem.h"
#include "register/temporary_register.h"
#include "search/search_context.h"
#include "solver/processor_count.h"
#include "solver/root_workers.h"
#include "solver/solve_root.h"
#include "platform/ticks.h"
#include "problem/move_entry.h"

std::atomic<int32_t> g_nSolveTimeLimitSeconds{-1};

namespace {

void AppendUnique(std::vector<TChessMove>& solutions, const TChessMove& move) {
    if (!IsMoveInVector(solutions, move.m_nFrom, move.m_nTo, move.m_nPromotion)) solutions.push_back(move);
}

// White's moves at the root: evasions in check, else every piece's moves in
// square order (a mate in one too: the workers try every move).
uint8_t GenerateThreadedRootMoves(TChessboard& root, TChessMove* moves, int capacity) {
    if (root.m_nWhiteChecker != kNoSquare)
        return uint8_t(std::min(int(root.GenerateWhiteCheckEvasions(moves)), int(kMaxMoves)));
    int count = 0;
    for (uint8_t s = 0; s < 64; ++s) {
        if (!IsWhitePiece(root.m_aSquares[s])) continue;
        count += root.GenerateWhitePieceMoves(s, moves + count);
        if (count > capacity - 32) break; // more than any legal position has
    }
    return uint8_t(std::min(count, int(kMaxMoves)));
}

// The worker count the start position was set up for.
int ConfiguredWorkerThreads(const TChessProblem& problem, const TChessboard& root) {
    if (problem.HasThreadedStartPosition() && problem.GetStartPosition() == &root)
        return static_cast<const TThreadedPosition&>(root).m_shThreadCount;
    return problem.m_nThreadCount;
}

bool HasOfficers(const TChessboard& root) {
    const uint8_t* c = root.m_aPieceCounts;
    return c[PC_WQ] + c[PC_WR] + c[PC_WB] + c[PC_WN] + c[PC_BQ] + c[PC_BR] + c[PC_BB] + c[PC_BN] != 0;
}

// The thread count to ask for instead of solving; 0 when no rule applies.
// threads: the configured worker count.
int ThreadRequestCount(TChessboard& root, uint8_t count, TChessMove* moves, int threads) {
    const int T = threads;
    const int C = count;
    const int A = CountMarkedScoredMoves(root, count, moves);
    const int F = root.CountForcingWhiteMoves(count, moves);
    const int J = F > A ? A + 2 * (F - A) / 3 : A;
    const int P = int(std::min<uint64_t>(GetProcessorCount(false, true), 0xFFFF));
    if (T < C && C <= 2 * T && 2 * P > T) {
        const int g = (HasOfficers(root) || root.CountMobileWhitePawns() > 1) ? 2 * T : 3 * T / 2;
        return std::min({g, C, 2 * P, 127});
    }
    if (J > T) {
        int k = 0;
        TSquareList mobile;
        mobile.Clear();
        if (root.ListMobileBlackPieces(0, &mobile) == 1 && mobile.m_nCount >= 1) {
            const uint8_t kind = root.m_aSquares[mobile.m_aSquares[0]] & 0x1F;
            if ((kind == PK_ROOK || kind == PK_QUEEN) && !root.HasFlightSquareFrom(root.m_nBlackKingFile, root.m_nBlackKingRank))
                k = 1;
        }
        const int v = std::min(255, (2 + k) * T);
        return std::min({J, v, 127});
    }
    if (J == 0 && C > 8 * T) return std::min(T + T / 2, 127);
    return 0;
}

// White's only officer is one queen, and Black has exactly one rook and one
// officer that the analysis of the root did not find blocked.
bool IsLoneQueenAgainstOneMobileRook(const TChessboard& root, const TSearchContext& context) {
    const uint8_t* c = root.m_aPieceCounts;
    if (c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN]) return false;
    const uint8_t* mobile = context.m_aRootMobileBlackOfficerCounts;
    int officers = 0;
    for (int i = 0; i < 4; ++i) {
        if (mobile[i] == 255) return false; // not analysed
        officers += mobile[i];
    }
    return mobile[1] == 1 && officers == 1;
}

void PrintProgressLine() {
    const int seconds = g_nWatcherSeconds.fetch_add(1) + 1;
    PrintSolveSecondsLine(int(g_nProblemBeingSolved.load()), g_bMirroredPassMarker.load() != 0, seconds);
}

// Every started worker thread is joined and every worker freed on every
// exit of the driver, an exception included.
class TWorkerSet {
public:
    TWorkerSet(TStartPosition& start, TChessProblem& problem) : m_start(start), m_problem(problem) {}
    ~TWorkerSet() {
        bool running = false;
        for (TRootWorker* worker : m_start.m_apWorkers)
            if (worker && worker->m_bThreadStarted && !worker->m_bJoined) running = true;
        if (running) m_problem.RequestStop();
        JoinAll();
        // Every split has ended with its worker: no idle thread is lent out.
        m_problem.m_nIdleSplitThreads = 0;
        for (TRootWorker*& worker : m_start.m_apWorkers) {
            DestroyWorkerPosition(worker);
            worker = nullptr;
        }
    }
    TWorkerSet(const TWorkerSet&) = delete;
    TWorkerSet& operator=(const TWorkerSet&) = delete;

    void JoinAll() {
        for (TRootWorker* worker : m_start.m_apWorkers) {
            if (!worker || !worker->m_bThreadStarted || worker->m_bJoined) continue;
            pthread_join(worker->m_thread, nullptr);
            worker->m_bJoined = true;
        }
    }

private:
    TStartPosition& m_start;
    TChessProblem& m_problem;
};

} // namespace

uint8_t TChessboard::CountForcingWhiteMoves(uint8_t count, const TChessMove* moves) {
    TSearchContext& context = *m_pContext;
    uint8_t forcing = 0;
    for (uint8_t i = 0; i < count; ++i) {
        TChessboard* const child = &context.m_aBoardStack[m_shPliesLeft];
        *child = *this;
        child->m_pParent = this;
        TChessMove move = moves[i];
        if (!child->MakeWhiteMove(move)) continue;
        if (child->m_nBlackChecker != kNoSquare || child->DoesWhiteThreatenMateInOne() ||
            child->DoesWhiteThreatenMateInTwo())
            ++forcing;
    }
    return forcing;
}

template <int LogMoves, int WithWindow>
uint8_t SolveRootThreaded(TChessboard* pRoot, int nPlies, std::vector<TChessMove>* pSolutions,
                          bool bMayRequestThreads, bool* pTimedOut) {
    TChessboard& root = *pRoot;
    TChessProblem& problem = *root.m_pProblem;
    TSearchContext& context = *root.m_pContext;
    std::vector<TChessMove> ownSolutions;
    std::vector<TChessMove>& solutions = pSolutions ? *pSolutions : ownSolutions;
    const bool reached = problem.m_bReachedPosition != 0;
    const bool trueRoot = root.m_shPliesLeft == root.m_shPliesAtRoot;
    const uint16_t plies = root.m_shPliesLeft;
    const bool firstSolutionMode = (problem.m_nSolveMode & SM_FIRST_SOLUTION) != 0;

    // State, context and register.
    // A pause or a stop the user asked for while the solve was starting holds.
    problem.EnterRunStateAtDriverStart();
    const TPassCountSpan passCount(context, problem);
    if (trueRoot) {
        if (!reached) context.ResetForSolve(true);
        context.m_pRootBoard = pRoot;
    }
    const bool keepsEarlierStage = problem.m_pSolveSettings && problem.m_pSolveSettings->m_nClearFlag == 0;
    if (ClearRegisterOnStartSolving.load() && !keepsEarlierStage) problem.m_tempRegister.Clear(0, false);
    problem.m_tempRegister.Resize(RootRegisterBucketCount(problem, root), true);
    problem.m_foundSolutions.m_moves.clear();
    {
        TChessboard scratch = root;
        problem.RestoreKeptMatePositions(scratch);
    }
    context.m_bKeyWhiteFigureRelaxed = 0;
    const uint64_t t0 = TickCount64();
    const int32_t timeLimit = g_nSolveTimeLimitSeconds.load();
    const bool timeLimitSet = timeLimit != -1;

    // Root moves.
    TChessMove moves[kMaxMoves + 64];
    uint8_t count = GenerateThreadedRootMoves(root, moves, int(std::size(moves)));
    root.m_nRootKind = 1;
    const int configuredThreads = ConfiguredWorkerThreads(problem, root);

    if (nPlies > 3) {
        // Filter.
        int decided = 0;
        if (nPlies <= 5)
            count = root.ScoreAndSortWhiteMoves(count, moves);
        else
            count = root.FilterRootMoves(count, moves, &decided);
        if (!reached) ApplyForcedFindForcedMate(root); // test switch, off in the program
        if (problem.m_pSolveSettings && problem.m_pSolveSettings->m_shQuickerMateMoves != 0) {
            const int16_t v = problem.m_pSolveSettings->m_shQuickerMateMoves;
            problem.m_shLFQMDepth = v < 0 ? int16_t(-1) : int16_t(2 * v - 1);
        }
        if (!reached) {
            SetRootProgressRounds(problem, root);
        }
        if (root.m_nSpecialHeuristics == 0 && !bMayRequestThreads) root.m_nRootKind = 2;

        // Keys proved by the filter.
        if (decided > 0) {
            for (int i = 0; i < decided && i < count; ++i) AppendUnique(solutions, moves[i]);
            if (firstSolutionMode) return 1;
            if (AreStopRulesMet(problem, solutions.size())) return 1;
            if (problem.m_pfnResultCallback) {
                for (const TChessMove& move : solutions) {
                    problem.AddSolution(move);
                    ReportRootSolution(problem, root, move, nullptr);
                }
            }
            count = RemoveMovesInVector(&root, count, moves, solutions);
        }

        // A different thread count.
        if (nPlies >= 14 && bMayRequestThreads && !context.m_bNoThreadRequest && !problem.m_bThreadRequestMade) {
            const int n = ThreadRequestCount(root, count, moves, configuredThreads);
            if (n > 0) {
                problem.m_bThreadRequestMade = 1;
                return uint8_t(256 - n);
            }
        }

        problem.m_nSolveStartTick = TickCount64();
        if (problem.m_nMultithreadingLevels > 1 && root.m_nRootKind < 2 && !problem.m_bSafeMode.load() &&
            IsLoneQueenAgainstOneMobileRook(root, context))
            problem.m_nMultithreadingLevels = 1;
        if (context.m_bFFMPreliminaryPass && root.HasSpecialHeuristic(SH_FINDFORCEDMATE))
            root.RelaxKeepKingOnTheEdgeForFindForcedMate();

        // The one-colour step on this thread; the workers then go on
        // with the unreduced position and the remaining moves.
        context.m_aMoveCountByPly[plies] = count;
        context.m_apMoveListByPly[plies] = moves;
        const TChessboard saved = root;
        if (root.ApplyOneColorReduction()) {
            const uint8_t r = SolveRoot<LogMoves>(&root, nPlies, &solutions, false, false, true, false, true, 1);
            root = saved;
            if (r == 1) {
                if (firstSolutionMode) return 1;
                if (AreStopRulesMet(problem, solutions.size())) return 1;
                count = RemoveMovesInVector(&root, count, moves, solutions);
            }
        }

        // Pinned-rook probe.
        if (root.m_shPliesLeft >= 21) {
            context.m_zugzwangMateMove = TChessMove{0, 0, 0, 0};
            TChessMove probeMove{0, 0, 0, 0};
            if (root.ProbePinnedRookNullMove(&probeMove)) {
                // A final search that left no move gives the probe's own:
                // a null move is no key.
                const TChessMove key = context.m_zugzwangMateMove.IsNull() ? probeMove : context.m_zugzwangMateMove;
                AppendUnique(solutions, key);
                if (firstSolutionMode) return 1;
                if (problem.GetStopRelaxHeuristicsOnFirstSolution()) problem.StopRelaxingHeuristics();
                ReportRootSolution(problem, root, GetLastMove(solutions), problem.GetDescription().c_str());
                if (AreStopRulesMet(problem, solutions.size())) return 1;
                count = RemoveMovesInVector(&root, count, moves, solutions);
            }
            // The key is this thread's stack, as its entry was made: the
            // observer compares it, never reads it.
            if (TSearchObserverCallback observer = GetSearchObserverCallback())
                observer(nullptr, reinterpret_cast<std::string*>(context.m_aBoardStack));
        }
    }

    uint8_t result = 0;
    problem.m_fProgressPercent.exchange(0.0f);
    root.m_shStateFlags |= STF_ROOT_MARK;
    if (TSearchObserverCallback observer = GetSearchObserverCallback()) observer(&root, nullptr);
    context.m_nLastProgressTick = TickCount64();
    if (count == 0 || problem.m_nRunState.load() >= RS_STOP) return 0;
    const int workerCount = std::min(configuredThreads, kMaxRootWorkers);
    if (workerCount <= 1) problem.m_nMultithreadingLevels = 1;
    if (workerCount < 1) return 0;

    // Publication of the root moves.
    TStartPosition start;
    start.m_pPosition = &root;
    start.m_nWorkerThreads = int16_t(workerCount);
    start.m_aRootMoves.assign(moves, moves + count);
    start.m_aRootMoveResult.assign(count, 254);
    start.m_aRootMoveSearchers.assign(count, 0);
    start.m_aRootMoveLevel.assign(count, 0);
    // Set once here: the workers share it with the progress count.
    problem.m_nRootMoveCount = count;
    context.m_aMoveCountByPly[plies] = count;
    context.m_apMoveListByPly[plies] = moves;
    // The bytes live only as long as this call: the pointers go with them.
    struct TRootMoveBytes {
        TSearchContext& m_context;
        ~TRootMoveBytes() { m_context.ClearRootMoveBytes(); }
    } rootMoveBytes{context};
    context.m_pRootMoveResults = start.m_aRootMoveResult.data();
    context.m_pRootMoveSearchers = start.m_aRootMoveSearchers.data();
    context.m_pRootMoveLevels = start.m_aRootMoveLevel.data();
    context.m_pRootMoveLock = &start.m_rootMoveLock;
    context.m_nRootMoveByteCount = count;

    // Launch; workers take moves while later ones are being created.
    problem.m_nRunningWorkers = 0;
    problem.m_nIdleSplitThreads = 0;
    try {
        start.m_apWorkers.assign(size_t(workerCount), nullptr);
    } catch (const std::bad_alloc&) {
        throw ChessException("Out of memory."); // nothing started yet
    }
    TWorkerSet workerSet(start, problem);
    const size_t stackBytes = std::max<size_t>(size_t(1) << 20, size_t(root.m_shPliesAtRoot) * 2048);
    for (int j = 0; j < workerCount; ++j) {
        TRootWorker* worker = CreateRootWorker(start, uint64_t(j));
        start.m_apWorkers[size_t(j)] = worker;
        TChessboard& board = *worker->m_pPosition;
        TSearchContext& workerContext = *board.m_pContext;
        workerContext.m_nThreadId = uint16_t(j);
        workerContext.m_nThreadsAllowed = uint8_t(workerCount);
        workerContext.m_aMoveCountByPly[plies] = count;
        workerContext.m_apMoveListByPly[plies] = moves;
        board.m_pProblem = &problem;
        if (!StartRootWorkerThread(*worker, stackBytes, problem.m_nWorkerPriority)) {
            // Counted as finished without a key.
            worker->m_nResult = 2;
            problem.m_nRunningWorkers.fetch_add(1);
            std::lock_guard<std::mutex> hold(start.m_finishLock);
            worker->m_bFinished = true;
            ++start.m_nFinishedThreads;
        }
    }

    auto timeLimitPassed = [&]() {
        if (!timeLimitSet) return false;
        // The user is choosing the heuristics: the limit waits.
        if (problem.m_bHeuristicsDialogOpen.load()) return false;
        const uint64_t dialog = ReadPausedMilliseconds(PausedMillisecondsCounter(problem.m_pPausedMilliseconds));
        if (TickCount64() - t0 <= dialog + 1000 * uint64_t(uint32_t(timeLimit))) return false;
        return !(problem.m_nRunState.load() == RS_PAUSE && problem.m_nStopTargetId.load() == -1);
    };
    auto markTimedOut = [&]() {
        problem.m_bTimedOut = 1;
        if (pTimedOut) *pTimedOut = true;
    };

    const uint32_t total = uint32_t(workerCount);
    if (problem.m_nSolveMode != 2 && problem.m_nSolveMode != 6) {
        // First solution: the first worker with a key ends the solve.
        std::unique_lock<std::mutex> hold(start.m_finishLock);
        uint32_t seen = 0;
        bool keyFound = false;
        auto unseenFinished = [&]() {
            for (TRootWorker* worker : start.m_apWorkers)
                if (worker->m_bFinished && !worker->m_bSeenFinished) return true;
            return false;
        };
        for (;;) {
            for (TRootWorker* worker : start.m_apWorkers) {
                if (!worker->m_bFinished || worker->m_bSeenFinished) continue;
                worker->m_bSeenFinished = true;
                ++seen;
                if (worker->m_nResult.load(std::memory_order_acquire) == 1) keyFound = true;
            }
            if (keyFound || seen == total) break;
            if (WithWindow && !timeLimitSet) {
                start.m_finished.wait(hold, unseenFinished);
                continue;
            }
            if (!start.m_finished.wait_for(hold, std::chrono::seconds(1), unseenFinished)) PrintProgressLine();
            if (timeLimitPassed()) {
                markTimedOut();
                break;
            }
        }
        hold.unlock();
        problem.RequestStop();
        for (TRootWorker* worker : start.m_apWorkers) {
            TChessMove first;
            if (worker->m_nResult.load(std::memory_order_acquire) == 1 && worker->FirstFoundMove(first)) {
                AppendUnique(solutions, first);
                result = 1;
                break;
            }
        }
        workerSet.JoinAll();
    } else {
        // All solutions: every worker runs until no move is left for it.
        for (;;) {
            {
                std::unique_lock<std::mutex> hold(start.m_finishLock);
                if (start.m_finished.wait_for(hold, std::chrono::seconds(1),
                                              [&]() { return start.m_nFinishedThreads == total; }))
                    break;
            }
            PrintProgressLine();
            if (timeLimitPassed()) {
                markTimedOut();
                problem.RequestStop();
                break;
            }
            if (!start.HasOpenRootMove()) {
                problem.RequestStop();
                break;
            }
        }
        workerSet.JoinAll();
        TMoveSet merged;
        for (TRootWorker* worker : start.m_apWorkers) {
            for (const TChessMove& move : worker->FoundMoves()) {
                result = 1;
                if (merged.insert(move).second) AppendUnique(solutions, move);
            }
        }
    }

    // Clean-up (the worker set frees the workers when it goes).
    context.m_aMoveCountByPly[plies] = 0;
    context.m_apMoveListByPly[plies] = nullptr;
    if (problem.m_pfnResultCallback)
        problem.m_pfnResultCallback(MoveToUint32(moves[0]), nullptr, problem.GetNumber(), nullptr);
    return result;
}

template uint8_t SolveRootThreaded<0, 0>(TChessboard*, int, std::vector<TChessMove>*, bool, bool*);
template uint8_t SolveRootThreaded<0, 1>(TChessboard*, int, std::vector<TChessMove>*, bool, bool*);
template uint8_t SolveRootThreaded<1, 0>(TChessboard*, int, std::vector<TChessMove>*, bool, bool*);
template uint8_t SolveRootThreaded<1, 1>(TChessboard*, int, std::vector<TChessMove>*, bool, bool*);
