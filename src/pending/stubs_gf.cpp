/*
 * Fills in black's move making, the ending verdicts and some mate and blockade checks, so that
 * code calling them links. Each body hands its name to PendingStub and computes nothing from the
 * position.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Temporary weak stand-ins for operations still being written; each
// real definition overrides its stand-in. Delete an entry when its function lands.
#include "pending/pending_stub.h"

// Returns uint8_t where MakeWhiteMove returns bool, and takes an extra flag, so the two cannot
// share one member-pointer type.
__attribute__((weak)) uint8_t TChessboard::MakeBlackMove(TChessMove& move, bool bKnownLegal) { PendingStub("MakeBlackMove"); }
__attribute__((weak)) bool TChessboard::MakeBlackNullMoveIfNotInCheck() { PendingStub("MakeBlackNullMoveIfNotInCheck"); }
__attribute__((weak)) bool TChessboard::DoesBlackKingStopLonePawn() const { PendingStub("DoesBlackKingStopLonePawn"); }
__attribute__((weak)) bool TChessboard::DoesBlackKingHoldWrongBishopPawn() const { PendingStub("DoesBlackKingHoldWrongBishopPawn"); }
__attribute__((weak)) bool TChessboard::AreWhitePawnsOutOfPlay() const { PendingStub("AreWhitePawnsOutOfPlay"); }
__attribute__((weak)) uint8_t TChessboard::ApplyEndingVerdicts(bool bThisMoveCaptured) { PendingStub("ApplyEndingVerdicts"); }
__attribute__((weak)) bool TChessboard::IsMateInTwo() { PendingStub("IsMateInTwo"); }
// Const and void: results can leave only through the two list references, which this body does not
// fill.
__attribute__((weak)) void TChessboard::ClassifyPiecesForBlockade(TSquareList64& listA, TSquareList64& listB) const { PendingStub("ClassifyPiecesForBlockade"); }
__attribute__((weak)) bool TChessboard::DetectSingleQueenMate() { PendingStub("DetectSingleQueenMate"); }
__attribute__((weak)) uint8_t TChessboard::FindWhiteMoveWithRepetitionReplies(TChessMove* moves) { PendingStub("FindWhiteMoveWithRepetitionReplies"); }
