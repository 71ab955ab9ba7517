// Questions the analysis asks about the position after the forced key line.
#include "board/chessboard.h"

uint8_t TChessboard::CountBlackKingFlightsAfterKeyMove() {
    const TChessboard* after = FindKeyMovePosition();
    return after ? after->CountBlackKingFlightSquares() : 255;
}
