// Cautious forms of services the sea-snake generator calls whose owners have
// not built them yet: no region is known, no mate is proven, no move is made
// to look better or worse than the plain search would find it.
#include "heuristics/sea_snake_common.h"

bool TChessboard::IsSeaSnakeKingSquareUsable(int8_t, int8_t, const TSeaSnakeParameters&, TSquareList*, uint8_t) {
    return true;
}
bool TChessboard::IsPawnPathContested(int8_t, int8_t, uint8_t) { return true; }
bool TChessboard::HasWhiteQuickAnswer() { return true; }
bool TChessboard::FindMoveLeavingOnlyMateInThree() { return false; }
