// Move generators of single pieces, the incremental white generator, Black's
// legal move list and the shape test for moves taken from elsewhere.
//
// Generators are pseudo-legal and write from, to and promotion byte only: the
// score byte of a list entry belongs to the caller. The write order is the
// order in which the search meets the moves, so it must not change.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "board/piece_scans.h"
#include "search/search_context.h"

namespace {

// One ray from `square` by Step while InBoard holds: the empty squares, then
// the first occupied square when it holds an enemy piece. CapturesOnly keeps
// only that last square.
template <uint8_t Enemy, bool CapturesOnly, int Step, typename InBoard>
inline void Ray(const uint8_t* b, int square, TChessMove* moves, uint8_t& n, InBoard inBoard) {
    // The first square tested is one step away, so the mover's own square is never read, and
    // inBoard runs before b[s], so an index off the board is not read either.
    for (int s = square + Step; inBoard(s); s += Step) {
        const uint8_t c = b[s];
        if (c == 0) {
            if (!CapturesOnly) PutMove(moves + n++, square, s);
            continue;
        }
        // A piece without the Enemy bit ends the ray with no move; one with it is added as the
        // ray's last move.
        if (c & Enemy) PutMove(moves + n++, square, s);
        return;
    }
}

// A ray going east stops when the file wraps to a, one going west when it wraps to h.
template <uint8_t Enemy, bool CapturesOnly>
uint8_t RookRays(const uint8_t* b, int square, TChessMove* moves) {
    // The rays share n by reference, so each one appends behind the one before: north, south,
    // east, west.
    uint8_t n = 0;
    // A step of 8 keeps the file, so the two vertical rays need just the board's end as their
    // limit.
    Ray<Enemy, CapturesOnly, 8>(b, square, moves, n, [](int s) { return s < 64; });
    Ray<Enemy, CapturesOnly, -8>(b, square, moves, n, [](int s) { return s >= 0; });
    // No upper bound is needed: the step from h8 gives 64, whose low three bits are 0, and that
    // stops the ray like any other wrap to file a.
    Ray<Enemy, CapturesOnly, 1>(b, square, moves, n, [](int s) { return (s & 7) != 0; });
    Ray<Enemy, CapturesOnly, -1>(b, square, moves, n, [](int s) { return s >= 0 && (s & 7) != 7; });
    return n;
}

// Same scheme as RookRays on the diagonals, in the order north-east, north-west, south-east,
// south-west. The file test catches the wrap: from h3 (23) a step of 9 gives 32, which is a5, file
// 0, so the ray ends before it is read.
template <uint8_t Enemy, bool CapturesOnly>
uint8_t BishopRays(const uint8_t* b, int square, TChessMove* moves) {
    uint8_t n = 0;
    Ray<Enemy, CapturesOnly, 9>(b, square, moves, n, [](int s) { return s < 64 && (s & 7) != 0; });
    Ray<Enemy, CapturesOnly, 7>(b, square, moves, n, [](int s) { return s < 64 && (s & 7) != 7; });
    Ray<Enemy, CapturesOnly, -7>(b, square, moves, n, [](int s) { return s >= 0 && (s & 7) != 0; });
    Ray<Enemy, CapturesOnly, -9>(b, square, moves, n, [](int s) { return s >= 0 && (s & 7) != 7; });
    return n;
}

// Own pieces carry the mover's colour bit; CapturesOnly needs the enemy's.
template <uint8_t Own, bool CapturesOnly>
inline void TryStep(const uint8_t* b, int from, int to, TChessMove* moves, uint8_t& n) {
    // 0xC0 holds both colour bits, so Own ^ 0xC0 is the enemy's bit. An empty square has neither:
    // it passes the plain test and fails the capture test.
    uint8_t c = b[to];
    if (CapturesOnly ? (c & (Own ^ 0xC0)) != 0 : (c & Own) == 0) PutMove(moves + n++, from, to);
}

// The file and rank guards replace any wrap test, so a target is on the board before TryStep reads
// it. A white knight on b1 (square 1) with a clear board around it gives 16, 18 and 11: a3, c3,
// d2, in that order.
template <uint8_t Own, bool CapturesOnly>
uint8_t KnightJumps(const uint8_t* b, int file, int rank, TChessMove* moves) {
    const int sq = rank * 8 + file;
    uint8_t n = 0;
    if (file >= 1) {
        if (rank >= 2) TryStep<Own, CapturesOnly>(b, sq, sq - 17, moves, n);
        if (rank <= 5) TryStep<Own, CapturesOnly>(b, sq, sq + 15, moves, n);
        if (file >= 2) {
            if (rank >= 1) TryStep<Own, CapturesOnly>(b, sq, sq - 10, moves, n);
            if (rank <= 6) TryStep<Own, CapturesOnly>(b, sq, sq + 6, moves, n);
        }
    }
    if (file <= 6) {
        if (rank >= 2) TryStep<Own, CapturesOnly>(b, sq, sq - 15, moves, n);
        if (rank <= 5) TryStep<Own, CapturesOnly>(b, sq, sq + 17, moves, n);
        if (file <= 5) {
            if (rank >= 1) TryStep<Own, CapturesOnly>(b, sq, sq - 6, moves, n);
            if (rank <= 6) TryStep<Own, CapturesOnly>(b, sq, sq + 10, moves, n);
        }
    }
    return n;
}

// South, south-west, south-east, north, north-west, north-east, west, east.
template <uint8_t Own, bool CapturesOnly>
uint8_t KingSteps(const uint8_t* b, int file, int rank, TChessMove* moves) {
    // Attacked arrival squares are not sorted out here. The guards on file and rank must stay
    // around the steps, since sq - 9 from file a would land on file h two ranks down.
    const int sq = rank * 8 + file;
    uint8_t n = 0;
    if (rank > 0) {
        TryStep<Own, CapturesOnly>(b, sq, sq - 8, moves, n);
        if (file > 0) TryStep<Own, CapturesOnly>(b, sq, sq - 9, moves, n);
        if (file < 7) TryStep<Own, CapturesOnly>(b, sq, sq - 7, moves, n);
    }
    if (rank < 7) {
        TryStep<Own, CapturesOnly>(b, sq, sq + 8, moves, n);
        if (file > 0) TryStep<Own, CapturesOnly>(b, sq, sq + 7, moves, n);
        if (file < 7) TryStep<Own, CapturesOnly>(b, sq, sq + 9, moves, n);
    }
    if (file > 0) TryStep<Own, CapturesOnly>(b, sq, sq - 1, moves, n);
    if (file < 7) TryStep<Own, CapturesOnly>(b, sq, sq + 1, moves, n);
    return n;
}

// Looks at the two bits of 0x82 only, so a black pawn code with further bits set passes as well,
// which a comparison with BP would refuse.
inline bool IsBlackPawnCode(uint8_t c) { return (c & 0x82) == 0x82; }

// Captures and en passant of a white pawn, west side first.
uint8_t WhitePawnCaptureMoves(const TChessboard& pos, int file, int rank, TChessMove* moves) {
    const uint8_t* b = pos.m_aSquares;
    const int from = rank * 8 + file;
    uint8_t n = 0;
    for (int side = -1; side <= 1; side += 2) {
        const int f = file + side;
        // As unsigned, -1 becomes a huge number, so this one comparison drops both file -1 and
        // file 8.
        if (unsigned(f) > 7u) continue;
        const int to = from + 8 + side;
        if (IsBlackPiece(b[to])) {
            // A capture onto the last rank takes four list entries, one for each promotion, so n
            // must move on by 4 to keep the next move from overwriting them.
            if (rank == 6) {
                PutPromotions(moves + n, from, to);
                n += 4;
            } else {
                PutMove(moves + n++, from, to);
            }
        }
        // En passant needs the last move to be the double step of the pawn beside this one. For a
        // pawn on e5 (36) and side -1 that is 51 to 35, d7-d5, and the move written is 36 to 43,
        // d6. The arrival square needs no test for emptiness, because the black pawn has just
        // passed over it. Without a parent position m_move is not consulted.
        if (rank == 4 && pos.m_pParent && IsBlackPawnCode(b[from + side]) &&
            pos.m_move.m_nFrom == from + side + 16 && pos.m_move.m_nTo == from + side)
            PutMove(moves + n++, from, to);
    }
    return n;
}

} // namespace

