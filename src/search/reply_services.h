// Services of the reply orderings that look at the position after a black
// reply (White to move) or at the sorted reply list. Free functions over the
// thread's own position; none allocates.
#pragma once

#include <cstdint>

#include "board/chessboard.h"

namespace reply_services {

// Iterative deepening of the bounded refutation search: bounds first,
// first + 2, ... last plies. 0 when nothing was shown (or a mate in one or,
// at bound 6, a mate in two exists); else the first non-zero code of the
// bounded search (1, 2: White cannot mate; 3: stopped).
uint8_t FindShortestMateInRange(TChessboard& position, uint16_t first, uint16_t last, bool testMateInOne);
// The bounded white node that consults the registers first: 0 when White
// keeps an unrefuted try, 1 or 2 when every try is refuted, 3 when stopped.
uint8_t FindMateWhiteBounded(TChessboard& position, uint16_t bound);

// Lowers the scores of the first reply's piece that land orthogonally next
// to the white king, more the nearer that king stands to the edge, and sorts
// the list again when anything changed.
void AdjustScoresNextToWhiteKing(const TChessboard& position, TChessMove* moves, int count);



// Does the black piece on `square` hit a white officer, or a white piece
// close to its own king? Rays pass the white pieces that do not count.
bool DoesBlackPieceHitWhiteOfficer(const TChessboard& position, uint8_t square);
bool DoesBlackPieceHitWhiteNearBlackKing(const TChessboard& position, uint8_t square);
// The first piece along the rank or file from `square` is an undefended
// white bishop or knight.
bool DoesLineHitUndefendedWhiteMinor(const TChessboard& position, uint8_t square);
// The same test on the first pieces of the four lines, as the free-line
// count lists them.
bool IsLineEndUndefendedWhiteMinor(const TChessboard& position, const uint8_t ends[4]);


} // namespace reply_services
