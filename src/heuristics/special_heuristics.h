// The set of special heuristics carried by every position: one bit per rule.
#pragma once

#include <cstdint>

using TSpecialHeuristics = uint32_t;

enum : uint32_t {
    SH_AREKINGSNEAR = 0x1,
    SH_SWEEPINGWHITEROOK = 0x2,
    SH_KEEPKINGONTHEEDGE = 0x4,
    SH_ONECOLORPLAYPOSSIBLE = 0x8,
    SH_ZUGZWANGTRIANGLES = 0x10,
    SH_DONTLEAVEMAINDIAGONAL = 0x20,
    SH_KEEPKINGWITHINEXTEDGE = 0x40,
    SH_DONTLETFIGUREUNBLOCK = 0x80,
    SH_FINDFORCEDMATE = 0x200,
    SH_DONTRECEDEBLACKKING = 0x400,
    SH_DONTLETPROMOTEDQUEENMOVE = 0x800,
    SH_KEYLINE = 0x1000,
    SH_KEYDIAGONAL = 0x2000,
    SH_SAVEQUEEN_ROOK = 0x4000, // "SH_SAVEQUEEN/ROOK"
    SH_DONTLOSEANYFIGURES = 0x8000,
    SH_DONTLETBLACKQUEENCHECKTWICE = 0x10000,
    SH_USEBLOCKBLACKPAWNSLEVEL = 0x20000,
    SH_KEYSQUARE = 0x40000,
    SH_ASSERTBLACKKINGSURROUNDED = 0x80000,
    SH_SINGLEQUEENMATE = 0x100000,
    SH_3MOVESTOMATE = 0x200000,
    SH_KEYWHITEFIGURE = 0x400000,
    SH_CAPTUREKNIGHT = 0x800000,
    SH_SKIPWORSTWHITEMOVES = 0x1000000,
    SH_DONTLETPROMOTEDFIGUREMOVE = 0x2000000,
    SH_KEEPKINGNEARCORNER = 0x4000000,
    SH_SEASNAKE = 0x8000000,
    SH_REDUCTIONTOGLOBREGPOS = 0x40000000,
    SH_ZUGZWANG = 0x80000000,
};

class TChessboard;

// One relaxation step of the position's heuristics: 0 when nothing more can
// be relaxed, 1 after an ordinary step, 255 after a step that raised the
// FindForcedMate kind.
uint8_t TryRelaxSpecialHeuristics(TChessboard* pPosition);

// One line of the relaxation log ("BEFORE" or "AFTER " a step), written only
// when the TryRelaxSpecialHeuristicsLog setting is on.
void LogRelaxationStep(TChessboard* pPosition, bool bBefore);

// Millisecond clock of the time-dependent relaxation step (the monotonic
// tick count unless a test injects its own). Returns the clock it replaces;
// null puts the tick count back.
using TRelaxationClock = uint64_t (*)();
TRelaxationClock SetRelaxationClock(TRelaxationClock clock);

// Copies the 64 relaxation step time stamps of a problem, which the solving
// threads share, under their lock.
void CopyRelaxationStepTimes(uint64_t* pDestination, const uint64_t* pSource);
