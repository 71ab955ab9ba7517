// Empty forms of position services that later issues build.
#include "board/chessboard.h"
