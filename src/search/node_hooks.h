// Per-node hooks of the mate-search nodes: small, allocation-free position
// predicates (TChessboard::IsRepetitionApartFromSquare,
// CountUnwatchedBlackOfficers, AreBlackOfficersBlockedAfterCapture,
// CanAnyBlackOfficerMove, CanBlackRecapture). Declared with the position.
#pragma once

#include "board/chessboard.h"
