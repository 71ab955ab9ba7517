// The thread scheduler: a white node below the multithreading levels hands
// its candidates to pooled threads through its record and gives them time in
// turns: it waits one quantum for a candidate, pauses it when the quantum is
// used up and lets another (new or paused) candidate run. At most one
// candidate per record runs unpaused. Records form a tree (the nearest
// enclosing scheduler node is the parent) so that pauses and aborts reach
// the searches the candidates started.
//
// Lock order: g_csScheduler (re-entrant) -> a record's m_cs -> a worker
// context's m_csSchedulerRecords (only tried by the pause cascade). The
// scheduler lock is also taken before the record-map lock wherever a record
// is looked up or leaves a map, so that a record reached through a map or a
// child set stays alive while the scheduler lock is held.
#pragma once

#include <atomic>
#include <bitset>
#include <cstdint>
#include <mutex>
#include <set>

#include "solver/scheduler_pool.h"

class TChessboard;
struct TSearchContext;
struct TSearchThreadData;

inline constexpr int kSchedulerSlots = 248;
inline constexpr uint16_t kNoSchedulerSlot = 0xFFFF;
// A slot's result while its search runs (read signed: -2).
inline constexpr int8_t kSlotRunning = -2;

struct TSchedulerRecord {
    std::recursive_mutex m_cs;
    TChessboard* m_pPosition = nullptr;
    TSchedulerRecord* m_pParent = nullptr;
    std::set<TSchedulerRecord*> m_children;
    std::mutex m_csChildren;
    uint16_t m_shPliesLeft = 0;
    uint16_t m_shPliesAtRoot = 0;
    std::atomic<uint8_t> m_nCandidateCount{0};
    std::atomic<uint8_t> m_nLiveThreads{0};
    std::atomic<uint8_t> m_nMateSlotPlusOne{0};
    uint8_t m_nLastLaunchedSlot = 0;
    uint8_t m_nSchedulerLevels = 0;
    uint8_t m_nBound = 0;
    uint8_t m_nMultithreadingLevels = 0;
    uint8_t m_bWeighTimes = 0;
    std::atomic<uint8_t> m_bCancelled{0};
    std::atomic<uint8_t> m_bPaused{0};
    std::atomic<uint8_t> m_bPauseBusy{0};
    uint8_t m_nLeadingCheckCount = 0;
    uint8_t m_nLevelHint = 0;
    uint64_t m_aPauseTimes[9] = {};  // newest first; under g_csScheduler
    uint64_t m_aResumeTimes[9] = {}; // newest first; under g_csScheduler
    std::bitset<kSchedulerSlots> m_awaitedSlots; // the node's thread only
    TChessboard* m_aWorker[kSchedulerSlots] = {};
    TSchedulerThreadHandle* m_aThread[kSchedulerSlots] = {};
    TSchedulerEventPtr m_aFinishedEvent[kSchedulerSlots];
    std::atomic<uint8_t> m_aNotLaunched[kSchedulerSlots];
    std::atomic<uint8_t> m_aSlotPaused[kSchedulerSlots];
    std::atomic<uint8_t> m_aFinished[kSchedulerSlots];
    uint8_t m_aPausedBeforeRecordPause[kSchedulerSlots] = {};
    TChessboard* m_aSlotPosition[kSchedulerSlots] = {};
    TChessboard* m_aSourcePosition[kSchedulerSlots] = {};
    std::atomic<int8_t> m_aResult[kSchedulerSlots];
    uint32_t m_aWeight[kSchedulerSlots] = {};
    std::atomic<uint16_t> m_aDepth[kSchedulerSlots];

    // ---- Node-level operations (the node's thread) ----
    // A new record for the node position, entered in the parent's child set;
    // null when memory runs out. The node enters it in its context's map.
    static TSchedulerRecord* Construct(TChessboard& position, TSchedulerRecord* pParent, uint8_t levelHint);
    static TSchedulerRecord* ConstructWithBound(TChessboard& position, TSchedulerRecord* pParent, uint8_t levelHint,
                                                uint8_t bound);
    // Aborts and waits for the running candidates, frees the workers.
    ~TSchedulerRecord();
    TSchedulerRecord(const TSchedulerRecord&) = delete;
    TSchedulerRecord& operator=(const TSchedulerRecord&) = delete;

