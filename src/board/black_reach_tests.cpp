// Can Black, with one legal move, bring a piece to bear on a square (a
// promotion square, say)? Answered from geometry and a few attack and pin
// tests; only the uncovering king, pawn and knight moves are generated.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/board_scans.h"

namespace {

inline int8_t Fi(int s) { return int8_t(FileOf(s)); }
inline int8_t Ra(int s) { return int8_t(RankOf(s)); }

// A queen, rook or bishop standing on x (the mover's square f vacated)
// attacks t along a free line of its kind.
bool SliderReaches(const TChessboard& b, int x, int t, int f, bool straight, bool diagonal) {
    // Arriving on t itself counts as reaching it. On the line, f is passed over as empty: a bishop
    // going from c3 to b2 still bears on e5 through c3.
    if (x == t) return true;
    if (!((straight && AreOnFileOrRank(x, t)) || (diagonal && AreOnDiagonal(x, t)))) return false;
    return IsBetweenEmptyExcept(b.m_aSquares, x, t, f);
}

// Every destination of a slider on f along its directions, up to the first
// piece (a white one taken, a black one not), tried for reaching t.
bool SliderRouteReaches(const TChessboard& b, uint8_t f, uint8_t t, bool straight, bool diagonal) {
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (df == 0 && dr == 0) continue;
            if ((df == 0 || dr == 0) ? !straight : !diagonal) continue;
            const int nf = FileOf(f) + df, nr = RankOf(f) + dr;
            // One pin test per direction is enough, because every square along a direction keeps
            // the piece on, or takes it off, the same line to its king.
            if (!IsOnBoard(nf, nr) || b.DoesBlackMoveBreakPin(f, SquareOf(nf, nr))) continue;
            for (int xf = FileOf(f) + df, xr = RankOf(f) + dr; IsOnBoard(xf, xr); xf += df, xr += dr) {
                const uint8_t x = SquareOf(xf, xr);
                // The order matters: a black piece ends the ray before its square is tried, a
                // white one only afterwards, since its square can be entered by capture.
                if (IsBlackPiece(b.m_aSquares[x])) break;
                if (SliderReaches(b, x, t, f, straight, diagonal)) return true;
                if (b.m_aSquares[x]) break;
            }
        }
    return false;
}

// The king bears on t by stepping next to it, or by castling so that the rook does. A king already
// beside t gets no answer from the first part.
bool KingReaches(TChessboard& b, uint8_t f, uint8_t t) {
    // Only from distance 2 can one step land on a neighbour of t. That square must be free of
    // black pieces and not attacked by White.
    if (KingDistance(f, t) == 2) {
        TSquareList common;
        ListCommonNeighbourSquares(f, t, common);
        for (int i = 0; i < common.m_nCount; ++i) {
            const uint8_t x = common.m_aSquares[i];
            if (!IsBlackPiece(b.m_aSquares[x]) && !b.IsSquareAttackedByWhite(Fi(x), Ra(x))) return true;
        }
    }
    if (f != 60 || b.m_nBlackChecker != kNoSquare) return false;
    const uint8_t* s = b.m_aSquares;
    // King side: the rook lands on f8; queen side on d8.
    if ((RankOf(t) == 7 || FileOf(t) == 5) && s[63] == BR && s[61] == 0 && s[62] == 0 &&
        b.IsSquareUntouchedSinceRoot(60) && b.IsSquareUntouchedSinceRoot(63) && !b.IsSquareAttackedByWhite(5, 7) &&
        !b.IsSquareAttackedByWhite(6, 7) && (t == 61 || IsBetweenEmptyExcept(s, 61, t, 60)))
        return true;
    // b8 (57) must be empty for the rook to pass, but only d8 and c8, which the king crosses and
    // lands on, are tested for white attacks.
    if ((RankOf(t) == 7 || FileOf(t) == 3) && s[56] == BR && s[57] == 0 && s[58] == 0 && s[59] == 0 &&
        b.IsSquareUntouchedSinceRoot(60) && b.IsSquareUntouchedSinceRoot(56) && !b.IsSquareAttackedByWhite(3, 7) &&
        !b.IsSquareAttackedByWhite(2, 7) && (t == 59 || IsBetweenEmptyExcept(s, 59, t, 60)))
        return true;
    return false;
}

