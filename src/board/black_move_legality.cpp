// Legality of one black move given by its squares, from the per-piece
// generator and the shared legality filter.
#include "board/chessboard.h"

bool TChessboard::IsBlackMoveLegal(uint8_t from, uint8_t to) {
    if (from >= 64 || to >= 64 || !IsBlackPiece(m_aSquares[from])) return false;
    TChessMove moves[kMaxMoves];
    uint8_t n = GenerateBlackPieceMoves(from, moves);
    // Drop the other destinations first: the filter then tries only these.
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i)
        if (moves[i].m_nTo == to) moves[kept++] = moves[i];
    if (kept == 0) return false;
    return RemoveIllegalBlackMoves(moves, kept) > 0;
}
