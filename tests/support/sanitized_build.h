// Whether the tests run in a sanitized build (QUORVANE_SANITIZE), where the
// code runs several times slower: timing tests widen their bounds by
// kSanitizerSlowdown, or by TimingScale() when the machine's load counts too.
#pragma once

#include <sched.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#if defined(QUORVANE_SANITIZED) || defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
inline constexpr bool kSanitizedBuild = true;
#else
inline constexpr bool kSanitizedBuild = false;
#endif

#if defined(__SANITIZE_THREAD__)
inline constexpr bool kThreadSanitizedBuild = true;
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
inline constexpr bool kThreadSanitizedBuild = true;
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif
#else
inline constexpr bool kThreadSanitizedBuild = false;
#endif

// How many times longer a timing bound may be in this build (ThreadSanitizer
// slows threads and locks down most: a stop the plain build ends within
// 100 ms took 1.01-1.05 s under it on an idle machine).
inline constexpr int kSanitizerSlowdown = kThreadSanitizedBuild ? 20 : kSanitizedBuild ? 5 : 1;

// The build's slowdown times how many runnable tasks share each processor
// this process may use (the 1-minute load average over the affinity mask,
// at most 10): an idle machine keeps the tight bound, one loaded beyond its
// processors, or a test run under taskset beside a loaded system, widens it.
inline int TimingScale() {
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cpus = ::sched_getaffinity(0, sizeof set, &set) == 0 ? std::max(1, CPU_COUNT(&set)) : 1;
    const int shared = int(std::ceil(load / cpus));
    return kSanitizerSlowdown * std::clamp(shared, 1, 10);
}
