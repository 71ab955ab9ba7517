// Whether nothing of White's stands below a square that could still come up
// the file to fight a black pawn there.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// The officer bears on the file below the square, or stands on it.
bool BearsOnFileBelow(const TChessboard& b, uint8_t officer, int file, int rank) {
    if (FileOf(officer) == file) return true;
    for (int r = 0; r < rank; ++r)
        if (b.DoesPieceAttackSquare(SquareOf(file, r), officer)) return true;
    return false;
}

bool IsTrappedByPawns(TChessboard& b, uint8_t s) {
    switch (b.m_aSquares[s]) {
    case WQ: return b.IsWhiteQueenTrappedByPawns(s);
    case WR: return b.IsWhiteRookTrappedByPawns(s);
    case WB: return b.IsWhiteBishopTrappedByPawns(s);
    default: return false; // a knight always finds its way out
    }
}

} // namespace

bool TChessboard::IsWhiteBlockadeBelowSquare(int8_t file, int8_t rank) {
    if (!IsOnBoard(file, rank)) return false;
    const uint8_t square = SquareOf(file, rank);
    if (rank == 0) return KingDistance(WhiteKingSquare(), square) > 1;
    for (int r = 0; r < rank; ++r)
        for (int f = file - 1; f <= file + 1; ++f) {
            if (!IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            const uint8_t code = m_aSquares[s];
            if (code == WK || code == WP) return false;
            if (f == file && IsBlackPiece(code) && code != BK && IsPinLineToBlackKing(int8_t(f), int8_t(r)))
                return false;
            if (IsWhitePiece(code) && BearsOnFileBelow(*this, s, file, rank) && IsTrappedByPawns(*this, s))
                return false;
        }
    return true;
}
