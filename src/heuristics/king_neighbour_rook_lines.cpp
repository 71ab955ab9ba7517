// Squares next to the black king that a white rook sees along a rank or file.
#include "board/chessboard.h"

uint8_t TChessboard::CountKingNeighboursOnWhiteRookLines() {
    static constexpr int kLines[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    uint8_t count = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f0 = m_nBlackKingFile + df, r0 = m_nBlackKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f0, r0)) continue;
            for (const auto& d : kLines) {
                int f = f0 + d[0], r = r0 + d[1];
                while (IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == 0) f += d[0], r += d[1];
                if (IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == WR) {
                    ++count;
                    break;
                }
            }
        }
    return count;
}
