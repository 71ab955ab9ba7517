// Plain board measurements around the two kings that the analysis of the
// starting position chooses its heuristics from, and the removal of watched
// figures on given squares.
#include <algorithm>
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"

namespace {

// Only squares on the board reach `visit`, so a king in a corner gives three calls, on an edge
// five and elsewhere eight. A `return` inside the visitor ends the work for that one neighbour,
// not the walk.
template <class Visit> void ForEachNeighbour(int f, int r, Visit visit) {
    for (const auto& step : kKingStepsClockwise)
        if (IsOnBoard(f + step[0], r + step[1])) visit(f + step[0], r + step[1]);
}

// The box includes its centre and is cut off at the board's edge. With the king on the centre
// square, that square adds nothing to the count.
int CountBlackPawnsInBox(const TChessboard& b, int f, int r, int radius) {
    int count = 0;
    for (int x = f - radius; x <= f + radius; ++x)
        for (int y = r - radius; y <= r + radius; ++y)
            if (IsOnBoard(x, y) && IsBlackPawnKind(b.m_aSquares[SquareOf(x, y)])) ++count;
    return count;
}

// The white attackers of the black king's neighbours that attack directly
// and unpinned, filtered by `keep` on their code.
template <class Keep> TSquareList& ListWhiteGuards(const TChessboard& b, TSquareList& list, Keep keep) {
    // The caller's list is emptied first, so earlier entries do not survive the call.
    list.Clear();
    ForEachNeighbour(b.m_nBlackKingFile, b.m_nBlackKingRank, [&](int f, int r) {
        uint8_t attackers[32];
        const uint8_t n = b.ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), attackers);
        // Entries of 64 and above carry marker bits on top of the square. They must be dropped
        // before the lookup, since they would index past the 64 board squares.
        for (uint8_t i = 0; i < n; ++i)
            if (attackers[i] < 64 && keep(b.m_aSquares[attackers[i]])) list.Insert(attackers[i]);
    });
    return list;
}

// The raw `n` also includes the marked entries, so it cannot stand in for this count.
int CountDirectAttackers(const uint8_t* list, uint8_t n) {
    int count = 0;
    for (uint8_t i = 0; i < n; ++i) count += list[i] < 64 ? 1 : 0;
    return count;
}

} // namespace

uint8_t TChessboard::CountWhitePawnsOnSeventhRank() const {
    if (m_aPieceCounts[PC_WP] == 0) return 0;
    uint8_t count = 0;
    // The walk relies on the eight squares of a rank having consecutive numbers.
    for (int s = SquareOf(0, 6); s <= SquareOf(7, 6); ++s) count += m_aSquares[s] == WP ? 1 : 0;
    return count;
}

// A pawn counts when the square ahead is empty or a black man stands diagonally ahead. A pawn on
// a7 with a8 occupied still counts if b8 holds a black man. Pins and checks are not examined.
uint8_t TChessboard::CountAdvancingWhitePawnsOnSeventhRank() const {
    if (m_aPieceCounts[PC_WP] == 0) return 0;
    uint8_t count = 0;
    for (int f = 0; f < 8; ++f) {
        if (m_aSquares[SquareOf(f, 6)] != WP) continue;
        const bool moves = m_aSquares[SquareOf(f, 7)] == 0 || (f > 0 && IsBlackPiece(m_aSquares[SquareOf(f - 1, 7)])) ||
                           (f < 7 && IsBlackPiece(m_aSquares[SquareOf(f + 1, 7)]));
        count += moves ? 1 : 0;
    }
    return count;
}

uint8_t TChessboard::CountBlackPawnsNextToBlackKing() const {
    return uint8_t(CountBlackPawnsInBox(*this, m_nBlackKingFile, m_nBlackKingRank, 1));
}

uint8_t TChessboard::CountWhitePawnsNearBlackKing() const {
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    // The window runs from two ranks below the king to one above, clamped to rank indexes 1 to 6,
    // where pawns can stand. A king on index 4 looks three down, giving 1 to 5; a king on index 7
    // gives 5 to 6, and one on index 0 gives just 1.
    const int low = std::max(kr - (kr == 4 ? 3 : 2), 1), high = std::min(kr + 1, 6);
    uint8_t count = 0;
    for (int f = std::max(kf - 2, 0); f <= std::min(kf + 2, 7); ++f)
        for (int r = low; r <= high; ++r) count += m_aSquares[SquareOf(f, r)] == WP ? 1 : 0;
    return count;
}

uint8_t TChessboard::CountBlackKingOuterRingSafeSquares() const { return CountBlackKingOuterRingFreeSquaresInPlace(); }

