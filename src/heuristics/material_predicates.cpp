// Material predicates of the heuristics, asked on the position after a
// black move.
#include "board/chessboard.h"

// Black's capture took what White needed to mate: the last heavy piece while
// minor pieces remain, or any officer when White has no minor piece left.
bool TChessboard::DidLastMoveTakeMatingMaterial() const {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WR] + c[PC_WQ] != 0 || !m_pParent || m_move.IsNull()) return false;
    const uint8_t taken = m_pParent->m_aSquares[m_move.m_nTo];
    if (!IsWhitePiece(taken)) return false;
    const uint8_t kind = taken & 0x1F;
    if (c[PC_WB] + c[PC_WN] != 0) return kind == PK_ROOK || kind == PK_QUEEN;
    return kind == PK_BISHOP || kind == PK_ROOK || kind == PK_QUEEN || kind == PK_KNIGHT;
}
