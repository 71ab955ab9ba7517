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

uint8_t TChessboard::CountWhiteAttackedSquaresAround(int8_t, int8_t) { return 0; }

bool TChessboard::HasWhiteSafeCheckOrThreat() { return false; }

// True keeps the lost-figures rule from being switched on.
bool TChessboard::IsGuardedWhitePawnNextToBlackKing() { return true; }

bool TChessboard::ChooseKeyWhiteFigure() { return false; }

void TChessboard::SetDontLetFigureUnblockList(uint8_t, const uint8_t*) {}

// The trials fail: no edge rule is kept on their word.
bool TChessboard::ProbeKeepKingOnTheEdge(uint8_t, uint8_t, uint8_t, TProbeCache*) { return false; }

bool TChessboard::ProbeKeepKingOnTheEdgeCached(uint8_t, uint8_t, uint8_t& answer, TProbeCache*) {
    answer = 0;
    return false;
}

bool TChessboard::ProbeStrictEdgeOnly(TProbeCache*) { return false; }
