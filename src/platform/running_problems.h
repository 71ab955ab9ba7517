// Which problems of the open file are being solved, and which of them were
// asked to stop. Solver threads, the stop and pause commands and the window
// ask and update it from several threads.
//
// Lock order: g_csRunningProblems first, then at most one set's own lock.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/global_objects.h"
#include "problem/move_lists.h"

// The two sets are g_runningProblems and g_stoppingProblems of the problem
// model; each carries its own lock.
using TLockedProblemSet = TRunningProblemSet;

// Serialises every operation below (and the clean-ups of the solving control).
extern TCriticalSection g_csRunningProblems;
// 1 when the current problem was last found or set running; read anywhere
// without a lock.
extern std::atomic<uint8_t> g_bCurrentProblemSolving;
// Number of the window's current problem, -1 when there is none. The window
// state keeps it whenever the current problem changes.
extern std::atomic<int32_t> g_nCurrentProblemNumber;

// Marks the current problem as running or not (nothing but the menu refresh
// without a current problem).
void SetCurrentProblemSolving(bool on);
// The same for a given problem number.
void SetProblemSolving(bool on, int number);
// True when some problem is being solved.
bool AnyProblemRunning();
inline bool IsAnyProblemBeingSolved() {
    return AnyProblemRunning();
}
bool IsNoProblemBeingSolved();
// Whether the number is running; with markStopping a running number is also
// put into the stopping set.
bool IsProblemRunning(int number, bool markStopping);
// The solving commands' name for the same lookup.
inline bool IsProblemBeingSolved(int number, bool markStopping) { return IsProblemRunning(number, markStopping); }
bool IsCurrentProblemBeingSolved();
