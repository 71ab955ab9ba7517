#include "precalc/search_observer.h"

std::atomic<TSearchObserverCallback> g_pfnSearchObserver{nullptr};

void SetSearchObserverCallback(TSearchObserverCallback callback) {
    g_pfnSearchObserver.store(callback);
}
