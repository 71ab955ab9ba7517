// Stand-in for the FindForcedMate runner until it is built: it never splits,
// so the node searches its list itself.
#include "search/ffm_search.h"
#include "search/search_context.h"

uint8_t FindMateMultithreadingLevelFFM(TChessboard&, const TFFMVariant&, uint8_t, TChessMove*) {
    return MR_NOT_SPLIT;
}