// Combines one pawn move with the capture it would then threaten, so t lies two ranks below the
// pawn, or three after a double step. Promotions are handled separately, by the new piece's line
// to t.
bool PawnReaches(TChessboard& b, uint8_t f, uint8_t t) {
    const uint8_t* s = b.m_aSquares;
    const int e = FileOf(f), r = RankOf(f), g = FileOf(t), d = RankOf(t);
    auto white = [&](int file, int rank) { return IsOnBoard(file, rank) && IsWhitePiece(s[SquareOf(file, rank)]); };
    auto free = [&](int to) { return !b.DoesBlackMoveBreakPin(f, uint8_t(to)); };
    const bool mayAdvance = s[f] == BP; // a marked pawn may not advance
    // A pawn moves to the 6th rank at the highest and then attacks the 5th (index 4), so higher
    // targets are refused. One capture plus one attack shifts it two files at most.
    if (d <= 4 && std::abs(g - e) <= 2) {
        // Capture and attack in the same direction: a pawn on e5 (36) takes on d4 (36 - 8 - 1 =
        // 27) and then attacks c3.
        if (d == r - 2 && std::abs(g - e) == 2 && white(e + (g - e) / 2, r - 1) && free(f - 8 + (g - e) / 2))
            return true;
        // The rank comparison comes before the board read: d == r - 2 implies r is at least 2, so
        // f - 8 cannot go below zero.
        if (mayAdvance && std::abs(g - e) == 1 && d == r - 2 && s[f - 8] == 0 && free(f - 8)) return true;
        if (mayAdvance && std::abs(g - e) == 1 && d == r - 3 && r == 6 && s[f - 8] == 0 && s[f - 16] == 0 &&
            free(f - 16))
            return true;
        // Here the pawn captures to one side and attacks back onto its own file, as e5 takes d4
        // and then hits e3.
        if (g == e && d == r - 2)
            for (int side = -1; side <= 1; side += 2)
                if (white(e + side, r - 1) && free(f - 8 + side)) return true;
    }
    if (r == 1) {
        for (int side = -1; side <= 1; ++side) {
            if (!IsOnBoard(e + side, 0)) continue;
            const int x = SquareOf(e + side, 0);
            // Promoting on t itself does not count. Straight ahead needs an empty square and an
            // unmarked pawn, a diagonal step needs a white piece to take.
            if (x == t || (side == 0 ? s[x] != 0 || !mayAdvance : !IsWhitePiece(s[x])) || !free(x)) continue;
            if (b.IsPathClearWithSquareEmptied(Fi(f), Ra(f), Fi(x), Ra(x), Fi(t), Ra(t))) return true;
        }
    }
    return false;
}

// Unlike the bishop and queen search, a rook with an open line to t gets false here, because it
// already bears on t.
bool RookReaches(const TChessboard& b, uint8_t f, uint8_t t) {
    const uint8_t* s = b.m_aSquares;
    if (AreOnFileOrRank(f, t)) {
        const int step = LineStep(f, t);
        int pieces = 0, at = -1;
        for (int q = f + step; q != t; q += step)
            if (s[q]) {
                ++pieces;
                at = q;
            }
        // Exactly one white piece in between can be taken, which opens the rest of the line: a
        // rook on a8 takes on a4 and then faces a1. The count test also keeps at from being used
        // while it is still -1.
        return pieces == 1 && IsWhitePiece(s[at]) && !b.DoesBlackMoveBreakPin(f, uint8_t(at));
    }
    // Off t's lines, a rook can join them only where its rank crosses t's file or its file crosses
    // t's rank. From b7 towards e2 these are e7 and b2; a white piece on the corner is simply
    // taken.
    const int corners[2] = {SquareOf(FileOf(t), RankOf(f)), SquareOf(FileOf(f), RankOf(t))};
    for (int c : corners)
        if (!IsBlackPiece(s[c]) && IsBetweenEmpty(s, f, c) && IsBetweenEmpty(s, c, t) &&
            !b.DoesBlackMoveBreakPin(f, uint8_t(c)))
            return true;
    return false;
}

// Needs two jumps in a row, f to x and x to t. Each jump changes square colour, so a knight
// already attacking t never attacks it again after moving.
bool KnightReaches(const TChessboard& b, uint8_t f, uint8_t t) {
    static constexpr int kJumps[8][2] = {{-2, -1}, {-1, -2}, {1, -2}, {2, -1}, {-2, 1}, {-1, 2}, {1, 2}, {2, 1}};
    for (const auto& j : kJumps) {
        const int xf = FileOf(f) + j[0], xr = RankOf(f) + j[1];
        if (!IsOnBoard(xf, xr)) continue;
        const uint8_t x = SquareOf(xf, xr);
        if (!IsBlackPiece(b.m_aSquares[x]) && IsKnightJump(x, t) && !b.DoesBlackMoveBreakPin(f, x)) return true;
    }
    return false;
}

