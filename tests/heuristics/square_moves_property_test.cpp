// Random legal positions (fixed seed): Black's legal moves onto a square and
// White's interposers agree with a naive move generator; every read-only test
// of the square neighbourhood, the watched figures and the pinning moves
// leaves the 144-byte position as it found it.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "board/brute_force_oracle.h"
#include "support/brute_force_solver.h"
#include "search/search_context.h"
#include "heuristics/forcing_white_moves.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Compares sets of origin squares for each target, so the order of the generated list and the
// promotion kinds are not checked.
void CompareBlackMovesOntoSquares(TChessboard& b, const oracle::Board& board) {
    const std::vector<oracle::Move> legal = oracle::LegalMoves(board, false, -1);
    TChessMove moves[kMaxMoves];
    for (uint8_t t = 0; t < 64; ++t) {
        // Black cannot move onto its own men, so the generator is asked only about empty squares
        // and squares holding a white piece.
        if (IsBlackPiece(b.m_aSquares[t])) continue;
        // A set folds promotions together: a pawn on d2 taking on e1 gives four generated moves
        // but a single origin, d2.
        std::set<int> expected, got;
        for (const oracle::Move& m : legal)
            if (m.to == t) expected.insert(m.from);
        const uint8_t n = b.GenerateLegalBlackMovesToSquare(t, moves);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(moves[i].m_nTo, t);
            got.insert(moves[i].m_nFrom);
        }
        EXPECT_EQ(got, expected) << "onto " << oracle::SquareName(t);
    }
}

// White not in check: the non-king pieces with a legal move onto each empty square.
void CompareInterposers(TChessboard& b, const oracle::Board& board) {
    const std::vector<oracle::Move> legal = oracle::LegalMoves(board, true, -1);
    uint8_t pairs[32];
    for (uint8_t s = 0; s < 64; ++s) {
        // Interposing means stepping onto an empty square, so captures never enter the comparison.
        if (b.m_aSquares[s]) continue;
        std::set<int> expected, got;
        for (const oracle::Move& m : legal)
            if (m.to == s && board[m.from] != WK) expected.insert(m.from);
        const uint8_t n = b.ListWhiteInterposersForSquare(int8_t(FileOf(s)), int8_t(RankOf(s)), pairs);
        // Each interposer takes two bytes, file then rank, so entry i sits at 2 * i and 2 * i + 1.
        for (int i = 0; i < n; ++i) got.insert(SquareOf(pairs[2 * i], pairs[2 * i + 1]));
        EXPECT_EQ(got, expected) << "onto " << oracle::SquareName(s);
    }
}

// Packs origin, target and promotion kind into separate bytes so that moves can be compared as
// plain numbers: from 12 to 28 with kind 0 gives 12 * 65536 + 28 * 256 = 793600.
uint32_t Key(const TChessMove& m) { return uint32_t(m.m_nFrom) << 16 | uint32_t(m.m_nTo) << 8 | m.PromotionKind(); }

// Most results are thrown away here; what counts is that the position's bytes stay equal to a
// snapshot. Only the two pinning generators are also compared with each other.
void CallEveryTest(TestPosition& tp, std::mt19937& rng) {
    TChessboard& b = *tp;
    // A few black men of the position become watched figures.
    TSearchContext& context = *tp.m_pContext;
    context.m_nWatchedFigureCount = 0;
    for (uint8_t s = 0; s < 64 && context.m_nWatchedFigureCount < 3; ++s)
        if (IsBlackPiece(b.m_aSquares[s]) && b.m_aSquares[s] != BK && rng() % 2) {
            context.m_aWatchedFigureSquares[context.m_nWatchedFigureCount] = s;
            // Both arrays fill the same slot, so the index is advanced only in this second
            // statement. About two times in three the figure is still on its recorded square;
            // otherwise a random square stands in for it.
            b.m_aWatchedFigures[context.m_nWatchedFigureCount++] = uint8_t(rng() % 3 ? s : rng() % 64);
        }
    context.m_bFollowWatchedFigures = uint8_t(rng() % 2);
    // Taken after the watched figures are written into the position, otherwise the set-up itself
    // would show up as a change.
    const TChessboard before = b;
    auto unchanged = [&](const char* what) {
        ASSERT_EQ(0, std::memcmp(&before, &b, sizeof(TChessboard))) << what;
    };
    TChessMove moves[kMaxMoves];
    uint8_t pairs[32];
    for (uint8_t s = 0; s < 64; ++s) {
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        (void)b.GenerateBlackKnightCheckingMoves(f, r, moves);
        (void)b.AreKnightSquaresHeldByBlack(f, r, uint8_t(rng() % 2));
        (void)(b.CountOrthogonalStepsOfPiece(s) + b.CountDiagonalStepsOfPiece(s));
        if (IsBlackPiece(b.m_aSquares[s])) (void)b.IsBlackPieceBlockedIn(f, r);
        if (!b.m_aSquares[s]) (void)b.ListWhiteInterposersForSquare(f, r, pairs);
        if (!IsBlackPiece(b.m_aSquares[s])) (void)b.GenerateLegalBlackMovesToSquare(s, moves);
        if (IsBlackPiece(b.m_aSquares[s]) && b.m_aSquares[s] != BK && b.IsWhiteToMove()) {
            // The two twins list the same moves whenever the table is valid.
            std::multiset<uint32_t> table, scanned;
            const uint8_t ns = b.GenerateWhiteMovesPinningBlackPieceScanning(moves, f, r);
            // The keys must be copied out before the table form runs, because it writes into the
            // same moves buffer.
            for (int i = 0; i < ns; ++i) scanned.insert(Key(moves[i]));
            if (b.m_bPieceSquaresValid) {
                const uint8_t nt = b.GenerateWhiteMovesPinningBlackPiece(moves, f, r);
                for (int i = 0; i < nt; ++i) table.insert(Key(moves[i]));
                EXPECT_EQ(table, scanned) << "pinning " << oracle::SquareName(s);
            }
        }
        // A step of 9 samples eight targets (0, 9, ... 63) for each origin instead of all 64.
        for (uint8_t t = 0; t < 64; t += 9) (void)b.DoesMoveUnblockWatchedFigure(s, t);
        unchanged("square tests");
        // A failed ASSERT inside the lambda returns from the lambda only, so the loop has to look
        // for it and leave by itself.
        if (::testing::Test::HasFatalFailure()) return;
    }
    (void)b.CountBlackPawnsOnLowRanks(uint8_t(rng() % 8));
    unchanged("pawn count");
    if (b.IsWhiteToMove()) {
        (void)b.ListForcingWhiteMoves(0, moves);
        (void)forcing_moves::AppendForcingWhiteMoves(b, uint8_t(rng() % 3), moves);
        (void)b.ListWhiteThreatMoves(0, moves);
        (void)b.HasWhiteSafeThreatMove();
        unchanged("forcing moves");
    }
}

