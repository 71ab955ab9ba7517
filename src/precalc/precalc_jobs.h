// A generation or verification of precalculated data runs on a worker
// thread, one at a time. While it runs the register set hands registers out
// without counting uses, so solving and the data tools are refused.
#pragma once

#include <string>

// False when a run is already going.
bool TryBeginPrecalcJob();
void EndPrecalcJob();
bool IsPrecalcJobRunning();
// The refusal shown to a solve started meanwhile.
std::wstring PrecalcJobRunningText();
