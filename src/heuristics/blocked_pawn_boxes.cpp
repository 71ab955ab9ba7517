// White bishops and rooks shut in for good by white pawns that can neither
// advance nor take.
#include "board/chessboard.h"
#include "heuristics/pin_safe_step.h"

namespace {

// A white pawn with a black piece in front and nothing black to take.
bool IsBlockedWhitePawn(const TChessboard& b, int file, int rank) {
    if (!IsOnBoard(file, rank) || rank >= 7 || b.m_aSquares[SquareOf(file, rank)] != WP) return false;
    if (!IsBlackPiece(b.m_aSquares[SquareOf(file, rank + 1)])) return false;
    if (file > 0 && IsBlackPiece(b.m_aSquares[SquareOf(file - 1, rank + 1)])) return false;
    if (file < 7 && IsBlackPiece(b.m_aSquares[SquareOf(file + 1, rank + 1)])) return false;
    return true;
}

bool IsEdge(int v) { return v == 0 || v == 7; }

// The black pawn on (pf, pr) may take one step toward file df and down.
bool IsGuardPawn(const TChessboard& b, int pf, int pr, int df) {
    return IsOnBoard(pf, pr) && b.m_aSquares[SquareOf(pf, pr)] == BP &&
           pin_safe::IsStepSafe(b, SquareOf(pf, pr), df, -1, false);
}

// A black pawn diagonally above (x, y) that may take there under its pins.
bool HasGuardPawn(const TChessboard& b, int x, int y) {
    if (!b.m_aPieceCounts[PC_BP] || y >= 6) return false;
    return IsGuardPawn(b, x - 1, y + 1, 1) || IsGuardPawn(b, x + 1, y + 1, -1);
}

// The guard of (x, y) keeps the rook from passing: two guard pawns off the
// edge, or a guard pawn whose own square Black holds.
bool DoesGuardHold(TChessboard& b, int x, int y) {
    if (!IsEdge(x) && IsBlackPawnKind(b.m_aSquares[SquareOf(x - 1, y + 1)]) &&
        IsBlackPawnKind(b.m_aSquares[SquareOf(x + 1, y + 1)]))
        return true;
    if (IsGuardPawn(b, x - 1, y + 1, 1) && b.IsSquareHeldByBlackPawnOrBishop(int8_t(x - 1), int8_t(y + 1))) return true;
    return IsGuardPawn(b, x + 1, y + 1, -1) && b.IsSquareHeldByBlackPawnOrBishop(int8_t(x + 1), int8_t(y + 1));
}

// The one escape square that does not count: the white king on its first
// rank behind a black pawn that Black holds and White cannot take.
bool IsKingSquareBehindHeldPawn(TChessboard& b, int x, int y) {
    if (y != 0 || b.m_aSquares[SquareOf(x, 0)] != WK ||
        !IsBlackPawnKind(b.m_aSquares[SquareOf(x, 1)]))
        return false;
    if (!b.IsSquareAttackedByBlackExceptKing(int8_t(x), 1)) return false;
    uint8_t taker = kNoSquare;
    return b.FindUnpinnedWhiteAttackerExceptKing(int8_t(x), 1, &taker) == 0;
}

} // namespace

bool TChessboard::IsWhiteBishopBoxedByBlockedPawns(uint8_t square) const {
    const int f = FileOf(square), r = RankOf(square);
    for (int df = -1; df <= 1; df += 2)
        for (int dr = -1; dr <= 1; dr += 2) {
            const int nf = f + df, nr = r + dr;
            if (!IsOnBoard(nf, nr) || IsBlockedWhitePawn(*this, nf, nr)) continue;
            if (IsEdge(nf) && IsEdge(nr)) continue; // a corner only leads back
            if (!IsEdge(nf) && !IsEdge(nr)) return false;
            const int f2 = IsEdge(nf) ? f : f + 2 * df;
            const int r2 = IsEdge(nr) ? r : r + 2 * dr;
            if (!IsBlockedWhitePawn(*this, f2, r2)) return false;
        }
    return true;
}

bool TChessboard::IsWhiteRookShutInByBlockedPawns(uint8_t square) {
    static constexpr int kDirections[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
    uint8_t attackers[32];
    for (const auto& d : kDirections) {
        for (int x = FileOf(square) + d[0], y = RankOf(square) + d[1];; x += d[0], y += d[1]) {
            if (!IsOnBoard(x, y) || IsBlockedWhitePawn(*this, x, y)) break; // closed
            const uint8_t code = m_aSquares[SquareOf(x, y)];
            const bool guarded = HasGuardPawn(*this, x, y);
            if (IsBlackPawnKind(code) && !guarded &&
                CanBlackCaptureOnSquare(int8_t(x), int8_t(y)) &&
                ListUnpinnedWhiteAttackersExceptKing(int8_t(x), int8_t(y), attackers) <= 1)
                break;
            if ((IsBlackPawnKind(code) || code == BB || code == BN) && guarded) break;
            if (guarded && DoesGuardHold(*this, x, y)) continue;
            if (!IsKingSquareBehindHeldPawn(*this, x, y)) return false; // escapes
            break;
        }
    }
    return true;
}
