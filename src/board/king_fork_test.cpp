// Can the white king, to move after a black reply, step next to two black
// officers (or an officer and a promotion square) that Black cannot all save?
// Moves are tried in place on the position and undone by hand.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

// Looks at the squares around the white king, drops those it cannot enter, and collects the
// targets next to each remaining one. A pair of targets goes on to a trial in which the king
// really stands on the new square while Black's answers are searched; if none is found, the step
// counts as a fork. The rescue search reads the shared board array and king coordinates, so it
// must run between the hand-made king move and its undoing. Most helpers near the end judge a
// black move from its two squares without playing it.
bool TChessboard::CanWhiteKingForkBlackOfficers() {
    const uint8_t wk = WhiteKingSquare();
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = m_nWhiteKingFile + df, r = m_nWhiteKingRank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r) || IsWhitePiece(m_aSquares[SquareOf(f, r)])) continue;
            // The king's own square is treated as empty, so that a slider attacking along a line
            // through it also covers the square behind, where the king would otherwise seem to be
            // sheltered.
            if (IsSquareAttackedByBlackWithSquareEmptied(int8_t(f), int8_t(r), wk)) continue;
            if (DoesKingSquareForkBlackOfficers(int8_t(f), int8_t(r))) return true;
        }
    return false;
}

bool TChessboard::DoesKingSquareForkBlackOfficers(int8_t file, int8_t rank) {
    const uint8_t wk = WhiteKingSquare();
    // At most eight neighbours exist, so eight entries are enough.
    uint8_t targets[8];
    uint8_t n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            const int f = file + df, r = rank + dr;
            if ((df == 0 && dr == 0) || !IsOnBoard(f, r)) continue;
            const uint8_t s = SquareOf(f, r);
            if (m_aSquares[s] >= BB) { // exact code: 0x84 and above
                // An officer counts only if Black does not guard it once the king has left its old
                // square; a guarded one could not be taken by the king.
                if (!IsSquareAttackedByBlackWithSquareEmptied(int8_t(f), int8_t(r), wk)) targets[n++] = s;
            } else if (r == 7 && m_aSquares[s] == 0 && m_aSquares[s - 8] == WP) {
                uint8_t list[32];
                // The empty square in front of a 7th-rank white pawn is a target only when exactly
                // one unpinned black attacker is listed for it. With none, or with two or more, it
                // is not counted.
                if (ListUnpinnedBlackAttackersWithXRays(int8_t(f), int8_t(r), list) == 1) targets[n++] = s;
            }
        }
    if (n < 2) return false;
    // Three or more targets are accepted without a search for replies, as the search below handles
    // exactly two.
    if (n >= 3) return true;
    const TChessMove kingMove{wk, SquareOf(file, rank), 0, 0};
    return !CanBlackMeetWhiteKingFork(n, targets, kingMove);
}

bool TChessboard::CanBlackMeetWhiteKingFork(uint8_t count, const uint8_t* targets, const TChessMove& kingMove) {
    const uint8_t from = kingMove.m_nFrom, to = kingMove.m_nTo;
    // Only the checker square needs saving: the old king coordinates can be rebuilt from the move,
    // and the piece on the arrival square is kept in `taken`.
    const uint8_t savedChecker = m_nWhiteChecker;
    const uint8_t taken = m_aSquares[to];
    // The black piece on the king's new square is lifted with its count.
    if (taken != 0) LiftPiece(to);
    m_aSquares[from] = 0;
    m_aSquares[to] = WK;
    m_nWhiteKingFile = int8_t(FileOf(to));
    m_nWhiteKingRank = int8_t(RankOf(to));
    m_nWhiteChecker = kNoSquare;
    // If the king's step leaves the black king attacked, for instance by uncovering a line, Black
    // has no time to save the targets. The search is then skipped and the fork stands.
    const bool meets = !IsSquareAttackedByWhite(int8_t(m_nBlackKingFile), int8_t(m_nBlackKingRank)) &&
                       CanBlackSaveForkedTargets(count, targets);
    m_nWhiteChecker = savedChecker;
    m_nWhiteKingFile = int8_t(FileOf(from));
    m_nWhiteKingRank = int8_t(RankOf(from));
    m_aSquares[from] = WK;
    // The arrival square is cleared of the king before a captured piece is put back on it,
    // reversing the order in which the move was made.
    m_aSquares[to] = 0;
    if (taken != 0) PutPiece(to, taken);
    return meets;
}

