/*
 * Runs candidate moves of a search node on threads of their own and shares time among them, so
 * that as a rule one candidate of a record runs while its others are paused. LaunchCandidate
 * clones the searching thread's state into a slot, SelectNextCandidate picks a slot,
 * WaitForCandidate gives it one time quantum, and PublishResult stores the outcome which that wait
 * returns. Pauses and aborts are request values in each worker's context, and they cascade to the
 * records opened deeper in the tree. Where g_csScheduler is needed together with a record's own
 * locks, it is taken first. The destructor cancels, waits until no thread is live and then frees
 * the workers.
 */
#include "solver/thread_scheduler.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <iterator>
#include <new>
#include <thread>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "platform/ticks.h"

// Counts the candidate threads of all records together. LaunchCandidate raises it before a thread
// starts and compares it with the cap, so an attempt that yields no thread has to lower it again.
std::atomic<uint32_t> g_nLiveSchedulerThreads{0};

namespace {
// UINT32_MAX means that the solve sets no limit of its own, because GetSchedulerThreadCap takes
// the smaller of two values.
std::atomic<uint32_t> g_nSolveSchedulerThreadCap{UINT32_MAX};
}

// Zero solving threads lifts the limit. Any other count gives a multiple of itself, but not less
// than the floor.
void SetSchedulerThreadsForSolvingThreads(uint32_t threads) {
    if (threads == 0) {
        g_nSolveSchedulerThreadCap.store(UINT32_MAX);
        return;
    }
    // The product is formed in 64 bits: in 32 bits a large thread count could wrap round to a
    // small cap. The next step clamps it back into range.
    const uint64_t cap = std::max<uint64_t>(kSchedulerThreadsFloor, uint64_t(threads) * kSchedulerThreadsPerThread);
    g_nSolveSchedulerThreadCap.store(uint32_t(std::min<uint64_t>(cap, UINT32_MAX)));
}

uint32_t GetSchedulerThreadCap() { return std::min(SchedulerThreadCap.load(), g_nSolveSchedulerThreadCap.load()); }
// Recursive because a cascade enters it again on the same thread: SetPaused calls SetSlotPaused,
// which calls SetPaused on a deeper record. Code that must let other threads in has to hold it
// just once, since one unlock of a nested hold releases nothing.
std::recursive_mutex g_csScheduler;
std::atomic<TProgressContextSwap> g_pfnProgressContextSwap{nullptr};

namespace {

// Base quantum A, later-candidate code B and multiplier C by j (0 at the
// deepest scheduler level).
constexpr int kQuantumA[9] = {3, 5, 11, 17, 21, 25, 35, 55, 83};
// Positive codes are seconds, multiplied by C for leading checks and hinted slots. The codes 0 and
// -1 are not durations: QuantumWaitMs turns them into 300 ms and 100 ms.
constexpr int kQuantumB[9] = {-1, 0, 1, 2, 3, 5, 8, 13, 21};
constexpr int kQuantumC[9] = {10, 7, 3, 2, 2, 2, 2, 2, 2};
constexpr int kBeyondLevelsQuantum = 6;
constexpr int kTryLockSpins = 4000;
constexpr int kAssignTries = 100;

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A positive quantum is in seconds, so 3 gives 3000 ms; 0 and negative codes stand for the two
// waits shorter than a second.
uint32_t QuantumWaitMs(int q) { return q > 0 ? uint32_t(q) * 1000u : q == 0 ? 300u : 100u; }
// The weight counts tenths of a second of the matching wait: 3 gives 3000 ms and weight 30, 0
// gives 300 ms and 3, -1 gives 100 ms and 1. The two functions must change together, or
// SelectNextCandidate compares unlike amounts.
uint32_t QuantumWeight(int q) { return q > 0 ? uint32_t(q) * 10u : q == 0 ? 3u : 1u; }

// A stop, an abandon request or a hand-over above the whole problem aimed at
// the thread: its searches must leave.
bool IsStopAimedAt(TChessProblem* problem, const TSearchContext& context, int16_t threadId) {
    // A request of 2 or more means leave, while 1 is a mere pause. This test comes first since it
    // needs neither a problem nor its lock.
    if (LoadPauseRequest(context) >= 2) return true;
    if (!problem || problem->m_nRunState.load(std::memory_order_acquire) < RS_HAND_OVER) return false;
    // The unlocked read above just spares the lock in the usual case. State, target and move
    // number belong together, so they are read again under the lock before anything is decided. A
    // target of -1 addresses every thread.
    problem->LockRunState();
    const uint8_t state = problem->m_nRunState.load();
    const int16_t target = problem->m_nStopTargetId.load();
    const bool stop = state >= RS_HAND_OVER && (target == -1 || target == threadId) &&
                      (state >= RS_STOP || int(problem->m_shPlies) < int(problem->m_shHandOverMoveNumber));
    problem->UnlockRunState();
    return stop;
}

} // namespace

// Steps down one level on the Windows thread priority scale, whose values are not contiguous, so
// subtracting one would not do. Applied twice, as LaunchCandidate does, 0 becomes -1 and then -2,
// and 15 becomes 2 and then 1. Values outside the scale come back unchanged.
int32_t LowerThreadPriority(int32_t priority) {
    switch (priority) {
    case 0: return -1;    // normal -> below normal
    case 1: return 0;     // above normal -> normal
    case 2: return 1;     // highest -> above normal
    case 15: return 2;    // time critical -> highest
    case -1: return -2;   // below normal -> lowest
    case -2: return -15;  // lowest -> idle
    case -15: return -15; // idle stays
    default: return priority;
    }
}

// ---- Construction and destruction ----

TSchedulerRecord* TSchedulerRecord::Construct(TChessboard& position, TSchedulerRecord* pParent, uint8_t levelHint) {
    // Returns null when memory is short. The parent learns of the record only after Initialise,
    // because from then on a pause running on another thread can reach it through the child set.
    TSchedulerRecord* record = new (std::nothrow) TSchedulerRecord;
    if (!record) return nullptr;
    record->Initialise(position, pParent, levelHint);
    if (pParent) record->RegisterChild();
    return record;
}

