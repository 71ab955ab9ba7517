// Whether two black pawns stand where they can still meet White's rook pawn
// (the ending verdict of the wrong-bishop corner).
#include <cstdlib>

#include "board/chessboard.h"

// Adds up the file steps that each ordered pair of black pawns would need, and accepts a pair when
// both the ranks left and the slack cover them. Slack is the number of white men beyond two, king
// not counted, because a black pawn changes file only by capturing.
bool TChessboard::HasBlackPawnPairBeforeRookPawn(uint8_t whitePawnSquare) const {
    if (m_aPieceCounts[PC_BP] < 2) return false;
    const int whiteMen = m_aPieceCounts[PC_WP] + m_aPieceCounts[PC_WN] + m_aPieceCounts[PC_WB] +
                         m_aPieceCounts[PC_WR] + m_aPieceCounts[PC_WQ];
    const int slack = whiteMen > 2 ? whiteMen - 2 : 0;
    const int af = FileOf(whitePawnSquare), ar = RankOf(whitePawnSquare);
    const int cornerNeighbourFile = af == 0 ? 1 : 6;

    uint8_t pawns[64];
    int count = 0;
    for (int s = 8; s < 56; ++s)
        if (IsBlackPawnKind(m_aSquares[s])) pawns[count++] = uint8_t(s);

    for (int i = 0; i < count; ++i) {
        const int pf = FileOf(pawns[i]), pr = RankOf(pawns[i]);
        if (pr <= ar) continue;
        const int d = std::abs(pf - af);
        const int offset = std::abs(d - 1);
        if (d > pr - ar || offset > slack) continue;
        for (int j = 0; j < count; ++j) {
            if (j == i) continue;
            const int qf = FileOf(pawns[j]), qr = RankOf(pawns[j]);
            if (qr < ar + 2) continue;
            const int e = std::abs(qf - cornerNeighbourFile);
            // White pawn a4 and three white men give slack 1. A pawn on b6 has d 1 and offset 0;
            // one on c7 has e 1 and 6 - 3 - 2 = 1, so the pair passes.
            if (e <= qr - ar - 2 && e <= slack - offset) return true;
        }
    }
    return false;
}
