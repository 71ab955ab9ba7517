// Progress, clocks and status of the solves shown in the window.
#pragma once

#include <cstdint>
#include <string>

class TMainWindow;

// Binds what the window needs of the progress display (timers).
void InitSolvingProgress(TMainWindow& window);

void SetStatusMessage(const std::wstring& text);
// 1 a task started, 0 ended, -1 paused, 2 resumed.
void ChangeBusyCount(int8_t kind);
// Sets the problem's clock to 0 seconds; returns whether a regression test runs.
bool ResetProblemClock(int32_t problemNumber);
void SetProblemClockRunning(int32_t problemNumber, bool bRunning);
