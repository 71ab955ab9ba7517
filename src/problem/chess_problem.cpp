/*
 * Holds the state of one problem: its start board, solve options, run state, progress, solutions
 * and refutations. PrepareForSolving settles scheduler, mode and thread count, and through
 * SetThreadCount rebuilds the start board when its kind or size no longer fits. While a solve
 * runs, threads steer it through the run state under a spin lock, and AddSolution records key
 * moves and raises a stop once enough are found. Solutions are also published to a slot of a pool
 * shared by the whole process, which IsMoveListed reads without a lock. The start board is a raw
 * owned pointer, plain or threaded, and m_bThreadedStart must match its real type whenever it is
 * deleted or cast.
 */
#include "problem/chess_problem.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <new>

#include "heuristics/predefined_compositions.h"
#include "platform/settings.h"
#include "platform/window_host.h"
#include "problem/chess_exception.h"
#include "problem/fen.h"
#include "problem/text_utils.h"
#include "problem/move_notation.h"
#include "search/search_context.h"
#include "solver/processor_count.h"
#include "platform/ticks.h"

std::atomic<uint64_t> g_nFailedAllocationCount{0};

namespace {

// AddSolution of every problem runs under one lock, and so does
// SaveHeuristicSettings under another.
std::mutex g_solutionLock;
std::mutex g_heuristicSettingsLock;

// One static pool for all problems. A slot belongs to whoever turned its m_bInUse from 0 to 1; the
// counter below only lets a full pool be refused without a scan.
TSolutionSlot g_aSolutionSlots[kSolutionSlotCount];
std::atomic<uint64_t> g_nSolutionSlotsInUse{0};

// Thread counts are kept in a byte, so 300 cores give 255 instead of wrapping to 44.
uint8_t PhysicalCoresCapped() { return uint8_t(std::min<uint32_t>(GetProcessorCount(false, true), 255)); }

} // namespace

// ---- Solution-slot pool ----

bool IsMoveListed(const TSolutionSlot& slot, const TChessMove& move) {
    // The acquire pairs with the release in AddSolution: the entries below n are completely
    // written, so no lock is needed here.
    const uint8_t n = slot.m_nPublishedCount.load(std::memory_order_acquire);
    for (uint8_t i = 0; i < n; ++i)
        if (IsSameMove(slot.m_aMoves[i], move)) return true;
    return false;
}

// Returns false when the pool is full. A slot already held has to be released first, because the
// problem's pointer is overwritten.
bool AcquireSolutionSlot(TChessProblem& problem) {
    // The use count rises only after a flag is taken, so a scan may find no free flag although the
    // count showed room. The loop then reads the count again and either gives up or rescans.
    for (;;) {
        if (g_nSolutionSlotsInUse.load() >= kSolutionSlotCount) return false;
        for (TSolutionSlot& slot : g_aSolutionSlots) {
            if (slot.m_bInUse.exchange(1) == 0) {
                // Without this reset IsMoveListed would report the moves of the slot's previous
                // holder.
                slot.m_nPublishedCount.store(0);
                slot.m_nCount.store(0);
                g_nSolutionSlotsInUse.fetch_add(1);
                problem.m_pSolutionSlot = &slot;
                return true;
            }
        }
    }
}

// Does nothing without a slot, so a repeated call cannot lower the use count twice. The destructor
// does not call this; whoever acquired the slot has to release it.
void ReleaseSolutionSlot(TChessProblem& problem) {
    TSolutionSlot* slot = problem.m_pSolutionSlot;
    if (!slot) return;
    // Cleared before the flag is given up, so this problem no longer points at a slot that another
    // one may take at once.
    problem.m_pSolutionSlot = nullptr;
    slot->m_bInUse.store(0);
    g_nSolutionSlotsInUse.fetch_sub(1);
}

uint64_t SolutionSlotsInUse() { return g_nSolutionSlotsInUse.load(); }

// ---- Construction ----

