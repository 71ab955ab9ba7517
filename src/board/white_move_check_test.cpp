// Whether a white move that has not been played yet gives check. The move is
// made on a copy of the 64 squares (castling rook, en passant capture and
// promotion included) and the black king's square is tested there, so direct
// and discovered checks of every piece, the queen included, are found alike.
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

bool IsAttackedByWhiteOn(const uint8_t* sq, int target) {
    const int f = FileOf(target), r = RankOf(target);
    if (r > 0) {
        if (f > 0 && sq[SquareOf(f - 1, r - 1)] == WP) return true;
        if (f < 7 && sq[SquareOf(f + 1, r - 1)] == WP) return true;
    }
    static constexpr int8_t jf[8] = {-2, 2, -1, 1, -2, 2, -1, 1};
    static constexpr int8_t jr[8] = {-1, -1, -2, -2, 1, 1, 2, 2};
    for (int i = 0; i < 8; ++i)
        if (IsOnBoard(f + jf[i], r + jr[i]) && sq[SquareOf(f + jf[i], r + jr[i])] == WN) return true;
    static constexpr int8_t df[8] = {1, 1, -1, -1, 0, 0, 1, -1};
    static constexpr int8_t dr[8] = {1, -1, 1, -1, 1, -1, 0, 0};
    for (int i = 0; i < 8; ++i) {
        const uint8_t s = FirstOccupiedSquare(sq, f, r, df[i], dr[i]);
        if (s >= 64) continue;
        if (i < 4 ? IsWhiteDiagonalSlider(sq[s]) : IsWhiteStraightSlider(sq[s])) return true;
    }
    return false;
}

} // namespace

bool TChessboard::DoesWhiteMoveGiveCheck(const TChessMove& move) const {
    const int from = move.m_nFrom, to = move.m_nTo;
    if (from >= 64 || to >= 64 || from == to) return false;
    const uint8_t code = m_aSquares[from];
    if (!IsWhitePiece(code)) return false;
    uint8_t sq[64];
    std::memcpy(sq, m_aSquares, sizeof(sq));
    uint8_t placed = code;
    if (code == WP) {
        if (RankOf(to) == 7) placed = uint8_t(WHITE | (move.PromotionKind() ? move.PromotionKind() : uint8_t(PK_QUEEN)));
        if (FileOf(to) != FileOf(from) && sq[to] == 0) sq[SquareOf(FileOf(to), RankOf(from))] = 0; // en passant
    } else if (code == WK && (to - from == 2 || from - to == 2)) {
        const int corner = to > from ? from + 3 : from - 4;
        const int rookTo = (from + to) / 2;
        sq[rookTo] = sq[corner];
        sq[corner] = 0;
    }
    sq[from] = 0;
    sq[to] = placed;
    return IsAttackedByWhiteOn(sq, BlackKingSquare());
}
