// Process-wide state of the solving control, shared by the commands, the
// solver threads and the window's painting. Bytes and counters that several
// threads write are atomics.
#pragma once

#include <atomic>
#include <cstdint>

class TChessProblem;
class TChessboard;

// Mode of the last start request: 0 ordinary, 1 brute force, 2 hybrid.
extern std::atomic<uint8_t> g_nBruteForceMode;
// 0 off, 1 the main variant is solved position by position, 2 that run is paused.
extern std::atomic<uint8_t> g_nMainVariantRunState;
// The problem handed to the main solving thread.
extern std::atomic<TChessProblem*> g_pStartingProblem;
// The start-pending byte is g_mainWindowFlags.m_bSolveStartPending
// (gui/window_state.h): set just before the main solving thread is created,
// cleared by its first display.
// 1 while the temporary register is cleared at the start of a solve.
extern std::atomic<uint8_t> g_bClearingRegister;
// The Start button was clicked in its top-left corner.
extern std::atomic<uint8_t> g_bLookUpSolvedPositions;
// 1 when a one-solution command started the Black-defence thread.
extern std::atomic<uint8_t> g_bBlackDefenceSingle;
// The shown position handed to the mate-search thread.
extern std::atomic<TChessboard*> g_pMateSearchStart;

// The number of main solving threads running (non-zero while one runs).
extern std::atomic<uint8_t> g_bSolveThreadActive;
// The shown problem has an analysis whose result is not presented yet.
extern std::atomic<uint8_t> g_bCurrentProblemAnalysed;
// The solve ran into g_nSolveTimeLimit.
extern std::atomic<uint8_t> g_bTimeLimitHit;
// Seconds after which a solve is cut off; -1 none.
extern std::atomic<int32_t> g_nSolveTimeLimit;
// A found move is being shown on the board.
extern std::atomic<uint8_t> g_bFoundMoveShowing;
// Square the board paints highlighted; -1 none.
extern std::atomic<int8_t> g_nHighlightedSquare;
// Milliseconds spent in the heuristics dialog during this solve.
extern std::atomic<uint64_t> g_nHeuristicsDialogMs;
// One-shot request to offer the heuristics dialog: the very request that the
// root-move filter consumes, so the window's commands reach the solve.
extern std::atomic<uint8_t> g_nRootFilterState;
inline std::atomic<uint8_t>& g_bAskHeuristicsOnStart = g_nRootFilterState;

// Running Black-defence and mate-search threads, and found moves being
// played on the board; the two analysis threads never overlap.
extern std::atomic<int64_t> g_nBlackDefenceThreads;
extern std::atomic<int64_t> g_nMateSearchThreads;
extern std::atomic<int64_t> g_nMoveAnimations;

// What is under way while a solver thread starts (or the window opens a file
// or searches its problems): the message loop asks no question about an
// outside change of the open file meanwhile. The main solving thread's start
// flag is g_mainWindowFlags.m_bSolveStartPending.
struct TSolverStartIndicators {
    std::atomic<int64_t> m_nMateSearchStarting{0};   // mate-search threads in their start phase
    std::atomic<int64_t> m_nBlackDefenceStarting{0}; // Black-defence threads in their start phase
    std::atomic<int64_t> m_nThreadsStarting{0};      // solver threads created, not yet running
    std::atomic<uint8_t> m_bRegressionStarting{0};   // the regression thread is being started
    std::atomic<uint8_t> m_bFileOpening{0};          // the window is opening a problem file
    std::atomic<uint8_t> m_bProblemSearch{0};        // a search walks the open collection's problems
};
extern TSolverStartIndicators g_solverStartIndicators;
// Any of the indicators above, or the main solving thread's start flag.
bool IsSolverStartPending();

// Counts one start phase until End() or the end of its scope.
class TStartPhase {
public:
    explicit TStartPhase(std::atomic<int64_t>& count) : m_pCount(&count) { ++count; }
    ~TStartPhase() { End(); }
    TStartPhase(const TStartPhase&) = delete;
    TStartPhase& operator=(const TStartPhase&) = delete;
    void End() {
        if (m_pCount) --*m_pCount;
        m_pCount = nullptr;
    }

private:
    std::atomic<int64_t>* m_pCount;
};