void TChessProblem::BuildStartPosition(uint8_t threads, uint32_t cores) {
    // The context's allocation may throw: nothing is kept then.
    std::unique_ptr<TChessboard> plain;
    std::unique_ptr<TThreadedPosition> threaded;
    TChessboard* position;
    // Below two threads a plain board is enough; otherwise the larger threaded type is built.
    // m_bThreadedStart records the choice for later casts and for the delete.
    if (threads < 2) {
        plain = std::make_unique<TChessboard>();
        position = plain.get();
    } else {
        threaded = std::make_unique<TThreadedPosition>(threads, uint16_t(std::min<uint32_t>(cores, 0xFFFF)));
        position = threaded.get();
    }
    // Clears only the TChessboard part, so what the constructor set in the members added by
    // TThreadedPosition stays. ResetWithContext has to come after it, or its results would be
    // wiped.
    std::memset(static_cast<void*>(position), 0, sizeof(TChessboard));
    position->ResetWithContext(true);
    position->m_pProblem = this;
    position->m_nMoveRestriction = 0;
    position->m_nWhiteChecker = position->m_nBlackChecker = kNoSquare;
    m_bThreadedStart = threads >= 2;
    // Ownership passes to the raw pointer, and a board already there is not freed: a caller that
    // replaces one must keep the old pointer, as SetThreadCount does.
    m_pStartPosition = threads < 2 ? static_cast<TChessboard*>(plain.release()) : threaded.release();
}

// `threaded` must be the flag that was in force when this board was built, because the cast has to
// name the type that was created.
void TChessProblem::DeleteStartBoard(TChessboard* board, bool threaded) {
    board->FreeSearchContext();
    if (threaded)
        delete static_cast<TThreadedPosition*>(board);
    else
        delete board;
}

void TChessProblem::FreeStartPosition() {
    if (!m_pStartPosition) return;
    DeleteStartBoard(m_pStartPosition, m_bThreadedStart);
    // A current position that is some other board is not owned here and stays set.
    if (m_pCurrentPosition == m_pStartPosition) m_pCurrentPosition = nullptr;
    m_pStartPosition = nullptr;
    m_bThreadedStart = false;
    // It pointed into the freed context's stack.
    m_pKeyMovePosition = nullptr;
}

// Starts with one thread per core counted, at most 255, and a plain single-thread setup on one
// core. The global settings are read once here; PrepareForSolving reads some of them again.
TChessProblem::TChessProblem() {
    const uint32_t cores = GetProcessorCount(false, true);
    if (cores > 1) {
        m_nThreadCount = m_nThreadSlots = uint8_t(std::min<uint32_t>(cores, 255));
        m_nSolveMode = 5;
    } else {
        m_nThreadCount = m_nThreadSlots = 1;
        m_nSolveMode = 1;
    }
    BuildStartPosition(m_nThreadSlots, cores);
    // Five plies are a mate in three, by the rule of SetMoveCount: 2 * 3 - 1 = 5.
    m_pStartPosition->m_shPliesLeft = 5;
    m_pStartPosition->m_shPliesAtRoot = 5;
    m_pCurrentPosition = m_pStartPosition;

    m_nMultithreadingLevels = MultithreadingLevels.load();
    m_bSafeMode = QuickMode.load() ? 0 : 1;
    m_nSchedulerLevelsInUse = uint8_t(std::clamp<int>(SchedulerLevels.load(), 0, 255));
    m_bCustomScheduler = CustomScheduler.load();
    m_bUseMainVariantAsSortIndications = UseMainVariantAsSortIndications.load();
    m_pZugzwangMoves = std::make_unique<TZugzwangMoveMap>();
    // The first autosave interval is counted from here; a zero tick could make an autosave due at
    // once.
    m_nLastAutoSaveTick = TickCount32();
    // The autosave step finds the problem through this pointer and does nothing when it is null.
    m_tempRegister.m_pProblem = this;
}

