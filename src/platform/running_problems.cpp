/*
 * Keeps the sets of running and stopping problems in step under one critical section, so a lookup
 * and the insertion that depends on it are one step for other threads. Marking a problem also
 * updates the lock-free flag and afterwards asks the window to refresh its menus.
 */
#include "platform/running_problems.h"

#include "platform/window_host.h"

TCriticalSection g_csRunningProblems;
std::atomic<uint8_t> g_bCurrentProblemSolving{0};
std::atomic<int32_t> g_nCurrentProblemNumber{-1};

void SetProblemSolving(bool on, int number) {
    {
        // The inner block releases the lock before the refresh below, so no window host code runs
        // while it is held.
        TCriticalSectionLock lock(g_csRunningProblems);
        if (on) {
            g_bCurrentProblemSolving.store(1);
            g_runningProblems.Insert(number);
        } else {
            g_bCurrentProblemSolving.store(0);
            EraseRunningProblem(g_runningProblems, number);
            // The stop mark goes with the run; left behind, it would make the next run of the same
            // number look as if it had been asked to stop.
            EraseRunningProblem(g_stoppingProblems, number);
        }
    }
    WindowHost().RefreshMenuState();
}

void SetCurrentProblemSolving(bool on) {
    const int32_t number = g_nCurrentProblemNumber.load();
    if (number < 0) {
        WindowHost().RefreshMenuState();
        return;
    }
    SetProblemSolving(on, number);
}

bool AnyProblemRunning() {
    TCriticalSectionLock lock(g_csRunningProblems);
    return CountRunningProblems() != 0;
}

bool IsNoProblemBeingSolved() {
    TCriticalSectionLock lock(g_csRunningProblems);
    return NoProblemRunning();
}

bool IsProblemRunning(int number, bool markStopping) {
    TCriticalSectionLock lock(g_csRunningProblems);
    const bool found = FindRunningProblem(g_runningProblems, number);
    if (found && markStopping) g_stoppingProblems.Insert(number);
    return found;
}

bool IsCurrentProblemBeingSolved() {
    TCriticalSectionLock lock(g_csRunningProblems);
    // Loaded once, so the sign test and the lookup use the same number even if the current problem
    // changes meanwhile.
    const int32_t number = g_nCurrentProblemNumber.load();
    return number >= 0 && FindRunningProblem(g_runningProblems, number);
}
