// Can White bring a guard to a square in one move: the piece itself comes to
// attack it, or it steps off a line and uncovers a slider behind it.
#include <cstdlib>

#include "board/board_geometry.h"
#include "search/reply_tests_b.h"

using reply_tests::MayWhitePieceGoTo;

namespace {

// Room for the moves of one piece: a queen has at most 27, a promoting pawn 12.
constexpr int kPieceMoveRoom = 64;

// A pawn that can still move along its pin line needs no pin test.
bool IsPawnFreeAlongKingLine(const TChessboard& b, int s) {
    const int kf = b.m_nWhiteKingFile, kr = b.m_nWhiteKingRank;
    const int f = FileOf(s), r = RankOf(s);
    // A push on the king's file keeps the pawn between king and pinner. The rank test keeps s + 8
    // on the board.
    if (f == kf && r < 7 && b.m_aSquares[s + 8] == 0) return true;
    if (r == kr + 1 && std::abs(f - kf) == 1) {
        // On an edge file no square lies beyond the pawn on this diagonal, so nothing can pin it
        // from there.
        if (f == 0 || f == 7) return true;
        // With the king on e1, the pawn on f2 and a black piece on g3, taking on g3 stays on the
        // king's line, so the pawn is free.
        const int nf = f + (f - kf), nr = r + 1;
        if (IsOnBoard(nf, nr) && IsBlackPiece(b.m_aSquares[SquareOf(nf, nr)])) return true;
    }
    return false;
}

// The square x sees t along a line with nothing between (or is t).
bool SeesAlongLine(const TChessboard& b, int x, int t, bool diagonal, bool straight) {
    if (x == t) return true;
    if (diagonal && AreOnDiagonal(x, t) && IsBetweenEmpty(b.m_aSquares, x, t)) return true;
    if (straight && AreOnFileOrRank(x, t) && IsBetweenEmpty(b.m_aSquares, x, t)) return true;
    return false;
}

bool PawnRule(TChessboard& b, int s, int t) {
    const int pf = FileOf(s), pr = RankOf(s), tf = FileOf(t), tr = RankOf(t);
    // A pawn lands on rank index 2 or higher, so it attacks index 3 or higher, and a capture plus
    // a diagonal look spans at most two files.
    if (tr < 3 || std::abs(tf - pf) > 2) return false;
    const uint8_t* sq = b.m_aSquares;
    const int df = std::abs(tf - pf), dr = tr - pr;
    // After e2-e3 the pawn attacks d4. The next test is the double step, where e2-e4 attacks d5
    // and both squares ahead must be empty.
    if (df == 1 && dr == 2 && pr < 7 && sq[s + 8] == 0 && MayWhitePieceGoTo(b, s, s + 8)) return true;
    if (df == 1 && dr == 3 && pr == 1 && sq[s + 8] == 0 && sq[s + 16] == 0 && MayWhitePieceGoTo(b, s, s + 16))
        return true;
    // From e4, taking on d5 or f5 attacks e6. The file tests keep s + 7 and s + 9 from wrapping
    // round the edge of the board.
    if (df == 0 && dr == 2) {
        if (pf > 0 && IsBlackPiece(sq[s + 7]) && MayWhitePieceGoTo(b, s, s + 7)) return true;
        if (pf < 7 && IsBlackPiece(sq[s + 9]) && MayWhitePieceGoTo(b, s, s + 9)) return true;
    }
    // From e4, taking on d5 attacks c6. No edge test is needed, as t lies one file further on the
    // same side.
    if (df == 2 && dr == 2) {
        const int d = s + 8 + (tf > pf ? 1 : -1);
        if (IsBlackPiece(sq[d]) && MayWhitePieceGoTo(b, s, d)) return true;
    }
    // From here dr is at most 1, so none of the cases above applies and the pawn promotes. Its old
    // square counts as empty in the path test: after e7-e8 the new piece can look down the file
    // through e7.
    if (pr == 6) {
        const int ahead = s + 8;
        if (sq[ahead] == 0 && ahead != t && MayWhitePieceGoTo(b, s, ahead) &&
            b.IsPathClearWithSquareEmptied(int8_t(pf), int8_t(pr), int8_t(pf), 7, int8_t(tf), int8_t(tr)))
            return true;
        for (int side = -1; side <= 1; side += 2) {
            if (pf + side < 0 || pf + side > 7) continue;
            const int d = ahead + side;
            if (IsBlackPiece(sq[d]) && d != t && MayWhitePieceGoTo(b, s, d) &&
                b.IsPathClearWithSquareEmptied(int8_t(pf), int8_t(pr), int8_t(pf + side), 7, int8_t(tf), int8_t(tr)))
                return true;
        }
    }
    return false;
}

bool KnightRule(const TChessboard& b, int s, int t) {
    for (const auto& j : kKnightJumpsClockwise) {
        const int f = FileOf(s) + j[0], r = RankOf(s) + j[1];
        if (!IsOnBoard(f, r)) continue;
        const int x = SquareOf(f, r);
        const int af = std::abs(FileOf(x) - FileOf(t)), ar = std::abs(RankOf(x) - RankOf(t));
        // A product of 2 means exactly one knight jump. It also rules out x == t, where both
        // distances are 0.
        if (af * ar != 2 || IsWhitePiece(b.m_aSquares[x])) continue;
        if (MayWhitePieceGoTo(b, s, x)) return true;
    }
    return false;
}

// Bishop (diagonals) or queen (all eight directions) sliding to a square
// from which it sees t.
bool SliderRule(const TChessboard& b, int s, int t, bool queen) {
    for (int fs = -1; fs <= 1; ++fs)
        for (int rs = -1; rs <= 1; ++rs) {
            if (fs == 0 && rs == 0) continue;
            if (!queen && (fs == 0 || rs == 0)) continue;
            int f = FileOf(s) + fs, r = RankOf(s) + rs;
            // The first square answers for the whole ray, since a ray from s either follows the
            // king's line throughout or leaves it at once.
            if (!IsOnBoard(f, r) || !MayWhitePieceGoTo(b, s, SquareOf(f, r))) continue;
            for (; IsOnBoard(f, r); f += fs, r += rs) {
                const int x = SquareOf(f, r);
                const uint8_t c = b.m_aSquares[x];
                // A white piece ends the ray before its square is tried. A black one can be taken,
                // so its square is tried first and the ray ends after it.
                if (IsWhitePiece(c)) break;
                if (SeesAlongLine(b, x, t, true, queen)) return true;
                if (c) break;
            }
        }
    return false;
}

bool RookRule(const TChessboard& b, int s, int t) {
    const uint8_t* sq = b.m_aSquares;
    // On a shared line only a single black piece in between helps: a rook on a1 takes on a4 and
    // then sees a7. With nothing in between the rook already sees t and the answer is false; two
    // pieces still leave t hidden.
    if (AreOnFileOrRank(s, t)) {
        const int step = LineStep(s, t);
        int blocker = -1, count = 0;
        for (int q = s + step; q != t; q += step)
            if (sq[q]) {
                ++count;
                blocker = q;
            }
        return count == 1 && IsBlackPiece(sq[blocker]) && MayWhitePieceGoTo(b, s, blocker);
    }
    // Two L-shaped routes: along the rank to t's file, then along the file
    // to t; and along the file to t's rank, then along that rank.
    const int corners[2] = {SquareOf(FileOf(t), RankOf(s)), SquareOf(FileOf(s), RankOf(t))};
    for (int corner : corners) {
        if (IsWhitePiece(sq[corner])) continue;
        if (!IsBetweenEmpty(sq, s, corner) || !MayWhitePieceGoTo(b, s, corner)) continue;
        if (IsBetweenEmpty(sq, corner, t)) return true;
    }
    return false;
}

// The piece steps off its line to t and uncovers a white slider behind it.
bool UncoveringRule(TChessboard& b, int s, int t) {
    const uint8_t code = b.m_aSquares[s];
    const uint8_t* sq = b.m_aSquares;
    if (!AreAligned(s, t) || !IsBetweenEmpty(sq, s, t)) return false;
    // The step points from t through s and outwards, so the slider is looked for on the far side
    // of s.
    const int fs = Sign(FileOf(s) - FileOf(t)), rs = Sign(RankOf(s) - RankOf(t));
    const bool diagonal = fs != 0 && rs != 0;
    const int f = FileOf(s), r = RankOf(s);
    if (diagonal) {
        if (b.m_aPieceCounts[PC_WB] + b.m_aPieceCounts[PC_WQ] == 0) return false;
        if (!b.IsWhiteBishopOrQueenFirstOnRay(int8_t(f), int8_t(r), int8_t(fs), int8_t(rs))) return false;
        // Any rook move leaves a diagonal, so one open neighbouring square is enough; a longer
        // move would have to pass over a neighbour first. The same holds below for a bishop on a
        // file or rank.
        if (code == WR) {
            constexpr int8_t steps[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
            for (const auto& st : steps) {
                const int nf = f + st[0], nr = r + st[1];
                if (!IsOnBoard(nf, nr)) continue;
                const int x = SquareOf(nf, nr);
                if (!IsWhitePiece(sq[x]) && MayWhitePieceGoTo(b, s, x)) return true;
            }
            return false;
        }
    } else {
        if (b.m_aPieceCounts[PC_WR] + b.m_aPieceCounts[PC_WQ] == 0) return false;
        if (!b.IsWhiteRookOrQueenFirstOnRay(int8_t(f), int8_t(r), int8_t(fs), int8_t(rs))) return false;
        if (code == WB) {
            constexpr int8_t steps[4][2] = {{-1, -1}, {-1, 1}, {1, -1}, {1, 1}};
            for (const auto& st : steps) {
                const int nf = f + st[0], nr = r + st[1];
                if (!IsOnBoard(nf, nr)) continue;
                const int x = SquareOf(nf, nr);
                if (!IsWhitePiece(sq[x]) && MayWhitePieceGoTo(b, s, x)) return true;
            }
            return false;
        }
    }
    // What remains is a pawn, a knight, or a slider that could also move along this very line, so
    // each landing square is looked at.
    TChessMove moves[kPieceMoveRoom];
    const int n = b.GenerateWhitePieceMoves(uint8_t(s), moves);
    for (int i = 0; i < n; ++i) {
        const int to = moves[i].m_nTo;
        if (!MayWhitePieceGoTo(b, s, to)) continue;
        if (diagonal) {
            if (!IsSquareBetween(uint8_t(to), uint8_t(s), uint8_t(t))) return true;
        } else if (fs == 0 ? FileOf(to) != f : RankOf(to) != r) {
            return true;
        }
    }
    return false;
}

} // namespace

// Tries the white pieces from square 0 up and stops at the first that can do it. Out of check,
// each gets the rule for its own movement and then UncoveringRule.
bool TChessboard::CanWhiteBringGuardToSquare(int8_t file, int8_t rank, uint8_t*) {
    const int t = SquareOf(file, rank);
    const bool inCheck = m_nWhiteChecker != kNoSquare;
    for (int s = 0; s < 64; ++s) {
        const uint8_t code = m_aSquares[s];
        if (!IsWhitePiece(code) || code == WK || s == t) continue;
        // The pawn test comes first, so that a pawn able to move along its pin line is not dropped
        // here; PawnRule still checks each of its moves.
        if (!(code == WP && IsPawnFreeAlongKingLine(*this, s)) &&
            IsWhitePieceImmobilisedByPin(int8_t(FileOf(s)), int8_t(RankOf(s))))
            continue;
        // In check, the piece's legal moves are tested one by one, and neither the movement rules
        // nor UncoveringRule are tried.
        if (inCheck) {
            TChessMove moves[kPieceMoveRoom];
            uint8_t n = GenerateWhitePieceMoves(uint8_t(s), moves);
            n = RemoveIllegalWhiteMoves(moves, n);
            for (int i = 0; i < n; ++i)
                if (DoesMovedPieceAttackSquare(moves[i], uint8_t(t))) return true;
            continue;
        }
        bool found = false;
        switch (code) {
        case WP: found = PawnRule(*this, s, t); break;
        case WN: found = KnightRule(*this, s, t); break;
        case WB: found = SliderRule(*this, s, t, false); break;
        case WQ: found = SliderRule(*this, s, t, true); break;
        case WR: found = RookRule(*this, s, t); break;
        default: break;
        }
        if (found) return true;
        // A queen with a clear line to t already attacks it along that line, so she has nothing to
        // uncover there.
        if (code != WQ && UncoveringRule(*this, s, t)) return true;
    }
    return false;
}
