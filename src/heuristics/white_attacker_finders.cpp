// White pieces that reach a square or a line: the first attacker in a fixed
// order (pinned ones marked), the cheapest unpinned attacker's code, a plain
// attack test without the king, the last move's threat to a black queen, and
// pins by one white slider.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "heuristics/pin_safe_step.h"

namespace {

// The white piece on `from` acting toward (file, rank) along its step: +64
// when that step would break a pin on the white king.
uint8_t MarkedAttacker(const TChessboard& b, int from, int file, int rank) {
    // The signs give the one-square step from the piece toward the target, so a distant slider and
    // an adjacent pawn are tested alike. A rook on 3 aiming at 35 steps (0, 1).
    const int df = Sign(file - FileOf(from)), dr = Sign(rank - RankOf(from));
    // The mark keeps the square readable: a pinned piece on 28 comes back as 92, and 92 & 63 is 28
    // again.
    return uint8_t(pin_safe::IsStepSafe(b, from, df, dr, true) ? from : from + 64);
}

// The first occupied square from (file, rank) by the step, 255 off the board.
uint8_t FirstOnRay(const TChessboard& b, int file, int rank, int df, int dr) {
    // The walk begins one step beyond the given square, so callers can pass an occupied square and
    // get its next neighbour on the line.
    return FirstOccupiedSquare(b.m_aSquares, file, rank, df, dr);
}

} // namespace

// Tries pawns, knights, diagonal sliders, then straight sliders, and stops at the first hit even
// if it is marked as pinned. A marked result therefore doesn't rule out a free attacker later in
// the order. `out` is written just before a true return and left untouched on false.
bool TChessboard::FindFirstWhiteAttackerExceptKing(int8_t file, int8_t rank, uint8_t* out) const {
    const uint8_t* c = m_aPieceCounts;
    // Ranks count from 0 and white pawns start on rank 1, so the lowest square a pawn can attack
    // is on rank 2.
    if (c[PC_WP] && rank > 1) {
        for (int side = -1; side <= 1; side += 2) {
            const int f = file + side;
            if (f < 0 || f > 7 || m_aSquares[SquareOf(f, rank - 1)] != WP) continue;
            *out = MarkedAttacker(*this, SquareOf(f, rank - 1), file, rank);
            return true;
        }
    }
    if (c[PC_WN]) {
        auto knight = [&](int s) {
            // A knight's jump leaves whatever line it stands on, so standing on a pin line is
            // enough and no step is tested.
            const bool pinned = AreAligned(s, WhiteKingSquare()) && IsPinLineToWhiteKing(int8_t(FileOf(s)), int8_t(RankOf(s)));
            *out = uint8_t(pinned ? s + 64 : s);
            return true;
        };
        const int target = SquareOf(file, rank);
        if (m_bPieceSquaresValid) {
            for (int k = 0; k < (c[PC_WN] >= 2 ? 2 : 1); ++k) {
                const int s = m_aWhitePieceSquares[WPS_KNIGHT1 + k];
                // A stored square counts only if it is on the board and a white knight really
                // stands there.
                if (s < 64 && m_aSquares[s] == WN && IsKnightJump(s, target)) return knight(s);
            }
        } else {
            const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[target]];
            for (int i = 0; i < 8; ++i) {
                // An entry equal to its predecessor ends the row, as squares near the edge have
                // fewer than eight jumps: from corner 0 just +10 and +17.
                if (i > 0 && jumps[i] == jumps[i - 1]) break;
                if (m_aSquares[target + jumps[i]] == WN) return knight(target + jumps[i]);
            }
        }
    }
    if (c[PC_WB] || c[PC_WQ]) {
        static constexpr int kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& d : kDiagonals) {
            const uint8_t s = FirstOnRay(*this, file, rank, d[0], d[1]);
            // Only the nearest piece on the ray is judged; a slider hidden behind another piece is
            // not an attacker here.
            if (s != kNoSquare && IsWhiteDiagonalSlider(m_aSquares[s])) {
                *out = MarkedAttacker(*this, s, file, rank);
                return true;
            }
        }
    }
    if (!c[PC_WR] && !c[PC_WQ]) return false;
    static constexpr int kLines[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
    for (const auto& d : kLines) {
        const uint8_t s = FirstOnRay(*this, file, rank, d[0], d[1]);
        if (s != kNoSquare && IsWhiteStraightSlider(m_aSquares[s])) {
            *out = MarkedAttacker(*this, s, file, rank);
            return true;
        }
    }
    return false;
}

// Returns the piece code, not its square, and 0 when the list yields no attacker.
uint8_t TChessboard::GetCheapestWhiteAttackerPiece(int8_t file, int8_t rank) const {
    uint8_t list[32];
    const uint8_t n = ListUnpinnedWhiteAttackersExceptKing(file, rank, list);
    uint8_t best = 0, bound = 99;
    for (int i = 0; i < n; ++i) {
        if (list[i] >= 64) continue;
        // The mask strips the colour bits, leaving the kind that indexes the value table.
        const uint8_t value = g_aPieceValue[m_aSquares[list[i]] & 0x1F];
        // The strict comparison keeps the earlier listed piece when two have equal value.
        if (value < bound) {
            bound = value;
            best = m_aSquares[list[i]];
        }
    }
    return best;
}

