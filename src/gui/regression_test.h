// The regression test over the open file: every problem solved in turn as
// the solve command would, with the results written to "RegressionTest.log".
#pragma once

#include <thread>

class TMainWindow;

// Binds the regression-test, FEN-check and register-file commands.
void InitRegressionCommands(TMainWindow& window);

// The test itself, run on its own thread. Goes on while
// g_bRegressionTestRunning is set; g_bRegressionThreadAlive is set while it
// runs. bQuick limits every solve to 64 seconds.
void RegressionTestThreadProc(bool bMirror, bool bQuick);
// Replaces `thread` (joined first when joinable) with a new thread running
// RegressionTestThreadProc; throws std::system_error when none can be made.
void StartRegressionTestThread(std::thread& thread, bool bMirror, bool bQuick);

// Asks the test to stop, stops every problem and waits (keeping the window's
// events flowing on the GUI thread) until the thread has ended and is joined.
void StopRegressionTestAndWait();
