// Check evasions and the legality filters. The evasion generators and the
// per-piece generators are pseudo-legal; a generated list run through the
// filter of its side is exactly that side's legal moves.
#include <cstdlib>

#include "board/board_geometry.h"
#include "board/chessboard.h"
#include "search/search_context.h"

namespace {

// 16 (file, rank) pairs: eight knights and eight lines at most, since a pawn
// that reaches or takes on a square stands on one of that square's lines.
constexpr int kPairListSize = 32;

// n counts pairs, not bytes, so pair number 3 fills bytes 6 and 7. The caller provides room and
// starts n where the list should continue.
inline void AddPair(uint8_t* pairs, uint8_t& n, int square) {
    pairs[2 * n] = uint8_t(FileOf(square));
    pairs[2 * n + 1] = uint8_t(RankOf(square));
    ++n;
}

// Knights of one exact code a jump away from the square, ascending offsets.
inline void AddKnights(const uint8_t* b, int file, int rank, uint8_t knight, uint8_t* pairs, uint8_t& n) {
    for (const auto& j : kKnightJumpsAscending) {
        // File and rank are stepped apart so that a jump over the board edge is rejected instead
        // of wrapping to another rank.
        int f = file + j[0], r = rank + j[1];
        if (IsOnBoard(f, r) && b[r * 8 + f] == knight) AddPair(pairs, n, r * 8 + f);
    }
}

// Diagonals north-east, south-east, north-west, south-west; then the lines
// south, north, west, east; first piece met of the right kind.
inline void AddLinePieces(const uint8_t* b, int file, int rank, uint8_t diagonalMask, uint8_t straightMask,
                          bool diagonals, bool straights, uint8_t* pairs, uint8_t& n) {
    if (diagonals) {
        static constexpr int8_t kDiagonals[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
        for (const auto& d : kDiagonals) {
            const uint8_t s = FirstOccupiedSquare(b, file, rank, d[0], d[1]);
            // The mask holds a colour bit and a line bit, and both must be set. The first occupied
            // square settles the ray, so any other piece standing there blocks a slider behind it.
            if (s != kNoSquare && (b[s] & diagonalMask) == diagonalMask) AddPair(pairs, n, s);
        }
    }
    if (straights) {
        static constexpr int8_t kLines[4][2] = {{0, -1}, {0, 1}, {-1, 0}, {1, 0}};
        for (const auto& d : kLines) {
            const uint8_t s = FirstOccupiedSquare(b, file, rank, d[0], d[1]);
            if (s != kNoSquare && (b[s] & straightMask) == straightMask) AddPair(pairs, n, s);
        }
    }
}

} // namespace

namespace {

// The twins of one colour: W selects White as the side to move.
template <bool W>
struct TMover {
    // A value below 64 is the square of a single checker. 64 leaves the king as the one piece that
    // may move, and 255 means no check.
    static uint8_t Checker(const TChessboard& b) { return W ? b.m_nWhiteChecker : b.m_nBlackChecker; }
    static int King(const TChessboard& b) { return W ? b.WhiteKingSquare() : b.BlackKingSquare(); }
    // The exact code of a pawn that may advance. A marked black pawn differs from it, so pushes
    // compare with this and captures use IsCapturingPawn.
    static constexpr uint8_t kPawn = W ? WP : BP;
    // A capturing pawn, marked or not (a marked pawn may still capture).
    static bool IsCapturingPawn(uint8_t code) { return W ? code == WP : IsBlackPawnKind(code); }
    static constexpr int kLastRank = W ? 7 : 0;
    // One pawn step in square numbers, so a double step is twice this: 16 for White, -16 for
    // Black.
    static constexpr int kForward = W ? 8 : -8;
    // Rank of an enemy pawn that has just made its double step.
    static constexpr int kEnPassantRank = W ? 4 : 3;
    // A marked black pawn passes as well: 0xA2 & 0x82 is still 0x82.
    static bool IsEnemyPawn(uint8_t code) { return W ? (code & 0x82) == 0x82 : code == WP; }
    static bool BreaksPin(const TChessboard& b, int from, int to) {
        return W ? b.DoesWhiteMoveBreakPin(uint8_t(from), uint8_t(to)) : b.DoesBlackMoveBreakPin(uint8_t(from), uint8_t(to));
    }
    static bool EnPassantIllegal(TChessboard& b, const TChessMove& m) {
        return W ? b.IsWhiteEnPassantCaptureIllegal(m) : b.IsBlackEnPassantCaptureIllegal(m);
    }
    // The king's destination with the king lifted (in check).
    static bool IsAttackedWithKingLifted(const TChessboard& b, int square) {
        // This does not lift the king itself; the caller must empty the king's square first and
        // put the code back afterwards.
        return W ? b.IsSquareAttackedByBlack(int8_t(FileOf(square)), int8_t(RankOf(square)))
                 : b.IsSquareAttackedByWhiteScanning(int8_t(FileOf(square)), int8_t(RankOf(square)));
    }
    static bool IsAttacked(const TChessboard& b, int file, int rank) {
        return W ? b.IsSquareAttackedByBlack(int8_t(file), int8_t(rank))
                 : b.IsSquareAttackedByWhite(int8_t(file), int8_t(rank));
    }
    static bool IsEnemyPiece(uint8_t code) { return W ? IsBlackPiece(code) : IsWhitePiece(code); }
};

// Writes king moves first, then captures of the checker, interpositions and en passant, and
// returns their number. Pins and attacked king squares are left to RemoveIllegalMoves.
template <bool W>
uint8_t GenerateCheckEvasions(TChessboard& b, TChessMove* moves) {
    using M = TMover<W>;
    const int king = M::King(b);
    uint8_t n = W ? b.GenerateWhiteKingMoves(b.m_nWhiteKingFile, b.m_nWhiteKingRank, moves)
                  : b.GenerateBlackKingMoves(b.m_nBlackKingFile, b.m_nBlackKingRank, moves);
    const int c = M::Checker(b);
    // Without a single checker square there is nothing to take or block, so the king moves are the
    // whole answer.
    if (c >= 64) return n;
    const int cf = FileOf(c), cr = RankOf(c);
    uint8_t pairs[kPairListSize];
    const uint8_t* sq = b.m_aSquares;

    // Take the checker.
    uint64_t attackers = 0;
    if constexpr (W)
        b.ComputeWhiteCheckerCode(int8_t(cf), int8_t(cr), pairs, &attackers);
    else
        b.ComputeBlackCheckerCode(int8_t(cf), int8_t(cr), pairs, &attackers);
    for (uint64_t i = 0; i < attackers; ++i) {
        const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
        // A promotion writes several moves, so n grows by the returned number and not by one. The
        // test includes marked pawns, because they may still capture.
        n = uint8_t(n + PutMoveOrPromotions(moves + n, from, c, cr == M::kLastRank && M::IsCapturingPawn(sq[from])));
    }

    // Step into the line, from the king's neighbour outwards.
    const int df = cf - FileOf(king), dr = cr - RankOf(king);
    const int adf = std::abs(df), adr = std::abs(dr);
    // A knight's offset, such as 1 and 2, fails both tests. A diagonal neighbour passes, but the
    // loop then ends at once because king + step is already c.
    if (adf == adr || ((df == 0 || dr == 0) && (adf >= 2 || adr >= 2))) {
        const int step = Sign(dr) * 8 + Sign(df);
        // With the king on 4 and a rook on 28, step is 8 and the loop visits 12 and 20.
        for (int s = king + step; s != c; s += step) {
            const uint8_t count = W ? b.GenerateWhiteMovesOntoEmptySquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs)
                                    : b.GenerateBlackMovesOntoEmptySquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs);
            for (int i = 0; i < count; ++i) {
                const int from = SquareOf(pairs[2 * i], pairs[2 * i + 1]);
                // Here the exact pawn code is compared, since stepping into the line is a push and
                // a marked pawn cannot make one.
                n = uint8_t(n + PutMoveOrPromotions(moves + n, from, s, RankOf(s) == M::kLastRank && sq[from] == M::kPawn));
            }
        }
    }

