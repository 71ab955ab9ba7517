// Node values of the filter's first pass.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TFirstPassValues {
};