namespace {

// The crossing squares of two lines through o and k, of the bishop's
// diagonals or the rook's rank and file; 255 where there is none.
void CrossingSquares(uint8_t o, uint8_t k, bool diagonal, uint8_t* out) {
    const int fo = FileOf(o), ro = RankOf(o), fk = FileOf(k), rk = RankOf(k);
    out[0] = out[1] = kNoSquare;
    if (!diagonal) {
        // For o on a1 and k on d6 this gives a6 and d1. If both share a rank or file, the results
        // are o and k themselves, which the caller skips.
        out[0] = SquareOf(fo, rk);
        out[1] = SquareOf(fk, ro);
        return;
    }
    // Diagonals of differently coloured squares never meet on a square. Equal colours also make
    // the sums below even, so the halving is exact.
    if (SquareColour(o) != SquareColour(k)) return;
    // With o on c1 (file 2, rank 0) and k on g3 (6, 2), the first pair gives (5, 3), which is f4.
    // The second gives (3, -1), off the board, so its entry stays kNoSquare.
    const int f1 = (fo - ro + fk + rk) / 2, r1 = (fk + rk - fo + ro) / 2;
    const int f2 = (fo + ro + fk - rk) / 2, r2 = (fo + ro - fk + rk) / 2;
    if (IsOnBoard(f1, r1)) out[0] = SquareOf(f1, r1);
    if (IsOnBoard(f2, r2)) out[1] = SquareOf(f2, r2);
}

int8_t Fi(int s) { return int8_t(FileOf(s)); }
int8_t Ra(int s) { return int8_t(RankOf(s)); }

} // namespace

// A bishop or rook on o escapes with check: it takes a lone white piece
// between itself and the white king, or steps to a crossing square.
static bool CanSliderEscapeWithCheck(TChessboard& b, uint8_t o, bool diagonal) {
    const uint8_t wk = b.WhiteKingSquare();
    if (diagonal ? AreOnDiagonal(o, wk) : AreOnFileOrRank(o, wk)) {
        const int step = LineStep(o, wk);
        int pieces = 0;
        uint8_t x = kNoSquare;
        for (int q = o + step; q != wk; q += step)
            if (b.m_aSquares[q]) {
                ++pieces;
                x = uint8_t(q);
            }
        // Exactly one piece in between means the line from x to the king is clear, so capturing on
        // x gives check. A black blocker cannot be captured.
        if (pieces == 1 && IsWhitePiece(b.m_aSquares[x]) && !b.DoesBlackMoveBreakPin(o, x) &&
            !b.CanWhiteTakeArrivingBlackPiece(Fi(x), Ra(x), o))
            return true;
    }
    uint8_t cross[2];
    CrossingSquares(o, wk, diagonal, cross);
    for (uint8_t x : cross) {
        if (x == kNoSquare || x == o || x == wk || IsBlackPiece(b.m_aSquares[x])) continue;
        // The slider must reach x unhindered and then see the king from there. Its old square is
        // ignored on the second line, because the move vacates it.
        if (!IsBetweenEmpty(b.m_aSquares, o, x) || !IsBetweenEmptyExcept(b.m_aSquares, x, wk, o)) continue;
        if (!b.DoesBlackMoveBreakPin(o, x) && !b.CanWhiteTakeArrivingBlackPiece(Fi(x), Ra(x), o)) return true;
    }
    return false;
}

static bool CanKnightEscapeWithCheck(TChessboard& b, uint8_t o) {
    const uint8_t wk = b.WhiteKingSquare();
    for (const auto& j : kKnightJumpsClockwise) {
        const int f = FileOf(o) + j[0], r = RankOf(o) + j[1];
        if (!IsOnBoard(f, r)) continue;
        const uint8_t x = SquareOf(f, r);
        if (IsBlackPiece(b.m_aSquares[x])) continue;
        // File and rank distances multiply to 2 only for 1 and 2, that is, a knight's jump from
        // the king.
        if (std::abs(FileOf(x) - FileOf(wk)) * std::abs(RankOf(x) - RankOf(wk)) != 2) continue;
        if (!b.DoesBlackMoveBreakPin(o, x) && !b.CanWhiteTakeArrivingBlackPiece(Fi(x), Ra(x), kNoSquare)) return true;
    }
    return false;
}

