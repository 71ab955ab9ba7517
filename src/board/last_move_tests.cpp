// Judgements of the move that led to this position, read against the parent
// position: a capture next to the black king that stands, and a black minor
// piece coming off the rim.
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

bool IsRimSquare(uint8_t square) {
    const int f = FileOf(square);
    return f == 0 || f == 7 || square < 9 || square > 54;
}

} // namespace

uint8_t TChessboard::IsLastCaptureNearBlackKingSafe() {
    if (!m_pParent || m_move.IsNull()) return 0;
    const uint8_t t = m_move.m_nTo;
    if (t >= 64 || m_pParent->m_aSquares[t] == 0 || KingDistance(t, BlackKingSquare()) > 3) return 0;
    return CanBlackCaptureOnSquare(int8_t(FileOf(t)), int8_t(RankOf(t))) ? 0 : 1;
}

uint8_t TChessboard::IsBlackMinorPieceLeavingRim() const {
    if (!m_pParent) return 0;
    const uint8_t from = m_move.m_nFrom, to = m_move.m_nTo;
    if (from >= 64 || to >= 64 || !IsRimSquare(from) || IsRimSquare(to)) return 0;
    const uint8_t piece = m_aSquares[to];
    if (piece != BB && piece != BN) return 0;
    if (m_pParent->IsSquareAttackedByBlack(int8_t(FileOf(from)), int8_t(RankOf(from))) ||
        !IsSquareAttackedByBlack(int8_t(FileOf(to)), int8_t(RankOf(to))))
        return 0;
    if (piece == BN) return 1;
    // Diagonal neighbours that are empty or hold a white piece.
    return m_pParent->CountOpenDiagonalNeighbours(from) == 1 && CountOpenDiagonalNeighbours(to) > 1
               ? 1
               : 0;
}
