// Memory control of the registers: the capacity derived from the memory
// budget, and the clean-up that frees room in a full temporary register
// (doubtful results first, then the results of the shortest searches).
//
// The members themselves are declared with the register classes
// (TChessboardRegister::SetMemoryLimit,
// TAggregatedTemporaryChessboardRegister::HasRoomForInsert,
// EmptySomeDataWhenRegisterFull, RemoveNMovers, RemoveAllDoubtful and
// WriteRegisterLog); this header holds the process-wide state they share.
#pragma once

#include <cstdint>

class TAggregatedTemporaryChessboardRegister;

// Bytes reckoned per register entry.
constexpr uint64_t kRegisterEntryBytes = 96;

// The three memory members for a budget: limit = min(physical memory,
// budget MiB), usable = 73 % of it, capacity = usable / 96 entries. A budget
// of 0 counts as 1 MiB and an unknown (0) physical memory as no cap, so that
// the capacity is never 0: the room check reads 0 as room without end.
struct TRegisterMemoryLimit {
    uint64_t m_nLimit;
    uint64_t m_nUsable;
    uint32_t m_nCapacity;
};
TRegisterMemoryLimit ComputeRegisterMemoryLimit(uint64_t physicalBytes, uint64_t budgetMiB);

// The ply count the last clean-up removed up to; each clean-up resumes near
// it. The options dialog and every solve start set it back to 0.
int16_t GetLastRemovedPlyCount();
void ResetLastRemovedPlyCount();

// The autosave that a clean-up writes while it runs: installed by the
// autosave code; true when an autosave was made. None installed: no autosave.
using TRegisterAutoSaveHook = bool (*)(TAggregatedTemporaryChessboardRegister& reg);
void SetRegisterAutoSaveHook(TRegisterAutoSaveHook hook);
