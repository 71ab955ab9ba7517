// One-piece reach and attack tests of the reply tests: whether a white
// knight can jump onto a square, and whether the piece a white move brings
// attacks a square.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

inline bool AreOnOneLine(int a, int b) {
    const int df = std::abs(FileOf(a) - FileOf(b)), dr = std::abs(RankOf(a) - RankOf(b));
    return df == 0 || dr == 0 || df == dr;
}

// The squares as they stand once a white move is made (the board itself is
// not touched): the start square empty, the arrival square taken, castling
// with its rook and en passant with the taken pawn.
struct TBoardAfterMove {
    const uint8_t* squares;
    int from, to;
    int rookFrom = -1, rookTo = -1, emptied = -1;

    bool Occupied(int q) const {
        if (q == to || q == rookTo) return true;
        if (q == from || q == rookFrom || q == emptied) return false;
        return squares[q] != 0;
    }
    bool IsBetweenFree(int a, int b) const {
        const int step = LineStep(a, b);
        for (int q = a + step; q != b; q += step)
            if (Occupied(q)) return false;
        return true;
    }
};

// A piece of the kind on `square` reaches s over a free line.
bool SliderAttacks(const TBoardAfterMove& after, int square, int s, bool straight, bool diagonal) {
    if (square == s) return false;
    const int df = std::abs(FileOf(square) - FileOf(s)), dr = std::abs(RankOf(square) - RankOf(s));
    const bool isStraight = df == 0 || dr == 0, isDiagonal = df == dr;
    if (!((straight && isStraight) || (diagonal && isDiagonal))) return false;
    return after.IsBetweenFree(square, s);
}

bool PromotedPieceAttacks(const TBoardAfterMove& after, uint8_t kind, int s) {
    const int to = after.to;
    switch (kind) {
    case PK_KNIGHT: return std::abs(FileOf(to) - FileOf(s)) * std::abs(RankOf(to) - RankOf(s)) == 2;
    case PK_ROOK: return SliderAttacks(after, to, s, true, false);
    case PK_BISHOP: return SliderAttacks(after, to, s, false, true);
    default: return SliderAttacks(after, to, s, true, true);
    }
}

// The start square lies on a free line to s and, behind it on that line, a
// white slider of the line's kind now sees s. A piece that lands between
// the slider and s still shuts the line.
bool UnmasksWhiteLine(const TBoardAfterMove& after, int s) {
    const int from = after.from;
    if (from == s || !AreOnOneLine(from, s) || !after.IsBetweenFree(from, s)) return false;
    const int fs = Sign(FileOf(from) - FileOf(s)), rs = Sign(RankOf(from) - RankOf(s));
    const bool straight = fs == 0 || rs == 0;
    for (int f = FileOf(from) + fs, r = RankOf(from) + rs; IsOnBoard(f, r); f += fs, r += rs) {
        const int q = SquareOf(f, r);
        if (!after.Occupied(q)) continue;
        if (q == after.to || q == after.rookTo) return false;
        const uint8_t mask = straight ? 0x48 : 0x44;
        return (after.squares[q] & mask) == mask;
    }
    return false;
}

} // namespace

// The arrival square counts as taken, so a move along the line toward the
// square shuts it again; an en passant capture also empties the taken pawn.
bool TChessboard::DoesMoveUnmaskWhiteSliderOnSquare(const TChessMove& move, uint8_t square) const {
    TBoardAfterMove after{m_aSquares, move.m_nFrom, move.m_nTo};
    if (m_aSquares[move.m_nFrom] == WP && FileOf(move.m_nTo) != FileOf(move.m_nFrom) && m_aSquares[move.m_nTo] == 0)
        after.emptied = move.m_nTo - 8;
    return UnmasksWhiteLine(after, square);
}

bool TChessboard::DoesMovedPieceAttackSquare(const TChessMove& move, uint8_t square) const {
    const int from = move.m_nFrom, to = move.m_nTo, s = square;
    const uint8_t code = m_aSquares[from];
    if (!IsWhitePiece(code)) return false;
    TBoardAfterMove after{m_aSquares, from, to};
    switch (code) {
    case WK:
        if (std::abs(FileOf(to) - FileOf(from)) == 2) {
            const bool kingSide = to > from;
            after.rookFrom = kingSide ? from + 3 : from - 4;
            after.rookTo = (from + to) / 2;
            const int rook = after.rookTo;
            if (FileOf(s) == FileOf(rook) && s != rook) return RankOf(s) > RankOf(rook) && after.IsBetweenFree(rook, s);
            if (RankOf(s) == RankOf(rook) && s != rook) return after.IsBetweenFree(rook, s);
            return false;
        }
        return DoesMoveUnmaskWhiteSliderOnSquare(move, square);
    case WP:
        if (RankOf(from) == 6) return PromotedPieceAttacks(after, move.PromotionKind(), s);
        if (FileOf(to) != FileOf(from) && m_aSquares[to] == 0) after.emptied = to - 8;
        if (RankOf(s) == RankOf(to) + 1 && std::abs(FileOf(s) - FileOf(to)) == 1) return true;
        return DoesMoveUnmaskWhiteSliderOnSquare(move, square);
    case WB:
        return SliderAttacks(after, to, s, false, true) || DoesMoveUnmaskWhiteSliderOnSquare(move, square);
    case WR:
        return SliderAttacks(after, to, s, true, false) || DoesMoveUnmaskWhiteSliderOnSquare(move, square);
    case WQ:
        return SliderAttacks(after, to, s, true, true);
    case WN:
        return std::abs(FileOf(to) - FileOf(s)) * std::abs(RankOf(to) - RankOf(s)) == 2 || DoesMoveUnmaskWhiteSliderOnSquare(move, square);
    default:
        return false;
    }
}