// Atomics cannot be copied, so the fields are listed one by one; a field not listed, such as the
// refutations or the kept heuristic settings, starts at its default. The source must have a start
// position. Its scheduler levels in use become the copy's own request: a source that took 4 from
// the global setting gives a copy that asks for 4. The solution slot is shared, so moves found by
// the copy are published beside those of the source.
TChessProblem::TChessProblem(const TChessProblem& s)
    : m_nProblemType(s.m_nProblemType),
      m_nNumber(s.m_nNumber),
      m_shPlies(s.m_shPlies),
      m_nThreadCount(s.m_nThreadCount),
      m_nMultithreadingLevels(s.m_nMultithreadingLevels.load()),
      m_nThreadSlots(s.m_nThreadSlots),
      m_nRunningWorkers(s.m_nRunningWorkers.load()),
      m_answerMoves(s.m_answerMoves),
      m_expectedSortWhiteMoves(s.m_expectedSortWhiteMoves),
      m_bMirrorPass(s.m_bMirrorPass),
      m_bMirrored(s.m_bMirrored),
      m_nOptionFlags(s.m_nOptionFlags),
      m_bStopOn4Sol(s.m_bStopOn4Sol),
      m_bUsePredefinedSettings(s.m_bUsePredefinedSettings),
      m_nThreads(s.m_nThreads),
      m_nThreadLevels(s.m_nThreadLevels),
      m_shSchedulerLevels(int16_t(s.m_nSchedulerLevelsInUse.load())),
      m_shLichessLevels(s.m_shLichessLevels),
      m_nGlobRegMB(s.m_nGlobRegMB),
      m_bStopRelaxHeuristicsOnFirstSolution(s.m_bStopRelaxHeuristicsOnFirstSolution),
      m_nThreadsRequested(s.m_nThreadsRequested),
      m_bStopRelaxing(s.m_bStopRelaxing.load()),
      m_replyCostMap(s.m_replyCostMap),
      m_shGuiCheckDepth(s.m_shGuiCheckDepth),
      m_foundSolutions(s.m_foundSolutions),
      m_keptMatePositions(s.m_keptMatePositions),
      m_heuristicParams(s.m_heuristicParams),
      m_requires(s.m_requires),
      m_allSolutionsRequires(s.m_allSolutionsRequires),
      m_bNodeFilterMark(s.m_bNodeFilterMark),
      m_pSolutionSlot(s.m_pSolutionSlot),
      m_nProgressDone(s.m_nProgressDone.load()),
      m_nProgressRounds(s.m_nProgressRounds.load()),
      m_nRootMoveCount(s.m_nRootMoveCount.load()),
      m_fProgressPercent(s.m_fProgressPercent.load()),
      m_triedHeuristicCombinations(s.m_triedHeuristicCombinations),
      m_bStoppedFromOutside(s.m_bStoppedFromOutside.load()),
      m_bAutoSaveAllowed(s.m_bAutoSaveAllowed),
      m_bThreadCountRenegotiated(s.m_bThreadCountRenegotiated),
      m_bThreadRequestMade(s.m_bThreadRequestMade),
      m_nRunState(s.m_nRunState.load()),
      m_nStopTargetId(s.m_nStopTargetId.load()),
      m_shHandOverMoveNumber(s.m_shHandOverMoveNumber),
      m_nHeuristicParamByte(s.m_nHeuristicParamByte),
      m_nWorkerPriority(s.m_nWorkerPriority),
      m_nRequiredHeuristics(s.m_nRequiredHeuristics),
      m_bSafeMode(s.m_bSafeMode.load()),
      m_nSchedulerLevelsInUse(s.m_nSchedulerLevelsInUse.load()),
      m_bCustomScheduler(s.m_bCustomScheduler),
      m_bDefenceAnalysis(s.m_bDefenceAnalysis.load()),
      m_bReachedPosition(s.m_bReachedPosition),
      m_bReachedPositionSearch(s.m_bReachedPositionSearch.load()),
      m_shSearchPlies(s.m_shSearchPlies),
      m_bUseMainVariantAsSortIndications(s.m_bUseMainVariantAsSortIndications),
      m_kingRegionCache(s.m_kingRegionCache),
      m_seaSnakePieces(s.m_seaSnakePieces),
      m_seaSnakeMoves(s.m_seaSnakeMoves),
      m_tags(s.m_tags),
      m_sortIndications(s.m_sortIndications),
      m_activeSortIndications(s.m_activeSortIndications),
      m_nSolveStartTick(s.m_nSolveStartTick),
      m_nSolveStartTick2(s.m_nSolveStartTick2),
      m_nSolveStartTime(s.m_nSolveStartTime),
      m_pPausedMilliseconds(s.m_pPausedMilliseconds),
      m_pfnRefutationCallback(s.m_pfnRefutationCallback),
      m_pfnWindowCallback(s.m_pfnWindowCallback),
      m_pfnPassCallback(s.m_pfnPassCallback) {
    m_shHeuristicParamWord = s.m_shHeuristicParamWord;
    std::memcpy(m_aEngineControl, s.m_aEngineControl, sizeof(m_aEngineControl));
    std::memcpy(m_aRelaxationState, s.m_aRelaxationState, sizeof(m_aRelaxationState));
    std::memcpy(m_aDepthStatisticsTotals, s.m_aDepthStatisticsTotals, sizeof(m_aDepthStatisticsTotals));
    // A map of its own, since PrepareForSolving clears it and must not empty the source's.
    if (s.m_pZugzwangMoves)
        m_pZugzwangMoves = std::make_unique<TZugzwangMoveMap>(*s.m_pZugzwangMoves);

    // Always a plain start position, whatever the source was built for; the
    // thread slots are kept.
    auto position = std::make_unique<TChessboard>();
    position->CopyWithClonedContext(*s.m_pStartPosition);
    // AddSolution stops the problem named by the start board, so the board must name the copy and
    // not the source.
    position->m_pProblem = this;
    position->m_pParent = nullptr;
    m_pStartPosition = position.release();
    m_bThreadedStart = false;
    m_pCurrentPosition = m_pStartPosition;
    // The proof count tables are not taken from the source; this creates them, and a search
    // context if the board has none.
    EnsureSearchContext();

    m_tempRegister.m_pProblem = this;
    // The register's contents are not copied: it is sized afresh from the plies and the current
    // memory limit.
    m_tempRegister.Resize(TemporaryRegisterBucketCount(m_shPlies, TempRegisterLimitMiB.load()), false);
}

