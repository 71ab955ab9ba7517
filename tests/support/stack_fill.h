// Fills a stretch of the stack below the caller with one byte, so that a
// buffer a function reads before writing shows that byte: a test then asks
// the same question after two different fills and compares the answers.
#pragma once

#include <cstddef>
#include <cstdint>

namespace testing_support {

[[gnu::noinline]] inline void FillStack(uint8_t value) {
    volatile uint8_t stretch[96 * 1024];
    for (size_t i = 0; i < sizeof stretch; ++i) stretch[i] = value;
}

} // namespace testing_support
