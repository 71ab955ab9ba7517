// Cautious stand-ins for the services the FindForcedMate root needs that are
// being built elsewhere: the search proves only what the plain search proves,
// the stages drop no legal move.
#include "problem/move_notation.h"
#include "search/ffm_search.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

uint8_t TChessboard::AppendSortIndicationMove(uint8_t count, TChessMove*) {
    return count;
}
