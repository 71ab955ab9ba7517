// The discovered-check test of a white move not yet played: the mover stands
// on an open line to the black king, leaves that line, and a white rook,
// bishop or queen of the line stands behind it.
#pragma once

#include "board/chessboard.h"

namespace white_move_check {

bool UncoversCheckOnBlackKing(const TChessboard& position, const TChessMove& move);

} // namespace white_move_check
