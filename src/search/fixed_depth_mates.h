// Move lists and the two-move hand-off shared by the fixed-depth mate tests,
// the register-or-short-mate probe and the recursive driver.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace fixed_depth_mates {

// Room for every pseudo-legal move of one side; one piece adds at most 27.
inline constexpr int kListSize = 2 * kMaxMoves;

// Every white piece's moves in square order, or the check evasions.
int GenerateWhiteMoves(TChessboard& position, TChessMove* moves);
// Black's replies: the check evasions, or every black piece's moves in square
// order and a pass under a move restriction.
int GenerateBlackReplies(TChessboard& position, TChessMove* moves);
// Mate in one at 1 ply, the two-move test at 2 or 3 plies, and above that the
// two-move test on a three-ply copy in the position's own stack slot.
bool IsMateWithinThreePlies(TChessboard& position);
// White's capture of the promoted piece on `square` (made in `child`) leaves
// the capturing piece where Black cannot take it back at once.
bool IsPromotedPieceCaptureSafe(TChessboard& child, uint8_t square);

} // namespace fixed_depth_mates
