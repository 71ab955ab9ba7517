#include "gui/solving_progress.h"

void InitSolvingProgress(TMainWindow&) {}
void SetStatusMessage(const std::wstring&) {}
void ChangeBusyCount(int8_t) {}
bool ResetProblemClock(int32_t) { return false; }
void SetProblemClockRunning(int32_t, bool) {}
