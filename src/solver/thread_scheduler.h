// The thread scheduler's per-depth record: a white node within the scheduler
// levels offers its candidates to pooled threads through it and harvests
// their results. The node builds the record, keeps it for its ply in the
// context's record map and releases it when it ends.
#pragma once

#include <atomic>
#include <cstdint>

class TChessboard;

inline constexpr int kSchedulerSlots = 248;

struct TSchedulerRecord {
    TChessboard* m_pPosition = nullptr;
    TSchedulerRecord* m_pParent = nullptr;
    uint8_t m_nLevel = 0;
    uint8_t m_nBound = 0;
    std::atomic<uint8_t> m_bCancelled{0};

    // A record of its own allocation, given back by Release.
    static TSchedulerRecord* Construct(TChessboard& position, TSchedulerRecord* pParent,
                                       uint8_t level);
    static TSchedulerRecord* ConstructWithBound(TChessboard& position, TSchedulerRecord* pParent,
                                                uint8_t level, uint8_t bound);
    static void Release(TSchedulerRecord* pRecord);

    // A free candidate slot 0-247, or negative when none.
    int FindFreeSlot();
    // The record is cancelled, the pause byte is 2 or more, or a stop targets
    // the record's thread.
    bool IsStopRequested();
    // True when the child was handed to a pooled thread.
    bool LaunchCandidate(const TChessboard& child, uint8_t index, uint8_t count);
    // A finished candidate first, else a running one; -1 when none is left.
    int SelectNextCandidate(bool bWeighTimes);
    // The candidate's result when finished; 254 while it runs or when it
    // produced no verdict.
    uint8_t WaitForCandidate(int slot);
    // The depth recorded for the slot once it has finished.
    uint16_t GetSlotDepth(int slot);
    // Whether any candidate of the record is still running.
    bool HasRunningCandidate();
    // The slot of the candidate whose mate the record noted; -1 none.
    int NotedMateSlot();
    // The node's move index of the candidate in the slot.
    uint8_t SlotMoveIndex(int slot);
};
