// A deliberately naive model of the rules for cross-checking the fast board
// queries: plain geometry on 64 bytes, every move made on a copy and the own
// king tested afterwards. No engine code is used here.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "board/chess_types.h"
#include "support/fen_letters.h"

namespace oracle {

using Board = std::array<uint8_t, 64>;

// An empty square is 0 and so has neither colour. "Not the mover's colour" therefore means empty
// or enemy, which the move generator relies on.
inline bool IsWhite(uint8_t c) { return (c & 0x40) != 0; }
inline bool IsBlack(uint8_t c) { return (c & 0x80) != 0; }
inline bool IsColour(uint8_t c, bool white) { return white ? IsWhite(c) : IsBlack(c); }

// Looks only at the squares strictly between the two, so neighbours are clear at once. Both must
// lie on one rank, file or diagonal, or the walk never meets `to` and runs off the board.
inline bool PathClear(const Board& b, int from, int to) {
    int df = Sign(FileOf(to) - FileOf(from)), dr = Sign(RankOf(to) - RankOf(from));
    int f = FileOf(from) + df, r = RankOf(from) + dr;
    while (SquareOf(f, r) != to) {
        if (b[SquareOf(f, r)]) return false;
        f += df;
        r += dr;
    }
    return true;
}

// The piece on `from` attacks `to` (whatever stands there).
inline bool Attacks(const Board& b, int from, int to) {
    const uint8_t c = b[from];
    if (!c || from == to) return false;
    const int df = FileOf(to) - FileOf(from), dr = RankOf(to) - RankOf(from);
    const int adf = std::abs(df), adr = std::abs(dr);
    const bool diagonal = adf == adr, straight = df == 0 || dr == 0;
    // The mask drops the colour bits and the 0x20 mark, so a marked pawn still counts as a pawn.
    // For the sliders the line test stands before PathClear, whose walk depends on it.
    switch (c & 0x1F) {
    case PK_KING: return adf <= 1 && adr <= 1;
    case PK_PAWN: return adf == 1 && dr == (IsWhite(c) ? 1 : -1);
    case PK_KNIGHT: return adf * adr == 2;
    case PK_BISHOP: return diagonal && PathClear(b, from, to);
    case PK_ROOK: return straight && PathClear(b, from, to);
    case PK_QUEEN: return (diagonal || straight) && PathClear(b, from, to);
    default: return false;
    }
}

// Pinned pieces count as attackers too, as the rules of check demand.
inline bool IsAttackedBy(const Board& b, int target, bool white) {
    for (int s = 0; s < 64; ++s)
        if (IsColour(b[s], white) && Attacks(b, s, target)) return true;
    return false;
}

inline int KingSquare(const Board& b, bool white) {
    for (int s = 0; s < 64; ++s)
        if (b[s] == (white ? WK : BK)) return s;
    return -1;
}

// The side's king must be on the board, since KingSquare gives -1 without one. A side's own move
// cannot remove its own king, so a board that starts with it keeps it here.
inline bool InCheck(const Board& b, bool white) { return IsAttackedBy(b, KingSquare(b, white), !white); }

struct Move {
    int from, to;
    bool enPassant;
};

// Pseudo-legal moves of one side (no castling); `epTarget` is the square
// behind a pawn that has just made its double step, or -1.
inline std::vector<Move> PseudoMoves(const Board& b, bool white, int epTarget) {
    std::vector<Move> moves;
    // Shared by king and knight: drops targets off the board or held by the mover's own men, and
    // keeps empty and enemy squares.
    auto add = [&](int from, int f, int r) {
        if (!IsOnBoard(f, r)) return;
        int to = SquareOf(f, r);
        if (!IsColour(b[to], white)) moves.push_back({from, to, false});
    };
    for (int s = 0; s < 64; ++s) {
        const uint8_t c = b[s];
        if (!IsColour(c, white)) continue;
        const int f = FileOf(s), r = RankOf(s);
        switch (c & 0x1F) {
        case PK_KING:
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr)
                    if (df || dr) add(s, f + df, r + dr);
            break;
        case PK_KNIGHT:
            for (int df = -2; df <= 2; ++df)
                for (int dr = -2; dr <= 2; ++dr)
                    if (std::abs(df * dr) == 2) add(s, f + df, r + dr);
            break;
        case PK_PAWN: {
            const int dir = white ? 1 : -1;
            // There is no board test here, so a pawn must not stand on its last rank; RandomBoard
            // keeps pawns off both edge ranks.
            const int one = SquareOf(f, r + dir);
            if (!b[one]) {
                moves.push_back({s, one, false});
                // Nested in the single push, so a double step needs both squares empty: e2-e4
                // fails with a piece on e3 or on e4.
                if (r == (white ? 1 : 6) && !b[SquareOf(f, r + 2 * dir)])
                    moves.push_back({s, SquareOf(f, r + 2 * dir), false});
            }
            for (int df = -1; df <= 1; df += 2) {
                if (!IsOnBoard(f + df, r + dir)) continue;
                const int to = SquareOf(f + df, r + dir);
                if (b[to] && !IsColour(b[to], white)) moves.push_back({s, to, false});
                // The target square is empty, so the capture test above misses it. After e2-e4
                // `epTarget` is e3, and a black pawn on d4 gets the move d4-e3; -1 matches no
                // square.
                if (to == epTarget) moves.push_back({s, to, true});
            }
            break;
        }
        default: {
            const bool diag = (c & 0x1F) == PK_BISHOP || (c & 0x1F) == PK_QUEEN;
            const bool straight = (c & 0x1F) == PK_ROOK || (c & 0x1F) == PK_QUEEN;
            for (int df = -1; df <= 1; ++df)
                for (int dr = -1; dr <= 1; ++dr) {
                    if (!df && !dr) continue;
                    // A step with both parts set is diagonal, the others are straight; the queen
                    // has both flags and skips neither.
                    if ((df && dr) ? !diag : !straight) continue;
                    for (int tf = f + df, tr = r + dr; IsOnBoard(tf, tr); tf += df, tr += dr) {
                        const uint8_t t = b[SquareOf(tf, tr)];
                        // An own piece ends the ray before its square is added, an enemy piece
                        // only after, so that it can be taken.
                        if (IsColour(t, white)) break;
                        moves.push_back({s, SquareOf(tf, tr), false});
                        if (t) break;
                    }
                }
        }
        }
    }
    return moves;
}

