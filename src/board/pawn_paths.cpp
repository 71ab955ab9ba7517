// Black pawns on the path of a white pawn.
#include "board/chessboard.h"

uint8_t TChessboard::CountBlackPawnsAhead(int8_t file, int8_t rank) const {
    uint8_t count = 0;
    for (int r = rank + 1; r <= 6; ++r) {
        if (m_aSquares[SquareOf(file, r)] == BP) ++count;
        // Neighbouring files count from two ranks up, where a black pawn guards the square in
        // front: for e4, d6 counts but d5 does not.
        if (r < rank + 2) continue;
        if (file > 0 && m_aSquares[SquareOf(file - 1, r)] == BP) ++count;
        if (file < 7 && m_aSquares[SquareOf(file + 1, r)] == BP) ++count;
    }
    return count;
}

// Here the neighbouring files count from the very next rank, so d5 obstructs e4.
bool TChessboard::IsWhitePawnObstructedByBlackPawns(int8_t file, int8_t rank) const {
    if (rank >= 6) return false;
    for (int r = rank + 1; r <= 6; ++r)
        for (int f = file - 1; f <= file + 1; ++f)
            if (f >= 0 && f <= 7 && m_aSquares[SquareOf(f, r)] == BP) return true;
    return false;
}
