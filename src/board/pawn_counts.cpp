// Black pawn counts near the promotion rank.
#include "board/chessboard.h"

uint8_t TChessboard::CountBlackPawnsNearPromotion(bool thirdRank) const {
    if (m_aPieceCounts[PC_BP] == 0) return 0;
    const int top = thirdRank ? 24 : 16; // a1..h2, or a1..h3
    uint8_t n = 0;
    for (int s = 0; s < top; ++s)
        if (m_aSquares[s] == BP) ++n;
    return n;
}
