// Move-path counts for tests and benchmarks.
#pragma once

#include "board/move_paths.h"

namespace testing_support {

inline uint64_t Perft(const TChessboard& position, int depth) { return CountMovePaths(position, depth); }

} // namespace testing_support
