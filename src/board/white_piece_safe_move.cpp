// Does a white piece have a move that does not simply lose it? A static
// test: nothing is played, the piece is only lifted while its destinations
// are weighed by a short exchange estimate.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }
// Masking with 0x1F makes the value independent of side and mark.
inline int Value(uint8_t code) { return g_aPieceValue[code & 0x1F]; }

// Value of the cheapest plain entry of an attacker list; the side's king
// (10) stands in when the list has none.
int CheapestValue(const TChessboard& b, uint8_t count, const uint8_t* list) {
    const uint8_t s = b.FindCheapestListedPiece(count, list);
    return s < 64 ? Value(b.m_aSquares[s]) : 10;
}

// Safe ends a search with success. The three failures are kept apart because a slider may go on
// past an empty Unsafe square, but not past a PawnGuard or NoDefender one.
enum class TSquareVerdict { Safe, Unsafe, PawnGuard, NoDefender };

// The destination test of a piece move while White is not in check. The
// mover (code p, from s) is lifted by the caller, except a knight, which is
// lifted here only while White's defenders are listed.
TSquareVerdict TestDestination(TChessboard& b, uint8_t s, uint8_t p, uint8_t t, bool liftForDefenders) {
    const int tf = FileOf(t), tr = RankOf(t);
    const uint8_t c = b.m_aSquares[t];
    // A black pawn takes from the rank above, so destinations on ranks 6 and 7 need no test. One
    // unpinned pawn is enough to reject the square, whatever stands on it or defends it.
    if (tr <= 5 && b.m_aPieceCounts[PC_BP] != 0) {
        for (int pf : {tf - 1, tf + 1}) {
            if (pf < 0 || pf > 7) continue;
            const uint8_t pawn = SquareOf(pf, tr + 1);
            if (IsBlackPawnKind(b.m_aSquares[pawn]) && !b.DoesBlackMoveBreakPin(pawn, t))
                return TSquareVerdict::PawnGuard;
        }
    }
    uint8_t black[32], white[32];
    const uint8_t n = b.ListUnpinnedBlackAttackersExceptKing(Fi(t), Ra(t), black);
    // The list leaves the king out, so it is added by distance. Whether it may really take is
    // settled further down.
    const int h = n + (KingDistance(b.BlackKingSquare(), t) == 1 ? 1 : 0);
    if (h == 0) return TSquareVerdict::Safe;
    uint8_t m;
    if (liftForDefenders) {
        // LiftPiece hands back the code that PutPiece needs to restore the square; the knight must
        // not count as a defender of its own destination.
        const uint8_t code = b.LiftPiece(s);
        m = b.ListUnpinnedWhiteAttackersExceptKing(Fi(t), Ra(t), white);
        b.PutPiece(s, code);
    } else {
        m = b.ListUnpinnedWhiteAttackersExceptKing(Fi(t), Ra(t), white);
    }
    const bool kingDefends = KingDistance(b.WhiteKingSquare(), t) == 1;
    if (m + (kingDefends ? 1 : 0) == 0) return TSquareVerdict::NoDefender;
    // The black king is the only attacker and a white piece other than the king defends the
    // square, so the king may not take.
    if (h == 1 && n == 0 && m > 0) return TSquareVerdict::Safe;
    // What White stakes, the mover and its cheapest defender, must be worth less than Black's
    // cheapest attacker and the piece taken. Values 3 and 3 against 5 and 1 give 6 < 6, which is
    // Unsafe; with a victim worth 3 it is 6 < 8, which is Safe.
    if (CheapestValue(b, m, white) + Value(p) < CheapestValue(b, n, black) + Value(c)) return TSquareVerdict::Safe;
    return TSquareVerdict::Unsafe;
}

