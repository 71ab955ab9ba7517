// Whether a white pawn would run free once a given black pawn is gone.
#include "board/chessboard.h"
#include "board/trial_moves.h"

bool TChessboard::IsWhitePawnPassedWithoutPawn(uint8_t whitePawn, uint8_t blackPawn) {
    if (whitePawn >= 64 || blackPawn >= 64) return false;
    trial_moves::TLiftedSquare lifted(*this, blackPawn);
    const int f = FileOf(whitePawn);
    for (int r = RankOf(whitePawn) + 1; r <= 6; ++r) {
        if ((m_aSquares[SquareOf(f, r)] & 0x1F) == PK_PAWN) return false;
        if (f > 0 && IsBlackPawnKind(m_aSquares[SquareOf(f - 1, r)])) return false;
        if (f < 7 && IsBlackPawnKind(m_aSquares[SquareOf(f + 1, r)])) return false;
    }
    return true;
}
