// The knight moves from a square that would check the white king.
#include <cstdlib>

#include "board/chessboard.h"

uint8_t TChessboard::ListKnightCheckingMovesFrom(int8_t file, int8_t rank, TChessMove* moves) const {
    static constexpr int kJumps[8][2] = {{1, 2}, {2, 1}, {2, -1}, {1, -2}, {-1, -2}, {-2, -1}, {-2, 1}, {-1, 2}};
    const int sum = std::abs(file - m_nWhiteKingFile) + std::abs(rank - m_nWhiteKingRank);
    // A knight jump changes file plus rank by an odd amount, so two jumps need an even distance
    // sum of at most 6. From e5 to a king on g1 the sum is 2 + 4 = 6, and Nf3 checks.
    if ((sum & 1) != 0 || sum > 6) return 0;
    const uint8_t from = SquareOf(file, rank), king = WhiteKingSquare();
    uint8_t n = 0;
    for (const auto& j : kJumps) {
        const int f = file + j[0], r = rank + j[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t to = SquareOf(f, r);
        if (IsBlackPiece(m_aSquares[to]) || !IsKnightJump(to, king)) continue;
        moves[n++] = TChessMove{from, to, 0, 0};
    }
    return n;
}