    // En passant of a checking pawn that has just made its double step.
    if (cr == M::kEnPassantRank && M::IsEnemyPawn(sq[c]) && b.m_move.m_nFrom == c + 2 * M::kForward &&
        b.m_move.m_nTo == c) {
        // The capturer stands beside the checker and lands behind it. If a black pawn went from 52
        // to 36, White pawns on 35 and 37 may take on 44. The file tests keep c - 1 and c + 1 on
        // the same rank.
        if (cf > 0 && M::IsCapturingPawn(sq[c - 1])) PutMove(moves + n++, c - 1, c + M::kForward);
        if (cf < 7 && M::IsCapturingPawn(sq[c + 1])) PutMove(moves + n++, c + 1, c + M::kForward);
    }
    return n;
}

// Compacts the list in place and keeps its order; kept cannot run ahead of i, so no unread move is
// overwritten. The checker byte must match the current position, because it selects which set of
// rules applies.
template <bool W>
uint8_t RemoveIllegalMoves(TChessboard& b, TChessMove* moves, uint8_t count) {
    using M = TMover<W>;
    const int king = M::King(b);
    const int c = M::Checker(b);
    uint8_t* sq = b.m_aSquares;
    uint8_t kept = 0;

    if (c != 255) {
        for (int i = 0; i < count; ++i) {
            const TChessMove m = moves[i];
            const int from = m.m_nFrom, to = m.m_nTo;
            bool keep;
            if (from == king) {
                // The king is lifted so that the checking line runs through its square.
                const uint8_t code = sq[king];
                // With the king on 28 and a rook checking from 60, a step to 20 would seem free if
                // the king still blocked the file.
                sq[king] = 0;
                keep = !M::IsAttackedWithKingLifted(b, to);
                sq[king] = code;
            } else if (c == 64 || M::BreaksPin(b, from, to)) {
                // One move by another piece cannot answer two checkers, and a pinned piece may not
                // leave its line even to take the checker.
                keep = false;
            } else if (to == c || IsSquareBetween(uint8_t(to), uint8_t(c), uint8_t(king))) {
                keep = true;
            } else {
                // What remains is en passant, where the taken pawn is not on the target square.
                // The capturer's file needs no test: the square from which a straight push would
                // come is c itself, held by the checker.
                keep = to == c + M::kForward && sq[to] == 0 && RankOf(c) == M::kEnPassantRank &&
                       M::IsEnemyPawn(sq[c]) && (sq[from] & 0x1F) == PK_PAWN &&
                       b.m_move.m_nFrom == c + 2 * M::kForward && b.m_move.m_nTo == c && !M::EnPassantIllegal(b, m);
            }
            if (keep) moves[kept++] = m;
        }
        return kept;
    }

    // Under this heuristic a white king on one of the listed squares may not make an ordinary
    // step. The flag is applied only when White is not in check.
    bool fixedKing = false;
    if constexpr (W)
        fixedKing = b.HasSpecialHeuristic(SH_SINGLEQUEENMATE) &&
                    b.m_pContext->m_aSingleQueenFixedSquares.Contains(uint8_t(king));
    const int homeRank = W ? 0 : 7;
    for (int i = 0; i < count; ++i) {
        const TChessMove m = moves[i];
        const int from = m.m_nFrom, to = m.m_nTo;
        const int tf = FileOf(to), tr = RankOf(to);
        bool keep;
        if (from == king) {
            const int adf = std::abs(tf - FileOf(from));
            if (adf <= 1) {
                // No lifting is needed here: without a check no enemy line runs through the king's
                // square, so none can continue behind it.
                keep = !fixedKing && !M::IsAttacked(b, tf, tr);
            } else {
                // Castling: passage and destination safe, king and rook unmoved since the root.
                const int dir = tf > FileOf(from) ? 1 : -1;
                // From file 4 to file 6 this tests file 6 and then file 5. The starting square
                // needs no test, as the king is not in check in this branch.
                keep = !M::IsAttacked(b, tf, tr);
                for (int f = FileOf(from) + dir; keep && f != tf; f += dir) keep = !M::IsAttacked(b, f, tr);
                keep = keep && b.IsSquareUntouchedSinceRoot(SquareOf(4, homeRank)) &&
                       b.IsSquareUntouchedSinceRoot(SquareOf(dir > 0 ? 7 : 0, homeRank));
            }
        } else if (M::BreaksPin(b, from, to)) {
            keep = false;
        } else if ((sq[from] & 0x1F) == PK_PAWN && tf != FileOf(from) && !M::IsEnemyPiece(sq[to])) {
            // A pawn that changes file without an enemy piece on its target takes en passant. Two
            // pawns then leave one rank, which a pin test of the capturer can miss: king on 32,
            // white pawn on 35, black pawn on 36, rook on 39.
            keep = !M::EnPassantIllegal(b, m);
        } else {
            keep = true;
        }
        if (keep) moves[kept++] = m;
    }
    return kept;
}

} // namespace

