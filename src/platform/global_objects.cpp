/*
 * Defines the shell's shared locks, machine figures and window title; g_nThreadsPerLevel copies
 * g_nPhysicalCoreCount while it is constructed, so it must stay below that constant to start with
 * the real core count.
 */
#include "platform/global_objects.h"

#include "problem/text_utils.h"
#include "solver/processor_count.h"

// Definition order is construction order; keep new objects in place.
std::mutex g_progressContextMutex;
const uint64_t g_nPhysicalMemoryAtLoad = GetTotalPhysicalMemory();
const std::wstring g_wsMainWindowTitle = L"Quorvane - Ostravel";
const uint64_t g_nPhysicalCoreCount = GetProcessorCount(false, true);
const uint64_t g_nLogicalProcessorCount = GetProcessorCount(true, true);
std::atomic<uint64_t> g_nThreadsPerLevel{g_nPhysicalCoreCount};
TCriticalSection g_csWindowState;
std::mutex g_newsMutex;
TCriticalSection g_csPanel;
