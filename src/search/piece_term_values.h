// Values of the bishop, queen, knight, pawn, rook and king move terms.
#pragma once

#include <cstdint>

#include "board/chess_types.h"

struct TPieceTermNodeValues {
};

struct TPieceTermMoveValues {
};
