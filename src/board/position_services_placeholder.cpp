// Empty forms of position services that later issues build. Each answers so
// that the caller's rule does not fire (no reduction, no probe, no pruning).
#include <cstdlib>

#include "board/chessboard.h"

bool TChessboard::IsWhitePawnNextToBlackKing() const {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nBlackKingFile + df, r = m_nBlackKingRank + dr;
            if ((df || dr) && IsOnBoard(f, r) && m_aSquares[SquareOf(f, r)] == 0x42) return true;
        }
    return false;
}

// Empty forms until the placement and material predicates are built; the
// heuristic relaxation is their only caller so far.
bool TChessboard::HasWhiteQueenSafeCheck() {
    return false;
}
