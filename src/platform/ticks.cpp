/*
 * Folds the calling thread's processor clock into one nanosecond count: 2 s and 5 ns give
 * 2000000005.
 */
#include "platform/ticks.h"

#include <ctime>

uint64_t ThreadCpuNanoseconds() {
    timespec t{};
    if (clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t) != 0) return 0;
    return uint64_t(t.tv_sec) * 1000000000u + uint64_t(t.tv_nsec);
}
