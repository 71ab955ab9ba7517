// Process-wide objects of the application shell that carry no window state,
// and the scope guard through which critical sections are taken.
//
// The objects of this file are constructed before main in the order of
// their definitions in global_objects.cpp and destroyed at exit in reverse
// order. Engine objects with a home of their own stay there (the scheduler
// lock in solver/thread_scheduler, the threads per split node in the level
// spawners, the line-piece check table and the piece-letter tables in
// board/, the start-up directory and its lock in platform/file_ops, the tag
// names in platform/tag_names); none of the objects here depends on them.
#pragma once

#include <cstdint>
#include <atomic>
#include <mutex>
#include <string>

// A critical section: re-entrant, so the thread that holds it may enter it
// again. Spin counts of the original design have no counterpart here.
using TCriticalSection = std::recursive_mutex;

// Scope guard over a critical section. The section is left at most once
// through Unlock and the destructor together, however the scope ends.
class TCriticalSectionLock {
public:
    explicit TCriticalSectionLock(TCriticalSection* section, bool enterNow = true) : m_pSection(section) {
        if (enterNow) {
            m_pSection->lock();
            m_nCount = 1;
        }
    }
    explicit TCriticalSectionLock(TCriticalSection& section, bool enterNow = true)
        : TCriticalSectionLock(&section, enterNow) {}
    ~TCriticalSectionLock() { Unlock(); }
    TCriticalSectionLock(const TCriticalSectionLock&) = delete;
    TCriticalSectionLock& operator=(const TCriticalSectionLock&) = delete;

    // Leaves the section when this guard holds it; otherwise nothing.
    void Unlock() {
        if (m_nCount > 0) {
            --m_nCount;
            m_pSection->unlock();
        }
    }
    // Leaves the section unconditionally: for code that entered it by hand
    // and knows that it holds it.
    void Leave() {
        --m_nCount;
        m_pSection->unlock();
    }
    int32_t Count() const { return m_nCount; }

private:
    int32_t m_nCount = 0;
    TCriticalSection* m_pSection;
};

// Guards the search context that the progress panel shows.
extern std::mutex g_progressContextMutex;
// Physical memory of the machine when the program was loaded, in bytes.
extern const uint64_t g_nPhysicalMemoryAtLoad;
// Title of the main window: the product name, " - " and its subtitle.
extern const std::wstring g_wsMainWindowTitle;
// Physical cores and logical processors of the machine (at least 1 each).
extern const uint64_t g_nPhysicalCoreCount;
extern const uint64_t g_nLogicalProcessorCount;
// Threads of one split while a mate search runs from a position reached by
// moves: the physical core count until the start-up sets it.
extern std::atomic<uint64_t> g_nThreadsPerLevel; // also g_nThreadsPerSplit, g_nThreads
// Guards the status text and the progress panel's data; taken before
// g_csPanel when both are needed.
extern TCriticalSection g_csWindowState;
// Held while "LastProcessedMsgId" of the settings file is read or written.
extern std::mutex g_newsMutex;
// Serialises the two painting paths of the progress panel.
extern TCriticalSection g_csPanel;
