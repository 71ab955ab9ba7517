/*
 * Gives weak bodies to TChessboard's attacker lists and searches, its capture tests and its tests
 * of the pawns and the black king's surroundings. Most of the attacker entries share one shape, a
 * file, a rank and an out pointer with a uint8_t result, so their types do not tell them apart;
 * the text passed to PendingStub identifies on stderr which one was reached. Each body aborts
 * before a list is read or an output written. Entries are superseded one by one, so a program can
 * mix finished operations with these and run until it calls one of them.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Temporary weak stand-ins for operations still being written; each
// real definition overrides its stand-in. Delete an entry when its function lands.
#include "pending/pending_stub.h"

// The out pointer carries no capacity, so the callee cannot check the caller's array. Its size is
// an agreement between the two sides, and the same holds for every list form below.
__attribute__((weak)) uint8_t TChessboard::ListWhiteAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListWhiteAttackersWithXRays"); }
__attribute__((weak)) uint8_t TChessboard::ListWhiteAttackers(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListWhiteAttackers"); }
__attribute__((weak)) uint8_t TChessboard::ListWhiteAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListWhiteAttackersExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::ListWhiteAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListWhiteAttackersWithXRaysExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::ListUnpinnedWhiteAttackers(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListUnpinnedWhiteAttackers"); }
__attribute__((weak)) uint8_t TChessboard::ListUnpinnedWhiteAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListUnpinnedWhiteAttackersExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::ListUnpinnedWhiteAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListUnpinnedWhiteAttackersWithXRays"); }
// Has the same parameters and result type as the list forms, so exchanging a find for a list
// compiles. An array sized for a single result would then be handed to a function that may write
// several.
__attribute__((weak)) uint8_t TChessboard::FindWhiteAttacker(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindWhiteAttacker"); }
__attribute__((weak)) uint8_t TChessboard::FindUnpinnedWhiteAttacker(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindUnpinnedWhiteAttacker"); }
__attribute__((weak)) uint8_t TChessboard::FindWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindWhiteAttackerExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::FindUnpinnedWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindUnpinnedWhiteAttackerExceptKing"); }
// The black entries repeat the white signatures, const included. A call made for the wrong colour
// therefore passes the compiler, and the name is the only guard.
__attribute__((weak)) uint8_t TChessboard::ListBlackAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListBlackAttackersWithXRays"); }
__attribute__((weak)) uint8_t TChessboard::ListBlackAttackers(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListBlackAttackers"); }
__attribute__((weak)) uint8_t TChessboard::ListBlackAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListBlackAttackersExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::ListBlackAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListBlackAttackersWithXRaysExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::ListUnpinnedBlackAttackers(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListUnpinnedBlackAttackers"); }
__attribute__((weak)) uint8_t TChessboard::ListUnpinnedBlackAttackersExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListUnpinnedBlackAttackersExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::ListUnpinnedBlackAttackersWithXRays(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListUnpinnedBlackAttackersWithXRays"); }
// This combination of unpinned, X-ray and king-excluding has no white counterpart in the list
// above; the other black list forms do.
__attribute__((weak)) uint8_t TChessboard::ListUnpinnedBlackAttackersWithXRaysExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("ListUnpinnedBlackAttackersWithXRaysExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::FindBlackAttacker(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindBlackAttacker"); }
__attribute__((weak)) uint8_t TChessboard::FindUnpinnedBlackAttacker(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindUnpinnedBlackAttacker"); }
__attribute__((weak)) uint8_t TChessboard::FindBlackAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindBlackAttackerExceptKing"); }
__attribute__((weak)) uint8_t TChessboard::FindUnpinnedBlackAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const { PendingStub("FindUnpinnedBlackAttackerExceptKing"); }
// The count precedes the list, and the list is const, so the entries can be read but not reordered
// through this pointer. The count is separate because the pointer does not tell the length.
__attribute__((weak)) uint8_t TChessboard::FindCheapestListedPiece(uint8_t count, const uint8_t* list) const { PendingStub("FindCheapestListedPiece"); }
// Both count and value are uint8_t and stand on either side of the list, so exchanging them
// compiles.
__attribute__((weak)) bool TChessboard::IsAnyListedPieceCheaperThan(uint8_t count, const uint8_t* list, uint8_t value) const { PendingStub("IsAnyListedPieceCheaperThan"); }
// Has no out pointer: whatever it finds can reach the caller only through the return value.
__attribute__((weak)) uint8_t TChessboard::FindLoneUndefendedBlackPawnAttacker(uint8_t square) const { PendingStub("FindLoneUndefendedBlackPawnAttacker"); }
// The square to empty follows the out pointer here, while in the attack tests that return bool it
// follows the rank directly. Being non-const, this form is closed to callers that hold a const
// board.
__attribute__((weak)) uint8_t TChessboard::FindUnpinnedBlackAttackerExceptKingWithSquareEmptied(int8_t file, int8_t rank, uint8_t* out, uint8_t square) { PendingStub("FindUnpinnedBlackAttackerExceptKingWithSquareEmptied"); }
__attribute__((weak)) uint8_t TChessboard::FindBlackAttackerWithSquareEmptied(int8_t file, int8_t rank, uint8_t* out, uint8_t square) { PendingStub("FindBlackAttackerWithSquareEmptied"); }
// Returns bool where ListSafeWhiteCapturers, with the same parameters, returns uint8_t. A caller
// that adds up results must not mix them, since true converts to 1 whatever was found.
__attribute__((weak)) bool TChessboard::FindSafeWhiteCapturer(int8_t file, int8_t rank, uint8_t* out) { PendingStub("FindSafeWhiteCapturer"); }
__attribute__((weak)) uint8_t TChessboard::ListSafeWhiteCapturers(int8_t file, int8_t rank, uint8_t* out) { PendingStub("ListSafeWhiteCapturers"); }
__attribute__((weak)) bool TChessboard::HasFlightSquareFrom(int8_t file, int8_t rank) { PendingStub("HasFlightSquareFrom"); }
__attribute__((weak)) bool TChessboard::FindUnpinnedBlackBlockerExceptKing(int8_t file, int8_t rank, uint8_t* outPair) const { PendingStub("FindUnpinnedBlackBlockerExceptKing"); }
__attribute__((weak)) bool TChessboard::CanBlackEscapeCheck() { PendingStub("CanBlackEscapeCheck"); }
__attribute__((weak)) bool TChessboard::AreWhitePawnsOnOneRookFile() const { PendingStub("AreWhitePawnsOnOneRookFile"); }
__attribute__((weak)) bool TChessboard::IsWhiteHeavyPieceEnPrise(uint8_t excludedSquare) { PendingStub("IsWhiteHeavyPieceEnPrise"); }
__attribute__((weak)) bool TChessboard::HasBlackPawnOnFile(int8_t file) const { PendingStub("HasBlackPawnOnFile"); }
__attribute__((weak)) bool TChessboard::HasWhitePawnCapture() const { PendingStub("HasWhitePawnCapture"); }
// The result is int although the name reads like a yes-or-no question. A definition must keep int
// to agree with the class declaration.
__attribute__((weak)) int TChessboard::HasBlackKingFewOwnNeighbours() const { PendingStub("HasBlackKingFewOwnNeighbours"); }
// Delivers three values, the return value and two references. Both references have the same type,
// so passing them in the wrong order goes unnoticed by the compiler.
__attribute__((weak)) uint8_t TChessboard::AnalyseBlackKingNeighbourhood(uint8_t& outDiagonal, uint8_t& outRank) const { PendingStub("AnalyseBlackKingNeighbourhood"); }
__attribute__((weak)) bool TChessboard::HasBlackPawnPairBeforeRookPawn(uint8_t whitePawnSquare) const { PendingStub("HasBlackPawnPairBeforeRookPawn"); }
__attribute__((weak)) uint8_t TChessboard::CountBlackPawnsAroundBlackKing() const { PendingStub("CountBlackPawnsAroundBlackKing"); }
