// Random low-material legal positions (fixed seed) against the naive rules
// model: the piece-step, reach, attacker, king-line, pawn-box, open-line and
// promotion-guard predicates leave the 144-byte position as they found it and
// agree with plain geometry where they claim to; every mate in one that the
// mate-in-one services report is a real mate by that move.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/board_geometry.h"
#include "board/brute_force_oracle.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Compares the full object representation, so a change to any field shows up, including ones no
// predicate result would reveal.
bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

// Both halves are needed: no legal reply without a check would be stalemate. The false argument
// selects Black.
bool IsMate(const oracle::Board& after) {
    return oracle::InCheck(after, false) && oracle::LegalMoves(after, false, -1).empty();
}

// Every predicate of the group on every square that suits it.
void CallEveryPredicate(TChessboard& b) {
    // The results are thrown away on purpose. This pass only gives each predicate a chance to
    // disturb the board, which the caller then compares with its copy.
    for (int s = 0; s < 64; ++s) {
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        const uint8_t code = b.m_aSquares[s];
        TSquareList list;
        b.ListSquaresReachedByPiece(uint8_t(s), list);
        uint8_t out;
        (void)b.FindFirstWhiteAttackerExceptKing(f, r, &out);
        (void)b.IsSquareAttackedByWhiteExceptKing(f, r);
        (void)b.GetCheapestWhiteAttackerPiece(f, r);
        // The rook and bishop questions are put to every black piece, whatever its kind, so they
        // must leave the board intact for those as well.
        if (IsBlackPiece(code)) {
            (void)b.CanBlackRookMove(f, r);
            (void)b.CanBlackBishopMove(f, r);
            (void)b.IsBlackPieceBoxedIn(f, r);
        }
        if (code == WB || code == WQ || code == WR) (void)b.DoesWhiteSliderPinBlackPiece(uint8_t(s));
        if (code == WB) (void)b.IsWhiteBishopBoxedByBlockedPawns(uint8_t(s));
        if (code == WR) (void)b.IsWhiteRookShutInByBlockedPawns(uint8_t(s));
        // Empty squares and squares with white men are the ones a black piece could land on. The
        // last two arguments give one straight and one diagonal direction.
        if (!IsBlackPiece(code)) {
            (void)b.CountBlackRookFurtherEscapes(uint8_t(s), 0, 1);
            (void)b.CountBlackQueenFurtherEscapes(uint8_t(s), 1, -1);
        }
        TChessMove moves[kMaxMoves];
        if (KingDistance(s, b.BlackKingSquare()) <= 3) (void)b.ListBlackMovesApproachingSquare(f, r, moves);
        if (code == WP) (void)b.GenerateWhitePawnCapturesOfChecker(f, r, moves);
        // Rank 6 counts from zero, so this is a pawn one step from promotion. The black moves get
        // their own buffer and are each tested against that pawn.
        if (code == WP && r == 6) {
            TChessMove black[kMaxMoves];
            const uint8_t n = b.GenerateLegalBlackMoves(black);
            for (uint8_t i = 0; i < n; ++i) (void)b.DoesBlackMoveAbandonPromotionSquare(black[i], uint8_t(s));
        }
    }
    (void)b.CountWhiteLinesNextToBlackKing();
    (void)b.HasWhiteHeavyPieceOnBlackKingLines();
    (void)b.DoesLastMoveAttackBlackQueen();
    TChessMove moves[kMaxMoves];
    for (int8_t f = 0; f < 8; ++f) (void)b.ListWhiteHeavyMovesCuttingOffKing(f, moves);
}

