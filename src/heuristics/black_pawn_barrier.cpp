// A barrier of blocked black pawn chains in a long problem with a white
// bishop: the closing rules then guard White's heavy pieces and watch
// Black's men.
#include "board/chessboard.h"

namespace {

// The pawn cannot step forward and leans on, or supports, a black pawn
// diagonally next to it.
bool IsBlockedChainPawn(const TChessboard& b, int file, int rank) {
    if (rank == 0 || !b.m_aSquares[(rank - 1) * 8 + file]) return false;
    for (int dr = -1; dr <= 1; dr += 2)
        for (int df = -1; df <= 1; df += 2) {
            const int f = file + df, r = rank + dr;
            if (f >= 0 && f < 8 && r >= 0 && r < 8 && IsBlackPawnKind(b.m_aSquares[r * 8 + f]))
                return true;
        }
    return false;
}

} // namespace

bool TChessboard::DetectBlackPawnBarrier() {
    if (m_shPliesLeft <= 15 || !m_aPieceCounts[PC_WB] || m_aPieceCounts[PC_BP] <= 2) return false;
    int chained = 0;
    for (int s = 0; s < 64; ++s)
        if (IsBlackPawnKind(m_aSquares[s]) && IsBlockedChainPawn(*this, s & 7, s >> 3)) ++chained;
    return chained > 2;
}
