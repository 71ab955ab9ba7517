// Empty form of the maximum-mate search until it is built: no maximum is
// known, so nothing that relies on one is assumed.
#include "precalc/global_register.h"

uint16_t TGlobalRegister::FindMaxMateIndexes(std::set<uint64_t>*, uint32_t, bool) { return 0; }
