// Make-moves of the precalculated-data searches. The positions of the data
// carry no castling rights, no heuristics and no move restriction, so the
// exact make-moves of the code outside the search serve; castling is refused.
// The early refusals by which a knight ending could be cut short are left
// out: every position reached is still judged by its material or its data,
// so leaving them out only costs time, never an answer.
#include "board/chessboard.h"

namespace {

bool IsCastling(const TChessboard& b, const TChessMove& move, uint8_t king) {
    if (b.m_aSquares[move.m_nFrom] != king || FileOf(move.m_nFrom) != 4) return false;
    const int step = int(FileOf(move.m_nTo)) - 4;
    return RankOf(move.m_nFrom) == RankOf(move.m_nTo) && (step == 2 || step == -2);
}

} // namespace

uint8_t TChessboard::MakeWhiteMoveForPrecalc(TChessMove& move) {
    if (move.m_nFrom >= 64 || move.m_nTo >= 64 || IsCastling(*this, move, WK)) return 0;
    return MakeWhiteMoveOutsideSearch(move) ? 1 : 0;
}

uint8_t TChessboard::MakeBlackMoveForPrecalc(TChessMove& move, uint8_t /*nUnused*/) {
    if (move.m_nFrom >= 64 || move.m_nTo >= 64 || IsCastling(*this, move, BK)) return 0;
    // The root kind would let a capture switch on a mating pattern of the
    // search; the data positions take no heuristics.
    const uint8_t rootKind = m_nRootKind;
    m_nRootKind = 0;
    const bool made = MakeBlackMoveOutsideSearch(move);
    m_nRootKind = rootKind;
    return made ? 1 : 0;
}
