// Black king and pawn moves that leave their line to the white king, the
// discovered checks of Black's checking-move generator.
#include "board/chessboard.h"
#include "board/line_leaving_moves.h"

uint8_t TChessboard::GenerateBlackKingMovesOffLineToWhiteKing(int8_t file, int8_t rank, TChessMove* moves) const {
    return line_moves::GenerateKingMovesOffLine<false>(*this, file, rank, moves);
}

// Unlike White's, this one writes the same moves whether Black is in check or not.
uint8_t TChessboard::GenerateBlackPawnMovesOffLineToWhiteKing(int8_t file, int8_t rank, TChessMove* moves) const {
    return line_moves::GeneratePawnMovesOffLine<false>(*this, file, rank, moves);
}
