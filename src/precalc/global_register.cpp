// Empty form of the precalculated-data lookup: no data exist yet, so every
// lookup misses and no position consults precalculated data.
#include "precalc/global_register.h"

#include "board/chessboard.h"

uint8_t g_nMaxMemRatioForPrecalculatedData = 20;
TGlobalRegisterSet g_globalRegisterSet;

void TGlobalRegisterSet::ReleaseRegister(TGlobalRegister*, bool) {}

TGlobalRegister* TGlobalRegisterSet::PeekGlobalRegister(uint64_t) { return nullptr; }

// Empty form until the precalculated data is built: nothing is ever loaded.
void TGlobalRegisterSet::ReleaseRegisters(bool) {}

TGlobalRegister* GetGlobalRegister(const TChessboard*) { return nullptr; }

TGlobalRegister* GetGlobalRegisterForNode(TGlobalRegisterSet*, const TChessboard*) { return nullptr; }

uint64_t TChessboard::GetPositionTypeCode() const { return 0; }
