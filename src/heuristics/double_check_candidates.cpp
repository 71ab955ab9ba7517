// The double-check candidates shared by the double-check tests.
#include "heuristics/double_check_candidates.h"

#include "board/board_geometry.h"
#include "board/trial_moves.h"
#include "problem/move_notation.h"
#include "search/reply_tests_b.h"

namespace {

// Finds the white pieces that screen the black king from a white line piece and lists moves by
// which they might uncover the line and check at once. CollectCandidateMoves has CollectCandidates
// gather the screening squares, from the piece-square table or by walking outward from the king,
// then turns each square into moves through GenerateCandidateMoves. The result is wider than the
// set of double checks: apart from queen moves, the generated moves are not tested for check here,
// so a caller has to play them to find out.
bool IsLinePieceFor(uint8_t code, bool diagonal) {
    return diagonal ? IsWhiteDiagonalSlider(code) : IsWhiteStraightSlider(code);
}

// The white piece on x, alone on a line between a white line piece and the
// black king, can check by leaving that line.
bool CanDiscoverAndCheck(TChessboard& b, uint8_t x, bool diagonal) {
    const uint8_t code = b.m_aSquares[x];
    const uint8_t king = b.BlackKingSquare();
    switch (code) {
    case WN:
    case WQ: return true;
    // A rook alone on a file or rank with the king attacks it already, so it has a new check to
    // give only when it screens a diagonal.
    case WR: return diagonal;
    // A bishop stays on one square colour, so the king must stand on that colour too.
    case WB: return !diagonal && SquareColour(x) == SquareColour(king);
    case WP: break;
    default: return false;
    }
    const int pf = FileOf(x), pr = RankOf(x);
    if (pr == 6) return true;
    // Below the seventh rank a pawn checks here by capturing: it lands on pr + 1 and attacks pr +
    // 2. A pawn on d4 (rank index 3) needs the king on index 5, for example d6, attacked from c5
    // or e5. After a plain advance it would attack squares that are not in line with x.
    if (b.m_nBlackKingRank != pr + 2) return false;
    for (int side = -1; side <= 1; side += 2) {
        const int cf = pf + side;
        if (cf < 0 || cf > 7) continue;
        // The capture square lies diagonally in front of the king.
        if (b.m_nBlackKingFile != pf && b.m_nBlackKingFile != pf + 2 * side) continue;
        const uint8_t c = SquareOf(cf, pr + 1);
        if (IsBlackPiece(b.m_aSquares[c])) {
            if (reply_tests::MayWhitePieceGoTo(b, x, c)) return true;
            continue;
        }
        const uint8_t beside = SquareOf(cf, pr);
        // En passant needs an empty target square and a double step as the move in b.m_move, which
        // is 16 in square numbers. For a white pawn on e5 (36) and the step d7-d5, beside is 35
        // and the move starts at 51.
        const bool doubleStep = pr == 4 && b.m_aSquares[c] == 0 &&
                                IsBlackPawnKind(b.m_aSquares[beside]) &&
                                b.m_move.m_nFrom == beside + 16 && b.m_move.m_nTo == beside;
        if (doubleStep &&
            !b.WouldExposeWhiteKingWithSquareEmptied(int8_t(pf), int8_t(pr), int8_t(cf), int8_t(pr + 1), beside))
            return true;
    }
    return false;
}

// The piece on x is the only piece between the black king and the line
// piece behind it (nothing between x and the king).
bool ShieldsLineFromKing(const TChessboard& b, uint8_t x) {
    const uint8_t king = b.BlackKingSquare();
    if (x == king || !AreAligned(x, king) || !IsBetweenEmpty(b.m_aSquares, x, king)) return false;
    const int df = Sign(FileOf(x) - FileOf(king)), dr = Sign(RankOf(x) - RankOf(king));
    // The walk continues from x away from the king, so it finds the piece whose line opens once x
    // has left.
    const uint8_t behind = FirstOccupiedSquare(b.m_aSquares, FileOf(x), RankOf(x), df, dr);
    return behind != kNoSquare && IsLinePieceFor(b.m_aSquares[behind], df != 0 && dr != 0);
}

// The white line piece on l bears on the black king through exactly one
// piece, a white one, which is listed when it can check by leaving the line.
void InsertBlockerOfLine(TChessboard& b, uint8_t l, TSquareList& candidates) {
    const uint8_t king = b.BlackKingSquare();
    if (l == king || !AreAligned(l, king)) return;
    const int step = LineStep(king, l);
    // x keeps the piece nearest the king. Any count other than one returns before x is used as an
    // index, so the -1 is never read from the board.
    int pieces = 0, x = -1;
    for (int q = king + step; q != l; q += step)
        if (b.m_aSquares[q] && ++pieces == 1) x = q;
    if (pieces != 1 || !IsWhitePiece(b.m_aSquares[x])) return;
    if (CanDiscoverAndCheck(b, uint8_t(x), AreOnDiagonal(l, king))) candidates.Insert(uint8_t(x));
}

void CollectCandidates(TChessboard& b, bool queenOnStraightLines, TSquareList& candidates) {
    const uint8_t king = b.BlackKingSquare();
    const uint8_t* counts = b.m_aPieceCounts;
    if (b.m_bPieceSquaresValid) {
        for (int i = 0; i < counts[PC_WR] && i < 2; ++i) {
            const uint8_t r = b.m_aWhitePieceSquares[WPS_ROOK1 + i];
            if (r < 64 && AreOnFileOrRank(r, king)) InsertBlockerOfLine(b, r, candidates);
        }
        for (int i = 0; i < counts[PC_WB] && i < 2; ++i) {
            const uint8_t s = b.m_aWhitePieceSquares[WPS_BISHOP1 + i];
            if (s < 64 && AreOnDiagonal(s, king)) InsertBlockerOfLine(b, s, candidates);
        }
        const uint8_t q = b.m_aWhitePieceSquares[WPS_QUEEN];
        if (counts[PC_WQ] && q < 64 && (AreOnDiagonal(q, king) || (queenOnStraightLines && AreOnFileOrRank(q, king))))
            InsertBlockerOfLine(b, q, candidates);
        return;
    }
    // Without the table, all eight directions are walked from the king: the first piece must be
    // white and the next one a line piece that fits the direction. queenOnStraightLines is not
    // read on this path.
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            const uint8_t x = FirstOccupiedSquare(b.m_aSquares, FileOf(king), RankOf(king), df, dr);
            if (x == kNoSquare || !IsWhitePiece(b.m_aSquares[x])) continue;
            const uint8_t l = FirstOccupiedSquare(b.m_aSquares, FileOf(x), RankOf(x), df, dr);
            const bool diagonal = df != 0 && dr != 0;
            if (l == kNoSquare || !IsLinePieceFor(b.m_aSquares[l], diagonal)) continue;
            if (CanDiscoverAndCheck(b, x, diagonal)) candidates.Insert(x);
        }
}

