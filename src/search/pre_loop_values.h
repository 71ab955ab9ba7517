// Node values of the main pass's pre-loop analysis.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TPreLoopValues {
};
