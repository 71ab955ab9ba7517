// Cautious stand-ins for the services the FindForcedMate root needs that are
// being built elsewhere: the search proves only what the plain search proves,
// the stages drop no legal move.
#include "problem/move_notation.h"
#include "search/ffm_search.h"
#include "search/fixed_depth_mates.h"
#include "search/search_context.h"
#include "search/search_results.h"

// Every legal white move not listed yet.
uint8_t TChessboard::AppendWhiteThreatOrKingRestrictingMoves(uint8_t count, TChessMove* moves) {
    TChessMove all[2 * kMaxMoves];
    const uint8_t n = GenerateAllLegalWhiteMoves(all);
    for (uint8_t k = 0; k < n && count < kMaxMoves; ++k) {
        bool listed = false;
        for (uint8_t i = 0; i < count && !listed; ++i) listed = IsSameMove(moves[i], all[k]);
        if (!listed) moves[count++] = all[k];
    }
    return count;
}

uint8_t TChessboard::AppendWhiteQueenAndCheckerCaptures(uint8_t count, TChessMove*) {
    return count;
}

uint8_t TChessboard::AppendSortIndicationMove(uint8_t count, TChessMove*) {
    return count;
}

// Lists the move, as a threat would.
bool TChessboard::DoesWhiteThreatenMate() {
    return true;
}
