// A white check Black can answer neither by the king taking the checker nor
// by putting a piece in the line.
#include "board/chessboard.h"

bool TChessboard::IsCheckFromSquareUnanswerable(uint8_t square) {
    const uint8_t c = square;
    const uint8_t bk = BlackKingSquare();
    if (KingDistance(bk, c) == 1 && !IsSquareAttackedByWhiteWithSquareEmptied(int8_t(FileOf(c)), int8_t(RankOf(c)), bk))
        return false;
    const uint8_t kind = m_aSquares[c] & 0x1F;
    if ((kind != PK_BISHOP && kind != PK_ROOK && kind != PK_QUEEN) || KingDistance(bk, c) < 2 || !AreAligned(bk, c))
        return true;
    // An en passant capture after White's double step lands behind the pawn.
    uint8_t epSquare = kNoSquare;
    const uint8_t last = m_move.m_nTo;
    if (m_aSquares[last] == WP && RankOf(last) == 3 && m_move.m_nFrom == last - 16) epSquare = uint8_t(last - 8);
    const int step = Sign(RankOf(c) - RankOf(bk)) * 8 + Sign(FileOf(c) - FileOf(bk));
    uint8_t pairs[64];
    for (int s = bk + step; s != c; s += step) {
        const uint8_t n = GenerateBlackMovesOntoEmptySquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs);
        for (uint8_t i = 0; i < n; ++i)
            if (!DoesBlackMoveBreakPin(SquareOf(pairs[2 * i], pairs[2 * i + 1]), uint8_t(s))) return false;
        if (s != epSquare) continue;
        for (int df : {-1, 1}) {
            const int f = FileOf(last) + df;
            if (f < 0 || f > 7) continue;
            const uint8_t from = SquareOf(f, 3);
            const TChessMove ep = MakeMove(from, uint8_t(s));
            if (IsBlackPawnKind(m_aSquares[from]) && !DoesBlackMoveBreakPin(from, uint8_t(s)) &&
                !IsBlackEnPassantCaptureIllegal(ep))
                return false;
        }
    }
    return true;
}
