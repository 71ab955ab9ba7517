// Cautious forms of services the sea-snake generator calls whose owners have
// not built them yet: no region is known, no mate is proven, no move is made
// to look better or worse than the plain search would find it.
#include "heuristics/sea_snake_common.h"

bool TChessboard::IsSeaSnakeKingSquareSafe(int8_t, int8_t, const TSeaSnakeParameters&, TSquareList*, uint8_t) {
    return false;
}
bool TChessboard::IsSeaSnakeKingSquareUsable(int8_t, int8_t, const TSeaSnakeParameters&, TSquareList*, uint8_t) {
    return true;
}
bool TChessboard::IsPawnPathContested(int8_t, int8_t, uint8_t) { return true; }
bool TChessboard::HasWhiteQuickAnswer() { return true; }
bool TChessboard::FindMoveLeavingOnlyMateInThree() { return false; }
bool TChessboard::FindKingPathOverSafeSquares(uint8_t, uint8_t*, uint8_t, uint8_t, uint8_t*, const uint8_t*) {
    return false;
}
uint8_t TChessboard::FindWhitePawnCapturingOnSquare(int8_t, int8_t) { return kNoSquare; }
bool TChessboard::HasBlackCheckingMove() { return false; }
uint8_t TChessboard::GenerateBlackPieceMovesApproachingSquare(uint8_t, uint8_t, TChessMove*) { return 0; }