// The piece on f steps off the line to t and lets a black slider behind it
// through.
bool UncoversLine(TChessboard& b, uint8_t f, uint8_t t) {
    // The piece on f must be the first one seen from t, otherwise moving it would not open the
    // line.
    if (!AreAligned(f, t) || !IsBetweenEmpty(b.m_aSquares, f, t)) return false;
    const uint8_t code = b.m_aSquares[f];
    const uint8_t kind = code & 0x1F;
    const bool straight = AreOnFileOrRank(f, t);
    const uint8_t* c = b.m_aPieceCounts;
    if (straight ? c[PC_BR] + c[PC_BQ] == 0 : c[PC_BB] + c[PC_BQ] == 0) return false;
    // The steps point away from t, so the ray searches behind f: with t on a1 and f on a4 it looks
    // from a5 upwards.
    const int fs = Sign(FileOf(f) - FileOf(t)), rs = Sign(RankOf(f) - RankOf(t));
    const bool behind = straight ? b.IsBlackRookOrQueenFirstOnRay(Fi(f), Ra(f), int8_t(fs), int8_t(rs))
                                 : b.IsBlackBishopOrQueenFirstOnRay(Fi(f), Ra(f), int8_t(fs), int8_t(rs));
    if (!behind || kind == PK_QUEEN) return false;
    if (kind == PK_ROOK || kind == PK_BISHOP) {
        // A rook on a straight line or a bishop on a diagonal already bears on t itself. What
        // remains moves across the line, so any step it makes uncovers it.
        if ((kind == PK_ROOK) == straight) return false;
        // The first square in each direction decides: if it is blocked by a black piece or breaks
        // a pin, going further that way is impossible too.
        for (int df = -1; df <= 1; ++df)
            for (int dr = -1; dr <= 1; ++dr) {
                if ((df == 0 && dr == 0) || ((df == 0 || dr == 0) != (kind == PK_ROOK))) continue;
                const int xf = FileOf(f) + df, xr = RankOf(f) + dr;
                if (!IsOnBoard(xf, xr)) continue;
                const uint8_t x = SquareOf(xf, xr);
                if (!IsBlackPiece(b.m_aSquares[x]) && !b.DoesBlackMoveBreakPin(f, x)) return true;
            }
        return false;
    }
    TChessMove moves[32];
    const uint8_t n = b.GenerateBlackPieceMoves(f, moves);
    for (uint8_t i = 0; i < n; ++i) {
        const uint8_t to = moves[i].m_nTo;
        // The products are equal when the move runs along the line. For a pawn on e5 with t on e1,
        // e4 gives 0 and 0 and still blocks, while taking on d4 gives -1 and 0 and opens the file.
        const bool leaves = straight ? (FileOf(to) - FileOf(f)) * rs != (RankOf(to) - RankOf(f)) * fs
                                     : !IsSquareBetween(to, f, t);
        if (!leaves) continue;
        if (kind == PK_KING) {
            // The king is lifted so that it does not shield its new square: stepping from e5 to e6
            // stays in the line of a white rook on e1. It goes back before any return.
            b.m_aSquares[f] = 0;
            const bool attacked = b.IsSquareAttackedByWhiteScanning(Fi(to), Ra(to));
            b.m_aSquares[f] = code;
            if (!attacked) return true;
        } else if (!b.DoesBlackMoveBreakPin(f, to)) {
            return true;
        }
    }
    return false;
}

} // namespace

// The mask drops colour and mark bits, so the caller must name a black piece; an empty square
// gives false. The uncovering test runs only when the piece's own routes fail.
bool TChessboard::CanBlackPieceAttackSquareAfterMove(uint8_t from, uint8_t target) {
    bool own = false;
    switch (m_aSquares[from] & 0x1F) {
    case PK_KING: own = KingReaches(*this, from, target); break;
    case PK_PAWN: own = PawnReaches(*this, from, target); break;
    case PK_BISHOP: own = SliderRouteReaches(*this, from, target, false, true); break;
    case PK_ROOK: own = RookReaches(*this, from, target); break;
    case PK_QUEEN: own = SliderRouteReaches(*this, from, target, true, true); break;
    case PK_KNIGHT: own = KnightReaches(*this, from, target); break;
    default: return false;
    }
    return own || UncoversLine(*this, from, target);
}

// Tries Black's pieces from a1 upwards and stops at the first success. A piece standing on the
// target is skipped, as it would have to leave it.
bool TChessboard::CanBlackReachSquareLegally(int8_t file, int8_t rank) {
    const uint8_t target = SquareOf(file, rank);
    const uint8_t bk = BlackKingSquare();
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsBlackPiece(code) || s == target) continue;
        // This only skips pieces that cannot move at all; those let through still have their
        // single moves tested against pins in the helpers.
        if (code != BK && IsBlackPieceImmobilisedByPin(Fi(s), Ra(s))) {
            // A pawn may still move along its pin line (a marked pawn, which
            // may not advance, only by its capture).
            bool alongPin = false;
            if (IsBlackPawnKind(code)) {
                if (code == BP && FileOf(s) == FileOf(bk) && s >= 8 && m_aSquares[s - 8] == 0) alongPin = true;
                for (int side = -1; side <= 1 && !alongPin; side += 2) {
                    // The board check stops wrap-around: with the king on h8 (63) and side 1, 63 -
                    // 8 + 1 is 56, which is a8 and no neighbour.
                    if (s != bk - 8 + side || !IsOnBoard(FileOf(bk) + side, RankOf(bk) - 1)) continue;
                    const int nf = FileOf(s) + side, nr = RankOf(s) - 1;
                    // On the a- or h-file the king's diagonal ends at the pawn, so nothing can
                    // stand behind it there. Elsewhere the next square must hold a white piece:
                    // king e8, pawn f7, capture on g6.
                    alongPin = IsEdgeCoordinate(FileOf(s)) || (IsOnBoard(nf, nr) && IsWhitePiece(m_aSquares[SquareOf(nf, nr)]));
                }
            }
            if (!alongPin) continue;
        }
        if (CanBlackPieceAttackSquareAfterMove(uint8_t(s), target)) return true;
    }
    return false;
}