// A pawn reaching the last rank stays a pawn. That does not disturb the legality test, which asks
// only whether the mover's own king is attacked, and any piece blocks a line alike.
inline Board Apply(const Board& b, const Move& m) {
    Board n = b;
    n[m.to] = n[m.from];
    n[m.from] = 0;
    // The taken pawn stands on the target's file and the mover's rank: d4-e3 clears e4.
    if (m.enPassant) n[SquareOf(FileOf(m.to), RankOf(m.from))] = 0;
    return n;
}

inline std::vector<Move> LegalMoves(const Board& b, bool white, int epTarget) {
    std::vector<Move> legal;
    // Testing the king after the move covers pins, king steps into attack and unanswered checks in
    // one rule. It also catches en passant opening a rank, as both pawns are gone by then.
    for (const Move& m : PseudoMoves(b, white, epTarget))
        if (!InCheck(Apply(b, m), white)) legal.push_back(m);
    return legal;
}

inline std::string ToFen(const Board& b) {
    return testing_support::PlacementOf(b.data());
}

inline std::string SquareName(int s) { return {char('a' + FileOf(s)), char('1' + RankOf(s))}; }

// Two non-adjacent kings and `men` further random men (pawns off the edge ranks).
inline Board RandomBoard(std::mt19937& rng, int men) {
    // Repeated codes are weights: pawns fill 6 of the 14 entries.
    static const uint8_t kCodes[] = {WP, WP, WP, WB, WR, WQ, WN, BP, BP, BP, BB, BR, BQ, BN};
    Board b{};
    std::uniform_int_distribution<int> square(0, 63);
    std::uniform_int_distribution<int> code(0, int(sizeof(kCodes)) - 1);
    int wk, bk;
    do {
        wk = square(rng);
        bk = square(rng);
    } while (KingDistance(wk, bk) < 2);
    b[wk] = WK;
    b[bk] = BK;
    // Only a successful placement counts, so `men` must fit on the free squares or the loop does
    // not end. Nothing tests for check, so either king may stand attacked.
    for (int placed = 0; placed < men;) {
        const int s = square(rng);
        const uint8_t c = kCodes[code(rng)];
        if (b[s] || ((c & 0x1F) == PK_PAWN && (RankOf(s) == 0 || RankOf(s) == 7))) continue;
        b[s] = c;
        ++placed;
    }
    return b;
}

} // namespace oracle