bool HasPawnSafeMove(TChessboard& b, uint8_t s) {
    const int f = FileOf(s), r = RankOf(s);
    if (r >= 7) return false;
    for (int df : {-1, 1}) {
        if (f + df < 0 || f + df > 7) continue;
        const uint8_t t = SquareOf(f + df, r + 1);
        // A legal capture is accepted at once, without weighing a recapture.
        if (IsBlackPiece(b.m_aSquares[t]) && !b.DoesWhiteMoveBreakPin(s, t)) return true;
    }
    const uint8_t push = uint8_t(s + 8);
    if (b.m_aSquares[push] == 0 && !b.DoesWhiteMoveBreakPin(s, push)) {
        uint8_t black[32], white[32];
        // The pawn is lifted while Black's attackers are listed, so that it does not block a line
        // running through its own square, and it is put back before White's defenders are listed.
        const uint8_t code = b.LiftPiece(s);
        const uint8_t n = b.ListUnpinnedBlackAttackersWithXRays(Fi(push), Ra(push), black);
        b.PutPiece(s, code);
        if (n == 0) return true;
        const uint8_t m = b.ListUnpinnedWhiteAttackersWithXRays(Fi(push), Ra(push), white);
        // A defended push is fine against a single attacker. Against more, the pawn's 1 plus the
        // cheapest defender must stay below the cheapest attacker: 3 + 1 < 5 passes, 3 + 1 < 3
        // does not.
        if (m != 0 && (n == 1 || CheapestValue(b, m, white) + 1 < CheapestValue(b, n, black))) return true;
    }
    if (r == 4) {
        for (int df : {-1, 1}) {
            if (f + df < 0 || f + df > 7) continue;
            const uint8_t beside = SquareOf(f + df, 4);
            // En passant is read from the last move: the black pawn beside must have just come
            // from rank 6 to rank 4 on its file.
            if (!IsBlackPawnKind(b.m_aSquares[beside]) || b.m_move.m_nTo != beside ||
                b.m_move.m_nFrom != SquareOf(f + df, 6))
                continue;
            const TChessMove ep = MakeMove(s, SquareOf(f + df, 5));
            // Two pawns leave the rank at once, which can uncover the king although neither was
            // pinned alone. That is why a second test follows the pin test.
            if (!b.DoesWhiteMoveBreakPin(s, ep.m_nTo) && !b.IsWhiteEnPassantCaptureIllegal(ep)) return true;
        }
    }
    return false;
}

// A black piece the slider takes at once, whatever guards it.
bool IsWorthTakingAtOnce(uint8_t mover, uint8_t victim) {
    // A rook does not take a bishop outright; such a capture goes through the exchange estimate,
    // as do the queen's captures of anything but a queen. The caller has already made sure that
    // the victim is black.
    switch (mover) {
    case WB:
        return !IsBlackPawnKind(victim);
    case WR: return victim == BR || victim == BQ || victim == BN;
    default: return victim == BQ;
    }
}

bool HasSliderSafeMove(TChessboard& b, uint8_t s, uint8_t code) {
    // The step table has the diagonals at 0 to 3 and the straight lines at 4 to 7: a bishop uses
    // the first half, a rook the second and a queen both.
    const int first = code == WR ? 4 : 0, last = code == WB ? 4 : 8;
    const int f = FileOf(s), r = RankOf(s);
    // One step per direction decides the whole ray, because a pin allows or forbids all squares of
    // a line alike. This is settled while the slider still stands on s.
    bool legal[8] = {};
    for (int d = first; d < last; ++d) {
        const auto& step = kKingStepsDiagonalFirstPlus[d];
        const int tf = f + step[0], tr = r + step[1];
        legal[d] = IsOnBoard(tf, tr) && !b.DoesWhiteMoveBreakPin(s, SquareOf(tf, tr));
    }
    // The slider stays off the board for the whole scan, as TestDestination expects. The loops
    // below therefore leave by break, never by return, so that PutPiece is reached.
    b.LiftPiece(s);
    bool found = false;
    for (int d = first; d < last && !found; ++d) {
        if (!legal[d]) continue;
        const auto& step = kKingStepsDiagonalFirstPlus[d];
        for (int tf = f + step[0], tr = r + step[1]; IsOnBoard(tf, tr); tf += step[0], tr += step[1]) {
            const uint8_t t = SquareOf(tf, tr);
            const uint8_t victim = b.m_aSquares[t];
            if (IsWhitePiece(victim)) break;
            if (IsBlackPiece(victim) && IsWorthTakingAtOnce(code, victim)) {
                found = true;
                break;
            }
            const TSquareVerdict v = TestDestination(b, s, code, t, false);
            if (v == TSquareVerdict::Safe) {
                found = true;
                break;
            }
            // Only an empty Unsafe square lets the walk go on; a victim blocks the ray, and the
            // other two verdicts end it.
            if (v != TSquareVerdict::Unsafe || victim != 0) break;
        }
    }
    b.PutPiece(s, code);
    return found;
}

