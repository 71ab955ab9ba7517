/*
 * Lets calls to the mate-test methods of TChessboard link while each body does nothing but report
 * its name through PendingStub. No body has a return statement although each is declared bool, so
 * no result is defined for a caller should PendingStub come back.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Temporary weak stand-ins for operations still being written; each
// real definition overrides its stand-in. Delete an entry when its function lands.
#include "pending/pending_stub.h"

__attribute__((weak)) bool TChessboard::HasMateInOne() { PendingStub("HasMateInOne"); }
__attribute__((weak)) bool TChessboard::FindMateInOne() { PendingStub("FindMateInOne"); }
// Four adjacent int8_t values, start square first and file before rank: a call with two of them
// swapped still compiles.
__attribute__((weak)) bool TChessboard::IsWhiteMoveMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("IsWhiteMoveMateAt"); }
__attribute__((weak)) bool TChessboard::IsWhiteMoveMate(uint8_t from, uint8_t to) { PendingStub("IsWhiteMoveMate"); }
__attribute__((weak)) bool TChessboard::IsWhiteMoveMateWithPromotion(uint8_t from, uint8_t to, uint8_t promotion) { PendingStub("IsWhiteMoveMateWithPromotion"); }
__attribute__((weak)) bool TChessboard::IsCastlingMate(uint8_t kingTo) { PendingStub("IsCastlingMate"); }
__attribute__((weak)) bool TChessboard::IsRookCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("IsRookCheckMate"); }
__attribute__((weak)) bool TChessboard::IsBishopCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("IsBishopCheckMate"); }
__attribute__((weak)) bool TChessboard::IsKnightCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("IsKnightCheckMate"); }
__attribute__((weak)) bool TChessboard::FindMateAt(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("FindMateAt"); }
// Has the same parameters and return type as IsRookCheckMate, so calling one for the other
// compiles unnoticed; only the name given to PendingStub tells which was reached.
__attribute__((weak)) bool TChessboard::FindRookCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("FindRookCheckMate"); }
__attribute__((weak)) bool TChessboard::FindBishopCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("FindBishopCheckMate"); }
__attribute__((weak)) bool TChessboard::FindKnightCheckMate(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) { PendingStub("FindKnightCheckMate"); }