// Queen moves along its lines that end where it sees the black king.
int GenerateQueenChecksFrom(const TChessboard& b, uint8_t q, TChessMove* moves) {
    const uint8_t king = b.BlackKingSquare();
    int n = 0;
    for (int df = -1; df <= 1; ++df)
        for (int dr = -1; dr <= 1; ++dr) {
            if (!df && !dr) continue;
            for (int f = FileOf(q) + df, r = RankOf(q) + dr; IsOnBoard(f, r); f += df, r += dr) {
                const uint8_t t = SquareOf(f, r), code = b.m_aSquares[t];
                if (IsWhitePiece(code) || code == BK) break;
                // The queen's old square q counts as empty because she has left it: going from e5
                // to e3 she still sees a king on e8.
                if (AreAligned(t, king) && IsBetweenEmptyExcept(b.m_aSquares, t, king, q)) PutMove(moves + n++, q, t);
                if (code) break;
            }
        }
    return n;
}

int GenerateCandidateMoves(TChessboard& b, uint8_t x, TChessMove* moves) {
    const uint8_t code = b.m_aSquares[x];
    if (code == WQ) return GenerateQueenChecksFrom(b, x, moves);
    // The queen is handled above because her moves are already filtered by check. Other pieces
    // yield moves only while they really screen a line.
    if (!ShieldsLineFromKing(b, x)) return 0;
    const bool diagonal = AreOnDiagonal(x, b.BlackKingSquare());
    switch (code) {
    case WP: return b.GenerateWhitePawnMoves(int8_t(FileOf(x)), int8_t(RankOf(x)), moves);
    case WN: return b.GenerateWhiteKnightMoves(int8_t(FileOf(x)), int8_t(RankOf(x)), moves);
    case WR: return diagonal ? b.GenerateWhiteRookMoves(x, moves) : 0;
    case WB: return diagonal ? 0 : b.GenerateWhiteBishopMoves(x, moves);
    default: return 0;
    }
}

} // namespace

int double_check::CollectCandidateMoves(TChessboard& b, bool queenOnStraightLines, TChessMove* moves) {
    TSquareList candidates;
    candidates.Clear();
    CollectCandidates(b, queenOnStraightLines, candidates);
    int count = 0;
    for (int i = 0; i < candidates.m_nCount; ++i) {
        TChessMove own[trial_moves::kPieceRoom + 4];
        const int n = GenerateCandidateMoves(b, candidates.m_aSquares[i], own);
        for (int j = 0; j < n && count < kMaxMoves; ++j) {
            bool listed = false;
            // Two moves of one piece can compare as the same, so each is looked up among those
            // already kept.
            for (int k = 0; k < count && !listed; ++k) listed = IsSameMove(moves[k], own[j]);
            if (!listed) moves[count++] = own[j];
        }
    }
    return count;
}
