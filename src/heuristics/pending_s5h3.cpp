// Cautious forms of set-up services the black-king rules ask before their own
// parts are built: each answers the way that switches no heuristic on and
// proves nothing.
#include "board/chessboard.h"

bool TChessboard::IsBlackKingBoxedOnOneSide() { return false; }

bool TChessboard::IsBlackKingFortified(uint8_t) { return false; }

uint8_t TChessboard::HasLooseBlackOfficer(uint8_t) { return 0; }

uint8_t TChessboard::CountBlackKingFlightsAfterKeyMove() { return 255; }

uint8_t TChessboard::DetectPawnWedgeNearBlackKing() { return 0; }

bool TChessboard::DetectQueenAndKnightPattern() { return false; }

bool TChessboard::IsQueenOnBlackKingLine(uint8_t) { return false; }


void TChessboard::SetDontLetFigureUnblockList(uint8_t, const uint8_t*) {}
