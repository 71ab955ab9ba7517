#include "board/chessboard.h"