    // The lowest running slot; -1 when none (or no candidate thread is live).
    int FindFirstRunningSlot();
    int FindFreeSlot() { return FindFirstRunningSlot(); }
    // Hands the candidate (Black to move, in the node's stack) to a pooled
    // thread: its handle, or null when not launched.
    TSchedulerThreadHandle* LaunchCandidate(TChessboard& candidatePosition, uint8_t slot, uint8_t candidateCount);
    // The slot's result: 1 mate, 0 none, -1 doubtful (or given up by a
    // hand-over at this ply), -3 stopped, -2 the quantum ended and the
    // candidate is paused.
    int8_t WaitForCandidate(uint8_t slot);
    // A slot to wait for next, or kNoSchedulerSlot.
    uint16_t SelectNextCandidate(bool bWeigh);
    bool IsStopRequested();
    // Spins until the slot has finished; the depth its worker left.
    uint16_t WaitSlotFinished(uint8_t slot);
    uint16_t GetSlotDepth(uint8_t slot) { return WaitSlotFinished(slot); }

    // ---- Pausing, resuming, aborting (any thread) ----
    bool SetPaused(bool bPause);
    bool SetSlotPaused(uint8_t slot, bool bPause, bool bFromRecord);
    void PauseRunningCandidates();
    // bWait: also wait until the candidates have ended (the record's own
    // destruction); the cascade into deeper records only cancels them.
    void AbortCandidates(bool bWait);

    // ---- Helpers ----
    bool IsRunning(int slot) const {
        return m_aNotLaunched[slot].load(std::memory_order_acquire) == 0 &&
               m_aFinished[slot].load(std::memory_order_acquire) == 0;
    }
    bool IsRunningUnpaused(int slot) const {
        return IsRunning(slot) && m_aSlotPaused[slot].load(std::memory_order_acquire) == 0;
    }
    // Seconds (0 and negative values mean 300 ms and 100 ms).
    int GetTimeQuantum(uint8_t slot);
    int GetBaseQuantum() const;
    uint64_t GetActiveTimeSince(uint64_t t0, uint64_t ms, uint8_t workerPauseByte);
    bool IsSlotStopRequested(uint8_t slot);
    bool IsOnActivePath();
    // The thread side publishes a slot's result through this.
    void PublishResult(uint8_t slot, uint8_t result);

private:
    TSchedulerRecord() = default;
    void Initialise(TChessboard& position, TSchedulerRecord* pParent, uint8_t levelHint);
    void RegisterChild();
    TChessboard* CreateCandidateWorker(const TChessboard& sourceRoot, bool bFirstSlot);
    void FreeWorker(int slot);
    // Frees the workers of finished slots whose threads have left them (the
    // node's thread, between its waits).
    void ReleaseFinishedWorkers();
    bool IsAnotherRunningUnpaused(int slot) const;
    bool IsPauseGateClosed(uint8_t slot);
    void TakeHandOver(uint8_t slot);
    void CascadeIntoWorker(int slot, bool bPause, TSchedulerRecord*& pHandled);
    void PauseChildren(TSchedulerRecord* pExcept);
    // The sum of the child pointers; the caller holds m_csChildren.
    uintptr_t GetChildSetChecksum() const;
    // The handle of the pooled thread now running the slot, or null. (The
    // thread record itself may be gone by the time the caller looks.)
    TSchedulerThreadHandle* AssignCandidateThread(TChessboard& candidatePosition, uint8_t slot, uint8_t count,
                                                  int32_t priority);
};

// Candidate threads of all records that are running.
extern std::atomic<uint32_t> g_nLiveSchedulerThreads;

// Each candidate holds a thread and a search context, and a paused one keeps
// both, so a long solve would gather candidates without end. Beside the
// memory rule of SchedulerThreadCap the candidates of a solve are bounded by
// its solving threads (root workers times levels): kSchedulerThreadsPerThread
// each, at least kSchedulerThreadsFloor. The solve drivers set it; before any
// solve, and after a 0, only SchedulerThreadCap holds.
inline constexpr uint32_t kSchedulerThreadsPerThread = 4;
inline constexpr uint32_t kSchedulerThreadsFloor = 16;
void SetSchedulerThreadsForSolvingThreads(uint32_t threads);
// The cap in force: the smaller of the two.
uint32_t GetSchedulerThreadCap();
// Serialises launches, pauses, resumes and aborts across all records.
extern std::recursive_mutex g_csScheduler;
// Called with the thread data of a finished or discarded worker and that of
// the thread that launched it (or null); set by the program entry.
using TProgressContextSwap = void (*)(TSearchThreadData* pWorker, TSearchThreadData* pLauncher);
extern std::atomic<TProgressContextSwap> g_pfnProgressContextSwap;

// One step down on the SetThreadPriority scale.
int32_t LowerThreadPriority(int32_t priority);
