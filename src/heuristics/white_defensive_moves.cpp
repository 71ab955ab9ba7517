// Single white moves judged for a defence against a black threat aimed at
// two squares: is the move safe to use unplayed, can Black take the moved
// piece, does it cover a square, White's check evasions that also look
// after the two squares, and the black moves toward a square White leaves
// uncovered. Lifted pieces are put back before returning.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "search/board_scans.h"
#include "search/search_context.h"

namespace {

using trial_moves::TLiftedSquare;

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

bool AreOnRankOrFile(int a, int b) { return FileOf(a) == FileOf(b) || RankOf(a) == RankOf(b); }

// Cross product of (p - t) and (p - k): zero when t lies on the line p-k.
bool StaysOnLine(int p, int t, int k) {
    return (FileOf(p) - FileOf(t)) * (RankOf(p) - RankOf(k)) == (RankOf(p) - RankOf(t)) * (FileOf(p) - FileOf(k));
}

// The first piece beyond `from`, walking away from `origin`, is a white
// slider of the line's kind.
bool IsWhiteSliderBehind(const TChessboard& b, int from, int origin) {
    const int df = Sign(FileOf(from) - FileOf(origin)), dr = Sign(RankOf(from) - RankOf(origin));
    const uint8_t q = FirstOccupiedSquare(b.m_aSquares, FileOf(from), RankOf(from), df, dr);
    if (q == kNoSquare) return false;
    return (df == 0 || dr == 0) ? IsWhiteStraightSlider(b.m_aSquares[q]) : IsWhiteDiagonalSlider(b.m_aSquares[q]);
}

// The white piece `code` standing on `to` (its own square already lifted)
// covers g.
bool CoversFrom(TChessboard& b, uint8_t code, int to, int g) {
    switch (code & 0x1F) {
    case PK_KNIGHT: return IsKnightJump(to, g);
    case PK_ROOK: return AreOnRankOrFile(to, g) && IsBetweenEmpty(b.m_aSquares, to, g);
    case PK_BISHOP: return AreOnDiagonal(to, g) && IsBetweenEmpty(b.m_aSquares, to, g);
    case PK_QUEEN: return AreAligned(to, g) && IsBetweenEmpty(b.m_aSquares, to, g);
    default: return false;
    }
}

void AddMove(TChessMove* moves, uint8_t& n, int from, int to) { moves[n++] = TChessMove{uint8_t(from), uint8_t(to), 0, 0}; }

} // namespace

uint8_t TChessboard::ClassifyWhiteMoveSafety(const TChessMove& move) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo, code = m_aSquares[from];
    if (code == WK) {
        if (std::abs(FileOf(to) - FileOf(from)) == 2) return 255;
        // With the king lifted: a step along a checking line stays in check.
        return IsSquareAttackedByBlackWithSquareEmptied(Fi(to), Ra(to), from) ? 0 : 1;
    }
    if (code == WP && FileOf(to) != FileOf(from) && m_aSquares[to] == 0) return 255;
    // The arrival square itself decides whether a pinned piece leaves its
    // line (a knight's jump has no one-square direction).
    return DoesWhiteMoveBreakPin(from, to) ? 0 : 1;
}

uint8_t TChessboard::IsWhiteMovePieceTakeable(const TChessMove& move) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo, code = m_aSquares[from];
    const uint8_t bk = BlackKingSquare();
    {
        TLiftedSquare lifted(*this, from);
        if (!IsSquareAttackedByBlackExceptKing(Fi(to), Ra(to))) {
            if (KingDistance(bk, to) > 1) return 0;
            if (code != WK && IsSquareAttackedByWhiteScanning(Fi(to), Ra(to))) return 0;
        }
    }
    if (KingDistance(bk, to) == 1) return 1;
    if (code == WP && FileOf(to) != FileOf(from) && m_aSquares[to] == 0) return DoesWhiteMoveDiscoverCheck(move) ? 0 : 1;
    if (!AreAligned(from, bk) || !IsBetweenEmpty(m_aSquares, bk, from)) return 1;
    if (StaysOnLine(from, to, bk)) return 1;
    return IsWhiteSliderBehind(*this, from, bk) ? 0 : 1;
}

bool TChessboard::DoesWhiteMoveCoverSquare(const TChessMove& move, uint8_t g) {
    const uint8_t from = move.m_nFrom, to = move.m_nTo, code = m_aSquares[from];
    if (from == g && code != WP) return true;
    if (from != g && AreAligned(from, g) && code != WQ && IsBetweenEmpty(m_aSquares, g, from) &&
        !StaysOnLine(from, to, g) && IsWhiteSliderBehind(*this, from, g))
        return true;
    TLiftedSquare lifted(*this, from);
    switch (code & 0x1F) {
    case PK_KING: return KingDistance(to, g) <= 1 && !IsSquareAttackedByBlack(Fi(g), Ra(g));
    case PK_PAWN:
        if (RankOf(to) == 7) {
            const uint8_t kind = move.PromotionKind() ? move.PromotionKind() : uint8_t(PK_QUEEN);
            return CoversFrom(*this, uint8_t(kind | WHITE), to, g);
        }
        return (g == to + 7 && FileOf(to) > 0) || (g == to + 9 && FileOf(to) < 7);
    default: return CoversFrom(*this, code, to, g);
    }
}