TSchedulerRecord* TSchedulerRecord::ConstructWithBound(TChessboard& position, TSchedulerRecord* pParent,
                                                       uint8_t levelHint, uint8_t bound) {
    TSchedulerRecord* record = Construct(position, pParent, levelHint);
    if (record) {
        // These two are set after Initialise, which resets the bound and derives the weighing flag
        // from the depth. The bound widens the turns of the first slots below the scheduler
        // levels, and weighing is switched on whatever the depth.
        record->m_nBound = bound;
        record->m_bWeighTimes = 1;
    }
    return record;
}

void TSchedulerRecord::Initialise(TChessboard& position, TSchedulerRecord* pParent, uint8_t levelHint) {
    m_bCancelled = 0;
    m_bPaused = 0;
    m_bPauseBusy = 0;
    m_nCandidateCount = 0;
    m_nLastLaunchedSlot = 0;
    m_nMateSlotPlusOne = 0;
    m_nBound = 0;
    m_nLeadingCheckCount = 0;
    m_pParent = pParent;
    m_pPosition = &position;
    m_shPliesLeft = position.m_shPliesLeft;
    m_shPliesAtRoot = position.m_shPliesAtRoot;
    const TChessProblem* problem = position.m_pProblem;
    // The level counts are copied once, so the quanta of this record stay consistent even if the
    // problem's values change while it lives.
    m_nSchedulerLevels = problem ? problem->m_nSchedulerLevelsInUse.load() : 0;
    m_nMultithreadingLevels = problem ? problem->m_nMultithreadingLevels.load() : 0;
    const int played = int(m_shPliesAtRoot) - int(m_shPliesLeft);
    const int ml = m_nMultithreadingLevels, sl = m_nSchedulerLevels;
    // Weighing applies within the scheduler's band of plies, two plies to a level. With one
    // multithreading level and two scheduler levels the test is 0 < played <= 4, so the node must
    // lie one to four plies below the root.
    m_bWeighTimes = (2 * ml - 2 < played && played <= 2 * (ml + sl) - 2) ? 1 : 0;
    m_nLevelHint = levelHint;
    const uint64_t t = TickCount64();
    // Pause and resume stamps start as equal pairs, newest first and half a second old. A later
    // wait therefore starts after them, and GetActiveTimeSince sees a tie, which it settles by the
    // worker's pause request.
    for (int i = 0; i < 8; ++i) m_aPauseTimes[i] = m_aResumeTimes[i] = t - 500 - uint64_t(i);
    for (int s = 0; s < kSchedulerSlots; ++s) {
        m_aWorker[s] = nullptr;
        m_aThread[s] = nullptr;
        m_aFinishedEvent[s].reset();
        m_aSourcePosition[s] = m_aSlotPosition[s] = nullptr;
        // Marks the slot as holding no thread, which is what makes AbortCandidates pass over it.
        // LaunchCandidate clears the mark once it has a handle.
        m_aNotLaunched[s].store(1, std::memory_order_relaxed);
        m_aSlotPaused[s].store(0, std::memory_order_relaxed);
        m_aFinished[s].store(0, std::memory_order_relaxed);
        m_aPausedBeforeRecordPause[s] = 0;
        m_aResult[s].store(kSlotRunning, std::memory_order_relaxed);
        m_aWeight[s] = 0;
        m_aDepth[s].store(0, std::memory_order_relaxed);
    }
    m_awaitedSlots.reset();
}

void TSchedulerRecord::RegisterChild() {
    for (;;) {
        // Inserting may run out of memory. A record missing from the set would miss its parent's
        // pauses, so the insertion is repeated until it succeeds. The lock is released before the
        // yield, so other threads can use the set in between.
        try {
            std::lock_guard<std::mutex> lock(m_pParent->m_csChildren);
            m_pParent->m_children.insert(this);
            return;
        } catch (const std::bad_alloc&) {
            std::this_thread::yield();
        }
    }
}

TSchedulerRecord::~TSchedulerRecord() {
    // Set before any lock is taken, so that a launch waiting in its pause loop or a cascade
    // spinning on a worker's lock gives up instead of holding this thread back.
    m_bCancelled = 1;
    TSearchContext* context = m_pPosition ? m_pPosition->m_pContext : nullptr;
    {
        // Under the scheduler lock no cascade is half-way through this record,
        // and none can reach it afterwards through the map or the child set.
        std::lock_guard<std::recursive_mutex> scheduler(g_csScheduler);
        if (context) {
            std::lock_guard<std::mutex> lock(context->m_csSchedulerRecords);
            // The key is the plies left with the lowest bit set, so 6 and 7 share key 7. The entry
            // may belong to another record with the same key, hence the comparison before erasing.
            auto it = context->m_schedulerRecords.find(uint16_t(m_shPliesLeft | 1));
            if (it != context->m_schedulerRecords.end() && it->second == this) context->m_schedulerRecords.erase(it);
        }
        if (m_pParent) {
            std::lock_guard<std::mutex> lock(m_pParent->m_csChildren);
            m_pParent->m_children.erase(this);
        }
    }
    while (m_bPauseBusy.load(std::memory_order_acquire)) std::this_thread::yield();
    // The workers' memory is used by their threads, so nothing is freed until the live count is
    // zero. The finished events alone do not settle that, and the abort is repeated while the
    // count stays above zero.
    AbortCandidates(true);
    while (m_nLiveThreads.load(std::memory_order_acquire) != 0) {
        SleepMs(1);
        if (m_nLiveThreads.load(std::memory_order_acquire) != 0) AbortCandidates(true);
    }
    for (int s = 0; s < kSchedulerSlots; ++s) {
        if (m_aThread[s]) ReleaseSchedulerThreadHandle(m_aThread[s]);
        m_aThread[s] = nullptr;
        m_aFinishedEvent[s].reset();
        // Some slots still hold a worker though no thread ran for them, after a launch that was
        // cancelled or got no handle. They are freed here as well.
        if (m_aWorker[s]) FreeWorker(s);
    }
}

