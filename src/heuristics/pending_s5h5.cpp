// Cautious forms of set-up services that the endgame stage, the safe-mode
// detection and the single-queen pattern call before their own code exists:
// each answers so that no heuristic is switched on or kept by it.
#include "board/chessboard.h"

// A trial that finds no mate keeps no heuristic.
bool TChessboard::TryHeuristicSet(uint32_t, TProbeCache*, uint8_t) { return false; }
bool TChessboard::TryKeepKingOnTheEdge(uint8_t, uint8_t, uint8_t, TProbeCache*) { return false; }
uint8_t TChessboard::ReleaseUnneededWatchedFigures(uint8_t, TProbeCache*) { return 1; }
uint8_t TChessboard::HasLooseBlackOfficer(uint8_t) { return 0; }
// No restriction mode without the real walls of the bishop's area.
bool TChessboard::BuildSeparatedBishopRestriction(int8_t, int8_t, TSquareList64&, uint8_t, TSquareList&,
                                                  TSquareList64&) {
    return false;
}
bool TChessboard::TestPromotedQueenMaterialCase() { return false; }
bool TChessboard::IsWhiteForceLight() { return false; }
// A pawn counts as defended: it never joins the loose pawns.
bool TChessboard::IsDefendedByBlackOfficerChain(int8_t, int8_t) const { return true; }
