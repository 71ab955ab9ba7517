/*
 * Defines the process-wide atomics that describe a solve in progress, with start values that mean
 * idle: zero counters, null pointers, and -1 for no time limit and no highlighted square. One
 * function combines the start flags and counters into a single yes or no.
 */
#include "gui/solving_state.h"

#include "gui/window_state.h"

std::atomic<uint8_t> g_nBruteForceMode{0};
std::atomic<uint8_t> g_nMainVariantRunState{0};
std::atomic<TChessProblem*> g_pStartingProblem{nullptr};
std::atomic<uint8_t> g_bClearingRegister{0};
std::atomic<uint8_t> g_bLookUpSolvedPositions{0};
std::atomic<uint8_t> g_bBlackDefenceSingle{0};
std::atomic<TChessboard*> g_pMateSearchStart{nullptr};

std::atomic<uint8_t> g_bSolveThreadActive{0};
std::atomic<uint8_t> g_bCurrentProblemAnalysed{0};
std::atomic<uint8_t> g_bTimeLimitHit{0};
std::atomic<int32_t> g_nSolveTimeLimit{-1};
std::atomic<uint8_t> g_bFoundMoveShowing{0};
std::atomic<int8_t> g_nHighlightedSquare{-1};
std::atomic<uint64_t> g_nHeuristicsDialogMs{0}; // also g_nHeuristicsDialogTotalMs

std::atomic<int64_t> g_nBlackDefenceThreads{0};
std::atomic<int64_t> g_nMateSearchThreads{0};
std::atomic<int64_t> g_nMoveAnimations{0};

TSolverStartIndicators g_solverStartIndicators;

// Reads seven atomics in turn without a lock, so the answer is a snapshot that another thread may
// outdate before the caller acts on it.
bool IsSolverStartPending() {
    const TSolverStartIndicators& s = g_solverStartIndicators;
    return g_mainWindowFlags.m_bSolveStartPending.load() != 0 || s.m_nMateSearchStarting.load() != 0 ||
           s.m_nBlackDefenceStarting.load() != 0 || s.m_nThreadsStarting.load() != 0 ||
           s.m_bRegressionStarting.load() != 0 || s.m_bFileOpening.load() != 0 ||
           s.m_bProblemSearch.load() != 0;
}
