// Which piece of one kind and colour can get to a square at once. The black
// reach tests answer per kind for the evaluation of what Black can take.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"

namespace {

// Each pair is a file step followed by a rank step. The order does not affect the yes/no reach
// tests, but it sets the order in which GenerateBlackMovesToSquare lists slider moves.
constexpr int8_t kStraight[4][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1}};
constexpr int8_t kDiagonal[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};

// Pin test only: it says nothing about whether the piece can make the move or what stands on the
// target.
template <bool White>
bool MayMove(const TChessboard& b, int from, int to) {
    return White ? !b.DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to))
                 : !b.DoesBlackMoveBreakPin(uint8_t(from), uint8_t(to));
}

template <bool White>
bool KnightReaches(const TChessboard& b, int8_t file, int8_t rank, uint8_t code) {
    // Knight jumps are symmetric, so the search runs outward from the target: any square one jump
    // away is a possible origin.
    const int t = SquareOf(file, rank);
    const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[t]];
    for (int i = 0; i < 8; ++i) {
        // Squares near the edge have fewer than eight jumps; a repeated offset marks the end of
        // such a row. The i > 0 test keeps the first comparison inside the row.
        if (i > 0 && jumps[i] == jumps[i - 1]) break;
        const int s = t + jumps[i];
        // A pinned knight only ends its own jump; another may still come.
        if (b.m_aSquares[s] == code && MayMove<White>(b, s, t)) return true;
    }
    return false;
}

// The first piece met on each ray outward from the square.
bool SliderReaches(const TChessboard& b, int8_t file, int8_t rank, uint8_t code, const int8_t (*steps)[2], int n) {
    const int t = SquareOf(file, rank);
    for (int d = 0; d < n; ++d) {
        const uint8_t s = FirstOccupiedSquare(b.m_aSquares, file, rank, steps[d][0], steps[d][1]);
        // kNoSquare must be ruled out before indexing the board. A pinned or different piece
        // closes only this ray, and the remaining directions are still tried.
        if (s != kNoSquare && b.m_aSquares[s] == code && MayMove<false>(b, s, t)) return true;
    }
    return false;
}

} // namespace

bool TChessboard::CanBlackKnightReachSquare(int8_t file, int8_t rank) const {
    // The piece count spares the board scan when Black has no such piece.
    return m_aPieceCounts[PC_BN] != 0 && KnightReaches<false>(*this, file, rank, BN);
}

bool TChessboard::CanBlackBishopReachSquare(int8_t file, int8_t rank) const {
    return m_aPieceCounts[PC_BB] != 0 && SliderReaches(*this, file, rank, BB, kDiagonal, 4);
}

bool TChessboard::CanBlackRookReachSquare(int8_t file, int8_t rank) const {
    return m_aPieceCounts[PC_BR] != 0 && SliderReaches(*this, file, rank, BR, kStraight, 4);
}

bool TChessboard::CanBlackQueenReachSquare(int8_t file, int8_t rank) const {
    return m_aPieceCounts[PC_BQ] != 0 &&
           (SliderReaches(*this, file, rank, BQ, kStraight, 4) || SliderReaches(*this, file, rank, BQ, kDiagonal, 4));
}

bool TChessboard::CanWhiteKnightReachSquare(int8_t file, int8_t rank) const {
    return m_aPieceCounts[PC_WN] != 0 && KnightReaches<true>(*this, file, rank, WN);
}

bool TChessboard::CanWhiteKnightMove(int8_t file, int8_t rank) const {
    const int s = SquareOf(file, rank);
    const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[s]];
    for (int i = 0; i < 8; ++i) {
        // Same end-of-row rule as in KnightReaches.
        if (i > 0 && jumps[i] == jumps[i - 1]) break;
        const int t = s + jumps[i];
        // A pinned knight has no jump at all, so the first free one decides.
        if (!IsWhitePiece(m_aSquares[t])) return MayMove<true>(*this, s, t);
    }
    return false;
}

