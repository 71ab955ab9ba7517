// The root worker threads of a threaded solve. A worker carries its own
// relaxation level: a root move that stayed open is taken again later, by
// this or another worker, one level higher, and a worker relaxes its special
// heuristics step by step up to the level of the move it takes.
#include "solver/root_workers.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <thread>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "board/piece_counts.h"
#include "heuristics/special_heuristics.h"
#include "platform/process_control.h"
#include "platform/settings.h"
#include "platform/ticks.h"
#include "precalc/search_observer.h"
#include "problem/chess_problem.h"
#include "register/temporary_register.h"
#include "search/search_context.h"
#include "search/search_results.h"
#include "solver/admission_test.h"
#include "solver/solve_preparation.h"
#include "solver/solve_root.h"

namespace {

// Raised only after a thread was really created and never lowered, so it counts starts and not
// living threads.
std::atomic<uint64_t> g_nRootWorkerThreadsStarted{0};

void SleepMilliseconds(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// Closes the worker's own search-tree log when the logging body ends.
struct TWorkerLogCloser {
    // Held by reference, so the context must outlive the logging body. The destructor also runs
    // when that body is left by an exception.
    TSearchContext& m_context;
    ~TWorkerLogCloser() { m_context.CloseMovesLog(); }
};

// Despite its name it looks for pawns only, of the chosen side. Ranks count from 0: rank 6 for
// White and rank 1 for Black are both one step from promotion.
bool HasPieceOnRank(const TChessboard& position, bool bWhite, int rank) {
    for (int file = 0; file < 8; ++file) {
        const uint8_t code = position.m_aSquares[SquareOf(int8_t(file), int8_t(rank))];
        if ((code & 0x1F) == PK_PAWN && (bWhite ? IsWhitePiece(code) : IsBlackPiece(code))) return true;
    }
    return false;
}

// The sea-snake wait: another worker may still prove a move at level 0.
// Ends early on a request that concerns this worker.
void WaitWhileLevelZeroOpen(TStartPosition& owner, TChessProblem& problem, const TRootWorker& worker) {
    while (GetLowestActiveRootMoveLevel(owner) == 0) {
        const uint8_t state = problem.m_nRunState.load();
        if (state >= RS_HAND_OVER) {
            // The first read is only a cheap filter. State and target are read again under the
            // lock because they belong together, and a mix of an old state with a new target could
            // make the wrong worker leave.
            problem.LockRunState();
            const uint8_t now = problem.m_nRunState.load();
            const int16_t target = problem.m_nStopTargetId.load();
            // Target -1 addresses every worker, any other value the worker with that index. A
            // hand-over ends the wait only while the problem's ply count is below the hand-over
            // number; a stop ends it regardless.
            const bool aimed = target == -1 || uint64_t(uint16_t(target)) == worker.m_nIndex;
            const bool leave =
                aimed && (now >= RS_STOP || (now == RS_HAND_OVER && problem.m_shPlies < problem.m_shHandOverMoveNumber));
            problem.UnlockRunState();
            if (leave) return;
        }
        SleepMilliseconds(100);
    }
}

} // namespace

// ---- Start position and worker objects ----

bool TStartPosition::HasOpenRootMove() {
    // Bit 7 of a result marks the move as open. Workers write results under this same lock, so the
    // scan sees a consistent table.
    std::lock_guard<std::mutex> hold(m_rootMoveLock);
    for (uint8_t result : m_aRootMoveResult)
        if (result & 0x80) return true;
    return false;
}

void TRootWorker::AddFoundMove(const TChessMove& move) {
    std::lock_guard<std::mutex> hold(m_foundMovesLock);
    m_aFoundMoves.push_back(move);
}

// Returns a copy, so the caller can walk through it without the lock while the worker goes on
// adding moves.
std::vector<TChessMove> TRootWorker::FoundMoves() const {
    std::lock_guard<std::mutex> hold(m_foundMovesLock);
    return m_aFoundMoves;
}

// The output is left untouched when nothing was found, so it may be read only after true.
bool TRootWorker::FirstFoundMove(TChessMove& out) const {
    std::lock_guard<std::mutex> hold(m_foundMovesLock);
    if (m_aFoundMoves.empty()) return false;
    out = m_aFoundMoves.front();
    return true;
}

// The caller owns the returned worker and gives it back through DestroyWorkerPosition. Until the
// release at the end the unique_ptr frees a half-built worker if cloning the position throws.
TRootWorker* CreateRootWorker(TStartPosition& owner, uint64_t index) {
    auto worker = std::make_unique<TRootWorker>();
    CreateWorkerPosition(worker->m_holder, *owner.m_pPosition);
    worker->m_pPosition = worker->m_holder.m_pBoard.get();
    worker->m_pContext = worker->m_pPosition->m_pContext;
    worker->m_pOwner = &owner;
    worker->m_nIndex = index;
    // The clone inherits the driver's log file; the worker writes (and
    // closes) a file of its own instead.
    worker->m_pPosition->m_pContext->m_pMovesLog = nullptr;
    worker->m_pPosition->m_pContext->m_bBatchedNodeCount = 1;
    return worker.release();
}

// Accepts null. The log is closed first, while the context still exists, because deleting the
// worker takes the holder and its position along. The worker's thread must no longer be using
// either.
void DestroyWorkerPosition(TRootWorker* pWorker) {
    if (!pWorker) return;
    if (TChessboard* position = pWorker->m_pPosition) {
        if (TSearchContext* context = position->m_pContext) context->CloseMovesLog();
    }
    pWorker->m_pPosition = nullptr;
    delete pWorker; // the holder frees the position with its context
}

uint64_t RootWorkerThreadsStarted() { return g_nRootWorkerThreadsStarted.load(); }

bool StartRootWorkerThread(TRootWorker& worker, size_t stackBytes, int32_t priority) {
    // Stored before the thread is created, since the new thread reads it at once.
    worker.m_nPriority = priority;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        std::fprintf(stderr, "Root worker %llu: thread attributes not available\n",
                     static_cast<unsigned long long>(worker.m_nIndex));
        return false;
    }
    pthread_attr_setstacksize(&attributes, stackBytes);
    int rc = 0;
    // A transient shortage of threads is retried a few times, never for ever.
    for (int attempt = 0; attempt < 4; ++attempt) {
        rc = pthread_create(&worker.m_thread, &attributes, SolveRootWorkerThreadProc, &worker);
        // Only EAGAIN is worth another try; any other error ends the loop at once. The pauses grow
        // as 10, 20, 30 and 40 ms, so a lasting shortage costs about 100 ms before the start is
        // reported as failed.
        if (rc == 0 || rc != EAGAIN) break;
        SleepMilliseconds(10 * (attempt + 1));
    }
    pthread_attr_destroy(&attributes);
    if (rc != 0) {
        std::fprintf(stderr, "Root worker %llu: thread not started (%s)\n",
                     static_cast<unsigned long long>(worker.m_nIndex), std::strerror(rc));
        return false;
    }
    // Set only on success, so it tells whether m_thread holds a valid handle.
    worker.m_bThreadStarted = true;
    g_nRootWorkerThreadsStarted.fetch_add(1);
    return true;
}

