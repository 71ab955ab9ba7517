// The single-move mate tests that also keep the mating move in the context's
// m_foundMateMove; they share their bodies with the plain tests.
#include "board/single_move_mates.h"

using namespace single_move_mates;

bool TChessboard::TryWhiteMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return MateAt<true>(*this, SquareOf(fromFile, fromRank), SquareOf(toFile, toRank));
}

bool TChessboard::TryWhiteRookMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile,
                                    int8_t toRank) {
    return PieceCheckMate<WR, true>(*this, fromFile, fromRank, toFile, toRank);
}

bool TChessboard::TryWhiteBishopMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile,
                                      int8_t toRank) {
    return PieceCheckMate<WB, true>(*this, fromFile, fromRank, toFile, toRank);
}

bool TChessboard::TryWhiteKnightMoveAsMateInOne(int8_t fromFile, int8_t fromRank, int8_t toFile,
                                      int8_t toRank) {
    return PieceCheckMate<WN, true>(*this, fromFile, fromRank, toFile, toRank);
}
