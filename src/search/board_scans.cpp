#include "search/board_scans.h"

uint8_t FindWhitePieceOnDiagonals(const TChessboard& board, uint8_t square) {
    static constexpr int kSteps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
    for (const auto& st : kSteps)
        for (int f = FileOf(square) + st[0], r = RankOf(square) + st[1]; f >= 0 && f < 8 && r >= 0 && r < 8;
             f += st[0], r += st[1]) {
            if (IsWhitePiece(board.m_aSquares[SquareOf(f, r)])) return SquareOf(f, r);
        }
    return kNoSquare;
}
