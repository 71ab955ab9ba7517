// Empty forms of heuristic predicates that the threaded root driver's
// thread-count request reads; they only steer that request, never a search.
#include "board/chessboard.h"

// Empty form until the predicates are built: no mobile black piece listed.
uint8_t TChessboard::ListMobileBlackPieces(uint8_t, TSquareList* pList) {
    if (pList) pList->Clear();
    return 0;
}
