// File and square questions of the node move filter: Black's control of a
// file above a square, pawns below or ahead on a file, and a square near two
// others that Black does not attack.
#include "board/board_geometry.h"
#include "board/chessboard.h"

bool TChessboard::IsFileAttackedByBlackAbove(int8_t file, int8_t rank) const {
    for (int r = 6; r > rank; --r)
        if (IsSquareAttackedByBlack(file, int8_t(r))) return true;
    return false;
}

bool HasWhitePawnOnFileBelow(const uint8_t* squares, int8_t file, int8_t rank) {
    for (int r = 0; r < rank && r < 8; ++r)
        if (squares[SquareOf(file, r)] == WP) return true;
    return false;
}

uint8_t TChessboard::FindUnattackedSquareNear(uint8_t a, uint8_t b) const {
    // The box spanned by the two squares, widened to three lines when they share one.
    auto span = [](int x, int y, int& lo, int& hi) {
        lo = x < y ? x : y, hi = x < y ? y : x;
        if (lo == hi) lo = lo > 0 ? lo - 1 : 0, hi = hi < 7 ? hi + 1 : 7;
    };
    int f0, f1, r0, r1;
    span(FileOf(a), FileOf(b), f0, f1);
    span(RankOf(a), RankOf(b), r0, r1);
    for (int f = f0; f <= f1; ++f)
        for (int r = r0; r <= r1; ++r) {
            const uint8_t s = SquareOf(f, r);
            if (s != a && s != b && !IsSquareAttackedByBlack(int8_t(f), int8_t(r))) return s;
        }
    return kNoSquare;
}

bool TChessboard::HasBlackPawnAheadNearFile(int8_t file, int8_t rank) const {
    if (rank >= 6) return false;
    for (int f = file - 1; f <= file + 1; ++f)
        if (f >= 0 && f < 8 && HasBlackPawnAheadOnFile(m_aSquares, int8_t(f), rank)) return true;
    return false;
}

bool HasBlackPawnAheadOnFile(const uint8_t* squares, int8_t file, int8_t rank) {
    for (int r = rank + 1; r <= 6; ++r)
        if (r >= 0 && IsBlackPawnKind(squares[SquareOf(file, r)])) return true;
    return false;
}
