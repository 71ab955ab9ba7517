// A square guarded by a black knight that White cannot simply take and that
// threatens to check the white king.
#include <cstdlib>

#include "board/chessboard.h"

bool TChessboard::IsSquareCoveredBySafeBlackKnight(uint8_t square) const {
    const int d = std::abs(FileOf(square) - m_nWhiteKingFile) + std::abs(RankOf(square) - m_nWhiteKingRank);
    if ((d & 1) != 0 || d > 6 || (m_aSquares[square] & 0x1F) == PK_KNIGHT) return false;
    TChessMove checks[8];
    for (uint8_t n = 0; n < 64; ++n) {
        if (m_aSquares[n] != BN || !IsKnightJump(n, square)) continue;
        const int8_t f = int8_t(FileOf(n)), r = int8_t(RankOf(n));
        if (ListKnightCheckingMovesFrom(f, r, checks) != 0 && !IsSquareAttackedByWhite(f, r))
            return true;
    }
    return false;
}
