// The reply-ordering tests use small positions in which White often has no
// mating material left. The plain search's cut-off test keeps such replies,
// so under this scope the scores, not the closing rules, decide what the
// tests see.
#pragma once

#include <cstdint>

#include "platform/settings.h"

namespace testing_support {

struct TPlainCutOffScope {
    uint8_t m_nPrevious = SpecialHeuristicsOff.exchange(1);
    TPlainCutOffScope() = default;
    TPlainCutOffScope(const TPlainCutOffScope&) = delete;
    TPlainCutOffScope& operator=(const TPlainCutOffScope&) = delete;
    ~TPlainCutOffScope() { SpecialHeuristicsOff.store(m_nPrevious); }
};

} // namespace testing_support
