// Empty form of the precalculated-data lookup: no data exist yet, so every
// lookup misses and no position consults precalculated data.
#include "precalc/global_register.h"

#include "board/chessboard.h"

uint8_t g_nMaxMemRatioForPrecalculatedData = 20;
TGlobalRegisterSet g_globalRegisterSet;

void TGlobalRegisterSet::ReleaseRegister(TGlobalRegister*, bool) {}

TGlobalRegister* TGlobalRegisterSet::PeekGlobalRegister(uint64_t typeCode) {
    if (m_nRegisterCount.load(std::memory_order_acquire) == 0) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto it = m_registers.find(typeCode);
    return it == m_registers.end() ? nullptr : it->second;
}

void TGlobalRegisterSet::PutRegister(uint64_t typeCode, TGlobalRegister* pRegister) {
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    m_registers[typeCode] = pRegister;
    m_nRegisterCount.store(m_registers.size(), std::memory_order_release);
}

// Empty form until the precalculated data is built: nothing is ever loaded.
void TGlobalRegisterSet::ReleaseRegisters(bool) {}

TGlobalRegister* GetGlobalRegister(const TChessboard*) { return nullptr; }

TGlobalRegister* GetGlobalRegisterForNode(TGlobalRegisterSet*, const TChessboard*) { return nullptr; }

uint64_t TChessboard::GetPositionTypeCode() const { return 0; }
