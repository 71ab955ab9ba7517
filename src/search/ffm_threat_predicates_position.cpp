// Whether Black can take the white piece that White's last move placed; the
// quiet mate-threat moves of the start-position analysis are judged by it.
#include "board/board_geometry.h"
#include "board/chessboard.h"

bool TChessboard::CanBlackCaptureMovedWhitePiece() {
    const uint8_t to = m_move.m_nTo;
    if (to >= 64) return false;
    const uint8_t moved = m_aSquares[to];
    if (moved == WK || moved == WP) return false;
    const uint8_t* c = m_aPieceCounts;
    const int heavy = c[PC_WQ] + c[PC_WR];
    if (heavy > 1 && heavy + c[PC_WB] + c[PC_WN] > 3) return false;
    const uint8_t taken = m_pParent ? m_pParent->m_aSquares[to] : 0;
    const uint8_t takenKind = taken & 0x1F;
    if (taken && takenKind >= PK_BISHOP) return false;
    // A pawn taken next to the black king: the king's capture is not asked.
    if (taken && !m_move.IsNull() && KingDistance(to, BlackKingSquare()) == 1) return false;
    return CanBlackCaptureOnSquare(int8_t(FileOf(to)), int8_t(RankOf(to)));
}
