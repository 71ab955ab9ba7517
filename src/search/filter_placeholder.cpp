// Empty forms of the node move filter's services that the root-move filter
// calls, until the node move filter is built. None proves a mate or drops a
// move.
#include "search/search_context.h"
#include "solver/root_filter.h"

// Empty form: never blocked.
bool TChessboard::IsBlockedPawnStructure() {
    return false;
}

// Empty forms: the bishop counts as active.
bool TChessboard::IsBishopNearBlackKing(uint8_t, uint8_t) const {
    return true;
}
bool TChessboard::CanBishopStepToCentre(uint8_t) {
    return true;
}

// Empty forms: the sea-snake region is not refreshed, no tablebase state.
void TChessboard::RefreshSeaSnakeRegion() {}
void TChessboard::ResetTablebaseState() {}
