// Processor counts of the machine, for the thread set-up of a solve.
#pragma once

#include <cstdint>

// Logical processors (bLogical) or physical cores; at least 1. With bUseCache
// the first answer is kept for the life of the process.
uint32_t GetProcessorCount(bool bLogical, bool bUseCache);