// Dispatches on the exact piece code; an empty square or a black piece yields 0. King and pawn
// look at m_nWhiteChecker themselves, while the other pieces' moves come out the same whether
// White is in check or not.
uint8_t TChessboard::GenerateWhitePieceMoves(uint8_t square, TChessMove* moves) {
    switch (m_aSquares[square]) {
    case WK: return GenerateWhiteKingMoves(int8_t(FileOf(square)), int8_t(RankOf(square)), moves);
    case WP: return GenerateWhitePawnMoves(int8_t(FileOf(square)), int8_t(RankOf(square)), moves);
    case WB: return BishopRays<BLACK, false>(m_aSquares, square, moves);
    case WR: return RookRays<BLACK, false>(m_aSquares, square, moves);
    case WQ: {
        uint8_t n = RookRays<BLACK, false>(m_aSquares, square, moves);
        // The diagonal moves go behind the n straight ones, so the returned count covers both
        // parts.
        return uint8_t(n + BishopRays<BLACK, false>(m_aSquares, square, moves + n));
    }
    case WN: return KnightJumps<WHITE, false>(m_aSquares, FileOf(square), RankOf(square), moves);
    default: return 0;
    }
}

// Unlike White's pawn, Black's has no branch for being in check; GenerateLegalBlackMoves takes its
// evasions from elsewhere and calls this only when there is no checker.
uint8_t TChessboard::GenerateBlackPieceMoves(uint8_t square, TChessMove* moves) {
    switch (m_aSquares[square]) {
    case BK: return GenerateBlackKingMoves(int8_t(FileOf(square)), int8_t(RankOf(square)), moves);
    case BP: return GenerateBlackPawnMoves(int8_t(FileOf(square)), int8_t(RankOf(square)), moves);
    case BB: return BishopRays<WHITE, false>(m_aSquares, square, moves);
    case BR: return RookRays<WHITE, false>(m_aSquares, square, moves);
    case BQ: {
        uint8_t n = RookRays<WHITE, false>(m_aSquares, square, moves);
        return uint8_t(n + BishopRays<WHITE, false>(m_aSquares, square, moves + n));
    }
    case BN: return KnightJumps<BLACK, false>(m_aSquares, FileOf(square), RankOf(square), moves);
    default: return 0;
    }
}

