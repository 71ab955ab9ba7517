#include "gui/solving_commands.h"

void InitSolvingCommands(TMainWindow&) {}
void StartSolving(bool, uint8_t) {}
void StopSolving() {}
void PauseSolving(bool) {}
void ResumeSolving() {}
void ChangeAnalysedMove(uint16_t, uint16_t, uint8_t, int8_t) {}
bool ConfirmQuitWhileSolving() { return true; }
void StopAllProblems() {}
void StartSolvingAfterFirstPaint() {}
