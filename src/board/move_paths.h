// Counting move paths by copy-make with the engine's own generators and
// make-moves: White plays its piece moves (its evasions when in check) as
// accepted by MakeWhiteMove; Black plays GenerateLegalBlackMoves through
// MakeBlackMove. Used as a self-check and a speed measure of the position core.
#pragma once

#include <cstdint>

class TChessboard;

// `position` must belong to a search context (its child slots are used).
uint64_t CountMovePaths(const TChessboard& position, int depth);
