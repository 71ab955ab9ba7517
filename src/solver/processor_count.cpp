#include "solver/processor_count.h"

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <sched.h>

namespace {

uint32_t CountLogical() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return uint32_t(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

// Distinct (package, core) pairs of the processors this process may use.
uint32_t CountPhysical() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return CountLogical();
    std::set<std::pair<int, int>> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::ifstream package(base + "physical_package_id"), core(base + "core_id");
        int p = -1, c = -1;
        if (!(package >> p) || !(core >> c)) return CountLogical();
        cores.emplace(p, c);
    }
    return cores.empty() ? CountLogical() : uint32_t(cores.size());
}

} // namespace

uint32_t GetProcessorCount(bool bLogical, bool bUseCache) {
    static std::atomic<uint32_t> s_logical{0}, s_physical{0};
    std::atomic<uint32_t>& cache = bLogical ? s_logical : s_physical;
    if (bUseCache) {
        const uint32_t cached = cache.load(std::memory_order_relaxed);
        if (cached) return cached;
    }
    const uint32_t n = bLogical ? CountLogical() : CountPhysical();
    cache.store(n, std::memory_order_relaxed);
    return n;
}
