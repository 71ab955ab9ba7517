// The black king on its back rank, shut in by two white pawns on the sixth
// rank beside it while White has no officer left.
#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_counts.h"

bool TChessboard::IsBlackKingCagedByWhitePawns() const {
    if (WhiteOfficers(*this) != 0) return false;
    const int kf = m_nBlackKingFile;
    if (m_nBlackKingRank != 7 || kf == 0 || kf == 7) return false;
    for (int side : {-1, 1}) {
        const int f = kf + side;
        if (m_aSquares[SquareOf(f, 5)] != WP) return false;
        if (m_aSquares[SquareOf(f, 6)] != 0 || m_aSquares[SquareOf(f, 7)] != 0) return false;
    }
    for (int side : {-1, 1}) {
        const int8_t f = int8_t(kf + side);
        if (IsSquareAttackedByBlackExceptKing(f, 6) || IsSquareAttackedByBlackExceptKing(f, 7))
            return false;
    }
    return true;
}
