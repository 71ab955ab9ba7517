// Whether one move of a white piece makes White attack a square next to the
// black king. Answered from the piece's legal moves, so that pins, checks,
// castling and discoveries are judged exactly as the move makers judge them.
#include "board/board_geometry.h"
#include "board/chessboard.h"

bool TChessboard::CanWhitePieceControlBlackKingField(uint8_t square) {
    if (square >= 64 || !IsWhitePiece(m_aSquares[square])) return false;
    TChessMove moves[kMaxMoves];
    uint8_t n = GenerateWhitePieceMoves(square, moves);
    n = RemoveIllegalWhiteMoves(moves, n);
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((!df && !dr) || !IsOnBoard(f, r)) continue;
            const uint8_t u = SquareOf(f, r);
            for (uint8_t i = 0; i < n; ++i)
                if (DoesMovedPieceAttackSquare(moves[i], u)) return true;
        }
    return false;
}
