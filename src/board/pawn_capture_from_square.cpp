// Whether a black pawn could take a white piece diagonally forward, its pin
// against the black king respected. En passant is not looked at.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The pawn on (f, r) may leave its square towards (tf, tr): it is not pinned,
// or it stays on the line of its pin.
bool PinAllows(const TChessboard& b, int f, int r, int tf, int tr) {
    const int kf = b.m_nBlackKingFile, kr = b.m_nBlackKingRank;
    const int df = f - kf, dr = r - kr;
    const bool aligned = df == 0 || dr == 0 || (df == dr || df == -dr);
    if (!aligned || (df == 0 && dr == 0)) return true;
    if (!b.IsPinLineToBlackKing(int8_t(f), int8_t(r))) return true;
    // Along the pin line the target lies on the same diagonal.
    return (tf - kf) * dr == (tr - kr) * df;
}

// The pawn on the square takes a white piece; the king counts only when asked.
bool CanPawnTake(const TChessboard& b, uint8_t square, bool kingTarget) {
    if (square <= 7 || square >= 64) return false;
    const int f = FileOf(square), r = RankOf(square);
    for (int side : {-1, 1}) {
        const int tf = f + side, tr = r - 1;
        if (tf < 0 || tf > 7) continue;
        const uint8_t target = b.m_aSquares[SquareOf(tf, tr)];
        if (!IsWhitePiece(target) || (target == WK && !kingTarget)) continue;
        if (PinAllows(b, f, r, tf, tr)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::CanBlackPawnCaptureFromSquare(uint8_t square) const { return CanPawnTake(*this, square, false); }

bool TChessboard::CanBlackPawnCaptureWhitePiece() {
    if (m_aPieceCounts[PC_BP] == 0) return false;
    for (uint8_t s = 8; s < 64; ++s)
        if (IsBlackPawnKind(m_aSquares[s]) && CanPawnTake(*this, s, true)) return true;
    return false;
}
