// Cases in which a promoted white queen decides the ending.
#include "board/chessboard.h"

// A black pawn on its last step to promotion, away from its king's help.
bool TChessboard::TestPromotedQueenPawnCase() {
    if (m_shPliesLeft <= 13) return false;
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    for (int f = 0; f < 8; ++f) {
        if (!IsBlackPawnKind(m_aSquares[8 + f])) continue;
        const int df = f > kf ? f - kf : kf - f, dr = kr > 1 ? kr - 1 : 1 - kr;
        if ((df > dr ? df : dr) > 2) return true;
    }
    return false;
}

// The material case has no rule to build from: never a promoted-queen ending.
bool TChessboard::TestPromotedQueenMaterialCase() { return false; }
