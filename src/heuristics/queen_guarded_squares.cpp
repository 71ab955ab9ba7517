// The single-queen mate pattern: the squares only the white queen controls in
// the mating shape, packed into one key, and the classification of the board
// into fixed men and loose black pawns.
#include <algorithm>

#include "board/chessboard.h"
#include "heuristics/heuristic_setup.h"

namespace {

// Tests each square for a horizontal, then a vertical pattern of neighbours that White attacks
// with the queen alone or not at all, and asks for a square two steps away that no black man
// except the king covers. Squares that pass are sorted and up to four go into a 32-bit key, one
// byte each, which a second query unpacks to measure them against the white king. The
// classification at the end does not use the key; it fills two square lists from the board.
constexpr int kEdgeDistance[8] = {0, 1, 2, 3, 3, 2, 1, 0};

bool IsCorner(int s) { return (FileOf(s) == 0 || FileOf(s) == 7) && (RankOf(s) == 0 || RankOf(s) == 7); }

int Centrality(int s) { return std::min(kEdgeDistance[FileOf(s)], kEdgeDistance[RankOf(s)]); }

// On the board, free of black men but the king, and attacked by White not at
// all or by the queen alone.
bool IsQueenOnly(const TChessboard& b, int f, int r) {
    if (!IsOnBoard(f, r)) return false;
    const uint8_t code = b.m_aSquares[SquareOf(f, r)];
    if ((code & BLACK) && (code & 0x1F) != PK_KING) return false;
    uint8_t attackers[40];
    const uint8_t n = b.ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), attackers);
    if (n == 0) return true;
    return n == 1 && (attackers[0] & 63) == b.m_aWhitePieceSquares[WPS_QUEEN];
}

bool IsTargetFree(const TChessboard& b, int f, int r) {
    uint8_t out;
    return IsOnBoard(f, r) && !b.FindBlackAttackerExceptKing(int8_t(f), int8_t(r), &out);
}

} // namespace

int CompareSquaresByCentrality(uint8_t a, uint8_t b) {
    // Corners go behind the other edge squares, which share their centrality of 0. Two corners
    // give 1 in either order, which the sort's test for a negative value reads as a tie.
    if (IsCorner(a)) return 1;
    if (IsCorner(b)) return -1;
    return Centrality(b) - Centrality(a);
}

bool TChessboard::IsQueenGuardedSquare(int8_t file, int8_t rank) const {
    if (!IsQueenOnly(*this, file, rank)) return false;
    // Off-board neighbours answer false, so at the edge they meet the conditions that forbid a
    // queen-only square and fail those that require one.
    auto q = [&](int df, int dr) { return IsQueenOnly(*this, file + df, rank + dr); };
    int d = 0;
    // Horizontal shape: side s is -1 (left) or +1 (right).
    for (int s = -1; s <= 1 && !d; s += 2) {
        if (!q(s, 0) || q(-s, 1) || q(-s, -1) || q(0, 1) || q(0, -1)) continue;
        const bool up = q(s, 1), down = q(s, -1);
        if (up && down) continue;
        // d becomes s when exactly one diagonal neighbour on that side qualifies, and 2 when
        // neither does, so that both sides are tried. A nonzero d also keeps the vertical shape
        // from being tested.
        d = up || down ? s : 2;
    }
    // Vertical shape: side s is -1 (below) or +1 (above).
    for (int s = -1; s <= 1 && !d; s += 2) {
        if (!q(0, s) || q(1, -s) || q(-1, -s) || q(1, 0) || q(-1, 0)) continue;
        const bool right = q(1, s), left = q(-1, s);
        if (right && left) continue;
        d = right || left ? 8 * s : 16;
    }
    switch (d) {
    case -1:
    case 1:
        if (!IsOnBoard(file + 2 * d, rank)) return false;
        return IsTargetFree(*this, file + 2 * d, rank);
    case -8:
    case 8:
        if (!IsOnBoard(file, rank + 2 * (d / 8))) return false;
        return IsTargetFree(*this, file, rank + 2 * (d / 8));
    case 2: return IsTargetFree(*this, file - 2, rank) || IsTargetFree(*this, file + 2, rank);
    case 16: return IsTargetFree(*this, file, rank - 2) || IsTargetFree(*this, file, rank + 2);
    default: return false;
    }
}

uint32_t TChessboard::MakeQueenGuardedSquaresKey() const {
    uint8_t squares[64];
    int n = 0;
    for (int f = 0; f < 8; ++f)
        for (int r = 0; r < 8; ++r)
            if (IsQueenGuardedSquare(int8_t(f), int8_t(r))) squares[n++] = SquareOf(f, r);
    std::sort(squares, squares + n, [](uint8_t a, uint8_t b) { return CompareSquaresByCentrality(a, b) < 0; });
    // 255 marks the end of the list, since squares stop at 63. Squares 27 and 35 give 255 * 256 +
    // 27 = 65307, then 65307 * 256 + 35 = 16718627. A fourth square pushes the marker out of the
    // 32 bits.
    uint32_t key = 255;
    for (int i = 0; i < n && i < 4; ++i) key = key * 256 + squares[i];
    return key;
}

bool TChessboard::IsKeySquareFarFromWhiteKing(uint32_t key) const {
    if (key == 255) return false;
    const int king = WhiteKingSquare();
    for (int i = 0; i < 4; ++i, key >>= 8) {
        const uint8_t s = uint8_t(key & 0xFF);
        if (s == 255) break;
        if (s < 64 && KingDistance(s, king) > 2) return true;
    }
    return false;
}

void TChessboard::ClassifyPiecesForBlockade(TSquareList64& listA, TSquareList64& listB) const {
    listA.Clear();
    listB.Clear();
    // Ascending order matters: the pawn test looks up lower squares in listA, so they must already
    // be classified.
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!code) continue;
        const uint8_t kind = code & 0x1F;
        if (code & WHITE) {
            if (kind != PK_QUEEN) listA.Insert(uint8_t(s));
            continue;
        }
        if (kind == PK_KING) continue;
        if (kind != PK_PAWN) {
            listA.Insert(uint8_t(s));
            continue;
        }
        // A pawn above the 2nd rank only counts on a column already fixed below it.
        bool fixedBelow = true;
        // A pawn on rank 3 needs ranks 2 and 1 of its file in listA; an empty square, the white
        // queen or the black king there breaks the column. On rank 1 the loop does not run and the
        // pawn is fixed.
        for (int r = RankOf(s) - 1; r >= 1 && fixedBelow; --r)
            fixedBelow = listA.Contains(SquareOf(FileOf(s), r));
        if (!fixedBelow) continue;
        listA.Insert(uint8_t(s));
        const int f = FileOf(s), r = RankOf(s);
        if (IsDefendedByBlackOfficerChain(int8_t(f), int8_t(r))) continue;
        bool backedAbove = false;
        if (r < 7 && IsBlackPawnKind(m_aSquares[s + 8])) {
            uint8_t attackers[40];
            const uint8_t n = ListBlackAttackers(int8_t(f), int8_t(r + 1), attackers);
            for (uint8_t i = 0; i < n && !backedAbove; ++i)
                if (m_aSquares[attackers[i] & 63] > 0x83) backedAbove = true;
        }
        if (!backedAbove) listB.Insert(uint8_t(s));
    }
}
