/*
 * Holds weak bodies for TChessboard's move generation: moves by piece type, captures, check
 * evasions, and the filters that thin out a finished list. The generators take a caller's array
 * and return a uint8_t, and the filters take such an array with its count, so the output of one
 * can be the input of the other. Here no move is ever written: each body names itself through
 * PendingStub and the process ends, so a caller never goes on with an empty list.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Temporary weak stand-ins for operations still being written; each
// real definition overrides its stand-in. Delete an entry when its function lands.
#include "pending/pending_stub.h"

__attribute__((weak)) uint8_t TChessboard::GenerateWhitePieceMoves(uint8_t square, TChessMove* moves) { PendingStub("GenerateWhitePieceMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackPieceMoves(uint8_t square, TChessMove* moves) { PendingStub("GenerateBlackPieceMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteKingMoves(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateWhiteKingMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackKingMoves(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateBlackKingMoves"); }
// Non-const, while the black pawn generator below is const. The qualifier is part of the symbol,
// so a body carried over from one colour to the other needs it adjusted.
__attribute__((weak)) uint8_t TChessboard::GenerateWhitePawnMoves(int8_t file, int8_t rank, TChessMove* moves) { PendingStub("GenerateWhitePawnMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackPawnMoves(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateBlackPawnMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteKnightMoves(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateWhiteKnightMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackKnightMoves(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateBlackKnightMoves"); }
// Rook and bishop generators take one square index; those for king, pawn and knight take file and
// rank. The capture forms keep the same split.
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteRookMoves(uint8_t square, TChessMove* moves) const { PendingStub("GenerateWhiteRookMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackRookMoves(uint8_t square, TChessMove* moves) const { PendingStub("GenerateBlackRookMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteBishopMoves(uint8_t square, TChessMove* moves) const { PendingStub("GenerateWhiteBishopMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackBishopMoves(uint8_t square, TChessMove* moves) const { PendingStub("GenerateBlackBishopMoves"); }
// Shares its parameter list with GenerateWhitePawnCaptures and GenerateWhitePawnCaptureEvasions,
// so only the name separates the three.
__attribute__((weak)) uint8_t TChessboard::GenerateWhitePawnEvasions(int8_t file, int8_t rank, TChessMove* moves) { PendingStub("GenerateWhitePawnEvasions"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteKingCaptures(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateWhiteKingCaptures"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhitePawnCaptures(int8_t file, int8_t rank, TChessMove* moves) { PendingStub("GenerateWhitePawnCaptures"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteRookCaptures(uint8_t square, TChessMove* moves) const { PendingStub("GenerateWhiteRookCaptures"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteBishopCaptures(uint8_t square, TChessMove* moves) const { PendingStub("GenerateWhiteBishopCaptures"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteKnightCaptures(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateWhiteKnightCaptures"); }
// The count and square are references and can carry progress from one call to the next; the moves
// pointer is passed by value, so the caller's own pointer never advances.
__attribute__((weak)) bool TChessboard::GenerateNextWhitePieceMoves(TChessMove* moves, uint8_t& count, uint8_t& square) { PendingStub("GenerateNextWhitePieceMoves"); }
// A uint8_t result holds up to 255, enough for 218, the known maximum of legal moves in a
// reachable chess position.
__attribute__((weak)) uint8_t TChessboard::GenerateLegalBlackMoves(TChessMove* moves) { PendingStub("GenerateLegalBlackMoves"); }
__attribute__((weak)) bool TChessboard::IsMovePseudoLegal(const TChessMove& move) const { PendingStub("IsMovePseudoLegal"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteCheckEvasions(TChessMove* moves) { PendingStub("GenerateWhiteCheckEvasions"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackCheckEvasions(TChessMove* moves) { PendingStub("GenerateBlackCheckEvasions"); }
// Fills raw bytes instead of TChessMove entries, so its output cannot be passed to the filters
// below without conversion.
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const { PendingStub("GenerateWhiteMovesOntoEmptySquare"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const { PendingStub("GenerateBlackMovesOntoEmptySquare"); }
// The count comes in by value, so the caller learns the new length from the return value alone.
// Ignoring it would leave the old count in use on a shortened list.
__attribute__((weak)) uint8_t TChessboard::RemoveIllegalWhiteMoves(TChessMove* moves, uint8_t count) { PendingStub("RemoveIllegalWhiteMoves"); }
__attribute__((weak)) uint8_t TChessboard::RemoveIllegalBlackMoves(TChessMove* moves, uint8_t count) { PendingStub("RemoveIllegalBlackMoves"); }
__attribute__((weak)) uint8_t TChessboard::RemovePinnedWhiteMoves(TChessMove* moves, uint8_t count) { PendingStub("RemovePinnedWhiteMoves"); }
// En passant empties two squares of one rank at once, so it can expose a king though neither pawn
// is pinned by itself. With a black king on a4, a black pawn on e4, a white rook on h4 and a white
// pawn just moved from d2 to d4, taking on d3 opens the whole fourth rank to the rook.
__attribute__((weak)) bool TChessboard::IsBlackEnPassantCaptureIllegal(const TChessMove& move) { PendingStub("IsBlackEnPassantCaptureIllegal"); }
__attribute__((weak)) bool TChessboard::IsWhiteEnPassantCaptureIllegal(const TChessMove& move) { PendingStub("IsWhiteEnPassantCaptureIllegal"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhitePawnCaptureEvasions(int8_t file, int8_t rank, TChessMove* moves) { PendingStub("GenerateWhitePawnCaptureEvasions"); }