namespace {

// Black rooks among the attackers, as the given list names them, of the
// squares next to a king; each rook counted once.
template <typename List>
uint8_t CountBlackRooksGuardingAround(const TChessboard& b, int8_t kingFile, int8_t kingRank, List list) {
    // One list serves all the neighbours, so a rook that bears on several of them is still a
    // single entry in the result.
    TSquareList rooks;
    rooks.Clear();
    ForEachNeighbour(kingFile, kingRank, [&](int f, int r) {
        uint8_t attackers[32];
        const uint8_t n = list(int8_t(f), int8_t(r), attackers);
        for (uint8_t i = 0; i < n; ++i) {
            // Masking off the marker bits keeps marked attackers in the count, unlike in
            // ListWhiteGuards, which drops them.
            const uint8_t s = attackers[i] & 0x3F;
            if (b.m_aSquares[s] == BR) rooks.Insert(s);
        }
    });
    return rooks.m_nCount;
}

} // namespace

uint8_t TChessboard::CountBlackRooksGuardingWhiteKingZone() const {
    return CountBlackRooksGuardingAround(*this, m_nWhiteKingFile, m_nWhiteKingRank, [this](int8_t f, int8_t r, uint8_t* out) {
        return ListUnpinnedBlackAttackersWithXRaysExceptKing(f, r, out);
    });
}

uint8_t TChessboard::CountBlackRooksGuardingKingZone() const {
    return CountBlackRooksGuardingAround(*this, m_nBlackKingFile, m_nBlackKingRank, [this](int8_t f, int8_t r, uint8_t* out) {
        return ListBlackAttackersExceptKing(f, r, out);
    });
}

// Counts neighbours, not rooks: the `return` after the first hit leaves the visitor, so a square
// seen by two rooks adds one. The black king stays on the board and blocks. With the king on e5
// and a rook on e1, an empty e4 leaves e4 counted, but e6 is not counted through the king.
uint8_t TChessboard::CountBlackKingNeighboursOnWhiteRookLines() const {
    uint8_t count = 0;
    ForEachNeighbour(m_nBlackKingFile, m_nBlackKingRank, [&](int f, int r) {
        static constexpr int kRays[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& ray : kRays) {
            const uint8_t hit = FirstOccupiedSquare(m_aSquares, f, r, ray[0], ray[1]);
            if (hit != kNoSquare && m_aSquares[hit] == WR) {
                ++count;
                return;
            }
        }
    });
    return count;
}

TSquareList& TChessboard::ListWhiteNonPawnGuardsOfBlackKingZone(TSquareList& list, uint8_t) const {
    return ListWhiteGuards(*this, list, [](uint8_t code) { return code != WP; });
}

TSquareList& TChessboard::ListWhiteLineGuardsOfBlackKingZone(TSquareList& list, uint8_t) const {
    return ListWhiteGuards(*this, list, [](uint8_t code) { return code == WB || code == WR || code == WQ; });
}

// Leaves at most one square in the list: the guard of the first neighbour, in clockwise order,
// that passes all the tests. An empty list means there is none.
TSquareList& TChessboard::FindCapturableSoleGuardOfBlackKingZone(TSquareList& list, uint8_t) {
    list.Clear();
    const int kf = m_nBlackKingFile, kr = m_nBlackKingRank;
    for (const auto& step : kKingStepsClockwise) {
        const int f = kf + step[0], r = kr + step[1];
        if (!IsOnBoard(f, r)) continue;
        uint8_t attackers[32];
        // The count includes marked entries, so a second white man lined up behind the first
        // already rules the neighbour out.
        if (ListWhiteAttackersWithXRays(int8_t(f), int8_t(r), attackers) != 1) continue;
        const uint8_t a = attackers[0] & 0x3F;
        const int8_t af = int8_t(FileOf(a)), ar = int8_t(RankOf(a));
        uint8_t black[32];
        bool qualifies;
        // A guard next to the black king can be taken by the king if White does not cover its
        // square. If White does, two direct black attackers are required, because one of them may
        // be the king, which cannot take a covered man. Farther away one direct attacker is
        // enough.
        if (KingDistance(a, BlackKingSquare()) == 1) {
            qualifies = !IsSquareAttackedByWhite(af, ar) || CountDirectAttackers(black, ListBlackAttackersWithXRays(af, ar, black)) >= 2;
        } else {
            qualifies = CountDirectAttackers(black, ListBlackAttackersWithXRays(af, ar, black)) >= 1;
        }
        if (!qualifies) continue;
        // A queen that still has a safe check is passed over, and the search goes on with the next
        // neighbour.
        if (m_aSquares[a] == WQ && HasWhitePieceSafeCheckEx(a)) continue;
        list.Insert(a);
        return list;
    }
    return list;
}

bool TChessboard::CanBlackTakeListedPiece(const TSquareList& list) const {
    // No more than the first 23 entries are read, whatever the count says.
    const uint8_t n = list.m_nCount < 23 ? list.m_nCount : 23;
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t s = list.m_aSquares[i];
        if (s > 63) continue;
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        uint8_t out = kNoSquare;
        // An unpinned man other than the king is enough even if the listed piece is covered. The
        // king is tried afterwards, and only for an adjacent piece that White does not cover.
        if (FindUnpinnedBlackAttackerExceptKing(f, r, &out)) return true;
        if (KingDistance(s, BlackKingSquare()) == 1 && !IsSquareAttackedByWhite(f, r)) return true;
    }
    return false;
}

