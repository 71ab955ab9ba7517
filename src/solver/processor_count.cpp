/*
 * Counts the processors this process may run on, from its affinity mask, and the cores behind
 * them, from the Linux topology files. GetProcessorCount stores both numbers in atomics and
 * answers later cached calls from them; when a source fails, a coarser count takes its place.
 */
#include "solver/processor_count.h"

#include <atomic>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include <sched.h>

namespace {

std::atomic<uint64_t> g_nLogicalProcessors{0};
std::atomic<uint64_t> g_nPhysicalProcessors{0};

uint64_t CountLogical() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return uint64_t(n);
    }
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

// Distinct (package, core) pairs of the processors this process may use;
// 0 when the topology cannot be read.
uint64_t CountCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof(set), &set) != 0) return 0;
    std::set<std::pair<int, int>> cores;
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (!CPU_ISSET(cpu, &set)) continue;
        const std::string base = "/sys/devices/system/cpu/cpu" + std::to_string(cpu) + "/topology/";
        std::ifstream package(base + "physical_package_id"), core(base + "core_id");
        int p = -1, c = -1;
        // One unreadable processor gives up the whole count, since a partial set would report too
        // few cores.
        if (!(package >> p) || !(core >> c)) return 0;
        // Hardware threads of one core give the same pair: 8 processors on 4 cores leave 4
        // entries.
        cores.emplace(p, c);
    }
    return cores.size();
}

} // namespace

namespace processor_count_detail {

uint64_t PhysicalCountFor(uint64_t logical, uint64_t (*countCores)()) {
    if (logical <= 1) return logical;
    uint64_t cores = 0;
    try {
        cores = countCores();
    } catch (...) {
        cores = 0; // topology unreadable (or no memory for it): count logical
    }
    return cores ? cores : logical;
}

} // namespace processor_count_detail

uint64_t GetProcessorCount(bool bLogical, bool bUseCache) {
    if (!bUseCache || g_nPhysicalProcessors.load() == 0) {
        const uint64_t logical = CountLogical();
        // The logical count is stored first because a non-zero physical count is what tells other
        // callers that both are ready.
        g_nLogicalProcessors.exchange(logical);
        g_nPhysicalProcessors.exchange(processor_count_detail::PhysicalCountFor(logical, CountCores));
    }
    return bLogical ? g_nLogicalProcessors.load() : g_nPhysicalProcessors.load();
}
