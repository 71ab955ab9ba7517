// Cautious forms of services that other parts of the program build: none
// finds a square, proves a mate or prunes a move, so every rule that asks
// them stays off.
#include "board/chessboard.h"
#include "heuristics/king_routes.h"
#include "problem/chess_problem.h"

// No last fallback target: the sea-snake route record is left without a
// route.
uint8_t TChessboard::FindRouteTargetSquareFallback(const TSeaSnakeKingRouteRecord&) {
    return 255;
}

// Not known to force the mate: the reply counts as a defence.
bool TChessboard::HasDecisiveWhiteCheck(uint8_t, uint8_t) {
    return false;
}
bool TChessboard::CanWhiteMateWithinPlies(uint16_t, uint8_t, uint8_t) {
    return false;
}