uint8_t TChessboard::GenerateWhiteKingMoves(int8_t file, int8_t rank, TChessMove* moves) const {
    uint8_t n = KingSteps<WHITE, false>(m_aSquares, file, rank, moves);
    // Castling is considered only from e1 and with no checker at all; 64, the mark for a double
    // check, also differs from 255 and ends here.
    if (file != 4 || rank != 0 || m_nWhiteChecker != 255) return n;
    // Castling: home squares, free path, unmoved king and rook, safe passage.
    // The king's history is asked at most once.
    int kingUntouched = -1;
    // kingUntouched is captured by reference and holds -1 for not asked yet, then 0 or 1, so the
    // second castling reuses the answer of the first.
    auto kingOk = [&] {
        if (kingUntouched < 0) kingUntouched = IsSquareUntouchedSinceRoot(4) ? 1 : 0;
        return kingUntouched == 1;
    };
    const uint8_t* b = m_aSquares;
    // The tests run from cheap to dear: board reads, then history, then attacks. The king's own
    // square needs no attack test, since a check has already returned above. Only the king's step
    // is written, 4 to 6; the rook is implied by the two-file step.
    if (b[5] == 0 && b[6] == 0 && b[7] == WR && IsSquareUntouchedSinceRoot(7) && kingOk() &&
        !IsSquareAttackedByBlack(5, 0) && !IsSquareAttackedByBlack(6, 0))
        PutMove(moves + n++, 4, 6);
    // b1 must be empty for the rook to pass, but it is not tested for attacks because the king
    // crosses only d1 and c1.
    if (b[3] == 0 && b[2] == 0 && b[1] == 0 && b[0] == WR && IsSquareUntouchedSinceRoot(0) && kingOk() &&
        !IsSquareAttackedByBlack(3, 0) && !IsSquareAttackedByBlack(2, 0))
        PutMove(moves + n++, 4, 2);
    return n;
}

