// Does a White move, not yet played, pin a black piece so that it cannot
// reach the square it wants?
#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// a, b and c lie on one rank, file or diagonal.
bool OnOneLine(int a, int b, int c) {
    if (!AreAligned(a, c) || !AreAligned(b, c)) return false;
    return (FileOf(a) - FileOf(c)) * (RankOf(b) - RankOf(c)) == (RankOf(a) - RankOf(c)) * (FileOf(b) - FileOf(c));
}

} // namespace

bool TChessboard::DoesWhiteMovePinBlackPiece(const TChessMove& move, uint8_t square, uint8_t target) {
    const uint8_t bk = BlackKingSquare();
    if (square == bk) return false;
    const uint8_t code = m_aSquares[move.m_nFrom];
    const bool slider = code == WB || code == WR || code == WQ;
    const bool viaArrival = slider && move.m_nTo != square && OnOneLine(move.m_nTo, square, bk) &&
                            IsBetweenEmpty(m_aSquares, move.m_nTo, square);
    const bool viaOrigin = OnOneLine(move.m_nFrom, square, bk) && IsBetweenEmpty(m_aSquares, move.m_nFrom, square);
    if (!viaArrival && !viaOrigin) return false;
    TTemporaryMove played(this, move.m_nFrom, move.m_nTo, move.PromotionKind());
    if (!AreAligned(square, bk) || OnOneLine(target, square, bk)) return false;
    return IsPinLineToBlackKing(int8_t(FileOf(square)), int8_t(RankOf(square)));
}