// Lists black moves to one square and returns their number. Pins and attacks on the king's target
// are not tested here, so the moves still need a legality check.
uint8_t TChessboard::GenerateBlackMovesToSquare(uint8_t square, TChessMove* moves) const {
    const int t = square;
    const int king = BlackKingSquare();
    const bool kingNear = KingDistance(king, t) == 1;
    // A checker standing on the target leaves the full list open, since arriving there captures
    // it.
    if (m_nBlackChecker != kNoSquare && m_nBlackChecker != t) {
        // The value 64 stands for a double check, which no other piece can answer. With a single
        // checker, other pieces help only by stepping between: king on 60 and rook on 4 allow 28,
        // but for 27 only an adjacent king could move.
        if (m_nBlackChecker == 64 || !IsSquareBetween(uint8_t(t), uint8_t(king), m_nBlackChecker)) {
            if (!kingNear) return 0;
            PutMove(moves, king, t);
            return 1;
        }
    }
    uint8_t n = 0;
    const int8_t file = int8_t(FileOf(t)), rank = int8_t(RankOf(t));
    if (m_aPieceCounts[PC_BN]) {
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[t]];
        for (int i = 0; i < 8; ++i) {
            if (i > 0 && jumps[i] == jumps[i - 1]) break;
            if (m_aSquares[t + jumps[i]] == BN) PutMove(&moves[n++], t + jumps[i], t);
        }
    }
    // Each ray yields at most one move, from the first piece met. The kind test also accepts
    // queens, so they are found in both the diagonal and the straight pass.
    auto sliders = [&](const int8_t(*steps)[2], bool (*kind)(uint8_t)) {
        for (int d = 0; d < 4; ++d) {
            const uint8_t s = FirstOccupiedSquare(m_aSquares, file, rank, steps[d][0], steps[d][1]);
            if (s != kNoSquare && kind(m_aSquares[s])) PutMove(&moves[n++], s, t);
        }
    };
    if (m_aPieceCounts[PC_BB] || m_aPieceCounts[PC_BQ])
        sliders(kDiagonal, [](uint8_t c) { return IsBlackDiagonalSlider(c); });
    if (m_aPieceCounts[PC_BR] || m_aPieceCounts[PC_BQ])
        sliders(kStraight, [](uint8_t c) { return IsBlackStraightSlider(c); });
    // Black pawns move towards lower squares, so an origin lies at t + 7 or more. The limit 47
    // keeps t + 8 at or below 55, inside the board.
    if (t <= 47 && m_aPieceCounts[PC_BP]) {
        if (m_aSquares[t] == 0) {
            // Exact codes: a marked pawn's push is refused.
            if (m_aSquares[t + 8] == BP)
                PutMove(&moves[n++], t + 8, t);
            else if (rank == 4 && m_aSquares[t + 8] == 0 && m_aSquares[t + 16] == BP)
                PutMove(&moves[n++], t + 16, t);
            // En passant: White's last move must be the double step over this square. For t = 20
            // that is 12 to 28, and black pawns on 27 or 29 may take. Marked pawns count here,
            // unlike for pushes.
            if (rank == 2 && m_move.m_nFrom == t - 8 && m_move.m_nTo == t + 8 && m_aSquares[t + 8] == WP) {
                if (file > 0 && IsBlackPawnKind(m_aSquares[t + 7])) PutMove(&moves[n++], t + 7, t);
                if (file < 7 && IsBlackPawnKind(m_aSquares[t + 9])) PutMove(&moves[n++], t + 9, t);
            }
        } else if (IsWhitePiece(m_aSquares[t])) {
            // The file tests stop wrap-around: from t = 16 on the first file, t + 7 would be 23,
            // at the far end of the same rank. -1 marks such a missing origin.
            for (const int from : {file > 0 ? t + 7 : -1, file < 7 ? t + 9 : -1}) {
                if (from < 0 || !IsBlackPawnKind(m_aSquares[from])) continue;
                // A capture on the last rank is listed once per promotion piece, so two capturing
                // pawns give eight entries.
                if (t < 8) {
                    for (const uint8_t p : {PK_QUEEN, PK_ROOK, PK_BISHOP, PK_KNIGHT}) PutMove(&moves[n++], from, t, p);
                } else {
                    PutMove(&moves[n++], from, t);
                }
            }
        }
    }
    if (kingNear) PutMove(&moves[n++], king, t);
    return n;
}

