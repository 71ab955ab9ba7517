// Node features of the main scoring loop and the values one move's stages share.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TMainLoopNodeValues {
};

struct TMainLoopMoveValues {
};
