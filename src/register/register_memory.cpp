#include "register/register_memory.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <new>
#include <vector>

#include "platform/file_ops.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/text_utils.h"
#include "register/temporary_register.h"
#include "platform/ticks.h"

namespace {

// One clean-up at a time in the whole process.
std::recursive_mutex g_csCleanup;
std::atomic<uint8_t> g_bCleanupBusy{0};
std::atomic<int16_t> g_shLastRemovedPlies{0};
std::atomic<TRegisterAutoSaveHook> g_pfnAutoSave{nullptr};

// The owning problem asks every thread to stop (run state 3 aimed at all).
bool IsStopAllRequested(TChessProblem* problem) {
    if (!problem) return false;
    problem->LockRunState();
    const bool stop = problem->m_nRunState.load() == RS_STOP && problem->m_nStopTargetId.load() == -1;
    problem->UnlockRunState();
    return stop;
}

// A small allocation tells whether memory can be had again.
bool CanAllocateAgain() {
    char* probe = new (std::nothrow) char[1024];
    if (!probe) return false;
    delete[] probe;
    return true;
}

} // namespace

int16_t GetLastRemovedPlyCount() { return g_shLastRemovedPlies.load(); }
void ResetLastRemovedPlyCount() { g_shLastRemovedPlies.store(0); }
void SetRegisterAutoSaveHook(TRegisterAutoSaveHook hook) { g_pfnAutoSave.store(hook); }

TRegisterMemoryLimit ComputeRegisterMemoryLimit(uint64_t physicalBytes, uint64_t budgetMiB) {
    TRegisterMemoryLimit m;
    budgetMiB = std::max<uint64_t>(budgetMiB, 1);
    const uint64_t budget = budgetMiB >= (uint64_t(1) << 44) ? UINT64_MAX : budgetMiB << 20;
    m.m_nLimit = physicalBytes ? std::min(physicalBytes, budget) : budget;
    m.m_nUsable = static_cast<uint64_t>(static_cast<double>(m.m_nLimit) * 0.73);
    const uint64_t capacity = m.m_nUsable / kRegisterEntryBytes;
    m.m_nCapacity = capacity > UINT32_MAX ? UINT32_MAX : capacity == 0 ? 1 : uint32_t(capacity);
    return m;
}

void TChessboardRegister<bool>::SetMemoryLimit() {
    const TRegisterMemoryLimit m = ComputeRegisterMemoryLimit(GetTotalPhysicalMemory(), TempRegisterLimitMiB.load());
    // Searching threads read the capacity while the options dialog sets it.
    std::atomic_ref<uint64_t>(m_nMemoryLimit).store(m.m_nLimit);
    std::atomic_ref<uint64_t>(m_nUsableMemory).store(m.m_nUsable);
    std::atomic_ref<uint32_t>(m_nCapacity).store(m.m_nCapacity);
}

bool TAggregatedTemporaryChessboardRegister::HasRoomForInsert() {
    const uint32_t capacity = GetCapacity();
    if (capacity == 0 || GetReckonedElementCount() < capacity) return true;
    // Also while another thread's clean-up runs (the call answers false at
    // once) a full register takes nothing: with sixteen threads one clean-up
    // or another ran most of the time, and the stores beside them grew a
    // register that could not get below its limit without end.
    EmptySomeDataWhenRegisterFull(false);
    return GetReckonedElementCount() < GetCapacity();
}

