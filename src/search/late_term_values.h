// Values of the lone-queen, passed-pawn, pawn-race and probe terms.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TLateTermNodeValues {
};

struct TLateTermMoveValues {
};