TChessProblem::~TChessProblem() {
    FreeStartPosition();
    if (m_pLogFile) std::fclose(m_pLogFile);
    m_pLogFile = nullptr;
}

uint32_t TChessProblem::GetPreviousThreadCount() const {
    // The slot count alone would misread a copy's plain start position.
    if (!m_bThreadedStart || m_nThreadSlots <= 1) return 0;
    // The cast holds only for a board built as TThreadedPosition, which the test of
    // m_bThreadedStart above ensures.
    return static_cast<const TThreadedPosition*>(m_pStartPosition)->m_nSplitThreadLimit;
}

uint32_t TChessProblem::GetDeeperLevelThreadCount() const {
    // The level runners narrow a split to the count in force before the last
    // forced change.
    return m_nThreadCount > 1 ? GetPreviousThreadCount() : 0;
}

// ---- Run state ----

void TChessProblem::LockRunState() {
    // A spin lock that is not recursive: a thread that holds it and calls another locking method
    // waits for itself forever. Keep the guarded sections to a few assignments.
    while (m_bRunStateLock.exchange(1, std::memory_order_acquire) != 0) {
    }
}

void TChessProblem::UnlockRunState() { m_bRunStateLock.exchange(0, std::memory_order_release); }

// Changes the state only while it is at most RS_HAND_OVER and reports whether it did; a higher
// state stays with its target.
bool TChessProblem::SetRunState(uint8_t state, int16_t target) {
    LockRunState();
    const bool ok = m_nRunState.load() <= RS_HAND_OVER;
    if (ok) {
        m_nRunState = state;
        m_nStopTargetId = target;
    }
    UnlockRunState();
    return ok;
}

// Never lowers the state. An equal state may be repeated for the same target or widened to -1:
// with target 3 pending, a request for 5 is refused, while 3 or -1 is accepted. A pending -1
// cannot be narrowed to a single target.
bool TChessProblem::RequestRunState(uint8_t state, int16_t target) {
    LockRunState();
    const uint8_t current = m_nRunState.load();
    const bool refused = current > state || (current == state && target != -1 && target != m_nStopTargetId.load());
    if (!refused) {
        m_nRunState = state;
        m_nStopTargetId = target;
    }
    UnlockRunState();
    return !refused;
}

// Withdraws a hand-over only; a pause or stop that came in meanwhile is kept.
void TChessProblem::ClearMoveRequest() {
    LockRunState();
    if (m_nRunState.load() == RS_HAND_OVER) m_nRunState = RS_RUN;
    UnlockRunState();
}

// Overrides whatever state is set, for target -1. Unlike RequestOutsideStop it leaves the outside
// mark alone, so EnterRunStateAtDriverStart drops this stop unless that mark is already set.
void TChessProblem::RequestStop() {
    LockRunState();
    m_nRunState = RS_STOP;
    m_nStopTargetId = -1;
    UnlockRunState();
}

// The mark alone is not enough, as the stop it came with may have been spent. Takes no lock,
// because EnterRunStateAtDriverStart calls it while holding the lock.
bool TChessProblem::IsOutsideStopPending() const {
    return m_bStoppedFromOutside.load() != 0 && m_nRunState.load() == RS_STOP && m_nStopTargetId.load() == -1;
}

// Mark and state change under one lock, so a driver that starts at this moment sees both or
// neither.
void TChessProblem::RequestOutsideStop() {
    LockRunState();
    m_bStoppedFromOutside = 1;
    m_nRunState = RS_STOP;
    m_nStopTargetId = -1;
    UnlockRunState();
}

// Drops the mark only when no stop for target -1 stands; otherwise a stop still waiting would lose
// its origin and be wiped at the next driver start.
void TChessProblem::ClearAnsweredOutsideStop() {
    LockRunState();
    if (!(m_nRunState.load() == RS_STOP && m_nStopTargetId.load() == -1)) m_bStoppedFromOutside = 0;
    UnlockRunState();
}

