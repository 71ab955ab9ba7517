// Solving control of the window: starting, stopping, pausing and steering
// the solver threads of the problems of the open file.
#pragma once

#include <cstddef>
#include <atomic>
#include <cstdint>
#include <memory>

class TMainWindow;
class TChessProblem;
class TChessboard;

// Binds the solving commands of the command table to the window.
void InitSolvingCommands(TMainWindow& window);

void StartSolving(bool bAllSolutions, uint8_t nBruteForceMode);
// The current problem with its owner (null without one); any thread.
std::shared_ptr<TChessProblem> CurrentProblemShared();
void StopSolving();
// Whether a whole-main-variant run goes on from the shown position after
// White's move: plies are left (a mate before the stipulation's end goes on
// to Black's analysis, which finds no move and closes the run).
bool MainVariantRunGoesOn(const TChessboard* shown);
void PauseSolving(bool bOneThread);
void ResumeSolving();
void ChangeAnalysedMove(uint16_t nPlyBound, uint16_t nTargetId, uint8_t nRequeueMode, int8_t nSkipCount);
// True = quit while solves run.
bool ConfirmQuitWhileSolving();
void StopAllProblems();
// Set while the quit stops the solves: their results show no box then.
extern std::atomic<uint8_t> g_bQuitStopsSolves;
// The end of a complete paint found the resume request of the start-up:
// the solve starts on a thread of its own.
// The resumed analysis starts in the mode its autosave recorded.
enum : uint8_t { kResumeFirstSolution = 0, kResumeAllSolutions = 1, kResumeHybrid = 2 };
extern std::atomic<uint8_t> g_nResumedSolveMode;
void StartSolvingAfterFirstPaint();

// The solver threads that StartSolving creates.
enum class TSolverThreadKind : uint8_t { Main, EngineMove, MateSearch, BlackDefence };

// Stack of a solver thread: 2,048 bytes per ply, at least 1 MiB. The main
// and engine-move threads count the stipulation's plies rounded down to odd,
// the two analysis threads the shown position's plies at the root.
size_t SolverThreadStackBytes(TSolverThreadKind kind, uint16_t plies);

// Live solver threads started here, of one problem number (-1: of all).
size_t CountSolverThreads(int32_t number);
// Asks the problems of those threads to stop (the request is kept in force
// while they start up) and waits, the window staying responsive, until the
// threads have ended or the milliseconds have passed. True when none is left.
// Whoever frees a problem calls this first.
bool StopAndWaitForSolverThreads(int32_t number, uint32_t timeoutMs);
