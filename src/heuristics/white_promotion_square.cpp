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

void TChessboard::EvaluateWhitePromotionSquare(uint8_t* out, int8_t pawnFile, int8_t pawnRank, int8_t file,
                                               int8_t rank) {
    out[0] = 0;
    out[1] = 0;
    const uint8_t pawn = SquareOf(pawnFile, pawnRank), target = SquareOf(file, rank);
    if (m_nWhiteChecker != kNoSquare && m_nWhiteChecker != target) return;
    if (DoesWhiteMoveBreakPin(pawn, target)) return;
    out[0] = 1;

    // The pawn has left its square; the black king may take only where no
    // white piece covers the square behind it.
    const uint8_t blackKing = BlackKingSquare();
    m_aSquares[pawn] = 0;
    bool kingTakes = false;
    if (KingDistance(blackKing, target) == 1) {
        m_aSquares[blackKing] = 0;
        kingTakes = !IsSquareAttackedByWhite(file, rank);
        m_aSquares[blackKing] = BK;
    }
    uint8_t black[32], white[32];
    const uint8_t nb = ListUnpinnedBlackAttackersExceptKing(file, rank, black);
    const uint8_t nw = ListUnpinnedWhiteAttackers(file, rank, white);
    const uint8_t defender = FindCheapestListedPiece(nb, black);
    const uint8_t supporter = FindCheapestListedPiece(nw, white);
    m_aSquares[pawn] = WP;

    if (!kingTakes && defender >= 64) {
        out[1] = 8;
        return;
    }
    // The black king takes only an unsupported piece: nothing comes back.
    if (defender >= 64 || supporter >= 64) return;
    const int d = ValueAt(*this, defender), s = ValueAt(*this, supporter);
    out[1] = uint8_t(s < d ? d - s - 1 : 0);
}

bool TChessboard::HasWhiteUntakeableMove(int8_t file) { return HasUntakeableMove<false>(*this, file); }

bool TChessboard::HasWhiteUntakeableGuardingMove(int8_t file) { return HasUntakeableMove<true>(*this, file); }