// Resets what an earlier run left behind, but a pause or an outside stop requested before the
// driver got going is kept, or the request would be lost.
void TChessProblem::EnterRunStateAtDriverStart() {
    LockRunState();
    if (m_nRunState.load() != RS_PAUSE && !IsOutsideStopPending()) m_nRunState = RS_RUN;
    UnlockRunState();
}

// A stop left standing could end the next solve at its start. Other states are kept, and so is the
// outside mark, which ClearAnsweredOutsideStop can clear afterwards.
void TChessProblem::SpendStopAtSolveEnd() {
    LockRunState();
    if (m_nRunState.load() == RS_STOP) {
        m_nRunState = RS_RUN;
        m_nStopTargetId = -1;
    }
    UnlockRunState();
}

// ---- Progress and bookkeeping ----

void TChessProblem::IncrementProgress() {
    // A mate search from a reached position counts no steps.
    if (m_bDefenceAnalysis || (m_bReachedPosition && m_bReachedPositionSearch)) return;
    // With 20 root moves and 3 rounds the total is 60, so the 15th step shows 25%.
    const uint64_t done = m_nProgressDone.fetch_add(1) + 1;
    const double total = double(m_nRootMoveCount) * double(m_nProgressRounds.load());
    // Before the root driver has set both factors there is no percentage:
    // the division by zero would show the whole run done (100%) at once.
    if (total <= 0) return;
    // Passes beyond the counted rounds (relaxations, re-runs of root moves)
    // would push the share past the whole: the panel and the console line
    // would show a plainly wrong figure such as "130.0%".
    m_fProgressPercent.exchange(float(std::min(double(done) * 100.0 / total, 100.0)));
}

// A new pair adds a round to the total, a repeated pair adds none. The percentage can therefore
// fall: 30 steps of 20 moves are 75% of 2 rounds, but 50% of 3.
void TChessProblem::AddTriedHeuristicCombination(uint32_t heuristics, uint32_t stateWord) {
    std::lock_guard<std::mutex> lock(m_cs);
    if (m_triedHeuristicCombinations.emplace(heuristics, stateWord).second) ++m_nProgressRounds;
}

void TChessProblem::SaveHeuristicSettings(const TChessboard& position) {
    std::lock_guard<std::mutex> lock(g_heuristicSettingsLock);
    // A record of a reached position has source 255, that is -1 as a signed
    // byte, so it never replaces one of the start position.
    const int8_t source = m_bReachedPosition ? -1 : 1;
    // A kept 255 reads as -1 here and 0 means an empty record. A start position (1) thus replaces
    // a reached one (-1), never the reverse; with equal sources only a different placement
    // refills, so the first record of a placement stays.
    const int8_t kept = int8_t(m_keptHeuristicSettings.m_nSource);
    const bool refill = kept == 0 || source > kept ||
                        (source == kept && std::memcmp(m_keptHeuristicSettings.m_aSquares, position.m_aSquares, 64) != 0);
    if (!refill) return;
    m_keptHeuristicSettings.ReadFrom(position, m_bReachedPosition != 0);
}

// A record that WriteTo refuses (taken on another start position) is not
// reported as applied, so the caller chooses the heuristics itself.
bool TChessProblem::ApplyKeptHeuristicSettings(TChessboard& position) const {
    if (m_keptHeuristicSettings.IsEmpty()) return false;
    return m_keptHeuristicSettings.WriteTo(position);
}

// A move already found returns early, so it is neither published twice nor counted towards a stop.
// The lock spans all problems because copies share a slot, and two of them must not write to the
// same index.
void TChessProblem::AddSolution(const TChessMove& move) {
    std::lock_guard<std::mutex> lock(g_solutionLock);
    for (const TChessMove& m : m_foundSolutions.m_moves)
        if (IsSameMove(m, move)) return;
    if (TSolutionSlot* slot = m_pSolutionSlot) {
        // The slot holds 255 moves; its count byte must not wrap.
        const uint8_t index = slot->m_nCount.load();
        // Moves past the 255th are still kept in m_foundSolutions; they are just not published.
        if (index < 255) {
            slot->m_nCount.fetch_add(1);
            slot->m_aMoves[index] = move;
            // Raised only after the move is stored, with release order, so a reader that sees the
            // new count also sees the whole move.
            slot->m_nPublishedCount.fetch_add(1, std::memory_order_release);
        }
    }
    m_foundSolutions.m_moves.push_back(move);

    const size_t n = m_foundSolutions.m_moves.size();
    // Each limit counts different moves: with OF_STOPONDUAL the second distinct solution ends the
    // search.
    const bool stop = ((m_nOptionFlags & OF_STOPONDUAL) && n >= 2) || ((m_nOptionFlags & OF_STOPON3SOL) && n >= 3) ||
                      (m_bStopOn4Sol && n >= 4);
    if (stop) {
        // The stop goes to the problem that the start board names, falling back to this one.
        TChessProblem* owner = (m_pStartPosition && m_pStartPosition->m_pProblem) ? m_pStartPosition->m_pProblem : this;
        // Taken while g_solutionLock is held, so code that holds a run-state lock must not call
        // AddSolution: the opposite order could deadlock.
        owner->LockRunState();
        owner->m_nRunState = RS_STOP;
        owner->m_nStopTargetId = -1;
        owner->UnlockRunState();
    }
}

