// Precalculated endgame data as seen from the search: whether data exist for a
// position's piece set. The data themselves are not generated yet, so no
// register is ever found.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>

class TChessboard;

// Percentage of the physical memory for precalculated data; 0 switches it off.
extern uint8_t g_nMaxMemRatioForPrecalculatedData;

class TGlobalRegister {
public:
    bool IsLoaded() const { return false; }
    bool UsesDiskAccess() const { return false; }
    bool IsPacked() const { return false; }
    // Empty form: no answer stored (-1) for every position.
    int16_t IsMateByIndex(const TChessboard*) const { return -1; }
};

class TGlobalRegisterSet {
public:
    // Gives back a register taken by a lookup.
    void ReleaseRegister(TGlobalRegister* pRegister, bool bForce);
    // Looks a piece-set code up under the set's lock without loading it or
    // counting a use; null when the set holds no register for it.
    TGlobalRegister* PeekGlobalRegister(uint64_t typeCode);
    // Enters (or replaces) the register of a piece-set code; the loader's step.
    void PutRegister(uint64_t typeCode, TGlobalRegister* pRegister);
    // Destroys the loaded registers (with the flag only those without users)
    // once the background loader has nothing queued.
    void ReleaseRegisters(bool bOnlyUnused);
    // Process-wide memory budget of the precalculated data in bytes, set by
    // the solve driver.
    std::atomic<uint64_t> m_nMemoryBudget{0};
    void SetMemoryBudget(uint64_t bytes) { m_nMemoryBudget.store(bytes); }

private:
    std::recursive_mutex m_lock;
    std::map<uint64_t, TGlobalRegister*> m_registers;
    // Registers in the map: the search peeks at every node, so an empty set
    // answers without taking the lock.
    std::atomic<size_t> m_nRegisterCount{0};
};

extern TGlobalRegisterSet g_globalRegisterSet;

TGlobalRegister* GetGlobalRegister(const TChessboard* pPosition);
// The register the process-wide set holds for the position's piece set, or
// null; nothing is loaded and no use is counted, so it is never released.
TGlobalRegister* PeekGlobalRegister(const TChessboard& position);
TGlobalRegister* GetGlobalRegisterForNode(TGlobalRegisterSet* pSet, const TChessboard* pPosition);

// Scope guard of a register taken by a lookup: gives it back on destruction.
class TGlobalRegisterHolder {
public:
    explicit TGlobalRegisterHolder(TGlobalRegister* pRegister, TGlobalRegisterSet* pSet = &g_globalRegisterSet)
        : m_pRegister(pRegister), m_pSet(pSet) {}
    ~TGlobalRegisterHolder() {
        if (m_pRegister && m_pSet) m_pSet->ReleaseRegister(m_pRegister, false);
    }
    TGlobalRegisterHolder(const TGlobalRegisterHolder&) = delete;
    TGlobalRegisterHolder& operator=(const TGlobalRegisterHolder&) = delete;
    TGlobalRegister* Get() const { return m_pRegister; }

private:
    TGlobalRegister* m_pRegister;
    TGlobalRegisterSet* m_pSet;
};
