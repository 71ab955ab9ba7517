// The window's commands over the precalculated data: generation (172),
// verification (188, 206, 189, 199), the register status (180) and the
// information tools (173-175, 181, 182, 205). Generation and verification
// run on a worker thread (IsPrecalcJobRunning tells while one does); the
// window stays responsive and solving is refused until they end.
#pragma once

class TMainWindow;

void InitPrecalcCommands(TMainWindow& window);

// Asks a running generation or verification to stop and waits until its
// thread has ended (the window's close calls it).
void StopPrecalcCommandAndWait();
// The window goes: the run is stopped and joined, and nothing is posted to
// the window any more.
void EndPrecalcCommands();
