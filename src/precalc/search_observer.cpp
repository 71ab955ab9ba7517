/*
 * Holds the installed search observer in an atomic, so installing and reading it need no lock.
 */
#include "precalc/search_observer.h"

std::atomic<TSearchObserverCallback> g_pfnSearchObserver{nullptr};
std::atomic<uint32_t> g_nObservedRegisterEntries{0};

void SetSearchObserverCallback(TSearchObserverCallback callback) {
    g_pfnSearchObserver.store(callback);
}
