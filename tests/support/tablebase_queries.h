// Waits for the online tablebase query in flight, if any, to end: a query
// runs on a detached thread, which logs and reports after the test moved on.
#pragma once

#include <chrono>
#include <thread>

#include "online/lichess_client.h"
#include "support/sanitized_build.h"

// False when a query still runs after the time limit.
[[nodiscard]] inline bool WaitForNoQuery() {
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::seconds(5 * kSanitizerSlowdown);
    while (g_nLiChessQueriesInFlight.load() != 0) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}
