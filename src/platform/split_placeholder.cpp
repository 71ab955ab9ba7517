// Empty form of the application shell's threads-per-level value until the
// start-up and the options dialog set it: the physical core count.
#include <atomic>
#include <cstdint>

#include "solver/processor_count.h"

std::atomic<uint64_t> g_nThreadsPerLevel{GetProcessorCount(false, true)};