// Finds one white knight, bishop, rook or queen attacking the square and writes its file and rank
// to out, which stays untouched when the result is false. Pins are ignored. Which attacker is
// reported depends on whether the piece table or the board scan is used.
bool TChessboard::FindWhiteOfficerAttackingSquare(int8_t file, int8_t rank, uint8_t* out) const {
    const int target = SquareOf(file, rank);
    auto found = [&](int s) {
        out[0] = uint8_t(FileOf(s));
        out[1] = uint8_t(RankOf(s));
        return true;
    };
    // Returns the first table square that passes the attack test, or -1. At most two entries are
    // read, whatever the count.
    auto tableSquares = [&](int first, int count, auto attacks) {
        for (int i = 0; i < count && i < 2; ++i) {
            const int s = m_aWhitePieceSquares[first + i];
            // Entries of 64 or more hold no board square, and a piece on the target does not
            // attack its own square.
            if (s < 64 && s != target && attacks(s)) return s;
        }
        return -1;
    };
    auto freeLine = [&](int s) { return IsBetweenEmpty(m_aSquares, s, target); };
    if (m_aPieceCounts[PC_WN]) {
        if (m_bPieceSquaresValid) {
            const int s = tableSquares(WPS_KNIGHT1, m_aPieceCounts[PC_WN], [&](int x) { return IsKnightJump(x, target); });
            if (s >= 0) return found(s);
        } else {
            const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[target]];
            for (int i = 0; i < 8; ++i) {
                if (i > 0 && jumps[i] == jumps[i - 1]) break;
                if (m_aSquares[target + jumps[i]] == WN) return found(target + jumps[i]);
            }
        }
    }
    if (m_bPieceSquaresValid) {
        if (m_aPieceCounts[PC_WQ]) {
            const int q = m_aWhitePieceSquares[WPS_QUEEN];
            // Alignment is tested before the free line, because the squares between are only
            // meaningful for aligned squares.
            if (q < 64 && q != target && AreAligned(q, target) && freeLine(q)) return found(q);
        }
        int s = tableSquares(WPS_ROOK1, m_aPieceCounts[PC_WR],
                             [&](int x) { return AreOnFileOrRank(x, target) && freeLine(x); });
        if (s >= 0) return found(s);
        s = tableSquares(WPS_BISHOP1, m_aPieceCounts[PC_WB],
                         [&](int x) { return AreOnDiagonal(x, target) && freeLine(x); });
        if (s >= 0) return found(s);
        // With a valid table its answer is final; the board scan below serves only when the table
        // is not valid.
        return false;
    }
    // The direction order decides which attacker is reported when several exist. Diagonals come
    // first, so here a bishop is returned ahead of a queen on a file, while the table branch asks
    // for the queen first.
    static constexpr int8_t kDiagonalOrder[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    static constexpr int8_t kStraightOrder[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    if (m_aPieceCounts[PC_WB] || m_aPieceCounts[PC_WQ])
        for (const auto& d : kDiagonalOrder) {
            const uint8_t s = FirstOccupiedSquare(m_aSquares, file, rank, d[0], d[1]);
            if (s != kNoSquare && IsWhiteDiagonalSlider(m_aSquares[s]) && !IsBlackPiece(m_aSquares[s])) return found(s);
        }
    if (m_aPieceCounts[PC_WR] || m_aPieceCounts[PC_WQ])
        for (const auto& d : kStraightOrder) {
            const uint8_t s = FirstOccupiedSquare(m_aSquares, file, rank, d[0], d[1]);
            if (s != kNoSquare && IsWhiteStraightSlider(m_aSquares[s]) && !IsBlackPiece(m_aSquares[s])) return found(s);
        }
    return false;
}
