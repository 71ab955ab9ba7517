// Board services of the main pass's pre-loop analysis: how far the black
// king is from its pawns, and the white king's route to a square.
#include <cstring>

#include "board/piece_counts.h"
#include "board/piece_scans.h"
#include "search/filter_pre_loop_stages.h"

// The same measure as the late stages': route lengths from the black king's
// route search, with White's single officer lifted.
uint8_t TChessboard::AreBlackPawnsFarFromKing(const TSquareList& set) {
    return AreBlackPawnsFarFromKingWithoutOfficer(set, nullptr);
}

bool FindWhiteKingRoute(TChessboard& board, uint8_t king, uint8_t target, uint8_t* route, uint8_t avoid) {
    route[0] = king;
    uint8_t cache[64], memo[64];
    std::memset(cache, 255, sizeof cache);
    std::memset(memo, 255, sizeof memo);
    if (avoid < 64) cache[avoid] = 1; // read as attacked: never stepped on
    return TChessboard::SearchKingRoute(board, 1, route, king, target, cache, memo);
}