bool TChessboard::IsBlackKingCagedByPawnsOrBishop() {
    const int f = m_nBlackKingFile, r = m_nBlackKingRank;
    // Squares off the board read as empty, so the tests below can look past the edge without
    // bounds checks of their own.
    auto at = [&](int x, int y) -> uint8_t { return IsOnBoard(x, y) ? m_aSquares[SquareOf(x, y)] : 0; };

    // Pawn cage: white pawns below and beside the king, the white king two
    // below, black pawns diagonally above and none above on the king's file.
    if (r >= 2 && r <= 5 && f >= 1 && f <= 6 && at(f, r - 1) == WP && m_nWhiteKingFile == f &&
        m_nWhiteKingRank == r - 2 && at(f - 1, r) == WP && at(f + 1, r) == WP &&
        IsBlackPawnKind(at(f - 1, r + 1)) && IsBlackPawnKind(at(f + 1, r + 1))) {
        bool open = true;
        // Only black pawns on the file ahead spoil the cage; other men there do not. Example:
        // black king e5, white pawns d5, e4 and f5, white king e3, black pawns d6 and f6, and no
        // black pawn on e6 or e7.
        for (int y = r + 1; y <= 6; ++y) open = open && !IsBlackPawnKind(at(f, y));
        // On the b- and g-file the file beyond toward the edge does not exist:
        // nothing there can spoil the cage.
        if (open) return true;
    }

    // Stuck bishop beside the king that cannot step away on the far side.
    int bishop = -1;
    // The far side is blocked by a black pawn or by the board's edge: with the king on h4 and a
    // bishop on g4 the edge is enough. The four tests run in turn, and a later match replaces an
    // earlier one.
    if (at(f - 1, r) == WB && (f == 7 || IsBlackPawnKind(at(f + 1, r))))
        bishop = SquareOf(f - 1, r);
    if (at(f + 1, r) == WB && (f == 0 || IsBlackPawnKind(at(f - 1, r))))
        bishop = SquareOf(f + 1, r);
    if (at(f, r - 1) == WB && (r == 7 || IsBlackPawnKind(at(f, r + 1))))
        bishop = SquareOf(f, r - 1);
    if (at(f, r + 1) == WB && (r == 0 || IsBlackPawnKind(at(f, r - 1))))
        bishop = SquareOf(f, r + 1);
    // Only a bishop with the white king next to it can complete the cage.
    if (bishop < 0 || KingDistance(WhiteKingSquare(), bishop) != 1) return false;
    const int8_t bf = int8_t(FileOf(bishop)), br = int8_t(RankOf(bishop));
    if (m_nBlackChecker != kNoSquare && m_nBlackChecker != bishop) {
        if (KingDistance(BlackKingSquare(), bishop) != 1) return true;
        // The king is lifted for the scan so that it does not shield the bishop's square from a
        // white line running through it.
        trial_moves::TLiftedSquare king(*this, BlackKingSquare());
        return IsSquareAttackedByWhiteScanning(bf, br);
    }
    // Without another checker, the cage holds if White covers the bishop and no unpinned black man
    // other than the king can take it.
    if (!IsSquareAttackedByWhite(bf, br)) return false;
    uint8_t out = kNoSquare;
    return FindUnpinnedBlackAttackerExceptKing(bf, br, &out) == 0;
}

void TChessboard::RemoveWatchedFiguresOnSquares(const uint8_t* pair) {
    if (!(m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) || !m_pContext) return;
    uint8_t squares[2];
    if (pair) {
        squares[0] = pair[0];
        squares[1] = pair[1];
    } else if (m_nSpecialHeuristics & SH_SEASNAKE) {
        // The record's first two bytes: the tracked piece's two squares.
        squares[0] = m_pContext->m_seaSnakeParams.m_nPendulumSquare2;
        squares[1] = m_pContext->m_seaSnakeParams.m_nPendulumSquare1;
    } else {
        return;
    }
    TSearchContext& ctx = *m_pContext;
    // The index stays put after a removal, so the entry that now occupies the slot is tested too.
    // The loop depends on RemoveWatchedFigure lowering the count.
    for (uint8_t i = 0; i < ctx.m_nWatchedFigureCount && i < 8;) {
        const uint8_t w = m_aWatchedFigures[i];
        // An unused entry must not match a kNoSquare in the given pair.
        if (w != kNoSquare && (w == squares[0] || w == squares[1])) {
            RemoveWatchedFigure(i, nullptr);
            continue;
        }
        ++i;
    }
    // The heuristic bit goes out with the last watched figure, so later calls return at the first
    // test.
    if (ctx.m_nWatchedFigureCount == 0) m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
}
