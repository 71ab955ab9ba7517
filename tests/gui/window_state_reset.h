// Puts the process-wide window state back as a fresh program has it, for
// the window tests that open problems.
#pragma once

#include <gtest/gtest.h>

#include "gui/window_state.h"
#include "support/tablebase_queries.h"

inline void ResetWindowState() {
    // A shown position starts a tablebase query. It must end before a test
    // removes its folder (the thread logs the failed query there) or takes
    // its window host away.
    EXPECT_TRUE(WaitForNoQuery()) << "a tablebase query still runs";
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