void TChessProblem::AddSearchPlies(int32_t moves) {
    // One move is two plies: 5 plies and 1 move give 7, while -3 moves would give -1 and are
    // raised to 1. The 64-bit sum keeps extreme counts from overflowing before the clamp.
    const int64_t plies = std::clamp<int64_t>(int64_t(m_shPlies) + 2 * int64_t(moves), 1, 599);
    m_shPlies = uint16_t(plies);
    m_shSearchPlies = m_shPlies;
    if (m_pStartPosition) {
        m_pStartPosition->m_shPliesAtRoot = m_shPlies;
        m_pStartPosition->m_shPliesLeft = m_shPlies;
    }
}

void TChessProblem::SetMoveCount(int32_t moves) {
    // The board holds at most 599 plies; a count from outside stays within.
    m_shPlies = uint16_t(std::clamp<int64_t>(2 * int64_t(moves) - 1, 1, 599));
    m_shSearchPlies = m_shPlies;
}

// ---- Refutations ----

namespace {

int FindMove(const std::vector<TChessMove>& moves, const TChessMove& move) {
    for (size_t i = 0; i < moves.size(); ++i)
        if (IsSameMove(moves[i], move)) return int(i);
    return -1;
}

} // namespace

// A move already listed keeps its place and only has its flag replaced.
void TChessProblem::AddRefutation(const TChessMove& move, bool bFlag) {
    const int i = FindMove(m_refutations, move);
    if (i >= 0) {
        if (size_t(i) < m_refutationFlags.size()) m_refutationFlags[i] = bFlag;
        return;
    }
    // The flags may be fewer than the moves. Padding first puts the new bit beside its move: 3
    // moves with 1 flag become 4 and 4, the gap filled with clear bits.
    m_refutationFlags.resize(m_refutations.size());
    m_refutations.push_back(move);
    m_refutationFlags.push_back(bFlag);
}

bool TChessProblem::RemoveFlaggedRefutation(const TChessMove& move) {
    const int i = FindMove(m_refutations, move);
    // A move without a flag bit counts as unflagged and is left in the list.
    if (i < 0 || size_t(i) >= m_refutationFlags.size() || !m_refutationFlags[i]) return false;
    // Move and bit go at the same index, or the later flags would shift to the wrong moves.
    m_refutations.erase(m_refutations.begin() + i);
    m_refutationFlags.erase(m_refutationFlags.begin() + i);
    return true;
}

void TChessProblem::AddRefutationAtFront(const TChessMove& move) {
    // A known move is not brought to the front; its place and flag stay.
    if (FindMove(m_refutations, move) >= 0) return;
    m_refutations.insert(m_refutations.begin(), move);
    // A clear bit in front keeps bit i beside entry i.
    m_refutationFlags.insert(m_refutationFlags.begin(), false);
}

// ---- Solve preparation ----

