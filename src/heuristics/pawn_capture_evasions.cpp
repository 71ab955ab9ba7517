// The capturing moves of a white pawn that answer a check: taking the single
// checker, or taking en passant the pawn that has just checked by its double step.
#include <cstdlib>

#include "board/chessboard.h"

uint8_t TChessboard::GenerateWhitePawnCapturesOfChecker(int8_t file, int8_t rank, TChessMove* moves) {
    const int c = m_nWhiteChecker;
    if (c >= 64) return 0;
    const int from = rank * 8 + file;
    const int cf = FileOf(c), cr = RankOf(c);
    uint8_t n = 0;
    auto put = [&](int to, uint8_t promotion) {
        moves[n].m_nFrom = uint8_t(from);
        moves[n].m_nTo = uint8_t(to);
        moves[n].m_nPromotion = promotion;
        ++n;
    };
    if (cr == rank + 1 && std::abs(cf - file) == 1 && !DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(c))) {
        if (cr == 7) {
            put(c, PK_QUEEN);
            put(c, PK_ROOK);
            put(c, PK_BISHOP);
            put(c, PK_KNIGHT);
        } else {
            put(c, 0);
        }
    }
    const uint8_t checker = m_aSquares[c];
    if (rank == 4 && cr == 4 && std::abs(cf - file) == 1 && (checker & 0x82) == 0x82 && m_pParent &&
        m_move.m_nFrom == c + 16 && m_move.m_nTo == c) {
        // The pin is judged with the checking pawn already gone.
        m_aSquares[c] = 0;
        const bool pinned = DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(c + 8));
        m_aSquares[c] = checker;
        if (!pinned) put(c + 8, 0);
    }
    return n;
}
