// What a white promotion on a square is worth at once, and whether White has
// a move that Black cannot punish while a black pawn waits on the 2nd rank.
#include <algorithm>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

inline uint8_t ValueAt(const TChessboard& b, int square) { return g_aPieceValue[b.m_aSquares[square] & 0x1F]; }

// The piece the move leaves behind on its arrival square attacks `target`
// over free squares (the origin counts as empty), or the move opens a white
// line piece onto `target` through its origin.
bool DoesMoveBringPieceToBear(const TChessboard& b, const TChessMove& m, int target) {
    const uint8_t* sq = b.m_aSquares;
    const int from = m.m_nFrom, to = m.m_nTo;
    if (to == target) return false;
    uint8_t kind = m.PromotionKind() ? m.PromotionKind() : uint8_t(sq[from] & 0x1F);
    const int df = FileOf(target) - FileOf(to), dr = RankOf(target) - RankOf(to);
    bool attacks = false;
    switch (kind) {
    case PK_KING: attacks = KingDistance(to, target) == 1; break;
    case PK_PAWN: attacks = dr == 1 && (df == 1 || df == -1); break;
    case PK_KNIGHT: attacks = std::abs(df * dr) == 2; break;
    default: {
        const bool straight = df == 0 || dr == 0;
        const bool diagonal = df == dr || df == -dr;
        const bool fits = (straight && (kind & PK_ROOK)) || (diagonal && (kind & PK_BISHOP));
        attacks = fits && IsBetweenEmptyExcept(sq, to, target, from);
        break;
    }
    }
    if (attacks) return true;
    // A line piece behind the origin, seen through it once the piece leaves
    // the line.
    if (from == target || !AreAligned(from, target) || !IsBetweenEmpty(sq, from, target)) return false;
    const int sf = Sign(FileOf(from) - FileOf(target)), sr = Sign(RankOf(from) - RankOf(target));
    if (AreAligned(to, target)) {
        const int tf = Sign(FileOf(to) - FileOf(target)), tr = Sign(RankOf(to) - RankOf(target));
        if ((tf == sf && tr == sr) || (tf == -sf && tr == -sr)) return false;
    }
    const uint8_t behind = FirstOccupiedSquare(sq, FileOf(from), RankOf(from), sf, sr);
    if (behind == kNoSquare) return false;
    const uint8_t mask = (sf == 0 || sr == 0) ? 0x48 : 0x44;
    return (sq[behind] & mask) == mask && IsWhitePiece(sq[behind]);
}

template <bool Guarding> bool HasUntakeableMove(TChessboard& b, int8_t file) {
    TChessMove moves[kMaxMoves];
    const uint8_t n = b.GenerateWhiteMovesExceptPiece(file, 0, moves);
    const int target = SquareOf(file, 0);
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove& m = moves[i];
        if (Guarding && !DoesMoveBringPieceToBear(b, m, target)) continue;
        if (!b.CanBlackCaptureWithPieceRemoved(int8_t(FileOf(m.m_nTo)), int8_t(RankOf(m.m_nTo)), m.m_nFrom)) return true;
    }
    return false;
}

} // namespace

void TChessboard::EvaluateWhitePromotionExchange(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file,
                                                 int8_t rank) {
    out[0] = 0;
    out[1] = 0;
    const uint8_t pawn = SquareOf(pawnFile, pawnRank), target = SquareOf(file, rank);
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != target) return;
    if (DoesWhiteMoveBreakPin(pawn, target)) return;

    // With the pawn gone from its square: who takes the new queen, and who
    // takes back.
    m_aSquares[pawn] = 0;
    uint8_t taker = kNoSquare;
    const int a = FindUnpinnedBlackAttackerExceptKing(file, rank, &taker) ? 1 : 0;
    const int k = KingDistance(BlackKingSquare(), target) == 1 ? 1 : 0;
    const bool guarded = IsSquareAttackedByWhite(file, rank);
    uint8_t white[32], black[32];
    const uint8_t nw = ListUnpinnedWhiteAttackersExceptKing(file, rank, white);
    const uint8_t nb = ListUnpinnedBlackAttackersExceptKing(file, rank, black);
    const bool kingDefends = KingDistance(WhiteKingSquare(), target) == 1;
    const uint8_t cheapestWhite = FindCheapestListedPiece(nw, white);
    const uint8_t cheapestBlack = FindCheapestListedPiece(nb, black);
    const int u = cheapestWhite < 64 ? ValueAt(*this, cheapestWhite) : (kingDefends ? 10 : 0);
    const int v = cheapestBlack < 64 ? ValueAt(*this, cheapestBlack) : 0;
    const int takerValue = a ? ValueAt(*this, taker) : 0;
    m_aSquares[pawn] = WP;

    if (a == 0 && (k == 0 || guarded)) {
        out[0] = 1;
        out[1] = 8;
        return;
    }
    const bool defended = nw > 0 || kingDefends;
    if (a + k == 1) {
        // Only the black king could take an unguarded queen: nothing to win.
        if (a == 1 && defended) {
            out[0] = 1;
            out[1] = uint8_t(takerValue - 1);
        }
        return;
    }
    if (defended && u < v) {
        out[0] = 1;
        out[1] = uint8_t(v - u - 1);
    }
}

bool TChessboard::HasWhiteUntakeableMove(int8_t file) { return HasUntakeableMove<false>(*this, file); }

bool TChessboard::HasWhiteUntakeableGuardingMove(int8_t file) { return HasUntakeableMove<true>(*this, file); }