// Destroys the worker's board and context; the thread must have stopped using both. The slot's
// pointers are cleared first, so code that tests them for null finds the slot empty. Result, depth
// and finished flag stay readable.
void TSchedulerRecord::FreeWorker(int slot) {
    TChessboard* worker = m_aWorker[slot];
    m_aWorker[slot] = nullptr;
    m_aSlotPosition[slot] = nullptr;
    // The hook is called while the worker's context still exists, and it receives the context of
    // the launching position, or null, as the second argument.
    if (TProgressContextSwap swap = g_pfnProgressContextSwap.load()) {
        const TChessboard* source = m_aSourcePosition[slot];
        swap(worker->m_pContext, source ? source->m_pContext : nullptr);
    }
    TSearchContext::DestroyThreadData(*worker->m_pContext);
    delete worker->m_pContext;
    delete worker;
}

void TSchedulerRecord::ReleaseFinishedWorkers() {
    // Every other thread reaches a record's workers under the scheduler lock
    // (pauses, resumes, aborts); the candidate thread's last touch of its
    // worker comes before it signals the finished event.
    std::lock_guard<std::recursive_mutex> scheduler(g_csScheduler);
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    // Both the flag and the event are required. TakeHandOver sets the flag for a candidate whose
    // thread is still running, and freeing that worker on the flag alone would pull the memory
    // from under it.
    for (int s = 0; s < kSchedulerSlots; ++s)
        if (m_aWorker[s] && m_aFinished[s].load(std::memory_order_acquire) && m_aFinishedEvent[s] &&
            m_aFinishedEvent[s]->IsSet())
            FreeWorker(s);
}

// ---- Slots ----

int TSchedulerRecord::FindFirstRunningSlot() {
    // With no live thread the scan is skipped. The result is -1 when nothing runs.
    if (m_nLiveThreads.load(std::memory_order_acquire) == 0) return -1;
    for (int s = 0; s < kSchedulerSlots; ++s)
        if (IsRunning(s)) return s;
    return -1;
}

bool TSchedulerRecord::IsAnotherRunningUnpaused(int slot) const {
    const int count = m_nCandidateCount.load(std::memory_order_acquire);
    for (int s = 0; s < count; ++s)
        if (s != slot && IsRunningUnpaused(s)) return true;
    return false;
}

// The quantum of a node's leading candidate, by level. With one multithreading level, three
// scheduler levels and four plies played, m is (4 - 2 + 2) / 2 = 2, the index is 3 - 2 = 1 and the
// result is 5. At eight plies m is 4, past the levels, and the result is 6.
int TSchedulerRecord::GetBaseQuantum() const {
    const int played = int(m_shPliesAtRoot) - int(m_shPliesLeft);
    const int m = (played - 2 * int(m_nMultithreadingLevels) + 2) / 2;
    if (m > int(m_nSchedulerLevels)) return kBeyondLevelsQuantum;
    return kQuantumA[std::clamp(int(m_nSchedulerLevels) - m, 0, 8)];
}

// Gives the first slot still running the full quantum and later slots a shorter one. At table
// index 3 these are 17 seconds for the first, 2 for an ordinary later slot and 2 * 2 = 4 for a
// leading check or a hinted slot.
int TSchedulerRecord::GetTimeQuantum(uint8_t slot) {
    const int played = int(m_shPliesAtRoot) - int(m_shPliesLeft);
    const int m = (played - 2 * int(m_nMultithreadingLevels) + 2) / 2;
    const int live = m_nLiveThreads.load(std::memory_order_acquire);
    int a, b, c;
    if (m > int(m_nSchedulerLevels)) {
        a = kBeyondLevelsQuantum;
        c = 1;
        // Past the scheduler levels, slots under the bound get 2 seconds and the others get code
        // -1, which is 100 ms, as long as several threads are live.
        b = (slot < m_nBound || live <= 1) ? 2 : -1;
    } else {
        const int j = std::clamp(int(m_nSchedulerLevels) - m, 0, 8);
        a = kQuantumA[j];
        b = kQuantumB[j];
        c = kQuantumC[j];
    }
    bool earlierRunning = false;
    for (int s = 0; s < slot && !earlierRunning; ++s) earlierRunning = IsRunning(s);
    if (live == 1 || slot == 0 || !earlierRunning) return a;
    if (slot >= m_nLeadingCheckCount && slot >= m_nLevelHint) return b;
    // For favoured slots the special codes become whole seconds: 0 gives 2 and -1 gives 1, where
    // an ordinary slot would wait 300 ms or 100 ms.
    return b > 0 ? c * b : b == 0 ? 2 : 1;
}

// In each ancestor the slots are walked up to the first running one; a paused slot met on the way,
// that one included, means this line is not having its turn. A record without a parent is on the
// active path. LaunchCandidate uses this to choose the priority of slot 0.
bool TSchedulerRecord::IsOnActivePath() {
    for (const TSchedulerRecord* a = m_pParent; a; a = a->m_pParent) {
        const int count = a->m_nCandidateCount.load(std::memory_order_acquire);
        for (int s = 0; s < count; ++s) {
            if (a->m_aSlotPaused[s].load(std::memory_order_acquire)) return false;
            if (a->IsRunning(s)) break;
        }
    }
    return true;
}