// Black to move with two plies left: the single defence is the one reply after
// which White has no mate in one; the light form, when it answers true, names
// that reply too (its escapes include every reply when Black is not in check).
int g_nSingleDefences = 0;

void CompareSingleDefence(TChessboard& b, const std::string& fen) {
    brute_force::Position start = brute_force::ParsePlacement(fen);
    start.whiteToMove = false;
    start.unmoved = 0;
    brute_force::Solver solver;
    const bool inCheck = brute_force::InCheck(start, false);
    int escapes = 0, light = 0;
    brute_force::Move escape{}, lightEscape{};
    for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
        const brute_force::Position after = brute_force::MakeMove(start, m);
        const bool mated = solver.WhiteMates(after, 1);
        if (!mated) ++escapes, escape = m;
        const bool kingMove = after.squares[m.to] == BK;
        // In check, a reply is left out only if it is neither a king move nor a capture of the
        // checker and White mates after it. With a king step, a capture of the checker and an
        // interposition that gets mated, light is 2.
        if (!inCheck || m.to == b.m_nBlackChecker || kingMove || !mated) ++light, lightEscape = m;
    }
    TChessMove out{};
    const bool single = b.HasSingleBlackDefence(&out);
    g_nSingleDefences += single;
    EXPECT_EQ(single, escapes == 1);
    // With several escapes the variable holds just the last one found, so the squares are compared
    // only when both sides agree on a single reply.
    if (single && escapes == 1) {
        EXPECT_EQ(out.m_nFrom, escape.from);
        EXPECT_EQ(out.m_nTo, escape.to);
    }
    // Checked in one direction: a true answer must match the count, while a false answer is
    // accepted whatever the count is.
    if (b.HasSingleBlackReplyAgainstMateInOne(&out)) {
        EXPECT_EQ(light, 1);
        EXPECT_EQ(out.m_nFrom, lightEscape.from);
        EXPECT_EQ(out.m_nTo, lightEscape.to);
    }
}

TEST(SquareMovesProperty, RandomLegalPositions) {
    std::mt19937 rng(20261218);
    int tried = 0, squeezed = 0;
    // Stops at the first failing position, whose FEN the trace then reports.
    for (int round = 0; round < 600 && !HasFailure(); ++round) {
        // The argument runs from 2 to 14. As 13 is odd, each value meets both sides to move within
        // 26 rounds.
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 13);
        const bool whiteToMove = round % 2 != 0;
        // The side that has just moved may not stand in check, so such a board is no legal
        // position.
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(fen, whiteToMove ? 3 : 2);
        } catch (...) {
            continue; // a placement the set-up refuses
        }
        ++tried;
        CallEveryTest(*tp, rng);
        if (whiteToMove) {
            if (!oracle::InCheck(board, true)) CompareInterposers(**tp, board);
            // With more plies left the squeeze test runs too.
            TestPosition deep(fen, 5);
            // A fresh position is used because the other one already carries watched figures.
            const TChessboard before = *deep;
            TChessMove moves[kMaxMoves];
            squeezed += deep->ListForcingWhiteMoves(0, moves) + forcing_moves::AppendForcingWhiteMoves(*deep, 0, moves) +
                        deep->ListWhiteThreatMoves(0, moves);
            EXPECT_EQ(0, std::memcmp(&before, &*deep, sizeof(TChessboard))) << "forcing moves, five plies";
        } else {
            CompareBlackMovesOntoSquares(**tp, board);
            const TChessboard before = **tp;
            CompareSingleDefence(**tp, fen);
            EXPECT_EQ(0, std::memcmp(&before, &**tp, sizeof(TChessboard))) << "single-defence tests";
        }
    }
    // Guards against a run that passes because nearly every board was skipped.
    EXPECT_GT(tried, 300);
    RecordProperty("single_defences", g_nSingleDefences);
    RecordProperty("forcing_moves_five_plies", squeezed);
}

} // namespace