void TChessProblem::SetThreadCount(uint8_t wanted) {
    // The high bit of m_nThreads means the problem has no count of its own. With m_nThreads 4 and
    // wanted 8 the result is 4; with the bit set it is 8, and a result of 0 becomes the processor
    // count.
    uint32_t n = (m_nThreads & 0x80) ? wanted : m_nThreads;
    if (n == 0) n = PhysicalCoresCapped();
    // Equal counts do not prove that the board fits: a copied problem keeps its thread slots but
    // has a plain board, which must be rebuilt for two or more threads.
    const bool fits = n < 2 ? !m_bThreadedStart
                            : m_bThreadedStart &&
                                  static_cast<const TThreadedPosition*>(m_pStartPosition)->m_shThreadCount == n;
    if (n == m_nThreadCount && n == m_nThreadSlots && m_pStartPosition && fits) return;

    m_nThreadCount = uint8_t(n);
    // Only the 64 squares are carried over from the old board; the plies are set again from
    // m_shPlies.
    TSquareBytes squares{};
    if (m_pStartPosition) std::memcpy(squares.data(), m_pStartPosition->m_aSquares, 64);
    const uint8_t mode = m_nSolveMode;
    // The old board goes only after the new one is in place: the window may
    // show it (a solving thread prepares its problem while it is displayed).
    TChessboard* const old = m_pStartPosition;
    const bool oldThreaded = m_bThreadedStart;
    BuildStartPosition(uint8_t(n), GetProcessorCount(false, true));
    m_nThreadSlots = uint8_t(n);
    m_pCurrentPosition = m_pStartPosition;
    m_pStartPosition->m_shPliesLeft = m_shPlies;
    m_pStartPosition->m_shPliesAtRoot = m_shPlies;
    std::memcpy(m_pStartPosition->m_aSquares, squares.data(), 64);
    m_nSolveMode = uint8_t(mode | (n > 1 ? SM_THREADED : 0));
    // It pointed into the old board's stack.
    m_pKeyMovePosition = nullptr;
    if (old) {
        // Called while both boards exist, so that the window can move to the new one before the
        // old one is deleted.
        if (m_pfnWindowCallback) m_pfnWindowCallback(this);
        DeleteStartBoard(old, oldThreaded);
    }
}

// May be called repeatedly: it creates only what is absent. The context is owned through the start
// board and freed with it.
void TChessProblem::EnsureSearchContext() {
    if (!m_pProofCounts) m_pProofCounts = std::make_unique<TProofCountTables>();
    if (m_pStartPosition && !m_pStartPosition->m_pContext) {
        m_pStartPosition->m_pContext = new TSearchContext(m_pStartPosition);
        m_pStartPosition->m_pContext->m_pStartBoard = m_pStartPosition;
    }
}

void TChessProblem::ReleaseSearchContext() {
    // The context stays while any other board is the current one. Once released, it is created
    // again by the next PrepareForSolving.
    if (!m_pStartPosition || !m_pStartPosition->m_pContext || m_pCurrentPosition != m_pStartPosition) return;
    m_pStartPosition->FreeSearchContext();
    // It could only point into the freed stack.
    m_pKeyMovePosition = nullptr;
}

// Settings of this solve come before the problem's own, and those before the global ones. The mode
// is settled before SetThreadCount, which may add the threaded bit, and the multithreading levels
// come last because they depend on that bit. The start board may be replaced on the way, so
// callers should use the returned pointer and not an older one.
TChessboard* TChessProblem::PrepareForSolving(uint8_t threadsWanted) {
    EnsureSearchContext();
    m_kingRegionCache.clear();
    m_seaSnakePieces.clear();
    m_seaSnakeMoves.clear();
    if (m_pZugzwangMoves) m_pZugzwangMoves->clear();

    // A negative value means not given. Zero is a real choice and turns the custom scheduler off.
    if (m_pSolveSettings && m_pSolveSettings->m_nSchedulerLevels >= 0) {
        m_nSchedulerLevelsInUse = uint8_t(m_pSolveSettings->m_nSchedulerLevels);
        m_bCustomScheduler = m_pSolveSettings->m_nSchedulerLevels != 0;
    } else {
        m_nSchedulerLevelsInUse = uint8_t(m_shSchedulerLevels >= 0 ? std::min<int>(m_shSchedulerLevels, 255)
                                                                   : std::clamp<int>(SchedulerLevels.load(), 0, 255));
        // Zero levels switch the custom scheduler off; a positive number leaves the flag as it
        // was, unlike the branch above.
        if (m_nSchedulerLevelsInUse == 0) m_bCustomScheduler = 0;
    }

    // Keeps the present mode for this one solve. The bit is used up here, so the next solve goes
    // back to the requested mode.
    if (m_nSolveMode & SM_KEEP_ONCE) {
        m_nSolveMode &= uint8_t(~SM_KEEP_ONCE);
    } else {
        m_nSolveMode = m_nSolveModeRequest;
        if (m_nSolveMode == 0) m_nSolveMode = (m_nThreadsRequested > 1 || GetProcessorCount(false, true) > 1) ? 5 : 1;
        if (m_nOptionFlags & OF_ALLSOLUTIONS) {
            // The option turns 5 into 6 and 1 into 2; any other requested mode is left as it is.
            if (m_nSolveMode == 5) m_nSolveMode = 6;
            else if (m_nSolveMode == 1) m_nSolveMode = 2;
        }
    }

    uint8_t wanted;
    if (m_pSolveSettings && m_pSolveSettings->m_nThreadValue > 0) {
        int64_t value = m_pSolveSettings->m_nThreadValue;
        // The largest value stands for all processors. The value is then halved: 16 gives 8
        // threads, and 1 gives 0, which SetThreadCount treats as no wish. A count set in the
        // problem itself still wins there.
        if (value == std::numeric_limits<int64_t>::max()) value = GetProcessorCount(true, true);
        wanted = uint8_t(std::min<int64_t>(value / 2, 255));
    } else if (threadsWanted != 0) {
        // A count asked for by the caller marks the mode as threaded, even when it is 1.
        m_nSolveMode |= SM_THREADED;
        wanted = threadsWanted;
    } else {
        wanted = m_nThreadsRequested;
    }
    SetThreadCount(wanted);

    if (m_nSolveMode & SM_THREADED) {
        if (m_pSolveSettings && m_pSolveSettings->m_nMultithreadingLevels >= 0)
            m_nMultithreadingLevels = uint8_t(m_pSolveSettings->m_nMultithreadingLevels);
        else if (!(m_nThreadLevels & 0x80))
            m_nMultithreadingLevels = m_nThreadLevels;
        else
            m_nMultithreadingLevels = MultithreadingLevels.load();
    }

    // The context can survive from an earlier solve, whose mark must not pass for an analysis of
    // this one.
    if (m_pStartPosition->m_pContext) m_pStartPosition->m_pContext->m_bBlockedFiguresAnalysed = 0;
    return m_pStartPosition;
}

