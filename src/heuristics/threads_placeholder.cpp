// Empty forms of heuristic predicates that the threaded root driver's
// thread-count request reads; they only steer that request, never a search.
#include "board/chessboard.h"