// Pins are ignored: a pinned white piece still counts as attacking. The order of the tests affects
// speed alone, since just a yes or no is returned.
bool TChessboard::IsSquareAttackedByWhiteExceptKing(int8_t file, int8_t rank) const {
    const uint8_t* c = m_aPieceCounts;
    if (rank > 1) {
        // The file guards stop a wrap to the opposite edge: for file 0, rank 4 the left neighbour
        // would come out as 23, which is on file 7.
        if (file > 0 && m_aSquares[SquareOf(file - 1, rank - 1)] == WP) return true;
        if (file < 7 && m_aSquares[SquareOf(file + 1, rank - 1)] == WP) return true;
    }
    const int target = SquareOf(file, rank);
    if (c[PC_WN]) {
        const int8_t* jumps = g_aKnightJumps[g_aKnightJumpRow[target]];
        for (int i = 0; i < 8; ++i) {
            if (i > 0 && jumps[i] == jumps[i - 1]) break;
            if (m_aSquares[target + jumps[i]] == WN) return true;
        }
    }
    if (c[PC_WB] || c[PC_WQ]) {
        static constexpr int kDiagonals[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};
        for (const auto& d : kDiagonals) {
            const uint8_t s = FirstOnRay(*this, file, rank, d[0], d[1]);
            if (s != kNoSquare && IsWhiteDiagonalSlider(m_aSquares[s])) return true;
        }
    }
    if (c[PC_WR] || c[PC_WQ]) {
        static constexpr int kLines[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& d : kLines) {
            const uint8_t s = FirstOnRay(*this, file, rank, d[0], d[1]);
            if (s != kNoSquare && IsWhiteStraightSlider(m_aSquares[s])) return true;
        }
    }
    return false;
}

// Walks from the slider toward the black king and reports a pin only if the one piece between them
// is black and can't move along the line. With a bishop on 30 and the king on 58, a knight on 51
// gives true and a black bishop there gives false.
bool TChessboard::DoesPiecePinBlackPieceToKing(uint8_t square) const {
    const int king = BlackKingSquare();
    if (square >= 64 || square == king || !AreAligned(square, king)) return false;
    const bool diagonal = AreOnDiagonal(square, king);
    if (diagonal ? !IsWhiteDiagonalSlider(m_aSquares[square]) : !IsWhiteStraightSlider(m_aSquares[square])) return false;
    const int df = Sign(FileOf(king) - FileOf(square)), dr = Sign(RankOf(king) - RankOf(square));
    const uint8_t first = FirstOnRay(*this, FileOf(square), RankOf(square), df, dr);
    if (first == kNoSquare || first == king || !IsBlackPiece(m_aSquares[first])) return false;
    const uint8_t piece = m_aSquares[first];
    bool movesAlong;
    if ((piece & 0x1F) == PK_PAWN) {
        // A pawn moves along a file by its push, along a diagonal only by
        // taking the piece right below it.
        movesAlong = diagonal ? first == square + 7 || first == square + 9 : df == 0;
    } else {
        // A slider of the line's own kind can still slide between pinner and king, so it isn't
        // reported.
        movesAlong = diagonal ? IsBlackDiagonalSlider(piece) : IsBlackStraightSlider(piece);
    }
    // The second walk must reach the king; another piece in between would shield him even if the
    // first one left.
    return !movesAlong && FirstOnRay(*this, FileOf(first), RankOf(first), df, dr) == king;
}

// Covers both ways a move can hit a queen: the moved piece attacks her from its new square, or the
// vacated square opens a line for a slider behind it. Several queens are handled, as the scan goes
// on after one that isn't attacked.
bool TChessboard::DoesLastMoveAttackBlackQueen() const {
    const int from = m_move.m_nFrom, to = m_move.m_nTo;
    if (from >= 64 || to >= 64) return false;
    for (int q = 0; q < 64; ++q) {
        if (m_aSquares[q] != BQ) continue;
        // Only a white piece threatens the queen.
        if (IsWhitePiece(m_aSquares[to]) && DoesPieceAttackSquare(uint8_t(q), uint8_t(to))) return true;
        // A line can have opened only if the queen sees the vacated square with nothing in
        // between.
        if (!AreAligned(q, from) || !IsBetweenEmpty(m_aSquares, q, from)) continue;
        const int df = Sign(FileOf(from) - FileOf(q)), dr = Sign(RankOf(from) - RankOf(q));
        // Continues the same line past the vacated square. With the queen on 59 and a pawn gone
        // from 35, the step is (0, -1) and a rook on 3 is found if 27, 19 and 11 are empty.
        const uint8_t behind = FirstOnRay(*this, FileOf(from), RankOf(from), df, dr);
        if (behind == kNoSquare) continue;
        const bool diagonal = df != 0 && dr != 0;
        if (diagonal ? IsWhiteDiagonalSlider(m_aSquares[behind]) : IsWhiteStraightSlider(m_aSquares[behind]))
            return true;
    }
    return false;
}

// Uses the same two walks as DoesPiecePinBlackPieceToKing, but pawns are not reported even when
// held. The square must be below 64, as it indexes the board without a range test.
bool TChessboard::DoesWhiteSliderPinBlackPiece(uint8_t square) const {
    const int king = BlackKingSquare();
    if (square == king || !AreAligned(square, king)) return false;
    const bool diagonal = AreOnDiagonal(square, king);
    const uint8_t code = m_aSquares[square];
    if (diagonal ? !IsWhiteDiagonalSlider(code) : !IsWhiteStraightSlider(code)) return false;
    const int df = Sign(FileOf(king) - FileOf(square)), dr = Sign(RankOf(king) - RankOf(square));
    const uint8_t first = FirstOnRay(*this, FileOf(square), RankOf(square), df, dr);
    if (first == kNoSquare || first == king) return false;
    const uint8_t piece = m_aSquares[first];
    if (!IsBlackPiece(piece) || IsBlackPawnKind(piece)) return false;
    if (diagonal ? IsBlackDiagonalSlider(piece) : IsBlackStraightSlider(piece)) return false;
    return FirstOnRay(*this, FileOf(first), RankOf(first), df, dr) == king;
}
