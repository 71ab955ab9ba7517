// Can White move some piece onto a given square at all? The reply scoring
// asks it about the square of a black piece that may be won or must be met.
#include "board/board_geometry.h"
#include "board/chessboard.h"

bool TChessboard::CanWhitePlayToSquare(uint8_t square, int /*value*/) {
    if (square >= 64) return false;
    const uint8_t target = m_aSquares[square];
    if (IsWhitePiece(target)) return false;
    const int t = square, f = FileOf(t), r = RankOf(t);
    TChessMove moves[24];
    uint8_t n = 0;
    // A promotion is one move for the legality test: queen and knight land
    // on the same square from the same pawn.
    const uint8_t promotion = r == 7 ? PK_QUEEN : 0;
    const bool doubleCheck = m_nWhiteChecker == 64;
    if (!doubleCheck) {
        if (target == 0) {
            if (r >= 2 && m_aSquares[t - 8] == WP) PutMove(&moves[n++], t - 8, t, promotion);
            if (r == 3 && m_aSquares[t - 8] == 0 && m_aSquares[t - 16] == WP) PutMove(&moves[n++], t - 16, t);
            // En passant onto the square behind the pawn that just stepped two.
            if (r == 5 && IsBlackPawnKind(m_aSquares[t - 8]) && m_pParent &&
                m_move.m_nFrom == t + 8 && m_move.m_nTo == t - 8) {
                if (f > 0 && m_aSquares[t - 9] == WP) PutMove(&moves[n++], t - 9, t);
                if (f < 7 && m_aSquares[t - 7] == WP) PutMove(&moves[n++], t - 7, t);
            }
        } else if (r >= 2) {
            if (f > 0 && m_aSquares[t - 9] == WP) PutMove(&moves[n++], t - 9, t, promotion);
            if (f < 7 && m_aSquares[t - 7] == WP) PutMove(&moves[n++], t - 7, t, promotion);
        }
        for (const auto& j : kKnightJumpsClockwise)
            if (IsOnBoard(f + j[0], r + j[1]) && m_aSquares[SquareOf(f + j[0], r + j[1])] == WN)
                PutMove(&moves[n++], SquareOf(f + j[0], r + j[1]), t);
        static constexpr int8_t kSteps[8][2] = {{1, 1}, {1, -1}, {-1, -1}, {-1, 1}, {1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (int d = 0; d < 8; ++d) {
            const uint8_t s = FirstOccupiedSquare(m_aSquares, f, r, kSteps[d][0], kSteps[d][1]);
            const uint8_t mask = d < 4 ? 0x44 : 0x48;
            if (s != kNoSquare && (m_aSquares[s] & mask) == mask) PutMove(&moves[n++], s, t);
        }
    }
    const uint8_t king = WhiteKingSquare();
    if (KingDistance(king, t) == 1) PutMove(&moves[n++], king, t);
    return RemoveIllegalWhiteMoves(moves, n) != 0;
}