uint8_t TChessboard::GenerateWhiteCheckEvasions(TChessMove* moves) { return GenerateCheckEvasions<true>(*this, moves); }

uint8_t TChessboard::GenerateBlackCheckEvasions(TChessMove* moves) { return GenerateCheckEvasions<false>(*this, moves); }

// The target must be empty, since pawns are matched by their pushes and not by captures. The king
// is not listed, and the result is the number of pairs. Pins are not examined.
uint8_t TChessboard::GenerateWhiteMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const {
    const uint8_t* b = m_aSquares;
    const int target = rank * 8 + file;
    uint8_t n = 0;

    // For target 28 a pawn on 20 is taken first; if 20 is empty, one on 12 may make the double
    // step. The rank test also keeps target - 8 on the board.
    if (rank >= 2 && b[target - 8] == WP)
        AddPair(pairs, n, target - 8);
    else if (rank == 3 && b[target - 8] == 0 && b[target - 16] == WP)
        AddPair(pairs, n, target - 16);

    const uint8_t* counts = m_aPieceCounts;
    // With a valid table each listed piece is tested by geometry instead of walking rays from the
    // target. This path covers up to two knights, rooks and bishops and one queen, and its pairs
    // come in a different order from the scan below.
    if (m_bPieceSquaresValid) {
        const uint8_t* table = m_aWhitePieceSquares;
        for (int i = 0; i < counts[PC_WN] && i < 2; ++i) {
            const int s = table[WPS_KNIGHT1 + i];
            // A product of 2 arises only from distances 1 and 2, which is exactly a knight's jump.
            if (std::abs(FileOf(s) - file) * std::abs(RankOf(s) - rank) == 2) AddPair(pairs, n, s);
        }
        if (counts[PC_WQ]) {
            const int s = table[WPS_QUEEN];
            if (AreAligned(s, target) && IsLineBetweenEmpty(uint8_t(s), uint8_t(target))) AddPair(pairs, n, s);
        }
        for (int i = 0; i < counts[PC_WR] && i < 2; ++i) {
            const int s = table[WPS_ROOK1 + i];
            if (AreOnFileOrRank(s, target) && IsLineBetweenEmpty(uint8_t(s), uint8_t(target))) AddPair(pairs, n, s);
        }
        for (int i = 0; i < counts[PC_WB] && i < 2; ++i) {
            const int s = table[WPS_BISHOP1 + i];
            if (AreOnDiagonal(s, target) && IsLineBetweenEmpty(uint8_t(s), uint8_t(target))) AddPair(pairs, n, s);
        }
        return n;
    }
    if (counts[PC_WN]) AddKnights(b, file, rank, WN, pairs, n);
    // A queen moves along both kinds of line, so having one switches on both sets of rays.
    const bool queens = counts[PC_WQ] != 0;
    AddLinePieces(b, file, rank, 0x44, 0x48, queens || counts[PC_WB], queens || counts[PC_WR], pairs, n);
    return n;
}

