#include "platform/process_control.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <dirent.h>
#include <fstream>
#include <sched.h>
#include <string>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

#include "solver/processor_count.h"

namespace {

// Thread ids of this process, the main thread first.
std::vector<pid_t> ProcessThreadIds() {
    std::vector<pid_t> ids{::getpid()};
    if (DIR* dir = ::opendir("/proc/self/task")) {
        while (dirent* entry = ::readdir(dir)) {
            char* end = nullptr;
            long id = std::strtol(entry->d_name, &end, 10);
            if (id > 0 && end && *end == '\0' && pid_t(id) != ids.front()) ids.push_back(pid_t(id));
        }
        ::closedir(dir);
    }
    return ids;
}

// Bits of a "0-3,8,10-11" cpu list below 64.
uint64_t ParseCpuList(const std::string& text) {
    uint64_t mask = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t comma = text.find(',', pos);
        std::string item = text.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        pos = comma == std::string::npos ? text.size() : comma + 1;
        char* end = nullptr;
        long first = std::strtol(item.c_str(), &end, 10);
        if (end == item.c_str()) continue;
        long last = *end == '-' ? std::strtol(end + 1, nullptr, 10) : first;
        for (long cpu = first; cpu <= last && cpu < 64; ++cpu)
            if (cpu >= 0) mask |= uint64_t(1) << cpu;
    }
    return mask;
}

uint64_t SystemProcessorMask() {
    std::ifstream online("/sys/devices/system/cpu/online");
    std::string line;
    if (online && std::getline(online, line)) {
        uint64_t mask = ParseCpuList(line);
        if (mask) return mask;
    }
    long count = ::sysconf(_SC_NPROCESSORS_CONF);
    if (count <= 0) count = 1;
    return count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
}

} // namespace

int NiceValueOfPriorityClass(TPriorityClass priorityClass) {
    switch (priorityClass) {
    case TPriorityClass::High: return -10;
    case TPriorityClass::AboveNormal: return -5;
    case TPriorityClass::Normal: return 0;
    case TPriorityClass::BelowNormal: return 5;
    case TPriorityClass::Idle: return 19;
    }
    return 0;
}

TPriorityClass PriorityClassOfNiceValue(int niceValue, bool bRealTime) {
    // Bands around the nice values that the priority commands set.
    if (bRealTime || niceValue <= -10) return TPriorityClass::High;
    if (niceValue < 0) return TPriorityClass::AboveNormal;
    if (niceValue == 0) return TPriorityClass::Normal;
    if (niceValue < 10) return TPriorityClass::BelowNormal;
    return TPriorityClass::Idle;
}

namespace {

// The nice value of a thread or of the process (its main thread); `fallback`
// when it cannot be read.
int ReadNiceValue(id_t id, int fallback) {
    errno = 0;
    const int nice = ::getpriority(PRIO_PROCESS, id);
    return nice == -1 && errno != 0 ? fallback : nice;
}

// What the process was started with: no thread of ours is set above it.
const int g_nStartNiceValue = ReadNiceValue(id_t(::getpid()), 0);

} // namespace

void ApplyOwnThreadPriority(int32_t priority) {
    // Thread priorities are steps from the class in force for the process.
    int step;
    switch (priority) {
    case 15: step = -15; break;
    case 2: step = -10; break;
    case 1: step = -5; break;
    case -1: step = 5; break;
    case -2: step = 10; break;
    case -15: step = 39; break; // idle: the lowest there is
    default: step = 0; break;
    }
    const int base = ReadNiceValue(id_t(::getpid()), g_nStartNiceValue);
    const int nice = std::clamp(base + step, g_nStartNiceValue, 19);
    const id_t tid = id_t(syscall(SYS_gettid));
    if (ReadNiceValue(tid, nice + 1) == nice) return;
    (void)setpriority(PRIO_PROCESS, tid, nice);
}

TPriorityClass GetProcessPriorityClass() {
    const int policy = ::sched_getscheduler(::getpid());
    return PriorityClassOfNiceValue(ReadNiceValue(id_t(::getpid()), 0), policy == SCHED_FIFO || policy == SCHED_RR);
}

