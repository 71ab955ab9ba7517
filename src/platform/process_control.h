// Priority and processor affinity of the whole process, and the thread count
// of a multi-level run. Linux keeps the nice value and the affinity per
// thread, so every change is applied to each thread of the process; new
// threads inherit them from the thread that creates them.
#pragma once

#include <cstdint>

// The five priority classes of the "Priority" menu, in menu order
// (commands 200 to 204).
enum class TPriorityClass : uint8_t { High = 0, AboveNormal, Normal, BelowNormal, Idle };

// The nice value a class is set to, and the class a nice value is shown as
// (a real-time scheduling policy shows as High).
int NiceValueOfPriorityClass(TPriorityClass priorityClass);
TPriorityClass PriorityClassOfNiceValue(int niceValue, bool bRealTime = false);

// Gives the calling thread the nice value of a thread priority on the
// scale -15 (idle) .. 15 (time critical), taken from the process's class in
// force. The thread never runs above the priority the process was started
// with, and a raise that the process may not make is left undone.
void ApplyOwnThreadPriority(int32_t priority);

// The class in force for the process (its main thread's nice value and
// scheduling policy); the menu checks its item.
TPriorityClass GetProcessPriorityClass();

enum class TProcessControlResult : uint8_t {
    Applied,     // the system took the change
    Refused,     // the system refused it (no privilege, empty or invalid mask)
    Unavailable, // the current state could not be read; nothing was tried
};

// Sets every thread of the process to the class's nice value. Raising the
// priority needs privilege (CAP_SYS_NICE or RLIMIT_NICE): without it the
// result is Refused and the priority stays as it was.
TProcessControlResult SetProcessPriorityClass(TPriorityClass priorityClass);

// Processors 0 to 63 the process may run on (`process`) and those that
// exist (`system`). False when the masks cannot be read.
bool GetProcessAffinityMask(uint64_t& process, uint64_t& system);
// Sets the affinity of every thread of the process. An empty mask, or one
// without any usable processor, is Refused and changes nothing.
TProcessControlResult SetProcessAffinityMask(uint64_t mask);

enum class TAffinityToggleResult : uint8_t {
    Unavailable,     // the process mask cannot be read: do nothing at all
    Applied,         // the new mask is in force
    Refused,         // the system kept the old mask
    ChangedOutside,  // the shown mask is not the process mask: nothing set
};

// Flips processor `index` in the mask the menu shows (`shownMask`, bits 0
// to processorCount - 1, or to the highest processor of the system when that
// is higher) and sets the result, provided the shown mask still is the
// process mask. `newMask` (when not null) gets the mask asked for.
TAffinityToggleResult ToggleProcessorAffinity(unsigned index, uint64_t shownMask, unsigned processorCount,
                                              uint64_t* newMask = nullptr);

// Threads for a run that splits its work over `levels` multithreading
// levels on a machine with `cores` physical cores.
uint64_t GetThreadCountForLevels(uint64_t threads, int levels, uint64_t cores);
// The same on this machine.
uint64_t GetThreadCountForLevels(uint64_t threads, int levels);
// The generation's worker count: the same rule under the name its command uses.
inline uint64_t ComputeGenerationThreadCount(uint64_t threads, int levels) {
    return GetThreadCountForLevels(threads, levels);
}
