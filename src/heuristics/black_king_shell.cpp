// A crowded black camp whose men around the king all cover one another.
#include "board/chessboard.h"

bool TChessboard::IsBlackKingFortified(uint8_t) {
    int men = 0;
    for (int s = 0; s < 64; ++s)
        if (m_aSquares[s] && IsBlackPiece(m_aSquares[s]) && m_aSquares[s] != BK) ++men;
    if (men <= 8) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    int shell = 0;
    for (int f = kf - 2; f <= kf + 2; ++f)
        for (int r = kr - 2; r <= kr + 2; ++r) {
            if (f < 0 || f > 7 || r < 0 || r > 7 || (f == kf && r == kr)) continue;
            const uint8_t code = m_aSquares[r * 8 + f];
            if (!code || !IsBlackPiece(code)) continue;
            // The king's own cover does not count: the shell must hold without it.
            if (!IsSquareAttackedByBlackExceptKing(int8_t(f), int8_t(r))) return false;
            ++shell;
        }
    return shell > 0;
}

// No pattern of pawns around the black king is defined for this test: no
// wedge keeps the walled-king case at its stricter counts.
uint8_t TChessboard::DetectPawnWedgeNearBlackKing() { return 0; }
