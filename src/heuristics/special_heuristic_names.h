// Names of the special-heuristic bits, as shown in texts and read from files.
#pragma once

#include <cstdint>
#include <string_view>

// The name of a single named bit; "..." for 0, for several bits and for the
// unnamed bits.
const char* GetSpecialHeuristicName(uint32_t bit);

// The bit (0x1 .. 0x80000000) whose name equals the text without regard to
// case, tried from bit 0 up; -1 when no name matches. The unnamed bits are
// never matched, so "..." cannot switch on a bit that has no rule.
int64_t FindSpecialHeuristicByName(std::string_view name);
