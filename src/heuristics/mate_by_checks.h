// The pre-analysis the checking-mate tests share: a lone rook, bishop or
// knight with pawns cannot mate by checks when the black king has room.
#pragma once

#include "board/chessboard.h"

namespace mate_by_checks {

// Reject: no mate by checks; PawnsOnly: only pawns give direct checks.
enum class TPreFilter { Reject, PawnsOnly, All };

TPreFilter PreFilter(TChessboard& b);

} // namespace mate_by_checks