bool HasKnightSafeMove(TChessboard& b, uint8_t s) {
    const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[s]];
    for (int i = 0; i < 8; ++i) {
        // Rows with fewer than eight jumps repeat their last entry, so the first repetition marks
        // the end.
        if (i > 0 && jumps[i] == jumps[i - 1]) break; // the row's filler
        const uint8_t t = uint8_t(s + jumps[i]);
        // Testing the first jump is enough: a knight can never stay on a pin line, so if one jump
        // breaks a pin they all do.
        if (i == 0 && b.DoesWhiteMoveBreakPin(s, t)) return false;
        const uint8_t victim = b.m_aSquares[t];
        if (IsWhitePiece(victim)) continue;
        if (victim == BB || victim == BR || victim == BQ || victim == BN) return true;
        if (TestDestination(b, s, WN, t, true) == TSquareVerdict::Safe) return true;
    }
    return false;
}

// The squares strictly between the white king and a line checker that does
// not stand next to it, from the king outwards.
uint8_t ListBetweenSquares(const TChessboard& b, uint8_t checker, uint8_t* out) {
    // Zero squares come back for a pawn or knight check and for a checker next to the king, which
    // leaves capturing it as the only answer for another piece. The longest case, a1 to h8, gives
    // six squares, so the caller's array of 8 suffices.
    const uint8_t code = b.m_aSquares[checker];
    const uint8_t kind = code & 0x1F;
    if (kind != PK_BISHOP && kind != PK_ROOK && kind != PK_QUEEN) return 0;
    const uint8_t wk = b.WhiteKingSquare();
    if (KingDistance(wk, checker) <= 1 || !AreAligned(wk, checker)) return 0;
    const int df = Sign(FileOf(checker) - FileOf(wk)), dr = Sign(RankOf(checker) - RankOf(wk));
    uint8_t n = 0;
    for (int f = FileOf(wk) + df, r = RankOf(wk) + dr; SquareOf(f, r) != checker; f += df, r += dr)
        out[n++] = SquareOf(f, r);
    return n;
}

// The slider on s reaches t along one of its lines over empty squares.
bool SliderReaches(const TChessboard& b, uint8_t s, uint8_t t, bool diagonal, bool straight) {
    // Only the squares between are tested for being empty; what stands on t is left to the caller.
    if (s == t) return false;
    if (!((diagonal && AreOnDiagonal(s, t)) || (straight && AreOnFileOrRank(s, t)))) return false;
    return b.IsLineBetweenEmpty(s, t);
}

enum class TWinKind { Pawn, Minor, Rook };

// A capturer cheaper than the moved piece wins even if White takes back. For a pawn there is no
// cheaper one, so a retake always decides.
bool WinsAtOnce(TWinKind kind, uint8_t capturer) {
    switch (kind) {
    case TWinKind::Pawn: return false;
    case TWinKind::Minor:
        return IsBlackPawnKind(capturer);
    default:
        return IsBlackPawnKind(capturer) || capturer == BB || capturer == BN;
    }
}