uint8_t TChessboard::ListWhiteEvasionsGuardingSquares(int8_t a, int8_t b, int8_t c, int8_t d, TChessMove* moves) {
    const uint8_t wk = WhiteKingSquare(), sa = uint8_t(SquareOf(a, b)), sb = uint8_t(SquareOf(c, d));
    uint8_t n = 0;
    // A king step onto a white piece is no move: such squares are skipped, and
    // a king standing on A is never lifted (the board would lose it).
    if (KingDistance(wk, sa) == 1 && !IsWhitePiece(m_aSquares[sa]) && !IsSquareAttackedByBlackWithSquareEmptied(a, b, wk))
        AddMove(moves, n, wk, sa);
    const int distance = KingDistance(wk, sb);
    if (distance == 1 && !IsWhitePiece(m_aSquares[sb]) && !IsSquareAttackedByBlackWithSquareEmptied(c, d, wk) &&
        m_pContext && m_pContext->m_aBoardStack && m_shPliesLeft >= 1 && m_shPliesLeft < kBoardStackSize) {
        TChessboard& child = trial_moves::ChildSlot(*this);
        TChessMove step{wk, sb, 0, 0};
        if (child.MakeWhiteMove(step) && !child.HasBlackSafeCheck()) AddMove(moves, n, wk, sb);
    } else if (distance == 2) {
        TSquareList common;
        ListCommonNeighbourSquares(wk, sb, common);
        for (uint8_t i = 0; i < common.m_nCount; ++i) {
            const uint8_t e = common.m_aSquares[i];
            if (IsWhitePiece(m_aSquares[e])) continue;
            if (IsSquareAttackedByBlackWithSquareEmptied(Fi(e), Ra(e), wk)) continue;
            uint8_t counts[sizeof m_aPieceCounts], table[sizeof m_aWhitePieceSquares];
            std::memcpy(counts, m_aPieceCounts, sizeof counts);
            std::memcpy(table, m_aWhitePieceSquares, sizeof table);
            const uint8_t onA = m_aSquares[sa];
            const auto isBGuarded = [&] {
                TLiftedSquare king(*this, wk);
                return IsSquareAttackedByBlackExceptKing(c, d) || KingDistance(BlackKingSquare(), sb) == 1;
            };
            bool guarded;
            if (onA && (onA & 0x1F) != PK_KING) {
                TPieceRemoval removal(this, sa);
                guarded = isBGuarded();
                PutPiece(sa, removal.m_nCode);
            } else {
                guarded = isBGuarded();
            }
            // Putting a piece back can reorder the stored piece squares.
            std::memcpy(m_aPieceCounts, counts, sizeof counts);
            std::memcpy(m_aWhitePieceSquares, table, sizeof table);
            if (!guarded) AddMove(moves, n, wk, e);
        }
    }
    const uint8_t checker = m_nWhiteChecker;
    if (checker < 64) {
        uint8_t list[64];
        const uint8_t k = ListUnpinnedWhiteAttackersExceptKing(Fi(checker), Ra(checker), list);
        const bool jump = IsKnightJump(checker, sb);
        const bool straight = checker != sb && AreOnRankOrFile(checker, sb) && IsBetweenEmpty(m_aSquares, checker, sb);
        const bool diagonal = checker != sb && AreOnDiagonal(checker, sb) && IsBetweenEmpty(m_aSquares, checker, sb);
        for (uint8_t i = 0; i < k; ++i) {
            const uint8_t s = list[i];
            if (s >= 64) continue;
            const uint8_t code = m_aSquares[s];
            if ((jump && code == WN) || (straight && IsWhiteStraightSlider(code)) ||
                (diagonal && IsWhiteDiagonalSlider(code)))
                AddMove(moves, n, s, checker);
        }
    }
    n = uint8_t(n + ListWhiteKingMovesUnmaskingSquare(c, d, moves + n));
    std::sort(moves, moves + n,
              [](const TChessMove& x, const TChessMove& y) { return uint8_t(x.m_nScore) < uint8_t(y.m_nScore); });
    return n;
}

uint8_t TChessboard::ListBlackApproachMovesToUncoveredSquare(int8_t file, int8_t rank, TChessMove* moves,
                                                             uint8_t excluded) {
    const uint8_t t = SquareOf(file, rank);
    const uint8_t n = ListBlackMovesApproachingSquare(file, rank, moves, excluded);
    const bool kingNext = KingDistance(WhiteKingSquare(), t) == 1;
    uint8_t kept = 0;
    for (uint8_t i = 0; i < n; ++i) {
        bool covered;
        {
            // The mover may have stood in a white line toward the square.
            TLiftedSquare mover(*this, moves[i].m_nFrom);
            uint8_t attacker[64];
            covered = FindUnpinnedWhiteAttackerExceptKing(file, rank, attacker) != 0 ||
                      (kingNext && !IsSquareAttackedByBlack(file, rank));
        }
        if (!covered) moves[kept++] = moves[i];
    }
    return kept;
}
