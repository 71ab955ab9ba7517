/*
 * Gives the linker a body for six move-generation methods of TChessboard, each of which only
 * passes its own name to PendingStub. The board and the `moves` buffer stay untouched, which is
 * why the unused-parameter warning is switched off.
 */
#pragma GCC diagnostic ignored "-Wunused-parameter"
// Temporary weak stand-ins for operations still being written; each
// real definition overrides its stand-in. Delete an entry when its function lands.
#include "pending/pending_stub.h"

__attribute__((weak)) uint8_t TChessboard::GenerateWhiteCheckingMoves(TChessMove* moves) { PendingStub("GenerateWhiteCheckingMoves"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackCheckingMoves(TChessMove* moves) { PendingStub("GenerateBlackCheckingMoves"); }
// Not const, unlike the three king and pawn entries below. The qualifier is part of the linked
// symbol, so a real definition has to repeat it.
__attribute__((weak)) uint8_t TChessboard::GenerateWhitePawnMovesOffLineToBlackKing(int8_t file, int8_t rank, TChessMove* moves) { PendingStub("GenerateWhitePawnMovesOffLineToBlackKing"); }
__attribute__((weak)) uint8_t TChessboard::GenerateWhiteKingMovesOffLineToBlackKing(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateWhiteKingMovesOffLineToBlackKing"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackKingMovesOffLineToWhiteKing(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateBlackKingMovesOffLineToWhiteKing"); }
__attribute__((weak)) uint8_t TChessboard::GenerateBlackPawnMovesOffLineToWhiteKing(int8_t file, int8_t rank, TChessMove* moves) const { PendingStub("GenerateBlackPawnMovesOffLineToWhiteKing"); }