namespace {
// The root position of the thread that searches the candidate (the context's
// m_pThreadRoot, derived here rather than stored): the worker is cloned from
// its context, whose stack holds the candidate's line. A split
// worker's m_pRootBoard is the solve root, which the spawning thread's
// context owns; a clone of that context would search that thread's stale
// positions in the candidate's place.
const TChessboard* ThreadRootOf(const TChessboard& candidatePosition) {
    const TSearchContext* own = candidatePosition.m_pContext;
    if (!own) return nullptr;
    // A board is accepted only if it points back to this context, which rules out a root owned by
    // another thread. With no match the caller gets null and launches nothing.
    for (const TChessboard* root : {own->m_pStartBoard, own->m_pRootBoard})
        if (root && root->m_pContext == own) return root;
    return nullptr;
}
} // namespace

TChessboard* TSchedulerRecord::CreateCandidateWorker(const TChessboard& sourceRoot, bool bFirstSlot) {
    TSearchContext* source = sourceRoot.m_pContext;
    if (!source) return nullptr;
    TChessboard* worker = new (std::nothrow) TChessboard();
    if (!worker) return nullptr;
    TSearchContext* clone = nullptr;
    try {
        // Cloning may throw. The new board is deleted here, so a failure reaches LaunchCandidate
        // as a plain null.
        clone = source->Clone(worker);
    } catch (...) {
        delete worker;
        return nullptr;
    }
    std::memcpy(static_cast<void*>(worker), static_cast<const void*>(&sourceRoot), sizeof(TChessboard));
    // The byte copy has just brought over the source's context pointer. It must be replaced before
    // the board is used, or the worker would search on, and later delete, the launching thread's
    // context.
    worker->m_pContext = clone;
    clone->m_shLaunchingNodePlies = m_shPliesLeft;
    clone->m_bFirstCandidateWorker = bFirstSlot ? 1 : 0;
    clone->m_pParentThreadData = source;
    clone->m_pParentBoardStack = source->m_aBoardStack;
    clone->m_shWorkerLevel = m_shPliesLeft; // the log file stays the launching thread's
    clone->m_bStopIssued = 0;
    clone->m_nAbortCount = 0;
    // Entries above the thread's root are never the search's.
    const int p = sourceRoot.m_shPliesLeft;
    for (int k = p + 1; k < kBoardStackSize; ++k) {
        source->m_aMoveCountByPly[k] = 0;
        source->m_apMoveListByPly[k] = nullptr;
    }
    return worker;
}

// Starts a thread for one candidate and returns its handle, or null if none was started. It first
// waits out any pause, so the caller must not hold the scheduler lock: the sleeps below release it
// once, which lets the resume they wait for go through.
TSchedulerThreadHandle* TSchedulerRecord::LaunchCandidate(TChessboard& candidatePosition, uint8_t slot,
                                                          uint8_t candidateCount) {
    if (g_nLiveSchedulerThreads.load(std::memory_order_acquire) >= GetSchedulerThreadCap()) return nullptr;
    TSearchContext& node = *m_pPosition->m_pContext;
    TChessProblem* problem = m_pPosition->m_pProblem;

    std::unique_lock<std::recursive_mutex> lock(g_csScheduler);
    for (;;) {
        if (m_bCancelled.load()) return nullptr;
        if (m_bPauseBusy.load()) {
            lock.unlock();
            SleepMs(1);
            lock.lock();
            continue;
        }
        const uint8_t pause = LoadPauseRequest(node);
        if (pause != 0 || m_bPaused.load()) {
            // A pause is waited out, but a stop or an abort ends the launch at once; the node
            // would otherwise sleep here until a resume that need not come.
            if (m_bCancelled.load() || pause >= 2 || IsStopAimedAt(problem, node, int16_t(node.m_nThreadId)))
                return nullptr;
            lock.unlock();
            SleepMs(10);
            lock.lock();
            continue;
        }
        break;
    }

    // The run of leading double or discovered checks.
    if (slot == m_nLeadingCheckCount) {
        const bool whiteToMove = (candidatePosition.m_shPliesLeft & 1) != 0;
        const uint8_t checker = whiteToMove ? candidatePosition.m_nWhiteChecker : candidatePosition.m_nBlackChecker;
        if (checker == 64) {
            ++m_nLeadingCheckCount;
        } else if (checker < 64) {
            const uint8_t king =
                whiteToMove ? candidatePosition.WhiteKingSquare() : candidatePosition.BlackKingSquare();
            // A check given by the moved piece itself ends the run; it counts when the piece on
            // the target square does not attack the king, so that the check comes from elsewhere.
            if (!candidatePosition.DoesPieceAttackSquare(king, candidatePosition.m_move.m_nTo)) ++m_nLeadingCheckCount;
        }
    }

    const TChessboard* threadRoot = ThreadRootOf(candidatePosition);
    // The slot's position lies one entry above the candidate's plies in the worker's stack, so
    // that index has to exist there too.
    if (!threadRoot || candidatePosition.m_shPliesLeft + 1 >= kBoardStackSize) return nullptr;
    TChessboard* worker = CreateCandidateWorker(*threadRoot, slot == 0);
    if (!worker) return nullptr;
    m_aWorker[slot] = worker;
    m_aSlotPosition[slot] = &worker->m_pContext->m_aBoardStack[candidatePosition.m_shPliesLeft + 1];
    m_aSourcePosition[slot] = &candidatePosition;
    // Cancelling takes no lock, so it can happen while the worker is being built. The worker stays
    // in its slot for the destructor to free.
    if (m_bCancelled.load()) return nullptr;

    // Counted before the thread exists: if it were counted afterwards, the destructor could see
    // zero and free a worker already in use.
    m_nLiveThreads.fetch_add(1, std::memory_order_acq_rel);
    g_nLiveSchedulerThreads.fetch_add(1, std::memory_order_acq_rel);
    m_nLastLaunchedSlot = slot;
    m_aThread[slot] = nullptr;
    m_nCandidateCount.store(candidateCount, std::memory_order_release);

    const int32_t problemPriority = problem ? problem->m_nWorkerPriority : 0;
    // The first candidate on the active path runs at the problem's priority. Others run two steps
    // lower, for instance at -2 when the problem has 0.
    const int32_t priority = (slot == 0 && IsOnActivePath())
                                 ? problemPriority
                                 : LowerThreadPriority(LowerThreadPriority(problemPriority));

    // Not retried forever: under a lasting memory shortage the loop would hold
    // the scheduler lock until the user stops, and every other launch, pause
    // and resume would hang behind it. After the last try the node searches
    // the candidate itself.
    TSchedulerThreadHandle* handle = nullptr;
    for (int tries = 0; tries < kAssignTries; ++tries) {
        try {
            handle = AssignCandidateThread(candidatePosition, slot, candidateCount, priority);
            break;
        } catch (...) {
            // A stop aimed at all threads ends the retries and passes the exception on. Otherwise
            // the next try follows after a millisecond, up to kAssignTries times.
            if (problem && problem->m_nRunState.load() == RS_STOP && problem->m_nStopTargetId.load() == -1) {
                // The counts raised above must come down with the exception,
                // or the record's destructor waits for a thread that never ran.
                m_nLiveThreads.fetch_sub(1, std::memory_order_acq_rel);
                g_nLiveSchedulerThreads.fetch_sub(1, std::memory_order_acq_rel);
                throw;
            }
            SleepMs(1);
        }
    }
    if (handle) {
        m_aThread[slot] = handle;
        // Cleared while the scheduler lock is still held, so an abort, which walks the slots under
        // the same lock, finds the launch either not begun or complete.
        m_aNotLaunched[slot].store(0, std::memory_order_release);
    } else {
        m_nLiveThreads.fetch_sub(1, std::memory_order_acq_rel);
        g_nLiveSchedulerThreads.fetch_sub(1, std::memory_order_acq_rel);
    }
    return handle;
}

