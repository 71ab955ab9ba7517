// Mate and pin tests that the position evaluation of the window asks outside
// the mate search.
#include <cstdlib>

#include "board/chessboard.h"
#include "register/short_mate_tests.h"

bool TChessboard::HasMateInTwoByTrial() {
    return short_mate_tests::RunShortMateTest(*this, short_mate_tests::kMateInTwoByTrial);
}

uint8_t TChessboard::FindBlackPiecePinnedBy(uint8_t square) const { return GetBlackPiecePinnedBy(square, true); }