// O stands between the white king and a black slider of the line and moves
// off it, so that White, in check, cannot simply take the slider.
static bool CanDiscoverCheck(TChessboard& b, uint8_t o) {
    const uint8_t wk = b.WhiteKingSquare();
    if (!AreAligned(o, wk) || !IsBetweenEmpty(b.m_aSquares, o, wk)) return false;
    // The signs point from the king towards o, so the ray continued from o runs away from the
    // king. With the king on e1 and o on e4 they are 0 and 1, and the search goes on from e5.
    const int fs = Sign(FileOf(o) - FileOf(wk)), rs = Sign(RankOf(o) - RankOf(wk));
    const bool straight = fs == 0 || rs == 0;
    const uint8_t p = b.FirstPieceOnRay(Fi(o), Ra(o), int8_t(fs), int8_t(rs));
    if (p == kNoSquare) return false;
    if (straight ? !IsBlackStraightSlider(b.m_aSquares[p]) : !IsBlackDiagonalSlider(b.m_aSquares[p])) return false;
    if (!b.CanBlackPieceMoveOffLine(Fi(o), Ra(o), int8_t(fs), int8_t(rs))) return false;
    // If White cannot take the uncovered slider, any move off the line will do. Otherwise the move
    // must also keep White from taking it.
    if (!b.CanWhiteTakeArrivingBlackPiece(Fi(p), Ra(p), kNoSquare)) return true;
    if (!straight)
        return b.HasBlackMoveOffLineKeepingSquare(Fi(o), Ra(o), int8_t(fs), int8_t(rs), p);
    TChessMove moves[kMaxMoves];
    const uint8_t n = b.ListBlackPieceMovesOffLine(Fi(o), Ra(o), int8_t(fs), int8_t(rs), moves);
    for (uint8_t i = 0; i < n; ++i)
        if (!b.CanWhiteTakeOnSquareAfterMove(p, moves[i])) return true;
    return false;
}

bool TChessboard::CanBlackSaveForkedTargets(uint8_t count, const uint8_t* targets) {
    if (count != 2) return false;
    auto isOfficer = [&](uint8_t s) {
        // The rank test comes before the look at s - 8, so a square on the first rank never yields
        // a negative index.
        return IsBlackPiece(m_aSquares[s]) || RankOf(s) < 7 || m_aSquares[s - 8] != WP;
    };
    const bool firstOfficer = isOfficer(targets[0]), secondOfficer = isOfficer(targets[1]);
    if (!firstOfficer && !secondOfficer) return false;
    TChessMove moves[kMaxMoves];
    auto anySafeArrival = [&](uint8_t n) {
        // Reads the shared `moves` buffer, which every generator call refills from the start. Each
        // list must therefore be tested before the next one is made.
        for (uint8_t i = 0; i < n; ++i)
            if (!CanWhiteTakeArrivingBlackPiece(Fi(moves[i].m_nTo), Ra(moves[i].m_nTo), moves[i].m_nFrom)) return true;
        return false;
    };
    // Two officers are settled entirely here; the tries further down apply only to an officer
    // paired with a promotion square.
    if (firstOfficer && secondOfficer) {
        const uint8_t a = targets[0], b = targets[1];
        return anySafeArrival(GenerateBlackPieceMovesApproachingSquare(a, b, moves)) ||
               anySafeArrival(GenerateBlackPieceMovesApproachingSquare(b, a, moves)) ||
               anySafeArrival(ListBlackMovesGuardingEachOther(a, b, moves));
    }
    const uint8_t o = firstOfficer ? targets[0] : targets[1];
    const uint8_t q = firstOfficer ? targets[1] : targets[0];
    const uint8_t kind = m_aSquares[o] & 0x1F;
    // Escape with check, then a check uncovered by the officer.
    if (kind == PK_QUEEN) {
        if (CanBlackQueenCheckSafely(o)) return true;
    } else {
        if (kind == PK_BISHOP || kind == PK_ROOK) {
            if (CanSliderEscapeWithCheck(*this, o, kind == PK_BISHOP)) return true;
        } else if (kind == PK_KNIGHT && CanKnightEscapeWithCheck(*this, o)) {
            return true;
        }
        if (CanDiscoverCheck(*this, o)) return true;
    }
    // Taking the pawn that would promote.
    const uint8_t c = uint8_t(q - 8);
    uint8_t list[32];
    // The pawn must be capturable without a recapture. If the white king is next to it, a second
    // black attacker has to back up the capturing piece.
    if (m_aSquares[c] == WP && !CanWhitePawnCaptureOnSquare(Fi(c), Ra(c)) &&
        ListUnpinnedWhiteAttackersExceptKing(Fi(c), Ra(c), list) == 0 &&
        (KingDistance(WhiteKingSquare(), c) > 1 || ListBlackAttackersWithXRays(Fi(c), Ra(c), list) > 1)) {
        const uint8_t n = ListBlackCapturesOnSquare(c, moves);
        // A capture by the officer itself takes it out of the fork; a capture by another piece
        // helps only if the officer is guarded afterwards.
        for (uint8_t i = 0; i < n; ++i)
            if (moves[i].m_nFrom == o || IsSquareAttackedByBlackAfterMove(int8_t(FileOf(o)), int8_t(RankOf(o)), moves[i])) return true;
    }
    // Guarding the promotion square.
    if (anySafeArrival(ListBlackMovesGuardingEachOther(o, q, moves))) return true;
    // A safe check that also defends the officer.
    const uint8_t n = GenerateBlackCheckingMoves(moves);
    const uint8_t wk = WhiteKingSquare();
    for (uint8_t i = 0; i < n; ++i) {
        const TChessMove m = moves[i];
        if (CanWhiteTakeArrivingBlackPiece(Fi(m.m_nTo), Ra(m.m_nTo), m.m_nFrom)) continue;
        // The king is lifted so that a line through its square reaches an officer behind it. It
        // must be back before the next pass or the return, since the other tests need it on the
        // board.
        m_aSquares[wk] = 0;
        const bool defends = DoesBlackMoveAttackSquare(o, m);
        m_aSquares[wk] = WK;
        if (defends) return true;
    }
    return false;
}