// ---- The worker body ----

template <int LogMoves>
bool SolveRootWorker(TRootWorker& worker) {
    TChessboard& board = *worker.m_pPosition;
    TStartPosition& owner = *worker.m_pOwner;
    TChessProblem& problem = *board.m_pProblem;
    TSearchContext& context = *board.m_pContext;
    std::optional<TWorkerLogCloser> logCloser;
    if constexpr (LogMoves != 0) logCloser.emplace(TWorkerLogCloser{context});
    const uint16_t plies = board.m_shPliesLeft;
    const bool trueRoot = board.m_shPliesLeft == board.m_shPliesAtRoot;

    // Root, precalculated data, heuristics at the start.
    if (trueRoot) context.m_pRootBoard = &board;
    // 0 means no verdict yet. The thread procedure relies on it to recognise a body that an
    // exception cut short.
    worker.m_nResult = 0;
    if (DecideRootPrecalculatedData(board, trueRoot))
        board.m_shSearchFlags |= SF_PRECALCULATED_DATA;
    else
        board.m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
    // Relaxing alters the board's set later, so the starting set is kept for the sea-snake test in
    // the relaxation loop.
    const uint32_t startHeuristics = board.m_nSpecialHeuristics;
    context.m_nRootHeuristics = startHeuristics;

    // The single-queen target search may settle the problem at once; each
    // worker searches its own share of White's first moves.
    if (std::vector<TChessMove> keys; board.CollectSingleQueenMateMoves(keys, true)) {
        for (const TChessMove& key : keys) worker.AddFoundMove(key);
        // The keys are stored before the result is published, so a thread that sees 1 can fetch
        // them. No root move has been taken yet, hence no level or searcher count needs undoing.
        worker.m_nResult.store(1, std::memory_order_release);
        return true;
    }

    // The register keeps the doubtful entries of this heuristic set.
    if (board.m_nSpecialHeuristics)
        problem.m_tempRegister.ProtectDoubtful(board.m_nSpecialHeuristics, board.m_nHeuristicStateWord);

    // Read once and used as the bound for the whole run, so the root move list must not change
    // size while workers are active.
    const size_t moveCount = owner.m_aRootMoves.size();
    {
        std::lock_guard<std::mutex> hold(owner.m_rootMoveLock);
        problem.m_nRootMoveCount = uint8_t(moveCount);
    }

    uint8_t level = 0; // relaxation steps this worker's heuristics went through
    bool found = false;
    bool afterGiveBack = false;

    for (;;) {
        // Selection of the open move of the lowest level this worker may take.
        int k = -1;
        // 255 stands above every level that can be taken, so the first suitable move always
        // replaces it.
        uint8_t takenLevel = 255;
        uint8_t searchers = 0;
        TChessMove move{0, 0, 0, 0};
        {
            // After a give-back, sharing is off for one selection. Otherwise the worker could pick
            // the very move it has just returned and go round in circles.
            const bool shared = !afterGiveBack && LetAnalyzeTheSameMoveInTwoThreads.load() != 0;
            afterGiveBack = false;
            std::lock_guard<std::mutex> hold(owner.m_rootMoveLock);
            for (size_t i = 0; i < moveCount; ++i) {
                const uint8_t L = owner.m_aRootMoveLevel[i];
                // Moves below the worker's own level are left to less relaxed workers, as relaxing
                // is not undone. Among equals the first wins: at level 1, open and unsearched
                // moves with levels 0, 2, 1, 1 give index 2.
                if (L < level || L >= takenLevel) continue;
                if (!(owner.m_aRootMoveResult[i] & 0x80)) continue;
                if (!shared && owner.m_aRootMoveSearchers[i] != 0) continue;
                takenLevel = L;
                k = int(i);
                if (L == 0) break;
            }
            if (k >= 0) {
                move = owner.m_aRootMoves[size_t(k)];
                // The level rises when the move is taken, not when its search ends. A move taken
                // at 0 shows 1 from now on, while takenLevel keeps the 0 this worker has to match.
                ++owner.m_aRootMoveLevel[size_t(k)];
                searchers = ++owner.m_aRootMoveSearchers[size_t(k)];
            }
        }
        // Nothing left to take ends the worker, even if open moves remain below its level or,
        // without sharing, in the hands of others.
        if (k < 0) break;
        const size_t index = size_t(k);

        // Closes the move unless another worker decided it meanwhile.
        auto closeMove = [&](uint8_t value) {
            std::lock_guard<std::mutex> hold(owner.m_rootMoveLock);
            if (owner.m_aRootMoveResult[index] & 0x80) owner.m_aRootMoveResult[index] = value;
            --owner.m_aRootMoveSearchers[index];
        };

        // Relax up to the level of the move.
        bool gaveBack = false;
        // A worker at level 0 that takes a move of level 2 goes through two steps. The level rises
        // in each of them, even when relaxing has been stopped and the heuristics stay as they
        // are.
        while (takenLevel > level) {
            // Has to run before the relaxation, because the entries are found by the old heuristic
            // set. The new set is protected again after a successful step.
            problem.m_tempRegister.RemoveDoubtful(board.m_nSpecialHeuristics, board.m_nHeuristicStateWord);
            ++level;
            if (context.m_bLetRelaxHeuristics && (startHeuristics & SH_SEASNAKE))
                WaitWhileLevelZeroOpen(owner, problem, worker);
            if (problem.m_bStopRelaxing) continue;
            const uint8_t relaxed = TryRelaxSpecialHeuristics(&board);
            if (relaxed != 0) {
                // Bit 7 of the return value, 128 and above, asks for the new combination to be
                // recorded as tried.
                if (int8_t(relaxed) < 0)
                    problem.AddTriedHeuristicCombination(board.m_nSpecialHeuristics, board.m_nHeuristicStateWord);
                context.m_nRootHeuristics = board.m_nSpecialHeuristics;
                board.m_nRootKind = 1;
                problem.m_tempRegister.ProtectDoubtful(board.m_nSpecialHeuristics, board.m_nHeuristicStateWord);
                continue;
            }
            // One second's delay with at most seven men and a pawn of each side one step from
            // promotion; it changes no state.
            if (CountMen(board) <= 7 && (board.m_shStateFlags & STF_EDGE_DISTANCE) && HasPieceOnRank(board, true, 6) &&
                HasPieceOnRank(board, false, 1))
                SleepMilliseconds(1000);
            // Nothing more could be relaxed, so this is the final pass: doubtful answers now close
            // a move instead of leaving it open.
            board.m_nRootKind = 2;
            if (searchers > 1) {
                // Another worker searches this move: give it back.
                std::lock_guard<std::mutex> hold(owner.m_rootMoveLock);
                // Both counts raised by the selection are taken back, so the move looks as if this
                // worker had never touched it. The worker's own level stays where it is.
                --owner.m_aRootMoveLevel[index];
                --owner.m_aRootMoveSearchers[index];
                gaveBack = true;
                break;
            }
        }
        if (gaveBack) {
            afterGiveBack = true;
            continue;
        }

        // The final pass may be switched off; requests of the window.
        // Leaving here keeps the move open with its raised counts.
        if (board.m_nRootKind == 2 && !context.m_bRunFinalPass) break;
        const uint8_t state = problem.m_nRunState.load();
        if (state != RS_RUN && IsAimedAt(problem, context)) {
            if (state == RS_HAND_OVER) {
                // With a request to all workers, each that gets here waits half a second before
                // the saved state is put back, since the others stop seeing the hand-over once
                // that is done.
                if (problem.m_nStopTargetId.load() == -1) SleepMilliseconds(500);
                for (;;) {
                    problem.LockRunState();
                    const uint8_t now = problem.m_nRunState.load();
                    bool done = false;
                    // State and target are restored as a pair under the lock. If a stop has
                    // replaced the hand-over meanwhile, it must not be overwritten; the loop then
                    // ends only if that stop concerns this worker or a pause request of 2 or more
                    // is pending.
                    if (now < RS_STOP) {
                        problem.m_nRunState = problem.m_nSavedRunState;
                        problem.m_nStopTargetId = problem.m_nSavedStopTargetId;
                        done = true;
                    } else if (IsAimedAt(problem, context)) {
                        done = true;
                    }
                    problem.UnlockRunState();
                    if (done || LoadPauseRequest(context) >= 2) break;
                    std::this_thread::yield();
                }
            } else if (state >= RS_STOP) {
                if (IsStopConfirmed(problem, context)) break;
            } else if (state == RS_PAUSE) {
                while (problem.m_nRunState.load() == RS_PAUSE && IsAimedAt(problem, context)) SleepMilliseconds(100);
                if (IsStopConfirmed(problem, context)) break;
            }
        }

        // The search of the move.
        const uint8_t kind = board.m_nRootKind;
        // Nodes are booked by pass kind, heuristic set and level, so the slot can be chosen only
        // after relaxing is complete. Slot 0 is selected again after the move.
        SwitchPassCount(context, problem,
                        problem.m_passAccount.Slot(PassKindOf(board), board.m_nSpecialHeuristics,
                                                   board.m_nHeuristicStateWord, level));
        // The verdict for a move that the heuristics reject without a full search: 255 keeps it
        // open for a more relaxed pass, while the final pass has no successor and closes it with
        // 0.
        const uint8_t openValue = kind == 2 ? 0 : 255;
        bool key = false;
        if (board.HasSpecialHeuristic(SH_FINDFORCEDMATE) && board.m_shPliesLeft > 1) {
            context.m_nFFMRootMove = move;
            context.m_rootMove = move;
            context.m_aSlotByPly[plies] = context.m_aMoveIndexByPly[plies] = uint8_t(index);
            // The assertion attempt may change the heuristics for this one move. They are restored
            // for both outcomes, because the next relaxation and the register work on the worker's
            // real set.
            const uint32_t savedSet = board.m_nSpecialHeuristics;
            const uint32_t savedWord = board.m_nHeuristicStateWord;
            board.TryAssertBlackKingSurrounded();
            const uint8_t r = DispatchFindMateFFMRootByVerify<LogMoves>(&board);
            board.m_nSpecialHeuristics = savedSet;
            board.m_nHeuristicStateWord = savedWord;
            if (r != 0)
                key = true;
            else
                closeMove(openValue);
        } else if (board.HasSpecialHeuristic(SH_ZUGZWANG) && !problem.IsZugzwangMoveListed(move) &&
                   !problem.HasZugzwangPassListed()) {
            closeMove(openValue);
        } else {
            TChessboard* const child = &context.m_aBoardStack[plies];
            *child = board;
            // Must follow the assignment, which copies the parent pointer of the root board along
            // with everything else.
            child->m_pParent = &board;
            // The move is made from a copy, so the one recorded as key or solution stays exactly
            // as it stands in the root list.
            TChessMove made = move;
            if (!child->MakeWhiteMove(made)) {
                // A move that cannot be made is closed for good in every pass, since relaxing
                // heuristics cannot make it playable.
                closeMove(0);
            } else {
                context.m_rootMove = move;
                context.m_aSlotByPly[plies] = context.m_aMoveIndexByPly[plies] = uint8_t(index);
                if constexpr (LogMoves != 0) child->LogSearchTreeMove(move, true);
                // The workers record the deciding rule but write no line for it.
                if (!AdmitWhiteMove<LogMoves != 0, false>(*child)) {
                    closeMove(openValue);
                } else {
                    bool allowed = true;
                    if (child->HasSpecialHeuristic(SH_SEASNAKE)) {
                        child->DropKeyWhiteFigureAndFindForcedMate();
                        // The question goes to the root board, which does not have the move
                        // played, and not to the child.
                        allowed = board.IsSeaSnakeMoveAllowed(move);
                    }
                    if (!allowed) {
                        closeMove(openValue);
                    } else {
                        uint8_t r = child->FindMateBlack<LogMoves, 0>();
                        // Any answer from 1 to 127 is a proven mate and becomes 1. 0 is a
                        // refutation, and 128 upwards has bit 7 set.
                        if (r >= 1 && r <= 127) r = 1;
                        if (r == 1) {
                            key = true;
                        } else {
                            // Bit 7: doubtful or stopped, open for the next level
                            // unless this was the final pass.
                            closeMove((r & 0x80) && kind == 2 ? 0 : r);
                            if (TSearchObserverCallback observer = GetSearchObserverCallback()) {
                                observer(owner.m_pPosition, nullptr);
                                context.m_nLastProgressTick = TickCount64();
                            }
                        }
                    }
                }
            }
        }

        // A key.
        if (key) {
            found = true;
            // Recorded before the move is closed and before any result is published, so whoever
            // learns of the key can also read it.
            worker.AddFoundMove(move);
            closeMove(1);
            problem.SaveHeuristicSettings(board);
            // In this mode the worker leaves at once and the solution is not added here. Otherwise
            // it reports the key itself and goes on with the remaining root moves.
            if (problem.m_nSolveMode & SM_FIRST_SOLUTION) {
                // The driver reports it.
                worker.m_nResult.store(1, std::memory_order_release);
                return true;
            }
            if (problem.GetStopRelaxHeuristicsOnFirstSolution()) problem.StopRelaxingHeuristics();
            ReportRootSolution(problem, board, move, problem.GetDescription().c_str());
            problem.AddSolution(move);
            if (TSearchObserverCallback observer = GetSearchObserverCallback()) {
                observer(owner.m_pPosition, nullptr);
                context.m_nLastProgressTick = TickCount64();
            }
        }
        SwitchPassCount(context, problem, 0);
        problem.IncrementProgress();
    }

    // End.
    worker.m_nResult.store(found ? 1 : 2, std::memory_order_release);
    return found;
}