// ---- Waiting ----

bool TSchedulerRecord::IsStopRequested() {
    if (m_bCancelled.load()) return true;
    const TSearchContext& node = *m_pPosition->m_pContext;
    return IsStopAimedAt(m_pPosition->m_pProblem, node, int16_t(node.m_nThreadId));
}

// A stop may be aimed at the candidate's thread or at the node's own; either one ends the wait for
// the slot.
bool TSchedulerRecord::IsSlotStopRequested(uint8_t slot) {
    TChessProblem* problem = m_pPosition->m_pProblem;
    if (const TChessboard* worker = m_aWorker[slot]) {
        const TSearchContext& w = *worker->m_pContext;
        if (IsStopAimedAt(problem, w, int16_t(w.m_nThreadId))) return true;
    }
    const TSearchContext& node = *m_pPosition->m_pContext;
    return IsStopAimedAt(problem, node, int16_t(node.m_nThreadId));
}

// A stop opens the gate even during a pause, since a thread sleeping at the gate would otherwise
// not notice that it has to leave.
bool TSchedulerRecord::IsPauseGateClosed(uint8_t slot) {
    return (m_bPaused.load() || LoadPauseRequest(*m_pPosition->m_pContext) == 1) && !IsSlotStopRequested(slot);
}

// Tells how much of the time since t0 the record was not paused, so that a pause does not eat into
// a candidate's quantum. The stamps come from SetPaused and are copied under its lock to get a
// matching set.
uint64_t TSchedulerRecord::GetActiveTimeSince(uint64_t t0, uint64_t ms, uint8_t workerPauseByte) {
    uint64_t pauses[9], resumes[9];
    {
        std::lock_guard<std::recursive_mutex> lock(g_csScheduler);
        std::memcpy(pauses, m_aPauseTimes, sizeof(pauses));
        std::memcpy(resumes, m_aResumeTimes, sizeof(resumes));
    }
    const bool running = resumes[0] > pauses[0] || (resumes[0] == pauses[0] && workerPauseByte == 0);
    if (resumes[0] <= t0) {
        // No pause since t0: the wait that just timed out counts in full.
        if (running) return ms;
        if (resumes[0] == pauses[0] && workerPauseByte != 0) return 0;
        // Paused since: a pause before t0 wraps to a used-up quantum.
        return uint64_t(uint32_t(pauses[0] - t0));
    }
    const uint64_t now = TickCount64();
    uint64_t total = 0;
    // Goes back from the newest running stretch to the one containing t0. With t0 = 1000, a pause
    // at 3000, a resume at 5000 and now = 6000, it adds 1000 and then 2000, giving 3000.
    for (int i = 0; i < 9; ++i) {
        const uint64_t start = resumes[i];
        uint64_t end;
        if (running)
            end = i == 0 ? now : pauses[i - 1];
        else
            end = pauses[i];
        const uint64_t from = std::max(start, t0);
        if (end > from) total += end - from;
        if (start <= t0) break;
    }
    return total;
}

void TSchedulerRecord::TakeHandOver(uint8_t slot) {
    TChessProblem* problem = m_pPosition->m_pProblem;
    if (!problem || problem->m_nRunState.load(std::memory_order_acquire) != RS_HAND_OVER) return;
    const TChessboard* slotPosition = m_aSlotPosition[slot];
    // -2 differs from the target -1, and here it means that the slot has no worker.
    const int16_t workerId = m_aWorker[slot] ? int16_t(m_aWorker[slot]->m_pContext->m_nThreadId) : int16_t(-2);
    problem->LockRunState();
    const int16_t target = problem->m_nStopTargetId.load();
    if (problem->m_nRunState.load() == RS_HAND_OVER && (target == -1 || target == workerId) && slotPosition &&
        int(problem->m_shHandOverMoveNumber) == int(slotPosition->m_shPliesLeft | 1)) {
        // A result that is already there stands. Otherwise -1 is stored before the flag, because
        // readers take the flag as proof that the result is ready.
        if (!m_aFinished[slot].load(std::memory_order_acquire)) {
            m_aResult[slot].store(-1, std::memory_order_release);
            m_aFinished[slot].store(1, std::memory_order_release);
        }
        // Putting back the saved state and target uses up the request, so the searches above this
        // node do not leave as well.
        problem->m_nRunState = problem->m_nSavedRunState;
        problem->m_nStopTargetId = problem->m_nSavedStopTargetId;
    }
    problem->UnlockRunState();
}

