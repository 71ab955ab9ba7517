// Creation and bookkeeping of the solver threads of the solving commands.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "gui/solving_commands.h"

class TChessProblem;

struct TSolverThreadRecord {
    TSolverThreadKind m_kind = TSolverThreadKind::Main;
    int32_t m_nNumber = -1;
    TChessProblem* m_pProblem = nullptr;
    // Keeps the problem alive while its thread runs, even when the open file
    // drops it meanwhile (the thread would go on in freed memory).
    std::shared_ptr<TChessProblem> m_keepAlive;
    void (*m_pfnProc)() = nullptr;
    int32_t m_nPriority = 0;
    std::atomic<bool> m_bEnded{false};
    // The thread has handed its problem to the next solve of a run and only
    // ends from then on.
    std::atomic<bool> m_bHandedOver{false};
};

// The problem the calling solver thread was started for (null on other
// threads): each thread keeps its own, so a second start cannot hand it
// another problem.
TChessProblem* CurrentSolverThreadProblem();

// Starts the record's procedure on a detached thread with the stack size and
// the record's priority (a priority the process may not take is left as
// inherited). Creation is tried up to `tries` times, 1 ms apart. False when
// no thread could be created.
bool StartSolverThread(const std::shared_ptr<TSolverThreadRecord>& record, size_t stackBytes, int tries);

// Waits up to the milliseconds for a solver thread to end (returns at once
// when one ended meanwhile is not tracked: callers re-test their condition).
void WaitForSolverThreadEvent(uint32_t milliseconds);

// Re-asserts a stop on the problems of the live threads of the number (-1:
// all); with markUser the problem is also marked stopped by the user.
void ReassertSolverThreadStops(int32_t number, bool markUser);

// Live solver threads of the kind.
size_t CountSolverThreads(TSolverThreadKind kind);

// Whether a solver thread other than the calling one still works on the
// problem; it waits (pumping the window) up to the milliseconds for such a
// thread to end first. Called from a solver thread it marks that thread as
// handed over.
bool IsProblemInOtherSolverThread(const TChessProblem* problem, uint32_t waitMs);

// Lets the window handle its pending events when called on the GUI thread.
void PumpMessages();