// The thread procedure picks between these two at run time; instantiating them here makes them
// available to other source files as well.
template bool SolveRootWorker<0>(TRootWorker&);
template bool SolveRootWorker<1>(TRootWorker&);

// ---- The thread procedure ----

void* SolveRootWorkerThreadProc(void* pArgument) {
    TRootWorker& worker = *static_cast<TRootWorker*>(pArgument);
    TStartPosition& owner = *worker.m_pOwner;
    try {
        // -1: the thread keeps the priority it inherited. The platform's
        // setter never takes a thread above the start priority.
        if (worker.m_nPriority != -1) ApplyOwnThreadPriority(worker.m_nPriority);
        StartPassCountOnThread(*worker.m_pContext);
        // Read once, so a change of the logging switch does not affect a worker that is already
        // running.
        if (LogMoves.load())
            SolveRootWorker<1>(worker);
        else
            SolveRootWorker<0>(worker);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Root worker %llu: %s\n", static_cast<unsigned long long>(worker.m_nIndex), e.what());
    } catch (...) {
        std::fprintf(stderr, "Root worker %llu: unknown exception\n", static_cast<unsigned long long>(worker.m_nIndex));
    }
    // A worker ended by an exception keeps the keys it recorded.
    if (worker.m_nResult.load() == 0) {
        TChessMove first;
        worker.m_nResult.store(worker.FirstFoundMove(first) ? 1 : 2, std::memory_order_release);
    }

    try {
        TChessboard& board = *worker.m_pPosition;
        TSearchContext& context = *board.m_pContext;
        TChessProblem& problem = *board.m_pProblem;
        context.AddCountedNodes(problem.m_nNodeCount);
        AddPassCount(context, problem);
        context.TSearchThreadData::ResetPlyTables();
        context.ClearRootMoveBytes();
        problem.m_nRunningWorkers.fetch_add(1);
        if (context.m_bSelfStopRequested) {
            // A stop this thread aimed at itself ends with it.
            problem.LockRunState();
            // A stop aimed at all workers must survive, as the others still have to see it. Any
            // other state is set back to running, so that a stop meant for this thread alone does
            // not linger.
            if (!(problem.m_nRunState.load() == RS_STOP && problem.m_nStopTargetId.load() == -1))
                problem.m_nRunState = RS_RUN;
            problem.UnlockRunState();
            context.m_bSelfStopRequested = 0;
        }
    } catch (...) {
        std::fprintf(stderr, "Root worker %llu: tidying failed\n", static_cast<unsigned long long>(worker.m_nIndex));
    }
    std::this_thread::yield();

    // The core this worker leaves goes to the splits of the others' nodes.
    if (TChessProblem* problem = worker.m_pPosition->m_pProblem) problem->m_nIdleSplitThreads.fetch_add(1);
    {
        // Flag and counter change together under the lock, so a thread that checks them under it
        // cannot miss the notification that follows. From here on the procedure uses only the
        // owner and no longer the worker.
        std::lock_guard<std::mutex> hold(owner.m_finishLock);
        worker.m_bFinished = true;
        ++owner.m_nFinishedThreads;
    }
    owner.m_finished.notify_all();
    return nullptr;
}