bool TChessboard::DoesBlackPieceAttackFromArrival(uint8_t square, const TChessMove& move) const {
    const uint8_t a = move.m_nTo, from = move.m_nFrom;
    const uint8_t kind = m_aSquares[from] & 0x1F;
    const int df = std::abs(FileOf(a) - FileOf(square)), dr = std::abs(RankOf(a) - RankOf(square));
    // The move has not been played, so the mover still stands on `from`; that square must not
    // block its own line.
    const bool freeLine = a != square && AreAligned(a, square) && IsBetweenEmptyExcept(m_aSquares, a, square, from);
    switch (kind) {
    case PK_KING: return KingDistance(a, square) == 1;
    // Black pawns capture down the board: from e5 (rank 4) one attacks d4 and f4 (rank 3).
    case PK_PAWN: return RankOf(a) == RankOf(square) + 1 && df == 1;
    case PK_KNIGHT: return df * dr == 2;
    case PK_BISHOP: return freeLine && AreOnDiagonal(a, square);
    case PK_ROOK: return freeLine && AreOnFileOrRank(a, square);
    case PK_QUEEN: return freeLine;
    default: return false;
    }
}

bool TChessboard::DoesBlackMoveOpenLineToSquare(const TChessMove& move, uint8_t square) const {
    const uint8_t from = move.m_nFrom;
    if (from == square || !AreAligned(from, square) || !IsBetweenEmpty(m_aSquares, square, from)) return false;
    // Directed from `square` to the mover, so the ray beyond the mover is searched for the slider
    // it hides.
    const int fs = Sign(FileOf(from) - FileOf(square)), rs = Sign(RankOf(from) - RankOf(square));
    const bool slider = AreOnFileOrRank(from, square)
                            ? IsBlackRookOrQueenFirstOnRay(Fi(from), Ra(from), int8_t(fs), int8_t(rs))
                            : IsBlackBishopOrQueenFirstOnRay(Fi(from), Ra(from), int8_t(fs), int8_t(rs));
    if (!slider) return false;
    const int af = FileOf(move.m_nTo) - FileOf(from), ar = RankOf(move.m_nTo) - RankOf(from);
    // The products are equal only when the move runs parallel to the line. For a line up the
    // e-file (0, 1), e4 to e6 gives 0 and 0 and stays on it, while e4 to c5 gives -2 and 0 and
    // opens it.
    return af * rs != ar * fs; // the arrival square leaves the line
}

bool TChessboard::DoesBlackMoveAttackSquare(uint8_t square, const TChessMove& move) const {
    const uint8_t kind = m_aSquares[move.m_nFrom] & 0x1F;
    switch (kind) {
    case PK_KING: case PK_PAWN: case PK_KNIGHT: case PK_BISHOP: case PK_ROOK: break;
    case PK_QUEEN: return DoesBlackPieceAttackFromArrival(square, move); // a queen uncovers nothing
    default: return false;
    }
    return DoesBlackPieceAttackFromArrival(square, move) || DoesBlackMoveUncoverLineToSquare(move, square);
}

bool TChessboard::DoesBlackMoveUncoverLineToSquare(const TChessMove& move, uint8_t square) const {
    const uint8_t kind = m_aSquares[move.m_nFrom] & 0x1F;
    if (kind == PK_QUEEN) return false;
    // A bishop uncovers only a rank or file, a rook only a diagonal.
    const bool straight = AreOnFileOrRank(move.m_nFrom, square);
    if ((kind == PK_BISHOP && !straight) || (kind == PK_ROOK && straight)) return false;
    return DoesBlackMoveOpenLineToSquare(move, square);
}

bool TChessboard::CanWhiteTakeOnSquareAfterMove(uint8_t square, const TChessMove& move) {
    // `played` lives until the return value has been computed, so the capture test sees the
    // position after the move, including any promotion.
    TTemporaryMove played(this, move.m_nFrom, move.m_nTo, move.PromotionKind());
    return CanWhiteTakeArrivingBlackPiece(Fi(square), Ra(square), kNoSquare);
}
