// Precalculated endgame data as seen from the search: whether data exist for a
// position's piece set. The data themselves are not generated yet, so no
// register is ever found.
#pragma once

#include <cstdint>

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
    // Looks a piece-set code up without loading; null when not loaded.
    TGlobalRegister* PeekGlobalRegister(uint64_t typeCode);
};

extern TGlobalRegisterSet g_globalRegisterSet;

TGlobalRegister* GetGlobalRegister(const TChessboard* pPosition);
TGlobalRegister* GetGlobalRegisterForNode(TGlobalRegisterSet* pSet, const TChessboard* pPosition);
