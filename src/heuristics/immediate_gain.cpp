// What the side to move wins at once, the activity of a black figure after
// its move, and the material of each side without pawns.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/trial_moves.h"
#include "problem/position_analysis.h"
#include "search/light_promotion_tests.h"

namespace {

// Can White take the black piece on x at once?
bool CanWhiteWin(TChessboard& b, uint8_t x) {
    const int8_t f = int8_t(FileOf(x)), r = int8_t(RankOf(x));
    const uint8_t wk = b.WhiteKingSquare();
    // The king's own square is treated as empty, because a black line piece could otherwise seem
    // blocked by the king that is about to step away along that line.
    const bool kingTakes = KingDistance(wk, x) == 1 && !b.IsSquareAttackedByBlackWithSquareEmptied(f, r, wk);
    // When another piece gives check, taking x does not answer it unless the king itself moves. If
    // x is the checker, the ordinary captures below remain possible.
    if (b.m_nWhiteChecker != kNoSquare && b.m_nWhiteChecker != x) return kingTakes;
    if (kingTakes) return true;
    uint8_t out[32];
    if (b.FindUnpinnedWhiteAttackerExceptKing(f, r, out) != 0) return true;
    // En passant of a pawn that has just made its double step.
    if (IsBlackPawnKind(b.m_aSquares[x]) && r == 4 && b.m_pParent && b.m_move.m_nTo == x &&
        b.m_move.m_nFrom == x + 16) {
        // For a black pawn that went from e7 (52) to e5 (36), the neighbours d5 and f5 are tried
        // and the capture lands on e6 (44). The exposure test is needed because two pawns leave
        // the fifth rank at once.
        for (int side = -1; side <= 1; side += 2) {
            if (!IsOnBoard(f + side, r) || b.m_aSquares[SquareOf(f + side, r)] != WP) continue;
            TChessMove ep{SquareOf(f + side, r), uint8_t(x + 8), 0, 0};
            if (!b.DoesWhiteMoveExposeOwnKing(ep)) return true;
        }
    }
    return false;
}

// Black's twin: under check by another piece only the king may take, and
// then with the king lifted.
bool CanBlackWin(TChessboard& b, uint8_t x) {
    const int8_t f = int8_t(FileOf(x)), r = int8_t(RankOf(x));
    const uint8_t bk = b.BlackKingSquare();
    const bool next = KingDistance(bk, x) == 1;
    if (b.m_nBlackChecker != kNoSquare && b.m_nBlackChecker != x) {
        if (!next) return false;
        // With a white rook on e1 checking a king on e5, a piece on e6 looks unattacked until the
        // king is lifted; then the rook's line reaches it and the capture is refused.
        trial_moves::TLiftedSquare lift(b, bk);
        return !b.IsSquareAttackedByWhiteScanning(f, r);
    }
    // No lift is needed here: a white line running through the king's square would be a check from
    // another piece, which was handled above.
    if (next && !b.IsSquareAttackedByWhite(f, r)) return true;
    uint8_t out[32];
    if (b.FindUnpinnedBlackAttackerExceptKing(f, r, out) != 0) return true;
    // The mirrored case: a white pawn from e2 (12) to e4 (28) is taken on e3 (20) from d4 or f4.
    if (b.m_aSquares[x] == WP && r == 3 && b.m_pParent && b.m_move.m_nTo == x && b.m_move.m_nFrom + 16 == x) {
        for (int side = -1; side <= 1; side += 2) {
            if (!IsOnBoard(f + side, r) || !IsBlackPawnKind(b.m_aSquares[SquareOf(f + side, r)]))
                continue;
            TChessMove ep{SquareOf(f + side, r), uint8_t(x - 8), 0, 0};
            if (!b.DoesBlackMoveExposeOwnKing(ep)) return true;
        }
    }
    return false;
}

// The black pawn on p (lifted) may not go to t: it stands on a line with its
// king that t leaves, and a white piece pins it there.
bool IsBlackPromotionPinned(const TChessboard& b, uint8_t p, uint8_t t) {
    const uint8_t k = b.BlackKingSquare();
    if (!AreAligned(p, k)) return false;
    const int fk = FileOf(k), rk = RankOf(k), fp = FileOf(p), rp = RankOf(p);
    // Equal cross products mean that t lies on the line through king and pawn, so the pawn never
    // leaves it. With the king on e4 and the pawn on e2, e1 gives 0 = 0 and stays; d1 gives 0
    // against 2 and leaves.
    if ((fp - fk) * (RankOf(t) - rk) == (rp - rk) * (FileOf(t) - fk)) return false;
    // If the next square beyond the pawn, seen from the king, is off the board, there is no room
    // for a pinning piece.
    if (!IsOnBoard(fp + Sign(fp - fk), rp + Sign(rp - rk))) return false;
    return b.IsPinLineToBlackKing(int8_t(fp), int8_t(rp));
}

// The black pawn on p promotes safely on t (the pawn is lifted by the caller).
bool IsBlackPromotionSafe(TChessboard& b, uint8_t p, uint8_t t, bool capture) {
    const int8_t f = int8_t(FileOf(t)), r = int8_t(RankOf(t));
    uint8_t out[32];
    // The white king is no danger when it is not adjacent or when Black guards t. The pawn is
    // already lifted, so it is not counted as a guard of its own target.
    const bool kingAway = KingDistance(b.WhiteKingSquare(), t) != 1 || b.IsSquareAttackedByBlack(f, r);
    if (kingAway && b.FindUnpinnedWhiteAttackerExceptKing(f, r, out) == 0) return !IsBlackPromotionPinned(b, p, t);
    if (!capture) return false;
    // A second black pawn backs the capture.
    for (int side = -1; side <= 1; side += 2) {
        // The guard is a pawn that could also capture on t, as d2 backs b2 taking on c1. A pinned
        // guard is passed over. It is lifted before the count so that lines through its square are
        // open, and fewer than two white attackers means White cannot take twice.
        if (!IsOnBoard(f + side, r + 1)) continue;
        const uint8_t guard = SquareOf(f + side, r + 1);
        if (guard == p || !IsBlackPawnKind(b.m_aSquares[guard]) ||
            b.DoesBlackMoveBreakPin(guard, t))
            continue;
        trial_moves::TLiftedSquare lift(b, guard);
        if (b.ListUnpinnedWhiteAttackersWithXRays(f, r, out) < 2) return true;
    }
    return false;
}

// Tries the black pawns one step from promotion, squares 8 to 15, and stops at the first success.
// Each is lifted while its targets are tested, so its code is read beforehand.
bool HasSafeBlackPromotion(TChessboard& b) {
    const uint8_t checker = b.m_nBlackChecker;
    for (uint8_t p = 8; p < 16; ++p) {
        const uint8_t pawn = b.m_aSquares[p];
        if (!IsBlackPawnKind(pawn)) continue;
        const int file = FileOf(p);
        trial_moves::TLiftedSquare lift(b, p);
        if (checker != kNoSquare) {
            if (checker >= 64) return false; // double check: only the king moves
            // In check, only taking the checker counts. The file tests stop the arithmetic from
            // wrapping round the board edge: from h2 (15), 15 - 7 is 8, which is a2.
            if ((file > 0 && checker == p - 9) || (file < 7 && checker == p - 7)) {
                if (IsBlackPromotionSafe(b, p, checker, true)) return true;
            }
            continue;
        }
        // Only a plain pawn (0x82) pushes; a blocked-marked one may still take.
        if (b.m_aSquares[p - 8] == 0 && pawn == BP && IsBlackPromotionSafe(b, p, uint8_t(p - 8), false)) return true;
        if (file > 0 && IsWhitePiece(b.m_aSquares[p - 9]) && IsBlackPromotionSafe(b, p, uint8_t(p - 9), true))
            return true;
        if (file < 7 && IsWhitePiece(b.m_aSquares[p - 7]) && IsBlackPromotionSafe(b, p, uint8_t(p - 7), true))
            return true;
    }
    return false;
}

} // namespace