// Black, to answer the white move s -> t (not made), wins the piece.
bool CanBlackWinMove(TChessboard& b, uint8_t s, uint8_t t, TWinKind kind) {
    const uint8_t bk = b.BlackKingSquare();
    bool discovered = false;
    // A pawn that changes file onto an empty square is capturing en passant. The captured pawn
    // vanishes as well, which the ray test below would not notice, so the full test is asked.
    if (b.m_aSquares[s] == WP && FileOf(s) != FileOf(t) && b.m_aSquares[t] == 0) {
        discovered = b.DoesWhiteMoveDiscoverCheck(MakeMove(s, t));
    } else if (AreAligned(s, bk) && b.IsLineBetweenEmpty(s, bk)) {
        const int df = Sign(FileOf(s) - FileOf(bk)), dr = Sign(RankOf(s) - RankOf(bk));
        // Looks from s away from the king for a white slider that s was masking. With the black
        // king on e8, a piece on e4 and a rook on e1, a move to d3 gives check, while a move to e6
        // stays on the ray and closes it again.
        const uint8_t behind = b.FirstPieceOnRay(Fi(s), Ra(s), int8_t(df), int8_t(dr));
        if (behind < 64) {
            const uint8_t code = b.m_aSquares[behind];
            const bool rightKind = (df == 0 || dr == 0) ? IsWhiteStraightSlider(code) : IsWhiteDiagonalSlider(code);
            // Only a square between the king and the slider closes the line
            // again; a knight landing on the line beyond the king does not.
            const bool onLine = AreAligned(t, bk) && Sign(FileOf(t) - FileOf(bk)) == df &&
                                Sign(RankOf(t) - RankOf(bk)) == dr;
            discovered = rightKind && !onLine;
        }
    }
    const uint8_t code = b.LiftPiece(s);
    bool result = false;
    if (discovered) {
        // After a discovered check off the line, a capture on t by any other piece would leave the
        // check standing. Only the king can win the piece, if it stands next to t and White does
        // not guard t.
        result = KingDistance(bk, t) == 1 && !b.IsSquareAttackedByWhiteScanning(Fi(t), Ra(t));
        b.PutPiece(s, code);
        return result;
    }
    uint8_t list[32];
    const uint8_t n = b.ListUnpinnedBlackAttackers(Fi(t), Ra(t), list);
    // Answered while the piece is lifted, so that it is not counted as its own guard and does not
    // block a guard behind it.
    const bool kingWins = !b.IsSquareAttackedByWhiteScanning(Fi(t), Ra(t));
    b.PutPiece(s, code);
    for (uint8_t i = 0; i < n && !result; ++i) {
        const uint8_t a = list[i];
        const uint8_t capturer = b.m_aSquares[a];
        if (capturer == BK) result = kingWins;
        else result = WinsAtOnce(kind, capturer) || !b.CanWhiteTakeOnSquareWithTwoLifted(Fi(t), Ra(t), s, a);
    }
    return result;
}

} // namespace

// The three wrappers differ only in the kind they pass, that is, in which capturers win without
// regard to a retake.
bool TChessboard::CanBlackWinPawnMove(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return CanBlackWinMove(*this, SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), TWinKind::Pawn);
}
bool TChessboard::CanBlackWinMinorPieceMove(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return CanBlackWinMove(*this, SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), TWinKind::Minor);
}
bool TChessboard::CanBlackWinRookMove(int8_t fromFile, int8_t fromRank, int8_t toFile, int8_t toRank) {
    return CanBlackWinMove(*this, SquareOf(fromFile, fromRank), SquareOf(toFile, toRank), TWinKind::Rook);
}

bool TChessboard::HasWhitePieceSafeMove(uint8_t square) {
    // A checker value of 64 or more other than kNoSquare names no single square to capture or
    // shield, so no move of this piece can answer it. The square itself is not range checked and
    // must be below 64.
    if (m_nWhiteChecker != kNoSquare) return m_nWhiteChecker < 64 && HasWhitePieceSafeMoveInCheck(square);
    const uint8_t code = m_aSquares[square];
    switch (code) {
    case WP: return HasPawnSafeMove(*this, square);
    case WB:
    case WR:
    case WQ: return HasSliderSafeMove(*this, square, code);
    case WN: return HasKnightSafeMove(*this, square);
    default: return false; // the king, an empty square or a black piece
    }
}

