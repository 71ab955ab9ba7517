// Heuristics remember pieces by their squares in the root position. These
// follow such a square along the line of play, using only the from and to
// bytes of the moves stored in the chain of positions: a castling rook, a
// pawn taken en passant and a pass are not seen.
#include "board/chessboard.h"

namespace {

// The chain of a search position is bounded by the 600 slots of the board
// stack.
constexpr int kMaxChain = 601;

// Replays the moves of chain[count - 1 - skip] down to chain[0] on b.
uint8_t Replay(const TChessboard* const* chain, int count, int skip, uint8_t b) {
    for (int i = count - 1 - skip; i >= 0; --i) {
        const TChessMove& m = chain[i]->m_move;
        if (m.m_nFrom == b)
            b = m.m_nTo;
        else if (m.m_nTo == b)
            return kNoSquare; // a piece arrived there: the followed one was taken
    }
    return b;
}

// Fills chain with this position and its ancestors up to the root's child.
int CollectChain(const TChessboard* p, const TChessboard** chain) {
    int count = 0;
    for (; p->m_pParent && count < kMaxChain; p = p->m_pParent) chain[count++] = p;
    return count;
}

} // namespace

uint8_t TChessboard::TrackSquareSinceRoot(uint8_t square) const {
    if (!m_pParent) return square;
    const TChessboard* chain[kMaxChain];
    const int count = CollectChain(this, chain);
    return Replay(chain, count, 0, square);
}

uint8_t TChessboard::TrackSquareSinceKeyMove(uint8_t square) const {
    if (!m_pParent) return square;
    const TChessboard* chain[kMaxChain];
    const int count = CollectChain(this, chain);
    return Replay(chain, count, 1, square);
}

uint8_t TChessboard::TraceSquareBackToRoot(uint8_t square) const {
    for (const TChessboard* p = this; p->m_pParent; p = p->m_pParent)
        if (p->m_move.m_nTo == square) square = p->m_move.m_nFrom;
    return square;
}
