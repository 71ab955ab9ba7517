// Watched and blocked black figures: does a black reply let one of them loose?
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// Whether the black figure on the square already has free play: two free
// two-step paths for a line piece (first and second square of a direction
// empty), two jumps onto squares without a black piece for a knight. Other
// codes never count as free.
bool IsBlackFigureFree(const uint8_t* squares, int square) {
    const uint8_t code = squares[square];
    const int f = FileOf(square), r = RankOf(square);
    if (code == BN) {
        static constexpr int8_t df[8] = {-2, 2, -1, 1, -2, 2, -1, 1};
        static constexpr int8_t dr[8] = {-1, -1, -2, -2, 1, 1, 2, 2};
        int n = 0;
        for (int i = 0; i < 8; ++i) {
            const int nf = f + df[i], nr = r + dr[i];
            if (IsOnBoard(nf, nr) && !IsBlackPiece(squares[SquareOf(nf, nr)]) && ++n >= 2) return true;
        }
        return false;
    }
    // Directions 0-3 diagonal, 4-7 straight.
    static constexpr int8_t df[8] = {1, 1, -1, -1, 1, -1, 0, 0};
    static constexpr int8_t dr[8] = {1, -1, 1, -1, 0, 0, -1, 1};
    int first, last;
    switch (code) {
    case BB: first = 0, last = 4; break;
    case BR: first = 4, last = 8; break;
    case BQ: first = 0, last = 8; break;
    default: return false;
    }
    int n = 0;
    for (int i = first; i < last; ++i) {
        const int f2 = f + 2 * df[i], r2 = r + 2 * dr[i];
        if (!IsOnBoard(f2, r2)) continue;
        if (squares[SquareOf(f + df[i], r + dr[i])] == 0 && squares[SquareOf(f2, r2)] == 0 && ++n >= 2) return true;
    }
    return false;
}

// A line piece of this code may move between the two squares by its kind.
bool IsOwnLine(uint8_t code, int a, int b) {
    switch (code) {
    case BB: return AreOnDiagonal(a, b);
    case BR: return AreOnFileOrRank(a, b);
    case BQ: return AreAligned(a, b);
    default: return false;
    }
}

// A count above 8 would read past the eight-entry lists.
uint8_t WatchedCount(const TSearchContext& context) {
    return context.m_nWatchedFigureCount < 8 ? context.m_nWatchedFigureCount : 8;
}

// The watched figure on cur (listed on home) would get free play once the
// square a is given up.
bool IsFigureReleasedBy(const uint8_t* squares, int cur, int home, int a) {
    const uint8_t code = squares[cur];
    if (IsBlackFigureFree(squares, cur)) return false;
    // A home of 255 (none listed) would measure a distance from off the board.
    if (home >= 64 || KingDistance(home, a) > 2) return false;
    if (code == BN) return IsKnightJump(cur, a);
    // The release moves the pawn onto a: a marked pawn (0xA2) may not advance.
    if (code == BP) return cur == a + 8;
    if (!IsOwnLine(code, cur, a) || !IsBetweenEmpty(squares, cur, a)) return false;
    const int w = Sign(FileOf(a) - FileOf(cur)), v = Sign(RankOf(a) - RankOf(cur));
    const int af = FileOf(a), ar = RankOf(a);
    if (IsOnBoard(af + w, ar + v) && !IsBlackPiece(squares[SquareOf(af + w, ar + v)])) return true;
    // The block of eight squares around (a.file - v, a.rank + v).
    for (int l = -1; l <= 1; ++l)
        for (int m = -1; m <= 1; ++m) {
            if (l == 0 && m == 0) continue;
            const int nf = af - v + l, nr = ar + v + m;
            if (!IsOnBoard(nf, nr)) continue;
            const int s = SquareOf(nf, nr);
            if (!IsBlackPiece(squares[s]) && s != cur) return true;
        }
    return false;
}

} // namespace

uint8_t TChessboard::WatchedFigureIndexIfActive(uint8_t square) const {
    if (!HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) return kNoSquare;
    const uint8_t count = WatchedCount(*m_pContext);
    for (uint8_t i = 0; i < count; ++i)
        if (m_aWatchedFigures[i] != kNoSquare && m_aWatchedFigures[i] == square) return i;
    return kNoSquare;
}

