// Processor counts of the machine, for the thread set-up of a solve.
#pragma once

#include <cstdint>

// Logical processors (bLogical) or physical cores; at least 1. Both counts
// are computed together; with bUseCache they are reused once the physical
// count is known.
uint64_t GetProcessorCount(bool bLogical, bool bUseCache);

namespace processor_count_detail {
// The physical count for a machine with `logical` processors: the cores that
// countCores reports (0 when it cannot tell), asked only when there is more
// than one logical processor; the logical count when none is reported.
uint64_t PhysicalCountFor(uint64_t logical, uint64_t (*countCores)());
} // namespace processor_count_detail
