// Millisecond tick counts of the monotonic clock. The 32-bit form wraps like
// the system tick count that stored times and time quanta are measured in.
#pragma once

#include <chrono>
#include <cstdint>

inline uint64_t TickCount64() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

inline uint32_t TickCount32() { return uint32_t(TickCount64()); }

// Processor time of the calling thread in nanoseconds (0 where the clock is
// missing). On a shared machine it is far steadier than the wall clock.
uint64_t ThreadCpuNanoseconds();

// Nanoseconds of the monotonic clock.
inline uint64_t MonotonicNanoseconds() {
    return uint64_t(std::chrono::duration_cast<std::chrono::nanoseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}
