// The rook-against-pawns win tests of the sweeping-rook heuristic and their
// helpers. A mate the follow-up relies on is checked by the brute-force solver.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/filter_first_pass.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(RookPawnWin, DefendedPawnAheadIsNeverWon) {
    TestPosition tp("7k/8/4p3/3p4/8/8/8/3R3K", 3);
    EXPECT_EQ(tp->FindRookWinnablePawnAhead(Sq("d1")), 0);
    // Something else ahead of the rook first.
    TestPosition blocked("7k/8/8/3p4/3P4/8/8/3R3K", 3);
    EXPECT_EQ(blocked->FindRookWinnablePawnAhead(Sq("d1")), 0);
}

TEST(RookPawnWin, FreeRankTowardTheKingWinsThePawn) {
    // Black king on the pawn's rank side with nothing between: the pawn falls.
    TestPosition tp("8/8/8/3p3k/8/8/8/3R3K", 3);
    EXPECT_EQ(tp->FindRookWinnablePawnAhead(Sq("d1")), Sq("d5"));
    // A pawn the set-up marked as blocked is still a pawn to win.
    tp->m_aSquares[Sq("d5")] = BP | MARK;
    EXPECT_EQ(tp->FindRookWinnablePawnAhead(Sq("d1")), Sq("d5"));
}

TEST(RookPawnWin, RookTakingWithMateIsAWinAtOnce) {
    // The black pawn a2 sends the test to the follow-up: Rxd7 is mate.
    const char* fen = "2Q5/k2p4/8/1K6/8/8/p7/3R4";
    TestPosition tp(fen, 3);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->FindRookWinnablePawnAhead(Sq("d1")), Sq("d7"));
    EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0) << "the rook is put back";
    EXPECT_TRUE(brute_force::MatesWithin(fen, 1));
    // Without the queen the king walks out: no win.
    TestPosition free("8/k2p4/8/1K6/8/8/p7/3R4", 3);
    EXPECT_EQ(free->FindRookWinnablePawnAhead(Sq("d1")), 0);
}

TEST(RookPawnWin, BlackBreakthroughToTheFirstRank) {
    // Pawn b3 and a bishop on the long diagonal covering a1.
    EXPECT_TRUE(TestPosition("7b/8/8/8/8/1p6/8/4K2k")->CanBlackBreakThroughToFirstRank(7));
    EXPECT_FALSE(TestPosition("8/8/8/8/8/1p6/8/4K2k")->CanBlackBreakThroughToFirstRank(7));
    // The lowest pawn is still on the 5th rank.
    EXPECT_FALSE(TestPosition("7b/8/8/1p6/8/8/8/4K2k")->CanBlackBreakThroughToFirstRank(7));
    // The only pawn stands on the file asked about: no pawn is too far up,
    // and that pawn still counts beside a1.
    EXPECT_TRUE(TestPosition("7b/8/8/8/8/1p6/8/4K2k")->CanBlackBreakThroughToFirstRank(1));
}

TEST(RookPawnWin, MateThreatAfterABlackPass) {
    const char* fen = "7k/8/6K1/8/8/8/8/R7";
    TestPosition tp(fen, 2);
    EXPECT_TRUE(tp->HasMateThreatAfterBlackPass());
    EXPECT_EQ(tp.m_pContext->m_foundMateMove.m_nTo, Sq("a8"));
    EXPECT_TRUE(brute_force::MatesWithin(fen, 1));
    TestPosition none("7k/8/8/6K1/8/8/8/R7", 2);
    EXPECT_FALSE(none->HasMateThreatAfterBlackPass());
    // No pass out of check.
    TestPosition check("R6k/8/8/6K1/8/8/8/8", 2);
    EXPECT_FALSE(check->HasMateThreatAfterBlackPass());
}

