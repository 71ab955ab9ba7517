// Does White, to move, mate within two moves (within the plies left when
// fewer)? Answered from the temporary register when known there; a computed
// verdict is stored back with the fixed depth of 3 plies.
#include "board/chessboard.h"
#include "register/short_mate_tests.h"

bool TChessboard::IsMateInTwo() {
    return short_mate_tests::RunShortMateTest(*this, short_mate_tests::kMateInTwo);
}
