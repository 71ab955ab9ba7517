// A test switch that forces FindForcedMate on at the root of every solve,
// after the start-position analysis has chosen the root's heuristics. The
// first heuristic pass then runs FindForcedMate with the given kind and
// VerifyHeuristics and the relaxation widens it as for any other set. Off in
// the program; solve_file and the solver tests set it.
#pragma once

#include <cstdint>

class TChessboard;

struct TForcedFindForcedMate {
    int8_t m_nKind = -1;        // 0 to 9; -1: the switch is off
    int8_t m_nVerify = 1;       // VerifyHeuristics: -1, 0 or 1
    uint8_t m_bOnlyFFMPass = 0; // no relaxation, no pass without heuristics: only what FindForcedMate proves

    bool IsOn() const { return m_nKind >= 0; }
};

// Set before a solve starts; read by the root drivers. Values out of range
// switch it off.
void SetForcedFindForcedMate(const TForcedFindForcedMate& forced);
TForcedFindForcedMate GetForcedFindForcedMate();

// Called by the root drivers at the true root once the root moves are
// filtered: adds SH_FINDFORCEDMATE with the forced kind and VerifyHeuristics.
// True when it did; false when the switch is off, the plain search is asked
// for or the problem is too short for FindForcedMate.
bool ApplyForcedFindForcedMate(TChessboard& root);