bool TChessboard::IsWatchedFigureSquare(uint8_t square) const {
    // 255 (no square) is no figure, whatever an unused entry holds.
    if (square >= 64 || !HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK)) return false;
    const uint8_t count = WatchedCount(*m_pContext);
    for (uint8_t i = 0; i < count; ++i)
        if (m_aWatchedFigures[i] == square) return true;
    return false;
}

bool TChessboard::IsWatchedFigureUnblocked(uint8_t, uint8_t square) const {
    const TSearchContext& context = *m_pContext;
    const uint8_t count = WatchedCount(context);
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t cur = m_aWatchedFigures[i];
        if (cur >= 64 || cur == square) continue;
        if (IsFigureReleasedBy(m_aSquares, cur, context.m_aWatchedFigureSquares[i], square)) return true;
    }
    return false;
}

bool TChessboard::UpdateAndTestWatchedFigures(uint8_t, uint8_t square) {
    const TSearchContext& context = *m_pContext;
    const uint8_t count = WatchedCount(context);
    for (uint8_t i = 0; i < count; ++i) {
        // Each entry follows its figure just before it is tested; entries
        // after a releasing figure are left as they were.
        if (m_aWatchedFigures[i] != kNoSquare && m_aWatchedFigures[i] == m_move.m_nFrom)
            m_aWatchedFigures[i] = m_move.m_nTo;
        const uint8_t cur = m_aWatchedFigures[i];
        if (cur >= 64 || cur == square) continue;
        if (IsFigureReleasedBy(m_aSquares, cur, context.m_aWatchedFigureSquares[i], square)) return true;
    }
    return false;
}

uint8_t TChessboard::TestNonWatchedBlockedFigures(uint8_t from, uint8_t to) const {
    const TSearchContext& context = *m_pContext;
    const uint8_t watched = WatchedCount(context);
    if (context.m_nBlockedFigureCount <= context.m_nWatchedFigureCount) return 0;
    // A count above 16 would read past the blocked-figure list.
    const uint8_t blocked = context.m_nBlockedFigureCount < 16 ? context.m_nBlockedFigureCount : 16;
    const bool follow = context.m_bFollowWatchedFigures != 0;
    const int c = from;
    for (uint8_t k = 0; k < blocked; ++k) {
        const uint8_t q = context.m_aBlockedFigureSquares[k];
        if (q >= 64) continue; // a figure off the board has no square to watch
        bool listed = false;
        for (uint8_t i = 0; i < watched && !listed; ++i) listed = context.m_aWatchedFigureSquares[i] == q;
        if (listed) continue;
        // The figure must still be the one the root had there.
        if (follow && (!IsBlackPiece(m_aSquares[q]) || !IsSquareUntouchedSinceRoot(q))) continue;
        if (q == c) continue;
        if (IsBlackFigureFree(m_aSquares, q)) continue;
        const uint8_t code = m_aSquares[q];
        if (code == BN) {
            if (IsKnightJump(q, c)) return 2;
            continue;
        }
        const int distance = KingDistance(q, c);
        if (distance == 1) {
            const bool alongOwnLine = code == BQ || (code == BR && AreOnFileOrRank(q, c)) ||
                                      (code == BB && AreOnDiagonal(q, c));
            if (alongOwnLine) {
                const int bf = 2 * FileOf(c) - FileOf(q), br = 2 * RankOf(c) - RankOf(q);
                return IsOnBoard(bf, br) && !IsBlackPiece(m_aSquares[SquareOf(bf, br)]) ? 2 : 1;
            }
        } else if (follow && distance == 2) {
            const bool diagonal = (code == BB || code == BQ) && AreOnDiagonal(q, c);
            const bool straight = (code == BR || code == BQ) && AreOnFileOrRank(q, c);
            if (diagonal || straight) {
                const int mid = (q + c) / 2;
                if (m_aSquares[mid] == 0 && mid != to) return 2;
            }
        }
    }
    return 0;
}
