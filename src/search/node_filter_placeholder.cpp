// Empty forms of the node move filter and its helpers until the filter is
// built: every move is kept in the order it came, nothing is proven, and no
// stored or patterned move list applies.
#include "search/node_filter.h"

// Empty form until the filter's predicates are built: no running pawn.
uint8_t TChessboard::FindRunningBlackPawn() {
    return 255;
}