// Mirror of the white king on rank 7: e8 is 60, the rooks stand on 63 and 56, and castling is
// written as 60 to 62 or 60 to 58.
uint8_t TChessboard::GenerateBlackKingMoves(int8_t file, int8_t rank, TChessMove* moves) const {
    uint8_t n = KingSteps<BLACK, false>(m_aSquares, file, rank, moves);
    if (file != 4 || rank != 7 || m_nBlackChecker != 255) return n;
    int kingUntouched = -1;
    auto kingOk = [&] {
        if (kingUntouched < 0) kingUntouched = IsSquareUntouchedSinceRoot(60) ? 1 : 0;
        return kingUntouched == 1;
    };
    const uint8_t* b = m_aSquares;
    if (b[61] == 0 && b[62] == 0 && b[63] == BR && IsSquareUntouchedSinceRoot(63) && kingOk() &&
        !IsSquareAttackedByWhite(5, 7) && !IsSquareAttackedByWhite(6, 7))
        PutMove(moves + n++, 60, 62);
    if (b[59] == 0 && b[58] == 0 && b[57] == 0 && b[56] == BR && IsSquareUntouchedSinceRoot(56) && kingOk() &&
        !IsSquareAttackedByWhite(3, 7) && !IsSquareAttackedByWhite(2, 7))
        PutMove(moves + n++, 60, 58);
    return n;
}

uint8_t TChessboard::GenerateWhitePawnMoves(int8_t file, int8_t rank, TChessMove* moves) {
    // In check, the pawn's moves come from the evasion generator alone; the code below never
    // considers the checker.
    if (m_nWhiteChecker != 255) return GenerateWhitePawnEvasions(file, rank, moves);
    const int from = rank * 8 + file;
    uint8_t n = 0;
    // The square ahead is read without a bounds test, so the pawn must stand on rank 6 or lower.
    if (m_aSquares[from + 8] == 0) {
        if (rank == 6) {
            PutPromotions(moves, from, from + 8);
            n = 4;
        } else {
            PutMove(moves + n++, from, from + 8);
            // Nested under the single step, so both squares must be empty: e2 (12) reaches 28 only
            // if 20 is free too.
            if (rank == 1 && m_aSquares[from + 16] == 0) PutMove(moves + n++, from, from + 16);
        }
    }
    return uint8_t(n + WhitePawnCaptureMoves(*this, file, rank, moves + n));
}

// Pawn must stand on rank 1 or higher, as from - 8 is read unchecked. Order matches White's: steps
// ahead first, then captures towards file a before those towards file h.
uint8_t TChessboard::GenerateBlackPawnMoves(int8_t file, int8_t rank, TChessMove* moves) const {
    const uint8_t* b = m_aSquares;
    const int from = rank * 8 + file;
    uint8_t n = 0;
    if (b[from - 8] == 0) {
        if (rank == 1) {
            PutPromotions(moves, from, from - 8);
            n = 4;
        } else {
            PutMove(moves + n++, from, from - 8);
            if (rank == 6 && b[from - 16] == 0) PutMove(moves + n++, from, from - 16);
        }
    }
    for (int side = -1; side <= 1; side += 2) {
        if (unsigned(file + side) > 7u) continue;
        const int to = from - 8 + side;
        if (IsWhitePiece(b[to])) {
            if (rank == 1) {
                PutPromotions(moves + n, from, to);
                n += 4;
            } else {
                PutMove(moves + n++, from, to);
            }
        }
        // Example: a black pawn on d4 (27) after e2-e4, which is 12 to 28. With side 1, from +
        // side is 28 and 28 - 16 is 12, so 27 to 20, e3, is added.
        if (rank == 3 && m_pParent && b[from + side] == WP && m_move.m_nFrom == from + side - 16 &&
            m_move.m_nTo == from + side)
            PutMove(moves + n++, from, to);
    }
    return n;
}

