// The mode-1 members of the black-node family: the root of the analysis of
// Black's defence (search/defence_root.cpp). Callers of FindMateBlack<L, 1>
// include this header so that the members are known to be specialised.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

template <> uint8_t TChessboard::FindMateBlack<0, 1>();
template <> uint8_t TChessboard::FindMateBlack<1, 1>();
