// The process-wide search observer: the nodes of the search call it with the
// position at their progress points (no text), when one is installed.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

class TChessboard;

using TSearchObserverCallback = void (*)(TChessboard* pPosition, std::string* pText);

extern std::atomic<TSearchObserverCallback> g_pfnSearchObserver;

// The temporary register's entry count the window's observer last recorded
// (a generation's progress line shows it as the register's memory).
extern std::atomic<uint32_t> g_nObservedRegisterEntries;

// Installs the observer (null removes it).
void SetSearchObserverCallback(TSearchObserverCallback callback);

inline TSearchObserverCallback GetSearchObserverCallback() {
    return g_pfnSearchObserver.load(std::memory_order_relaxed);
}
