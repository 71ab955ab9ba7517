#include "board/chessboard.h"

// Empty form of the near-king candidate lists: adds no king move and removes no move.
uint8_t TChessboard::AppendWhiteKingMovesAtDistanceTwo(TChessMove*, uint8_t count) { return count; }

uint8_t TChessboard::KeepMovesOfPiecesNearBlackKing(TChessMove*, uint8_t count) { return count; }