// An odd number of plies left means White is to move, an even one Black. Promotion is tested first
// and then the kinds in falling value, so the first hit is already the maximum. The result is the
// value of the piece taken, with no recapture subtracted.
uint8_t TChessboard::BestImmediateGainValue() {
    struct TKind {
        uint8_t a, b, value;
    };
    if (m_shPliesLeft & 1) {
        // Any nonzero promotion value is reported as 9.
        if (BestWhitePromotionValue() != 0) return 9;
        static constexpr TKind kKinds[4] = {{BQ, BQ, 9}, {BR, BR, 5}, {BB, BN, 3}, {BP, BP, 1}};
        for (const TKind& k : kKinds)
            for (uint8_t s = 0; s < 64; ++s) {
                const uint8_t c = m_aSquares[s];
                // Black pawns occur under more than one code, so comparing with BP alone would
                // miss the marked ones; the white table needs no such case.
                const bool kind = c == k.a || c == k.b || (k.a == BP && IsBlackPawnKind(c));
                if (kind && CanWhiteWin(*this, s)) return k.value;
            }
        return 0;
    }
    if (HasSafeBlackPromotion(*this)) return 9;
    static constexpr TKind kKinds[4] = {{WQ, WQ, 9}, {WR, WR, 5}, {WB, WN, 3}, {WP, WP, 1}};
    for (const TKind& k : kKinds)
        for (uint8_t s = 0; s < 64; ++s) {
            const uint8_t c = m_aSquares[s];
            if ((c == k.a || c == k.b) && CanBlackWin(*this, s)) return k.value;
        }
    return 0;
}

