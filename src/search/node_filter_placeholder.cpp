// Empty forms of the node move filter and its helpers until the filter is
// built: every move is kept in the order it came, nothing is proven, and no
// stored or patterned move list applies.
#include "search/node_filter.h"

// Empty form until the filter's predicates are built: no running pawn.
uint8_t TChessboard::FindRunningBlackPawn() {
    return 255;
}

// Empty forms until the region measure is built: the widest region.
uint8_t TChessboard::MeasureBlackKingRegion() {
    return 8;
}
uint8_t TChessboard::MeasureBlackKingRegionAfterMove(uint8_t, uint8_t) {
    return 8;
}

