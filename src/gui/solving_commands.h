// Solving control of the window: starting, stopping, pausing and steering
// the solver threads of the problems of the open file.
#pragma once

#include <cstdint>

class TMainWindow;

// Binds the solving commands of the command table to the window.
void InitSolvingCommands(TMainWindow& window);

void StartSolving(bool bAllSolutions, uint8_t nBruteForceMode);
void StopSolving();
void PauseSolving(bool bOneThread);
void ResumeSolving();
void ChangeAnalysedMove(uint16_t nPlyBound, uint16_t nTargetId, uint8_t nRequeueMode, int8_t nSkipCount);
// True = quit while solves run.
bool ConfirmQuitWhileSolving();
void StopAllProblems();
// The end of a complete paint found the resume request of the start-up:
// the solve starts on a thread of its own.
void StartSolvingAfterFirstPaint();
