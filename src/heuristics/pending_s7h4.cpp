// Cautious forms of services other subsystems own, until they are built:
// answers that keep the cut-off rules from firing.
#include "board/board_geometry.h"
#include "board/chessboard.h"

// Cautious form: the flight counts as covered, so the king's room alone
// never decides.
bool TChessboard::IsFlightSquareXRayedByWhite(uint8_t) { return true; }

// Plain scan of the rectangle (inclusive) until the owner's form is built.
bool TChessboard::IsWhitePawnInRectangle(int8_t firstFile, int8_t firstRank, int8_t lastFile, int8_t lastRank) const {
    for (int f = firstFile; f <= lastFile; ++f)
        for (int r = firstRank; r <= lastRank; ++r)
            if (IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == WP) return true;
    return false;
}