void TAggregatedTemporaryChessboardRegister::WriteRegisterLog(const char* message, int a, int b) {
    std::lock_guard<std::recursive_mutex> hold(m_csLog);
    if (!RegisterInfoLog.load()) return;
    const std::filesystem::path path = GetStartupDirectory() / "registerInfo.log";
    std::FILE* file = OpenOwnFile(path, TOwnAccess::Append);
    if (!file) return;
    std::fprintf(file, "%s, msg params: %d, %d\n", message, a, b);
    std::fprintf(file, "\t\t\tElementsIn= %d, DoubtfulElementsIn=%d\n", int(ElementsIn.load()),
                 int(DoubtfulElementsIn.load()));
    std::fclose(file);
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveAllDoubtful() {
    std::vector<int64_t> keys;
    {
        TSharedLockGuard hold(m_registerLock);
        for (const auto& [key, count] : m_protectionCounts)
            if (count == 0) keys.push_back(key);
    }
    uint32_t removed = 0;
    for (int64_t key : keys) removed += RemoveDoubtful(uint32_t(uint64_t(key)), uint32_t(uint64_t(key) >> 32));
    return removed;
}

uint32_t TAggregatedTemporaryChessboardRegister::RemoveNMovers(uint16_t n) {
    WriteRegisterLog("TAggregatedTemporaryChessboardRegister::RemoveNMovers start.", n, 0);
    uint32_t removed = TTemporaryChessboardRegister<0>::RemoveNMovers(n);
    {
        TSharedLockGuard hold(m_registerLock);
        for (auto& [key, sub] : m_subRegisters) {
            if (IsStopAllRequested(m_pProblem)) break;
            removed += sub->RemoveNMovers(n);
        }
        WriteRegisterLog("TAggregatedTemporaryChessboardRegister::RemoveNMovers complete.", n, 0);
    }
    return removed;
}

bool TAggregatedTemporaryChessboardRegister::AutoSaveWhenDue() {
    if (!m_pProblem) return false;
    const TRegisterAutoSaveHook autosave = g_pfnAutoSave.load();
    if (!autosave || g_bCleanupBusy.load()) return false;
    // Under the clean-up's guard: one autosave at a time, never beside a
    // clean-up (which writes its own when due).
    std::unique_lock<std::recursive_mutex> cs(g_csCleanup, std::try_to_lock);
    if (!cs.owns_lock()) return false;
    struct TBusy {
        uint8_t m_nSaved = g_bCleanupBusy.exchange(1);
        ~TBusy() { g_bCleanupBusy.store(m_nSaved); }
    } busy;
    return autosave(*this);
}

bool TAggregatedTemporaryChessboardRegister::EmptySomeDataWhenRegisterFull(bool bWorkerRequest) {
    WriteRegisterLog("EmptySomeDataWhenRegisterFull started", bWorkerRequest ? 1 : 0, 0);
    // A second caller does not wait for a running clean-up.
    if (g_bCleanupBusy.load()) return false;
    std::lock_guard<std::recursive_mutex> cs(g_csCleanup);
    struct TBusy {
        uint8_t m_nSaved = g_bCleanupBusy.exchange(1);
        ~TBusy() { g_bCleanupBusy.store(m_nSaved); }
    } busy;

    const uint64_t now = TickCount64();
    if (now - m_nLastCleanupTick.load() <= 64) {
        m_nLastCleanupTick.store(now);
        return true;
    }
    const int64_t capacity = GetCapacity();
    auto freeRoom = [&]() { return capacity - int64_t(GetReckonedElementCount()); };
    if (bWorkerRequest && freeRoom() >= capacity / 4) return true;

    if (m_pProblem)
        if (TRegisterAutoSaveHook autosave = g_pfnAutoSave.load()) autosave(*this);

    uint64_t removed = RemoveAllDoubtful();
    bool enough = removed > (bWorkerRequest ? 0x40000u : 4096u);
    if (!enough && KeepsShortEntries()) {
        removed += RemoveNMovers(3);
        enough = removed > 4096;
        if (int64_t(removed) < capacity / 3) {
            // Short results are not worth their room any more.
            SetKeepShortEntries(false);
            TSharedLockGuard hold(m_registerLock);
            for (auto& [key, sub] : m_subRegisters) sub->SetKeepShortEntries(false);
        }
    }

    int n = 5;
    const int last = g_shLastRemovedPlies.load();
    if (last >= 7) n = last - 2;
    bool failed = false;
    for (;;) {
        if (enough && CanAllocateAgain()) break;
        if (IsStopAllRequested(m_pProblem)) break;
        removed += RemoveNMovers(uint16_t(n)) + RemoveNMovers(uint16_t(n - 1));
        g_shLastRemovedPlies.store(int16_t(n));
        if (bWorkerRequest)
            enough = enough || removed > std::max<uint64_t>(uint64_t(capacity) / 12, 524288);
        else
            enough = enough || removed > std::max<uint64_t>(uint64_t(capacity) / 25, 4096);
        enough = enough || freeRoom() >= capacity / 5;
        // Counts climb by two; an even count carried over never meets 255.
        if (n >= 255) {
            failed = true;
            break;
        }
        n += 2;
    }
    if (failed && !IsStopAllRequested(m_pProblem)) WriteRegisterLog("!!!! EmptySomeDataWhenRegisterFull failed.", 0, 0);
    WriteRegisterLog("EmptySomeDataWhenRegisterFull complete", 0, 0);
    m_nLastCleanupTick.store(TickCount64());
    return true;
}