// Works from the piece counts, not the board, so these must be up to date. A full set gives 9 + 10
// + 12 = 31, and even nine queens with the other pieces give 103, which fits the byte.
uint8_t TChessboard::WhiteMaterialValue() const {
    const uint8_t* c = m_aPieceCounts;
    return uint8_t(9 * c[PC_WQ] + 5 * c[PC_WR] + 3 * (c[PC_WB] + c[PC_WN]));
}

uint8_t TChessboard::BlackMaterialValue() const {
    const uint8_t* c = m_aPieceCounts;
    return uint8_t(9 * c[PC_BQ] + 5 * c[PC_BR] + 3 * (c[PC_BB] + c[PC_BN]));
}

// Expects the move to have been played already: the figure is read from its target square. True
// means that it has fewer than two free runs, was not rejected for standing on a square White
// holds, and still finds something useful along a line. Only rooks, bishops and queens can get
// true, since a knight has no line to scan.
bool TChessboard::TestBlackFigureActivity(uint32_t move) {
    const uint8_t from = uint8_t(move & 0xFF), to = uint8_t((move >> 8) & 0xFF);
    if (to >= 64) return false;
    const uint8_t piece = m_aSquares[to];
    // Drops the top three bits, so 0x82 becomes 0x02.
    const uint8_t kind = piece & 0x1F;
    const int f0 = FileOf(to), r0 = RankOf(to);
    const bool straight = kind == PK_ROOK || kind == PK_QUEEN;
    const bool diagonal = kind == PK_BISHOP || kind == PK_QUEEN;

    // Two free runs (jumps) and the figure is active enough.
    int free = 0;
    if (kind == PK_KNIGHT) {
        for (const auto& j : kKnightJumpsAscending) {
            const int f = f0 + j[0], r = r0 + j[1];
            if (IsOnBoard(f, r) && !IsBlackPiece(m_aSquares[SquareOf(f, r)]) && ++free == 2) return false;
        }
    } else if (straight || diagonal) {
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if (df == 0 && dr == 0) continue;
                if ((df == 0 || dr == 0) ? !straight : !diagonal) continue;
                // A run needs two empty squares in a row. Testing the farther square for the board
                // edge covers the nearer one as well.
                if (IsOnBoard(f0 + 2 * df, r0 + 2 * dr) && m_aSquares[SquareOf(f0 + df, r0 + dr)] == 0 &&
                    m_aSquares[SquareOf(f0 + 2 * df, r0 + 2 * dr)] == 0 && ++free == 2)
                    return false;
            }
    }

    // Nothing worth a piece was taken: a square White holds is no activity.
    // A start position took nothing.
    const uint8_t before = m_pParent ? m_pParent->m_aSquares[to] : 0;
    if (PieceValue(before) < 3) {
        // A white pawn's attack rejects the square even if Black guards it; attacks by other
        // pieces do so only when Black does not. For a figure on d5 the pawns looked for stand on
        // c4 and e4.
        if (r0 >= 2 && ((f0 > 0 && m_aSquares[SquareOf(f0 - 1, r0 - 1)] == WP) ||
                        (f0 < 7 && m_aSquares[SquareOf(f0 + 1, r0 - 1)] == WP)))
            return false;
        if (IsSquareAttackedByWhite(int8_t(f0), int8_t(r0)) && !IsSquareAttackedByBlack(int8_t(f0), int8_t(r0)))
            return false;
    }

    const int value = PieceValue(piece);
    uint8_t out[32];
    auto scan = [&](int df, int dr) {
        // Skips the direction back to the square just left, which is recognised only when it is
        // adjacent.
        if (!IsOnBoard(f0 + df, r0 + dr) || SquareOf(f0 + df, r0 + dr) == from) return false;
        for (int f = f0 + df, r = r0 + dr; IsOnBoard(f, r); f += df, r += dr) {
            const uint8_t code = m_aSquares[SquareOf(f, r)];
            if (IsBlackPiece(code)) return false;
            // A white piece of at least the figure's own value is a target even when guarded, as a
            // queen is for a rook.
            if (code != 0 && PieceValue(code) >= value) return true;
            // Otherwise the square must be out of reach of white pawns and either unattacked or
            // backed up. The figure itself attacks it along the open line, so a count above 1
            // means a second black piece supports it.
            if (!CanWhitePawnCaptureOnSquare(int8_t(f), int8_t(r)) &&
                (!IsSquareAttackedByWhite(int8_t(f), int8_t(r)) ||
                 ListBlackAttackersWithXRays(int8_t(f), int8_t(r), out) > 1))
                return true;
            // A white piece that failed both tests ends the line; an empty square lets the scan go
            // on.
            if (code != 0) return false;
        }
        return false;
    };
    if (straight && (scan(-1, 0) || scan(1, 0) || scan(0, -1) || scan(0, 1))) return true;
    if (diagonal && (scan(-1, -1) || scan(-1, 1) || scan(1, -1) || scan(1, 1))) return true;
    return false;
}
