// Board scan of the node move filter: a black knight walled in by its own men.
#include "board/board_geometry.h"
#include "board/chessboard.h"

bool TChessboard::IsBlackKnightBoxedIn(int8_t file, int8_t rank) const {
    for (const auto& j : kKnightJumpsClockwise) {
        const int f = file + j[0], r = rank + j[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t code = m_aSquares[SquareOf(f, r)];
        if (!IsBlackPiece(code) || code == BK) return false;
    }
    return true;
}
