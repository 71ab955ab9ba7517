// A problem whose start position holds a short mate in two, for the tests
// of the jobs that save a problem under analysis (the autosave, the
// register files).
#pragma once

#include <gtest/gtest.h>

#include "problem/chess_problem.h"
#include "problem/fen.h"

namespace testing_support {

// The mate in two set up in the problem's start position, three plies at
// root, shown as the current position.
inline void SetUpMateInTwo(TChessProblem& problem) {
    bool castling = false, enPassant = false;
    ASSERT_TRUE(SetupFromFEN(*problem.m_pStartPosition, "7k/8/5K2/8/8/8/8/6R1", castling, enPassant));
    problem.m_pStartPosition->m_shPliesAtRoot = 3;
    problem.m_pStartPosition->m_shPliesLeft = 3;
    problem.m_shPlies = 3;
    problem.m_pCurrentPosition = problem.m_pStartPosition;
}

} // namespace testing_support