TEST(RookPawnWin, BlackApproachAndDefenceOfASquare) {
    // Black to move: the knight can come to guard a8 (Nb6 or Nc7).
    TestPosition tp("7k/8/8/3n2K1/8/8/8/R7", 2);
    EXPECT_TRUE(tp->HasBlackDefenceOfSquare(Sq("a8"), 255));
    // Only replies listed before the first one onto the stop square count.
    TChessMove first[kMaxMoves];
    ASSERT_GT(tp->GenerateBlackPieceMoves(Sq("d5"), first), 0);
    EXPECT_FALSE(tp->HasBlackDefenceOfSquare(Sq("a8"), first[0].m_nTo));
    // A move toward a8 that White cannot punish by a mate in one.
    EXPECT_TRUE(tp->CanBlackApproachSquareSafely(Sq("a8")));
}

TEST(RookPawnWin, APieceAlreadyOnTheSquaresLineApproachesToo) {
    // The rook on a1 already sees a5: the king-route list leaves it out, the
    // filter's list keeps its steps a2-a4 and a6, and any of them is safe.
    TestPosition tp("7k/8/8/8/4K3/8/8/r7", 2);
    TChessMove moves[kMaxMoves];
    EXPECT_EQ(tp->ListBlackMovesApproachingSquare(0, 4, moves), 0);
    EXPECT_EQ(first_pass::ListBlackMovesApproachingSquare(*tp, 0, 4, moves), 4);
    EXPECT_TRUE(tp->CanBlackApproachSquareSafely(Sq("a5")));
}

TEST(RookPawnWin, DiscoveredChecksAreForcing) {
    // Every knight move uncovers the bishop's check; king and bishop moves
    // leave the black king its flights.
    TestPosition tp("7k/8/8/8/3N4/8/1B6/K7", 3);
    TChessMove moves[kMaxMoves];
    const uint8_t n = tp->ListWhiteForcingMoves(0, moves);
    EXPECT_EQ(n, 8);
    for (uint8_t i = 0; i < n; ++i) EXPECT_EQ(moves[i].m_nFrom, Sq("d4"));
}

TEST(RookPawnWin, DiscoveredCheckTakingAPawnAgainstABlackQueen) {
    // Nxe6 uncovers the bishop's check. When the black queen can take the
    // bishop safely, the capture counts only with a mate threat (there is
    // none); a quiet discovered check is listed either way.
    struct Row {
        const char* fen;
        bool captureListed;
    };
    const Row rows[] = {
        {"1q5k/8/4p3/8/K2N4/8/1B6/2R5", false}, // Qxb2 is safe
        {"2q4k/8/4p3/8/K2N4/8/1B6/2R5", true},  // the queen cannot reach b2
    };
    for (const Row& row : rows) {
        TestPosition tp(row.fen, 3);
        TChessMove moves[kMaxMoves];
        const uint8_t n = tp->ListWhiteForcingMoves(0, moves);
        bool capture = false, quiet = false;
        for (uint8_t i = 0; i < n; ++i) {
            if (moves[i].m_nFrom != Sq("d4")) continue;
            capture = capture || moves[i].m_nTo == Sq("e6");
            quiet = quiet || moves[i].m_nTo == Sq("f5");
        }
        EXPECT_EQ(capture, row.captureListed) << row.fen;
        EXPECT_TRUE(quiet) << row.fen;
    }
    // exd6 en passant takes a pawn too and uncovers the rook's check; the
    // queen takes the rook safely and no mate threat follows.
    TestPosition ep("4k3/8/8/3pP3/1q6/8/8/K3R3", 3);
    ep.SetLastMove("d7", "d5");
    TChessMove moves[kMaxMoves];
    const uint8_t n = ep->ListWhiteForcingMoves(0, moves);
    bool listed = false;
    for (uint8_t i = 0; i < n; ++i) listed = listed || (moves[i].m_nFrom == Sq("e5") && moves[i].m_nTo == Sq("d6"));
    EXPECT_FALSE(listed);
}

} // namespace
