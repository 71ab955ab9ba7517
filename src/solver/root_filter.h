// The root-move filter of long problems and its process-wide state byte.
#pragma once

#include <atomic>
#include <cstdint>

// Process-wide byte of the root-move filter; the solve driver saves it before
// a root-driver call and puts it back after a thread-count request.
extern std::atomic<uint8_t> g_nRootFilterState;
