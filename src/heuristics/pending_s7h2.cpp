// Cautious form of the last fallback target of the king's route.
#include "board/chessboard.h"
#include "heuristics/king_routes.h"
#include "problem/chess_problem.h"

// No last fallback target: the sea-snake route record is left without a
// route.
uint8_t TChessboard::FindRouteTargetSquareFallback(const TSeaSnakeKingRouteRecord&) {
    return 255;
}

