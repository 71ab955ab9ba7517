// Cautious stand-ins for services of other stages that the pre-loop analysis
// calls, until their own forms are merged: no proof, no locked position, no
// free-running black pawn, no king route.
#include "board/chessboard.h"

uint8_t TChessboard::ProveMateByGlobalRegisterWhite(uint16_t, TChessMove*, bool, TSolutionNode*) { return 0; }

bool TChessboard::IsLockedPositionWithSingleFlight() { return false; }

uint8_t TChessboard::FindFreeRunningBlackPawn() { return kNoSquare; }

void TChessboard::FindWhiteKingRouteToBlackKing(int8_t* pOut) {
    pOut[0] = -1;
    pOut[1] = -1;
}