// ---- Known compositions ----

bool TChessProblem::HasPredefinedData() const {
    if (!m_pStartPosition) return false;
    return ::HasPredefinedSettings(ToFENString(*m_pStartPosition, true));
}

// Returns the number of main lines added; indication lists and position hints are added without
// being counted.
size_t TChessProblem::ApplyPredefinedSortIndications() {
    size_t variants = 0;
    try {
        // Without a position there is no placement to look up.
        if (!m_pStartPosition) return 0;
        const std::string key = ToFENString(*m_pStartPosition, true);
        if (const auto* lines = FindPredefinedMainLines(key)) {
            // A list's number is skipped too: Variant<n> counts every text.
            size_t n = 0;
            for (const std::string& text : *lines) {
                // A comma marks a list of indications; a text without one is a single main line.
                if (text.find(',') != std::string::npos) {
                    ParseSortIndications(m_activeSortIndications, text);
                } else {
                    // The number is the text's place in the list: a main line that follows one
                    // indication list becomes Variant1, not Variant0.
                    const std::wstring line = L"{Variant" + std::to_wstring(n) + L"}" +
                                              Utf8ToWide(StripMoveNumbers(text));
                    TProblemVariant variant;
                    ParseProblemVariant(variant, line, false);
                    m_activeSortIndications.AddVariant(variant);
                    ++variants;
                }
                ++n;
            }
        }
        if (const auto* hints = FindPredefinedPositionHints(key)) {
            for (const auto& [pattern, move] : *hints) {
                // Started as an item of an indication text is.
                TSortIndication item;
                item.m_nFromText = 1;
                ParseSortIndication(item, move);
                item.m_sPositionText = pattern;
                m_activeSortIndications.Add(item);
            }
        }
    } catch (...) {
        // A failure does not end the solve: what was added before it stays in use, and the count
        // so far is returned.
        WindowHost().ShowInformation(L"Error in predefined sort indications.",
                                     BoxCaption(TBoxKind::Error, LanguageId.load()));
    }
    return variants;
}

// ---- Heuristic containers ----

bool TChessProblem::IsZugzwangMoveListed(const TChessMove& move) const {
    return m_pZugzwangMoves && m_pZugzwangMoves->count(move) != 0;
}

bool TChessProblem::HasZugzwangPassListed() const {
    if (!m_pZugzwangMoves) return false;
    // A pass is stored as a move whose from and to squares are equal. The square is not known in
    // advance, so the map is scanned instead of looked up.
    for (const auto& entry : *m_pZugzwangMoves)
        if (entry.first.m_nFrom == entry.first.m_nTo) return true;
    return false;
}

const std::vector<TSortIndication>* TChessProblem::FindMoveIndications(int16_t moveNumber) const {
    // The `::` selects the free function; without it the name would mean this method.
    return ::FindMoveIndications(m_activeSortIndications, moveNumber);
}
