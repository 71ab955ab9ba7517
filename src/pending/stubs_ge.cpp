/*
 * Supplies link-time bodies for white's move making, its heuristic bookkeeping and the
 * watched-figure list. Control goes straight from the caller into PendingStub with the name as
 * text; no move is played and no state of the board changes here. That text is a plain literal, so
 * renaming a method means changing it by hand too.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Temporary weak stand-ins for operations still being written; each
// real definition overrides its stand-in. Delete an entry when its function lands.
#include "pending/pending_stub.h"

// The move comes by non-const reference, so a real definition may alter the caller's copy;
// RecordWhiteCapture below takes it const.
__attribute__((weak)) bool TChessboard::MakeWhiteMove(TChessMove& move) { PendingStub("MakeWhiteMove"); }
__attribute__((weak)) bool TChessboard::RecordWhiteCapture(const TChessMove& move, uint8_t captured, uint8_t movingKind) { PendingStub("RecordWhiteCapture"); }
__attribute__((weak)) bool TChessboard::ApplyWhiteCaptureHeuristics(const TChessMove& move, uint8_t captured) { PendingStub("ApplyWhiteCaptureHeuristics"); }
__attribute__((weak)) void TChessboard::ApplyWhitePromotionHeuristics(const TChessMove& move) { PendingStub("ApplyWhitePromotionHeuristics"); }
__attribute__((weak)) void TChessboard::UpdatePrecalculatedDataFlag(const TChessMove& move) { PendingStub("UpdatePrecalculatedDataFlag"); }
__attribute__((weak)) bool TChessboard::IsWhiteCheckerSafe(uint8_t square) { PendingStub("IsWhiteCheckerSafe"); }
__attribute__((weak)) bool TChessboard::MakeWhiteNullMove() { PendingStub("MakeWhiteNullMove"); }
__attribute__((weak)) bool TChessboard::MakeWhiteNullMoveIfNotInCheck() { PendingStub("MakeWhiteNullMoveIfNotInCheck"); }
__attribute__((weak)) bool TChessboard::HasPieceMovedAsBlackPawnSinceRoot(uint8_t square) const { PendingStub("HasPieceMovedAsBlackPawnSinceRoot"); }
__attribute__((weak)) uint8_t TChessboard::AddWatchedFigure(uint8_t square) { PendingStub("AddWatchedFigure"); }
__attribute__((weak)) bool TChessboard::RelaxKeepKingOnTheEdgeForFindForcedMate() { PendingStub("RelaxKeepKingOnTheEdgeForFindForcedMate"); }
// The return type stands before the class scope is entered, so the nested TRelaxationCount needs
// its TChessboard:: prefix.
__attribute__((weak)) TChessboard::TRelaxationCount TChessboard::CountPossibleHeuristicRelaxations(bool bStopWhenEdgeRulesGone) { PendingStub("CountPossibleHeuristicRelaxations"); }
__attribute__((weak)) bool TChessboard::MakeWhiteMoveRestricted(TChessMove& move) { PendingStub("MakeWhiteMoveRestricted"); }
__attribute__((weak)) uint32_t TChessboard::ComputeHeuristicStateWord() const { PendingStub("ComputeHeuristicStateWord"); }
__attribute__((weak)) void TChessboard::RemoveWatchedFigure(uint8_t index, uint8_t* pCount) { PendingStub("RemoveWatchedFigure"); }
__attribute__((weak)) bool TChessboard::IsBlackBlockedWithoutWhiteQueen(bool bStrict) { PendingStub("IsBlackBlockedWithoutWhiteQueen"); }
// A free function, not a member: no class declaration checks its signature here. A real definition
// with another parameter type would be a separate overload, and this body would stay linked for
// TChessboard*.
__attribute__((weak)) uint8_t TryRelaxSpecialHeuristics(TChessboard*) { PendingStub("TryRelaxSpecialHeuristics"); }