bool TChessboard::HasWhitePieceSafeMoveInCheck(uint8_t square) {
    const uint8_t s = square;
    const uint8_t c = m_nWhiteChecker;
    if (c >= 64) return false;
    const uint8_t code = m_aSquares[s];
    const uint8_t checker = m_aSquares[c];
    uint8_t between[8];
    // A check can be met by this piece in two ways, taking the checker on c or stepping onto one
    // of these squares. With nb at 0 the blocking loops do nothing.
    const uint8_t nb = ListBetweenSquares(*this, c, between);
    const auto legal = [&](uint8_t t) { return !DoesWhiteMoveBreakPin(s, t); };
    const auto win = [&](uint8_t t, TWinKind kind) {
        switch (kind) {
        case TWinKind::Pawn: return CanBlackWinPawnMove(Fi(s), Ra(s), Fi(t), Ra(t));
        case TWinKind::Minor: return CanBlackWinMinorPieceMove(Fi(s), Ra(s), Fi(t), Ra(t));
        default: return CanBlackWinRookMove(Fi(s), Ra(s), Fi(t), Ra(t));
        }
    };
    const auto blackRetakes = [&]() { return CanBlackCaptureWithPieceRemoved(Fi(c), Ra(c), s); };
    switch (code) {
    case WP: {
        // Taking the checker with a pawn counts as safe even if Black retakes.
        if (RankOf(c) == RankOf(s) + 1 && std::abs(FileOf(c) - FileOf(s)) == 1 && legal(c)) return true;
        for (uint8_t i = 0; i < nb; ++i) {
            const uint8_t t = between[i];
            const bool push = t == s + 8;
            // Ranks are 8 apart, so a pawn on e2 (12) reaches e4 (28) only if e3 (20) is empty.
            const bool doubleStep = RankOf(s) == 1 && t == s + 16 && m_aSquares[s + 8] == 0;
            if ((push || doubleStep) && legal(t) && !win(t, TWinKind::Pawn)) return true;
        }
        return false;
    }
    case WB:
    case WR: {
        const bool bishop = code == WB;
        if (SliderReaches(*this, s, c, bishop, !bishop) && legal(c)) {
            // Some checkers are worth taking even when Black retakes: for a bishop anything but a
            // pawn, for a rook only a rook or queen. Otherwise the capture must not be answered on
            // c.
            const bool exempt =
                bishop ? !IsBlackPawnKind(checker) : (checker == BR || checker == BQ);
            if (exempt || !blackRetakes()) return true;
        }
        for (uint8_t i = 0; i < nb; ++i) {
            const uint8_t t = between[i];
            if (SliderReaches(*this, s, t, bishop, !bishop) && legal(t) &&
                !win(t, bishop ? TWinKind::Minor : TWinKind::Rook))
                return true;
        }
        return false;
    }
    case WQ: {
        if (SliderReaches(*this, s, c, true, true) && legal(c) && (checker == BQ || !blackRetakes())) return true;
        // Against a cheaper checker the queen is not tried as a shield, since the checker could
        // simply take it.
        if (checker != BQ) return false;
        for (uint8_t i = 0; i < nb; ++i) {
            const uint8_t t = between[i];
            if (!SliderReaches(*this, s, t, true, true) || !legal(t)) continue;
            LiftPiece(s);
            uint8_t list[32];
            const uint8_t n = ListUnpinnedBlackAttackers(Fi(t), Ra(t), list);
            bool safe = true;
            for (uint8_t k = 0; k < n && safe; ++k) {
                const uint8_t a = list[k];
                // The black king may attack t only if White guards it without the queen, and a
                // black queen is put off to the loop below. Any other attacker would win the
                // queen, so the square fails.
                if (m_aSquares[a] == BK) safe = IsSquareAttackedByWhiteScanning(Fi(t), Ra(t));
                else if (m_aSquares[a] != BQ) safe = false;
            }
            // Restored before the next loop, whose call is told itself which two squares to treat
            // as lifted.
            PutPiece(s, WQ);
            // The black queen's capture: White takes back.
            for (uint8_t k = 0; k < n && safe; ++k)
                if (m_aSquares[list[k]] == BQ) safe = CanWhiteTakeOnSquareWithTwoLifted(Fi(t), Ra(t), s, list[k]);
            if (safe) return true;
        }
        return false;
    }
    case WN: {
        // A pinned knight never moves.
        if (DoesWhiteMoveBreakPin(s, uint8_t(s + g_aKnightJumps[g_aKnightJumpRow[s]][0]))) return false;
        if (IsKnightJump(s, c)) {
            const bool officer = checker == BB || checker == BR || checker == BQ || checker == BN;
            if (officer || !blackRetakes()) return true;
        }
        // No pin test is needed per square, as a pinned knight has already been turned away.
        for (uint8_t i = 0; i < nb; ++i)
            if (IsKnightJump(s, between[i]) && !win(between[i], TWinKind::Minor)) return true;
        return false;
    }
    default: return false;
    }
}