TProcessControlResult SetProcessPriorityClass(TPriorityClass priorityClass) {
    int nice = NiceValueOfPriorityClass(priorityClass);
    // Lowering never lands above the priority the program was started with
    // (started at nice 19, "below normal" stays at 19).
    if (priorityClass == TPriorityClass::BelowNormal || priorityClass == TPriorityClass::Idle)
        nice = std::max(nice, g_nStartNiceValue);
    bool applied = false;
    for (pid_t id : ProcessThreadIds()) {
        if (::setpriority(PRIO_PROCESS, id_t(id), nice) == 0) {
            applied = true;
        } else if (errno == EACCES || errno == EPERM) {
            // The same credentials govern every thread: the rest would be
            // refused too, and a half-applied class would be a lie.
            return applied ? TProcessControlResult::Applied : TProcessControlResult::Refused;
        }
        // ESRCH: the thread ended meanwhile.
    }
    return applied ? TProcessControlResult::Applied : TProcessControlResult::Refused;
}

bool GetProcessAffinityMask(uint64_t& process, uint64_t& system) {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (::sched_getaffinity(::getpid(), sizeof set, &set) != 0) return false;
    process = 0;
    for (int cpu = 0; cpu < 64; ++cpu)
        if (CPU_ISSET(cpu, &set)) process |= uint64_t(1) << cpu;
    system = SystemProcessorMask() | process;
    return true;
}

TProcessControlResult SetProcessAffinityMask(uint64_t mask) {
    if (mask == 0) return TProcessControlResult::Refused;
    cpu_set_t set;
    CPU_ZERO(&set);
    for (int cpu = 0; cpu < 64; ++cpu)
        if (mask >> cpu & 1) CPU_SET(cpu, &set);
    std::vector<pid_t> ids = ProcessThreadIds();
    // The main thread decides: when it refuses, nothing has changed.
    if (::sched_setaffinity(ids.front(), sizeof set, &set) != 0) return TProcessControlResult::Refused;
    for (size_t i = 1; i < ids.size(); ++i) ::sched_setaffinity(ids[i], sizeof set, &set);
    return TProcessControlResult::Applied;
}

TAffinityToggleResult ToggleProcessorAffinity(unsigned index, uint64_t shownMask, unsigned processorCount,
                                              uint64_t* newMask) {
    uint64_t process = 0, system = 0;
    if (!GetProcessAffinityMask(process, system)) return TAffinityToggleResult::Unavailable;
    // Items are numbered by processor: a process started on some of them
    // (taskset) counts fewer than its highest number, so widen to the system's.
    const unsigned width = system ? 64u - unsigned(__builtin_clzll(system)) : 0u;
    const unsigned count = std::max(processorCount > 64 ? 64u : processorCount, width);
    const uint64_t countMask = count >= 64 ? ~uint64_t(0) : (uint64_t(1) << count) - 1;
    const uint64_t shown = shownMask & countMask;
    const uint64_t flipped = index < count ? shown ^ (uint64_t(1) << index) : shown;
    if (newMask) *newMask = flipped;
    if (shown != (process & countMask)) return TAffinityToggleResult::ChangedOutside;
    return SetProcessAffinityMask(flipped) == TProcessControlResult::Applied ? TAffinityToggleResult::Applied
                                                                              : TAffinityToggleResult::Refused;
}

uint64_t GetThreadCountForLevels(uint64_t threads, int levels, uint64_t cores) {
    if (levels <= 1 || threads >= cores) return threads;
    const double power = std::pow(double(threads), double(levels));
    constexpr double two63 = 9223372036854775808.0;
    uint64_t value;
    // Beyond 64 bits the conversion is undefined (the count could come out 0):
    // the largest count keeps the cap below meaningful.
    if (!(power < 2 * two63)) value = ~uint64_t(0);
    else if (power >= two63) value = uint64_t(power - two63) | (uint64_t(1) << 63);
    else value = uint64_t(power);
    return value < cores ? value : cores;
}

uint64_t GetThreadCountForLevels(uint64_t threads, int levels) {
    return GetThreadCountForLevels(threads, levels, GetProcessorCount(false, true));
}