// Gives the slot one quantum and returns its result, or kSlotRunning if the time ran out first. In
// that case the candidate is left paused, its weight has grown and the slot stays marked as
// awaited, so SelectNextCandidate hands it back first should it be finished by then.
int8_t TSchedulerRecord::WaitForCandidate(uint8_t slot) {
    // Finished candidates give their contexts back now. Held until the record
    // ends, each keeps some 96 KB (its context and 600-position stack): up to
    // 248 a record and 12 records a thread, near 285 MB a solving thread, so a
    // solve on many cores would exhaust the memory and the process be killed.
    ReleaseFinishedWorkers();
    if (m_aFinished[slot].load(std::memory_order_acquire)) return m_aResult[slot].load(std::memory_order_acquire);
    m_awaitedSlots.set(slot);
    const TSchedulerEventPtr event = m_aFinishedEvent[slot];
    // A slot that was never launched has no event to wait on.
    if (!event) return m_aResult[slot].load(std::memory_order_acquire);

    int q;
    // Brings the slot to a running state. SetSlotPaused refuses to resume it beside another
    // running candidate, so the others are paused first. The gate is tested again under the lock,
    // because a pause of the whole record may have arrived in between.
    for (;;) {
        while (IsPauseGateClosed(slot)) SleepMs(10);
        q = GetTimeQuantum(slot);
        if (!m_aSlotPaused[slot].load(std::memory_order_acquire)) break;
        if (IsAnotherRunningUnpaused(slot)) PauseRunningCandidates();
        std::lock_guard<std::recursive_mutex> lock(g_csScheduler);
        if (IsPauseGateClosed(slot)) continue;
        SetSlotPaused(slot, false, false);
        break;
    }

    uint64_t ms = QuantumWaitMs(q);
    uint64_t t0 = TickCount64();
    bool signalled = event->WaitFor(uint32_t(ms));
    const TSearchContext* worker = m_aWorker[slot] ? m_aWorker[slot]->m_pContext : nullptr;
    while (!signalled && m_aResult[slot].load(std::memory_order_acquire) == kSlotRunning) {
        const uint64_t e = GetActiveTimeSince(t0, ms, worker ? LoadPauseRequest(*worker) : 0);
        while (m_bPaused.load() && !IsSlotStopRequested(slot)) SleepMs(10);
        // Up to 30 ms short counts as used up, which avoids another tiny wait. If a 3000 ms
        // quantum was paused for 1000 ms, e is about 2000, and the loop waits the remaining 1000.
        if (e + 30 >= ms) {
            // The quantum is used up: the candidate waits for its next turn.
            SetSlotPaused(slot, true, false);
            m_aWeight[slot] += QuantumWeight(q);
            // The candidate may have ended while it was being paused; its result is then returned
            // now and not at its next turn.
            if (m_aResult[slot].load(std::memory_order_acquire) != kSlotRunning) break;
            if (IsAnotherRunningUnpaused(slot)) PauseRunningCandidates();
            TakeHandOver(slot);
            return kSlotRunning;
        }
        ms -= e;
        bool changed = false;
        while (m_bPaused.load()) {
            if (IsSlotStopRequested(slot)) break;
            SleepMs(10);
            if (m_aResult[slot].load(std::memory_order_acquire) != kSlotRunning) {
                changed = true;
                break;
            }
        }
        if (changed) break;
        // The clock restarts after the pause is over, and ms holds just the unused part, so
        // earlier active time is not counted twice.
        t0 = TickCount64();
        signalled = event->WaitFor(uint32_t(ms));
    }
    // The result is stored before the finished flag; the flag follows shortly.
    while (!m_aFinished[slot].load(std::memory_order_acquire)) std::this_thread::yield();
    if (IsAnotherRunningUnpaused(slot)) PauseRunningCandidates();
    TakeHandOver(slot);
    m_awaitedSlots.reset(slot);
    return m_aResult[slot].load(std::memory_order_acquire);
}

// Chooses the slot to wait for next. An awaited slot that has finished comes first, so its result
// is collected without delay. kNoSchedulerSlot means that nothing runs or, when weighing, that the
// running candidates have had their share.
uint16_t TSchedulerRecord::SelectNextCandidate(bool bWeigh) {
    for (int s = 0; s < kSchedulerSlots; ++s) {
        if (m_awaitedSlots.test(s) && m_aFinished[s].load(std::memory_order_acquire)) {
            m_awaitedSlots.reset(s);
            return uint16_t(s);
        }
    }
    const int live = m_nLiveThreads.load(std::memory_order_acquire);
    if (bWeigh && m_bWeighTimes) {
        if (live == 0) return kNoSchedulerSlot;
        uint32_t least = UINT32_MAX;
        int seen = 0;
        for (int s = 0; s < kSchedulerSlots && seen < live; ++s) {
            if (!IsRunning(s)) continue;
            ++seen;
            least = std::min(least, m_aWeight[s]);
        }
        // Weights are tenths of a second, so with a base quantum of 5 the limit is 50: once even
        // the least served running candidate has reached 5 seconds, the node is told to stop
        // waiting here.
        if (least >= 10u * uint32_t(GetBaseQuantum())) return kNoSchedulerSlot;
    }
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    if (m_nLiveThreads.load(std::memory_order_acquire) == 1) {
        for (int s = 0; s < kSchedulerSlots; ++s)
            if (IsRunning(s)) return uint16_t(s);
        return kNoSchedulerSlot;
    }
    int best = -1;
    uint64_t bestWeight = 0;
    for (int s = 0; s < kSchedulerSlots; ++s) {
        if (!IsRunning(s)) continue;
        if (best < 0) {
            best = s;
            bestWeight = m_aWeight[s];
            continue;
        }
        // Moves to a later slot only while the current choice has had more than f times that
        // slot's time. With weight 90 in slot 0 and 20 in slot 1, an ordinary slot has f = 5, and
        // 90 <= 100 keeps slot 0. A leading check has f = 3, and 90 > 60 moves on to slot 1.
        const uint64_t f = (s < m_nLeadingCheckCount || s < m_nLevelHint) ? uint64_t(s - best + 2)
                                                                           : uint64_t(s - best + 4);
        if (bestWeight <= uint64_t(m_aWeight[s]) * f) break;
        best = s;
        bestWeight = m_aWeight[s];
    }
    return best < 0 ? kNoSchedulerSlot : uint16_t(best);
}

