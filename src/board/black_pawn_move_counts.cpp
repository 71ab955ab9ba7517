// How many moves Black's pawns have: per pawn from geometry and the pin rule,
// for all pawns by the same count (or, in check, by the legal evasions).
#include "board/chessboard.h"

uint8_t TChessboard::CountBlackPawnMovesFrom(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank) || rank == 0) return 0;
    const uint8_t square = SquareOf(file, rank);
    // A move onto the 1st rank is four moves, one per promotion kind.
    const uint8_t each = rank == 1 ? 4 : 1;
    uint8_t count = 0;
    if (m_aSquares[square - 8] == 0 && !DoesBlackMoveBreakPin(square, uint8_t(square - 8)))
        count = uint8_t(rank == 6 && m_aSquares[square - 16] == 0 ? 2 : each);
    if (file > 0 && IsWhitePiece(m_aSquares[square - 9]) && !DoesBlackMoveBreakPin(square, uint8_t(square - 9)))
        count = uint8_t(count + each);
    if (file < 7 && IsWhitePiece(m_aSquares[square - 7]) && !DoesBlackMoveBreakPin(square, uint8_t(square - 7)))
        count = uint8_t(count + each);
    return count;
}

uint8_t TChessboard::CountBlackPawnMoves() {
    if (m_nBlackChecker == kNoSquare) {
        uint8_t count = 0;
        for (int s = 8; s < 56; ++s)
            if (m_aSquares[s] == BP) // exact code: a marked pawn is not summed
                count = uint8_t(count + CountBlackPawnMovesFrom(int8_t(FileOf(s)), int8_t(RankOf(s))));
        return count;
    }
    if (m_nBlackChecker == 64) return 0;
    TChessMove moves[kMaxMoves];
    const uint8_t n = RemoveIllegalBlackMoves(moves, GenerateBlackCheckEvasions(moves));
    uint8_t count = 0;
    for (uint8_t i = 0; i < n; ++i)
        if ((m_aSquares[moves[i].m_nFrom] & 0x9F) == BP) ++count;
    return count;
}
