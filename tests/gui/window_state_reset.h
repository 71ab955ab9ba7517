// Puts the process-wide window state back as a fresh program has it, for
// the window tests that open problems.
#pragma once

#include <chrono>
#include <thread>

#include "gui/window_state.h"
#include "online/lichess_client.h"

// A shown position starts a tablebase query on a thread of its own. It must
// end before a test removes its folder (the thread logs the failed query
// there) or takes its window host away.
inline void WaitForTablebaseQueries() {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (g_nLiChessQueriesInFlight.load() != 0 && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

inline void ResetWindowState() {
    WaitForTablebaseQueries();
    TMainWindowState& state = WindowState();
    state.m_pShownPosition.store(nullptr);
    state.m_pLastTablebaseProblem = nullptr;
    state.m_collection.Clear();
    state.m_collection.m_path.clear();
    SetCurrentProblem(state.m_collection.m_problems.end());
    ClearHistory();
    ClearUndoHistory(state.m_undo);
    ClearUndoHistory(state.m_redo);
    state.m_foundMoves.clear();
    state.m_editCopy = TProblemEditCopy{};
}
