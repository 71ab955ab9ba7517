// A black officer beside the white king that Black does not defend: the king
// can take it, so the edge rules count one more black resource to cover.
#include "board/chessboard.h"

uint8_t TChessboard::HasLooseBlackOfficer(uint8_t flag) {
    if (flag != 0) return 0;
    const int kf = m_nWhiteKingFile, kr = m_nWhiteKingRank;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = kf + df, r = kr + dr;
            if ((!df && !dr) || f < 0 || f > 7 || r < 0 || r > 7) continue;
            const uint8_t code = m_aSquares[r * 8 + f];
            if (!code || !IsBlackPiece(code) || IsBlackPawnKind(code) || code == BK) continue;
            if (!IsSquareAttackedByBlack(int8_t(f), int8_t(r))) return 1;
        }
    return 0;
}
