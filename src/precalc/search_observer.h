// The process-wide search observer: the nodes of the search call it with the
// position at their progress points (no text), when one is installed.
#pragma once

#include <atomic>
#include <string>

class TChessboard;

using TSearchObserverCallback = void (*)(TChessboard* pPosition, std::string* pText);

extern std::atomic<TSearchObserverCallback> g_pfnSearchObserver;

// Installs the observer (null removes it).
void SetSearchObserverCallback(TSearchObserverCallback callback);

inline TSearchObserverCallback GetSearchObserverCallback() {
    return g_pfnSearchObserver.load(std::memory_order_relaxed);
}