uint8_t TChessboard::GenerateWhiteKnightMoves(int8_t file, int8_t rank, TChessMove* moves) const {
    return KnightJumps<WHITE, false>(m_aSquares, file, rank, moves);
}

uint8_t TChessboard::GenerateBlackKnightMoves(int8_t file, int8_t rank, TChessMove* moves) const {
    return KnightJumps<BLACK, false>(m_aSquares, file, rank, moves);
}

// Rays take the enemy's colour as template argument, while knight jumps and king steps take the
// mover's own; mixing them up would still compile.
uint8_t TChessboard::GenerateWhiteRookMoves(uint8_t square, TChessMove* moves) const {
    return RookRays<BLACK, false>(m_aSquares, square, moves);
}

uint8_t TChessboard::GenerateBlackRookMoves(uint8_t square, TChessMove* moves) const {
    return RookRays<WHITE, false>(m_aSquares, square, moves);
}

uint8_t TChessboard::GenerateWhiteBishopMoves(uint8_t square, TChessMove* moves) const {
    return BishopRays<BLACK, false>(m_aSquares, square, moves);
}

uint8_t TChessboard::GenerateBlackBishopMoves(uint8_t square, TChessMove* moves) const {
    return BishopRays<WHITE, false>(m_aSquares, square, moves);
}

uint8_t TChessboard::GenerateWhitePawnEvasions(int8_t file, int8_t rank, TChessMove* moves) {
    // m_nWhiteChecker is a square from 0 to 63, 64 for two checkers or 255 for none. One pawn move
    // cannot answer two checkers, so the values from 64 up end here, before they are used as an
    // index.
    const int c = m_nWhiteChecker;
    if (c >= 64) return 0; // double check (or no check at all)
    const int from = rank * 8 + file;
    const int cf = FileOf(c), cr = RankOf(c);
    uint8_t n = 0;

    // Take the checker.
    if (cr == rank + 1 && std::abs(cf - file) == 1 && !DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(c))) {
        if (cr == 7) {
            PutPromotions(moves, from, c);
            n = 4;
        } else {
            PutMove(moves + n++, from, c);
        }
    }

    // Step into the checking line of a slider.
    const uint8_t checker = m_aSquares[c];
    // A queen's code carries both the bishop and the rook bit, so she is covered. On a check along
    // the king's file no pawn push can newly block. The pin is asked once for the single step; the
    // double step stays on the same file, so the answer serves both.
    if ((checker & (PK_BISHOP | PK_ROOK)) && cf != m_nWhiteKingFile && m_aSquares[from + 8] == 0 &&
        !DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(from + 8))) {
        const int king = WhiteKingSquare();
        // Step from the checker towards the king. With the checker on h4 (31) and the king on e1
        // (4) it is -9, and the walk visits 31, 22 and 13. A pawn on g2 (14) meets it at 22 and
        // may block on g3.
        const int step = Sign(m_nWhiteKingRank - cr) * 8 + Sign(m_nWhiteKingFile - cf);
        // The walk starts on the checker's own square, which is why the double step below must
        // test that its arrival square is empty: a checker two squares ahead of the pawn is on the
        // line but cannot be blocked there.
        for (int s = c; s != king; s += step) {
            if (FileOf(s) != file) continue;
            if (s == from + 8) {
                if (rank == 6) {
                    PutPromotions(moves + n, from, s);
                    n += 4;
                } else {
                    PutMove(moves + n++, from, s);
                }
            } else if (rank == 1 && s == from + 16 && m_aSquares[s] == 0) {
                PutMove(moves + n++, from, s);
            }
            // A line that does not run along a file crosses the pawn's file once, so the first
            // match settles it.
            break;
        }
    }

    // The checking pawn has just made its double step beside this pawn.
    if (rank == 4 && cr == 4 && std::abs(cf - file) == 1 && IsBlackPawnCode(checker) && m_pParent &&
        m_move.m_nFrom == c + 16 && m_move.m_nTo == c) {
        // The captured pawn is lifted during the pin test, which thus reads the board with that
        // pawn gone, and put back before anything else runs. This write is why the method cannot
        // be const.
        m_aSquares[c] = 0;
        const bool pinned = DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(c + 8));
        m_aSquares[c] = checker;
        if (!pinned) PutMove(moves + n++, from, c + 8);
    }
    return n;
}