uint8_t TChessboard::GenerateBlackMovesOntoEmptySquare(int8_t file, int8_t rank, uint8_t* pairs) const {
    const uint8_t* b = m_aSquares;
    const int target = rank * 8 + file;
    uint8_t n = 0;

    // A marked pawn on target + 8 fails both branches: it may not advance, and it blocks a double
    // step from target + 16.
    if (rank <= 5 && b[target + 8] == BP) // a marked pawn may not advance
        AddPair(pairs, n, target + 8);
    else if (rank == 4 && b[target + 8] == 0 && b[target + 16] == BP)
        AddPair(pairs, n, target + 16);

    const uint8_t* counts = m_aPieceCounts;
    if (counts[PC_BN]) AddKnights(b, file, rank, BN, pairs, n);
    const bool queens = counts[PC_BQ] != 0;
    AddLinePieces(b, file, rank, 0x84, 0x88, queens || counts[PC_BB], queens || counts[PC_BR], pairs, n);
    return n;
}

uint8_t TChessboard::RemoveIllegalWhiteMoves(TChessMove* moves, uint8_t count) {
    return RemoveIllegalMoves<true>(*this, moves, count);
}

uint8_t TChessboard::RemoveIllegalBlackMoves(TChessMove* moves, uint8_t count) {
    return RemoveIllegalMoves<false>(*this, moves, count);
}

// A lighter filter than RemoveIllegalWhiteMoves: it drops moves that break a pin but passes king
// moves untested and ignores the checker. Under the single-queen heuristic the full filter runs
// instead, because that one also applies the fixed king squares.
uint8_t TChessboard::RemovePinnedWhiteMoves(TChessMove* moves, uint8_t count) {
    if (HasSpecialHeuristic(SH_SINGLEQUEENMATE)) return RemoveIllegalWhiteMoves(moves, count);
    const int king = WhiteKingSquare();
    uint8_t kept = 0;
    for (int i = 0; i < count; ++i) {
        const TChessMove m = moves[i];
        if (m.m_nFrom == king || !DoesWhiteMoveBreakPin(m.m_nFrom, m.m_nTo)) moves[kept++] = m;
    }
    return kept;
}
