// Squares followed along the line of play from the root.
#include "board/chessboard.h"

uint8_t TChessboard::TrackSquareSinceRoot(uint8_t square) const {
    if (!m_pParent) return square;
    // The chain of a search position is bounded by the 600-position stack.
    const TChessboard* chain[601];
    int n = 0;
    for (const TChessboard* p = this; p->m_pParent && n < 601; p = p->m_pParent) chain[n++] = p;
    // Replayed from the root's child down to this position.
    for (int i = n - 1; i >= 0; --i) {
        const TChessMove& move = chain[i]->m_move;
        if (move.m_nFrom == square)
            square = move.m_nTo;
        else if (move.m_nTo == square)
            return 255;
    }
    return square;
}