uint8_t TChessboard::GenerateWhiteKingCaptures(int8_t file, int8_t rank, TChessMove* moves) const {
    return KingSteps<WHITE, true>(m_aSquares, file, rank, moves);
}

uint8_t TChessboard::GenerateWhitePawnCaptures(int8_t file, int8_t rank, TChessMove* moves) {
    // In check, only captures that answer it may come out. Otherwise the list holds captures,
    // capturing promotions and en passant, but no promotion by a straight step.
    if (m_nWhiteChecker != 255) return GenerateWhitePawnCaptureEvasions(file, rank, moves);
    return WhitePawnCaptureMoves(*this, file, rank, moves);
}

uint8_t TChessboard::GenerateWhiteRookCaptures(uint8_t square, TChessMove* moves) const {
    return RookRays<BLACK, true>(m_aSquares, square, moves);
}

uint8_t TChessboard::GenerateWhiteBishopCaptures(uint8_t square, TChessMove* moves) const {
    return BishopRays<BLACK, true>(m_aSquares, square, moves);
}

uint8_t TChessboard::GenerateWhiteKnightCaptures(int8_t file, int8_t rank, TChessMove* moves) const {
    return KnightJumps<WHITE, true>(m_aSquares, file, rank, moves);
}

// Hands out White's moves one piece at a time. True means that moves holds the list of one piece,
// count its length and square the place to resume. In check the evasions come all at once together
// with false, so the caller must look at count after false as well; there they are added to the
// count passed in.
bool TChessboard::GenerateNextWhitePieceMoves(TChessMove* moves, uint8_t& count, uint8_t& square) {
    if (m_nWhiteChecker != 255) {
        count = uint8_t(count + GenerateWhiteCheckEvasions(moves));
        return false;
    }
    // After a piece on h8 square becomes 64, and shifting a 64-bit value by 64 is undefined, hence
    // the empty set for that case.
    const uint64_t from = square < 64 ? ~uint64_t(0) << square : 0;
    // white & (white - 1) clears the lowest set bit, so pieces come in rising square order; those
    // without moves are skipped, and true therefore implies count > 0.
    for (uint64_t white = SquaresOfColour(*this, WHITE) & from; white != 0; white &= white - 1) {
        const int s = std::countr_zero(white);
        uint8_t n = GenerateWhitePieceMoves(uint8_t(s), moves);
        if (n) {
            count = n;
            square = uint8_t(s + 1);
            return true;
        }
    }
    return false;
}

uint8_t TChessboard::GenerateLegalBlackMoves(TChessMove* moves) {
    uint8_t n = 0;
    if (m_nBlackChecker == 255) {
        for (int s = 0; s < 64; ++s)
            if (IsBlackPiece(m_aSquares[s])) n = uint8_t(n + GenerateBlackPieceMoves(uint8_t(s), moves + n));
        // Under MR_MODE a pass is offered as a king move onto its own square, though not in check.
        // IsMovePseudoLegal accepts from == to under the same flag.
        if (m_nMoveRestriction & MR_MODE) {
            const uint8_t king = BlackKingSquare();
            PutMove(moves + n++, king, king);
        }
    } else {
        n = GenerateBlackCheckEvasions(moves);
    }
    // Piece moves, pass and evasions all go through this filter, so the count returned may be
    // smaller than the number generated.
    return RemoveIllegalBlackMoves(moves, n);
}