uint16_t TSchedulerRecord::WaitSlotFinished(uint8_t slot) {
    // Called only once the slot's search has ended or is about to: a pure
    // spin, then one yield to let the finishing worker go on.
    bool waited = false;
    while (!m_aFinished[slot].load(std::memory_order_acquire)) waited = true;
    if (waited) std::this_thread::yield();
    return m_aDepth[slot].load(std::memory_order_acquire);
}

void TSchedulerRecord::PublishResult(uint8_t slot, uint8_t result) {
    m_aResult[slot].store(int8_t(result), std::memory_order_release);
    // Stored as slot plus one, so that zero can mean no mate.
    if (result == MR_MATE) m_nMateSlotPlusOne.store(uint8_t(slot + 1), std::memory_order_release);
    std::lock_guard<std::recursive_mutex> lock(m_cs);
    TSearchContext& worker = *m_aWorker[slot]->m_pContext;
    const uint16_t plies = m_aSlotPosition[slot]->m_shPliesLeft;
    const uint16_t depth = uint16_t(worker.m_aStopPly[plies]);
    // Swaps the worker's stop ply with the slot's depth: the depth goes to WaitSlotFinished, and
    // the worker gets back what the slot held.
    worker.m_aStopPly[plies] = int16_t(m_aDepth[slot].exchange(depth, std::memory_order_acq_rel));
    // Stored last: whoever sees the flag may read result and depth, and may free the worker once
    // the event is set too.
    m_aFinished[slot].store(1, std::memory_order_release);
}

// ---- Pausing and resuming ----

void TSchedulerRecord::CascadeIntoWorker(int slot, bool bPause, TSchedulerRecord*& pHandled) {
    TSearchContext& worker = *m_aWorker[slot]->m_pContext;
    int spins = 0;
    // Tries instead of blocking, so that a cancelled record can break off. After kTryLockSpins
    // failures each further try yields the processor.
    while (!worker.m_csSchedulerRecords.try_lock()) {
        if (m_bCancelled.load()) return;
        if (++spins >= kTryLockSpins) std::this_thread::yield();
    }
    TSchedulerRecord* deeper = nullptr;
    auto& records = worker.m_schedulerRecords;
    auto it = records.find(uint16_t(m_shPliesLeft | 1));
    // The entry just before this record's key is the nearest record with fewer plies left. Only
    // that one is called, since its own SetPaused carries the request further down.
    if (it != records.end() && it != records.begin()) deeper = std::prev(it)->second;
    worker.m_csSchedulerRecords.unlock();
    if (deeper) {
        // Reported back so that PauseChildren can skip a record already dealt with. It cannot
        // vanish meanwhile, because its destructor needs the scheduler lock held by the caller.
        pHandled = deeper;
        deeper->SetPaused(bPause);
    }
}

// Added to the set's size, the sum of addresses reveals that one child left and another came,
// which the size alone would miss. The caller holds m_csChildren.
uintptr_t TSchedulerRecord::GetChildSetChecksum() const {
    uintptr_t sum = 0;
    for (const TSchedulerRecord* child : m_children) sum += reinterpret_cast<uintptr_t>(child);
    return sum;
}

void TSchedulerRecord::PauseChildren(TSchedulerRecord* pExcept) {
    // Children leave the set only under the scheduler lock, which the caller
    // holds, but a node registers a new child under m_csChildren alone: when
    // the set changed while the lock was released, the walk starts again, so
    // a child added below the one just paused is paused too.
    std::unique_lock<std::mutex> lock(m_csChildren);
    auto it = m_children.begin();
    while (it != m_children.end()) {
        TSchedulerRecord* child = *it;
        if (child == pExcept) {
            ++it;
            continue;
        }
        const size_t size = m_children.size();
        const uintptr_t checksum = GetChildSetChecksum();
        // Released during the call, which takes other locks and may last. Starting over is cheap,
        // since SetPaused returns at once for a child already paused. Without a change the walk
        // goes on behind this child by address.
        lock.unlock();
        child->SetPaused(true);
        lock.lock();
        it = m_children.size() != size || GetChildSetChecksum() != checksum ? m_children.begin()
                                                                             : m_children.upper_bound(child);
    }
}

