// A lone white queen against the black king behind three of its own pawns.
#include "board/chessboard.h"

uint8_t TChessboard::DetectQueenAgainstPawnShield() {
    const uint8_t* c = m_aPieceCounts;
    if (c[PC_WQ] != 1 || c[PC_WR] || c[PC_WB] || c[PC_WN]) return 0;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    int pawns = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            pawns += IsBlackPawnKind(m_aSquares[r * 8 + f]);
        }
    return pawns >= 3 ? 1 : 0;
}
