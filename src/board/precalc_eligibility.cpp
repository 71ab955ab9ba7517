#include "board/chessboard.h"

// Empty form of the precalculated-data eligibility: never lets a position consult the data.
bool TChessboard::IsFreeOfCastlingAndEnPassant() const { return false; }