// Pauses or resumes one candidate, either for turn-taking or, with bFromRecord, as part of a pause
// of the whole record. It returns true only if the candidate was set running.
bool TSchedulerRecord::SetSlotPaused(uint8_t slot, bool bPause, bool bFromRecord) {
    std::lock_guard<std::recursive_mutex> scheduler(g_csScheduler);
    if (m_aFinished[slot].load(std::memory_order_acquire)) return false;
    if (!bFromRecord)
        while (m_bPauseBusy.load()) std::this_thread::yield();
    bool resumed = false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_cs);
        if (m_aFinished[slot].load(std::memory_order_acquire) || !m_aWorker[slot]) return false;
        TSearchContext& worker = *m_aWorker[slot]->m_pContext;
        if (bFromRecord && bPause) {
            // Remembers whether the slot was already waiting for its turn. Without this, resuming
            // the record would also wake candidates that were paused before it.
            m_aPausedBeforeRecordPause[slot] = m_aSlotPaused[slot].load();
        } else if (bFromRecord) {
            const bool stay = m_aPausedBeforeRecordPause[slot] != 0 || IsAnotherRunningUnpaused(slot);
            m_aSlotPaused[slot].store(stay ? 1 : 0, std::memory_order_release);
            if (!m_bCancelled.load()) {
                const uint8_t byte = stay && !m_aFinished[slot].load() ? 1 : 0;
                StorePauseRequest(worker, byte);
                resumed = byte == 0;
            }
        }
        // After a cancel the worker's request may be 2. Writing 0 or 1 over it would take back the
        // order to leave.
        if (m_bCancelled.load()) return false;
        if (!bFromRecord && !bPause) {
            // Keeps turn-taking to one running candidate at a time; WaitForCandidate therefore
            // pauses the others beforehand.
            if (IsAnotherRunningUnpaused(slot)) return false;
            m_aSlotPaused[slot].store(0, std::memory_order_release);
            StorePauseRequest(worker, 0);
            resumed = true;
        } else if (bPause) {
            m_aSlotPaused[slot].store(1, std::memory_order_release);
            StorePauseRequest(worker, 1);
        }
    }
    // The searches the candidate started follow the call, also where this
    // slot stays paused (a record-wide resume of a slot whose own pause holds).
    TSchedulerRecord* handled = nullptr;
    CascadeIntoWorker(slot, bPause, handled);
    if (bPause) PauseChildren(handled);
    return resumed;
}

// Pauses or resumes a whole record and returns true if a candidate runs again. Asking for the
// state it already has changes nothing, not even the time stamps.
bool TSchedulerRecord::SetPaused(bool bPause) {
    std::lock_guard<std::recursive_mutex> scheduler(g_csScheduler);
    if ((m_bPaused.load() != 0) == bPause) return false;
    m_bPauseBusy = 1;
    // Raised before the slots are visited and lowered after them on a resume, so the gate in
    // WaitForCandidate stays closed while the slots are changing.
    if (bPause) m_bPaused = 1;
    bool resumed = false;
    for (int s = 0; s < kSchedulerSlots; ++s) {
        if (IsRunning(s)) {
            // A resume ends with the first candidate that runs again. The slots after it keep
            // their pause until their turn comes.
            if (SetSlotPaused(uint8_t(s), bPause, true)) {
                resumed = true;
                break;
            }
        } else if (m_aNotLaunched[s].load() && m_aSlotPosition[s] && m_aWorker[s]) {
            StorePauseRequest(*m_aWorker[s]->m_pContext, bPause ? 1 : 0);
        }
    }
    uint64_t* stamps = bPause ? m_aPauseTimes : m_aResumeTimes;
    // Index 0 is the newest stamp and the oldest one drops out, the order GetActiveTimeSince
    // relies on.
    std::memmove(stamps + 1, stamps, sizeof(uint64_t) * 8);
    stamps[0] = TickCount64();
    if (!bPause) m_bPaused = 0;
    m_bPauseBusy = 0;
    return resumed;
}

void TSchedulerRecord::PauseRunningCandidates() {
    // Held over the whole loop, so that no slot already passed can be resumed before the last one
    // is paused.
    std::lock_guard<std::recursive_mutex> scheduler(g_csScheduler);
    const int count = m_nCandidateCount.load(std::memory_order_acquire);
    for (int s = 0; s < count; ++s)
        if (IsRunningUnpaused(s)) SetSlotPaused(uint8_t(s), true, false);
}

// Orders every launched candidate to leave. With bWait it returns after their finished events, so
// it must not be called that way with the scheduler lock held: the candidates may need that lock
// to end.
void TSchedulerRecord::AbortCandidates(bool bWait) {
    m_bCancelled = 1;
    TSchedulerEventPtr events[kSchedulerSlots];
    int waitCount = 0;
    {
        std::lock_guard<std::recursive_mutex> scheduler(g_csScheduler);
        for (int s = 0; s < kSchedulerSlots; ++s) {
            // A slot given up by a hand-over counts as finished but its thread
            // still runs: every launched slot is told to leave.
            if (m_aNotLaunched[s].load(std::memory_order_acquire) || !m_aWorker[s]) continue;
            TSearchContext& worker = *m_aWorker[s]->m_pContext;
            std::atomic_ref<uint32_t>(worker.m_nAbortCount).fetch_add(1, std::memory_order_relaxed);
            StorePauseRequest(worker, 2);
            if (IsRunning(s)) {
                std::lock_guard<std::mutex> lock(worker.m_csSchedulerRecords);
                auto& records = worker.m_schedulerRecords;
                auto it = records.find(uint16_t(m_shPliesLeft | 1));
                if (it != records.end()) {
                    // The deeper records do not wait: this thread holds the
                    // scheduler lock, which their candidates may need to end
                    // (a deadlock); each record's destructor waits for its own.
                    for (auto deeper = it; deeper != records.begin();) {
                        --deeper;
                        deeper->second->AbortCandidates(false);
                    }
                    // Erased after the deeper records have been told, because the walk starts from
                    // this entry.
                    records.erase(it);
                }
            }
            if (bWait && m_aFinishedEvent[s]) events[waitCount++] = m_aFinishedEvent[s];
        }
        // Second pass: every slot still running is told again; the waits
        // follow outside the lock.
        for (int s = 0; s < kSchedulerSlots; ++s) {
            if (!IsRunning(s) || !m_aWorker[s]) continue;
            TSearchContext& worker = *m_aWorker[s]->m_pContext;
            std::atomic_ref<uint32_t>(worker.m_nAbortCount).fetch_add(1, std::memory_order_relaxed);
            StorePauseRequest(worker, 2);
        }
    }
    for (int k = 0; k < waitCount; ++k) events[k]->Wait();
}
