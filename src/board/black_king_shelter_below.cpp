// White to move: can a white pawn step or take onto a square diagonally in
// front of the black king from below (the king on the 4th rank or higher)?
#include "board/chessboard.h"

namespace {

bool IsLegalPawnMove(TChessboard& b, uint8_t from, uint8_t to) {
    if (b.m_aSquares[from] != WP) return false;
    TChessMove move[1] = {MakeMove(from, to)};
    return b.RemoveIllegalWhiteMoves(move, 1) == 1;
}

} // namespace

bool TChessboard::TestBlackKingShelterBelow() {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    if (kr <= 2) return false;
    for (int tf : {kf - 1, kf + 1}) {
        if (tf < 0 || tf > 7) continue;
        const uint8_t t = SquareOf(tf, kr - 1);
        if (IsBlackPiece(m_aSquares[t])) {
            for (int pf : {tf - 1, tf + 1})
                if (pf >= 0 && pf < 8 && IsLegalPawnMove(*this, SquareOf(pf, kr - 2), t)) return true;
            continue;
        }
        if (m_aSquares[t] != 0) continue;
        if (IsLegalPawnMove(*this, SquareOf(tf, kr - 2), t)) return true;
        if (kr == 4 && m_aSquares[SquareOf(tf, 2)] == 0 && IsLegalPawnMove(*this, SquareOf(tf, 1), t)) return true;
    }
    return false;
}