// Judges the shape of a move against the board. It asks neither whose turn it is nor whether the
// king would be left in check, so a true result does not make the move legal.
bool TChessboard::IsMovePseudoLegal(const TChessMove& move) const {
    const int from = move.m_nFrom, to = move.m_nTo;
    if (from == to) return (m_nMoveRestriction & MR_MODE) != 0;
    const int ff = FileOf(from), fr = RankOf(from), tf = FileOf(to), tr = RankOf(to);
    const int adf = std::abs(tf - ff), adr = std::abs(tr - fr);
    const uint8_t* b = m_aSquares;
    switch (b[from]) {
    case WN:
    // The product is 2 only for one file and two ranks or the reverse.
    case BN: return adf * adr == 2;
    case WR:
    case BR: return (adf == 0 || adr == 0) && IsLineBetweenEmpty(uint8_t(from), uint8_t(to));
    case WB:
    case BB: return adf == adr && IsLineBetweenEmpty(uint8_t(from), uint8_t(to));
    case WQ:
    case BQ: return (adf == 0 || adr == 0 || adf == adr) && IsLineBetweenEmpty(uint8_t(from), uint8_t(to));
    case WK:
    case BK: {
        if (adf <= 1 && adr <= 1) return true;
        const int homeRank = b[from] == WK ? 0 : 7;
        const uint8_t rook = b[from] == WK ? WR : BR;
        // Beyond one step a king move can only be castling. From file 4 with a distance of 2 the
        // arrival file is 6 or 2, so the last return handles the queen's side. Earlier moves of
        // king or rook and attacked squares are not examined here.
        if (adr != 0 || ff != 4 || adf != 2 || fr != homeRank) return false;
        const int base = homeRank * 8;
        if (tf == 6) return b[base + 7] == rook && b[base + 5] == 0 && b[base + 6] == 0;
        return b[base] == rook && b[base + 1] == 0 && b[base + 2] == 0 && b[base + 3] == 0;
    }
    case WP: {
        if (fr < 1 || fr > 6 || adf > 1) return false;
        if (!(tr == fr + 1 || (tr == fr + 2 && fr == 1 && adf == 0))) return false;
        // Accepts a straight step to an empty square or a diagonal step to an occupied one.
        if ((adf == 0) == (b[to] == 0)) return true;
        // Otherwise only en passant: a diagonal step behind the black pawn
        // that has just made its double step beside this one. Narrower than
        // "any such move after a double step beside it" on purpose: a straight
        // step onto a man, or a diagonal step to the other side, is no move at
        // all, and a move taken from a sort indication is played as it stands.
        const int last = m_move.m_nTo;
        // For e5-d6, 36 to 43, last must be 35, on rank 4, and the last move must have come from
        // 51.
        return adf == 1 && tr == fr + 1 && b[to] == 0 && m_pParent && last == to - 8 && RankOf(last) == 4 &&
               IsBlackPawnCode(b[last]) && m_move.m_nFrom == last + 16;
    }
    case BP: {
        if (fr < 1 || fr > 6 || adf > 1) return false;
        if (!(tr == fr - 1 || (tr == fr - 2 && fr == 6 && adf == 0))) return false;
        if ((adf == 0) == (b[to] == 0)) return true;
        const int last = m_move.m_nTo;
        // Mirrored for Black: d4-e3, 27 to 20, needs a white pawn on 28 that has just come from
        // 12.
        return adf == 1 && tr == fr - 1 && b[to] == 0 && m_pParent && last == to + 8 && RankOf(last) == 3 &&
               b[last] == WP && m_move.m_nFrom == last - 16;
    }
    default: return false;
    }
}