TEST(StepsAndLinesProperties, RandomLegalPositions) {
    std::mt19937 rng(20261219);
    int tried = 0, mates = 0, pieceForms = 0;
    // The loop ends after the first round with a failure, so the log stays with one position.
    // Piece counts passed to the generator cycle from 2 to 10; round 13, for instance, asks for 2
    // + 4 = 6.
    for (int round = 0; round < 1500 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 9);
        // Every fourth round gives Black the move. A board where the side that is not to move
        // stands in check is illegal and is dropped.
        const bool whiteToMove = round % 4 != 0;
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        try {
            // An odd number of plies goes with White to move and an even one with Black. Boards
            // the constructor rejects by throwing are skipped and do not count as tried.
            tp = std::make_unique<TestPosition>(fen, whiteToMove ? 3 : 2);
        } catch (...) {
            continue;
        }
        ++tried;
        TChessboard& b = **tp;
        const TChessboard before = b;
        CallEveryPredicate(b);
        // Fatal, because everything below compares the oracle's board with b and would mean
        // nothing if b had changed.
        ASSERT_TRUE(SameBytes(before, b));

        for (int s = 0; s < 64; ++s) {
            const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
            // White attackers other than the king, by plain geometry.
            bool attacked = false;
            for (int a = 0; a < 64; ++a)
                attacked |= oracle::IsWhite(board[a]) && board[a] != WK && oracle::Attacks(board, a, s);
            EXPECT_EQ(attacked, b.IsSquareAttackedByWhiteExceptKing(f, r)) << SquareName(s);
            uint8_t first = 0;
            const bool found = b.FindFirstWhiteAttackerExceptKing(f, r, &first);
            EXPECT_EQ(attacked, found) << SquareName(s);
            if (found) {
                // Any real attacker is accepted, so no search order is demanded. The mask keeps
                // the low six bits, which hold the square.
                EXPECT_TRUE(oracle::Attacks(board, first & 63, s)) << SquareName(s);
            }

            // The reach set of a piece off its own king's lines is what it attacks.
            const uint8_t code = board[s];
            if (code) {
                const int king = oracle::KingSquare(board, oracle::IsWhite(code));
                // A piece in line with its own king may be pinned and reach less than it attacks,
                // so only the king himself and pieces off his lines are compared.
                if (s == king || !AreAligned(s, king)) {
                    TSquareList list;
                    b.ListSquaresReachedByPiece(uint8_t(s), list);
                    int expected = 0;
                    for (int t = 0; t < 64; ++t) {
                        if (!oracle::Attacks(board, s, t)) continue;
                        ++expected;
                        // The list stops at 23 entries. A queen on an open d4 attacks 27 squares,
                        // so the count must be 23 and some targets may be absent. Below that, all
                        // targets must be present, and the equal count then rules out extra ones.
                        if (list.m_nCount < 23) {
                            EXPECT_TRUE(list.Contains(uint8_t(t)))
                                << SquareName(s) << SquareName(t);
                        }
                    }
                    EXPECT_EQ(std::min(expected, 23), int(list.m_nCount)) << SquareName(s);
                }
            }
        }

        // A reported pin: the slider sees the black king once the first piece
        // on the way is lifted.
        for (int s = 0; s < 64; ++s) {
            if (board[s] != WB && board[s] != WR && board[s] != WQ) continue;
            if (!b.DoesWhiteSliderPinBlackPiece(uint8_t(s))) continue;
            const int king = oracle::KingSquare(board, false);
            const int step = LineStep(s, king);
            // Walks from the slider towards the king to the first occupied square. With a rook on
            // e1, a black bishop on e6 and the king on e8 it stops on e6, and lifting that bishop
            // must let the rook attack e8. The piece is lifted from a copy, as board is still
            // needed.
            int p = s + step;
            while (!board[p]) p += step;
            oracle::Board lifted = board;
            lifted[p] = 0;
            EXPECT_TRUE(oracle::IsBlack(board[p]) && oracle::Attacks(lifted, s, king)) << SquareName(s);
        }

        // Cutting-off moves are legal and land strictly between the file and the king's.
        if (whiteToMove) {
            const auto white = oracle::LegalMoves(board, true, -1);
            for (int8_t file = 0; file < 8; ++file) {
                TChessMove moves[kMaxMoves];
                const uint8_t n = b.ListWhiteHeavyMovesCuttingOffKing(file, moves);
                const int kf = b.m_nBlackKingFile;
                for (uint8_t i = 0; i < n; ++i) {
                    const int from = moves[i].m_nFrom, to = moves[i].m_nTo, h = FileOf(to);
                    EXPECT_TRUE(std::any_of(white.begin(), white.end(),
                                            [&](const oracle::Move& m) { return m.from == from && m.to == to; }));
                    // With the king on file 4, file 0 allows landing files 1 to 3 and file 7
                    // allows 5 and 6. If the file is the king's own, neither side can hold, so the
                    // list must be empty.
                    EXPECT_TRUE((h > file && h < kf) || (h < file && h > kf)) << int(file) << SquareName(to);
                }
            }
        }

        // One-square steps of black rooks, bishops and queens against the
        // legal moves, when Black is not in check.
        if (!oracle::InCheck(board, false)) {
            const auto black = oracle::LegalMoves(board, false, -1);
            for (int s = 0; s < 64; ++s) {
                const uint8_t code = board[s];
                if (code != BR && code != BB && code != BQ) continue;
                bool straight = false, diagonal = false;
                for (const auto& m : black) {
                    // One-square moves are enough, since a slider that can move along a line can
                    // also take the first step on it. Checks are excluded above because an evasion
                    // may demand a longer move.
                    if (m.from != s || KingDistance(m.from, m.to) != 1) continue;
                    (FileOf(m.from) == FileOf(m.to) || RankOf(m.from) == RankOf(m.to) ? straight : diagonal) = true;
                }
                const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
                // Testing bits instead of comparing codes lets a piece with both kinds of step
                // take both comparisons.
                if (code & PK_ROOK) {
                    EXPECT_EQ(straight, b.CanBlackRookMove(f, r)) << SquareName(s);
                }
                if (code & PK_BISHOP) {
                    EXPECT_EQ(diagonal, b.CanBlackBishopMove(f, r)) << SquareName(s);
                }
            }
        }

        if (!whiteToMove) continue;
        // Every white move tried as a mate in one; the quiet piece checks also
        // in their in-place forms, which need White out of check.
        const bool whiteInCheck = oracle::InCheck(board, true);
        for (const auto& m : oracle::LegalMoves(board, true, -1)) {
            // Promotions are left out, as the call below takes only two squares and names no
            // promotion piece.
            if ((board[m.from] & 0x1F) == PK_PAWN && RankOf(m.to) == 7) continue;
            const oracle::Board after = oracle::Apply(board, m);
            const bool mate = IsMate(after);
            const int8_t ff = int8_t(FileOf(m.from)), fr = int8_t(RankOf(m.from));
            const int8_t tf = int8_t(FileOf(m.to)), tr = int8_t(RankOf(m.to));
            // Cleared before each try, so a mate recorded for an earlier move cannot satisfy the
            // comparison of squares below.
            b.m_pContext->m_foundMateMove = TChessMove{0, 0, 0, 0};
            const bool said = b.TryWhiteMoveAsMateInOne(ff, fr, tf, tr);
            ASSERT_TRUE(SameBytes(before, b));
            // Checks both directions: a reported mate must be real, and a real mate must be
            // reported.
            EXPECT_EQ(mate, said) << SquareName(m.from) << SquareName(m.to);
            if (said) {
                ++mates;
                EXPECT_EQ(m.from, b.m_pContext->m_foundMateMove.m_nFrom);
                EXPECT_EQ(m.to, b.m_pContext->m_foundMateMove.m_nTo);
            }
            const uint8_t piece = board[m.from];
            const int bk = oracle::KingSquare(after, false);
            // Only checks given by the moved piece from its new square qualify. A move that merely
            // uncovers a check from another piece is left to the general form above.
            if (whiteInCheck || (piece != WR && piece != WB && piece != WN) || !oracle::Attacks(after, m.to, bk))
                continue;
            ++pieceForms;
            const bool form = piece == WR   ? b.TryWhiteRookMoveAsMateInOne(ff, fr, tf, tr)
                              : piece == WB ? b.TryWhiteBishopMoveAsMateInOne(ff, fr, tf, tr)
                                            : b.TryWhiteKnightMoveAsMateInOne(ff, fr, tf, tr);
            ASSERT_TRUE(SameBytes(before, b));
            EXPECT_EQ(mate, form) << SquareName(m.from) << SquareName(m.to);
        }
    }
    // The floors keep the test from passing on almost nothing, for example if most boards were
    // rejected or hardly any mates came up.
    EXPECT_GT(tried, 900);
    EXPECT_GT(pieceForms, 150);
    EXPECT_GT(mates, 20);
    RecordProperty("mates", mates);
}

} // namespace
