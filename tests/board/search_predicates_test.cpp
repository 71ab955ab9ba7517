// Small position questions of the searches: mobile pawns, crossing lines,
// the top of the parent chain, and the quick ranking of White's moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::Sq;
using testing_support::TestPosition;

TEST(CountMobileWhitePawns, CountsPawnsWithAPushOrCaptureThatKeepsThePins) {
    const struct {
        const char* fen;
        int expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", 0, "no pawn"},
        {"4k3/8/8/8/8/8/PPP5/4K3", 3, "three free pawns"},
        {"4k3/8/8/8/8/p7/P7/4K3", 0, "blocked"},
        {"4k3/8/8/8/8/pn6/P7/4K3", 1, "blocked, but it can take the knight"},
        {"8/8/8/8/8/pk6/P7/4K3", 0, "blocked, and the king is not taken"},
        {"4k3/8/8/b7/8/2P5/3K4/8", 0, "pinned on the diagonal: no push"},
        {"4k3/8/8/8/8/1b6/2P5/3K4", 1, "pinned on the diagonal, it takes the pinning bishop"},
        {"4k3/8/8/8/1b6/8/3P4/4K3", 0, "pinned on the diagonal, nothing to take"},
        {"4k3/8/8/8/8/4r3/4P3/4K3", 0, "blocked on the pin's file"},
        {"4r3/8/8/8/8/8/4P3/4K2k", 1, "pinned on the file, the push stays on it"},
        {"4k3/8/8/8/8/8/K2P3r/8", 0, "pinned on the rank"},
        {"k7/3P4/8/8/8/8/8/4K3", 1, "a pawn on the seventh counts by its push"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->CountMobileWhitePawns(), c.expected) << c.fen << ": " << c.why;
    }
}

TEST(DoesArrivalSquareCrossTwoBlackLines, LinesOfTwoBlackPiecesCrossOnTheSquare) {
    const struct {
        const char* fen;
        const char* to;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K7", "d4", false, "no line piece"},
        {"3rk3/8/8/8/7r/8/8/K7", "d4", true, "a rook's file and a rook's rank"},
        {"3rk3/8/8/8/3n3r/8/8/K7", "d4", false, "a black piece on the square"},
        {"3rk3/8/8/8/8/8/8/K7", "d4", false, "one line"},
        {"3rk3/8/8/8/8/8/8/K2r4", "d4", false, "two rooks on one file"},
        {"4k3/8/8/8/8/8/8/Kr5r", "d1", false, "two rooks on one rank"},
        {"4k3/6b1/8/8/8/8/1b6/K7", "d4", false, "two bishops on one diagonal"},
        {"1b2k3/6b1/8/8/8/8/8/K7", "e5", true, "two diagonals crossing"},
        {"r3k3/8/8/8/8/8/7r/K7", "a2", false, "the rank on the a-file has no square beyond"},
        {"4k3/8/8/8/8/8/8/r3K2r", "b1", false, "the king stands between"},
        {"4k3/8/8/8/3n4/8/8/K6n", "d1", false, "knights have no lines"},
        {"4k3/8/8/8/8/8/8/K2q3q", "f3", true, "two queens on two diagonals"},
        {"4k3/8/8/2q5/8/8/8/K3r1b1", "e3", true, "three lines"},
        {"4k3/8/8/8/8/8/8/KB5r", "d1", false, "a white piece ends the line on one side"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->DoesArrivalSquareCrossTwoBlackLines(TChessMove{0, Sq(c.to), 0, 0}), c.expected)
            << c.fen << " " << c.to << ": " << c.why;
    }
}

TEST(GetTopmostAncestor, FollowsTheParentsToTheFirstPosition) {
    TestPosition tp("4k3/8/8/8/8/8/8/R3K3", 5);
    EXPECT_EQ(tp->GetTopmostAncestor(), &*tp);
    const TChessboard* a = tp.Play(*tp, Mv("a1", "a2"));
    ASSERT_NE(a, nullptr);
    const TChessboard* b = tp.Play(*a, Mv("e8", "f8"));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->GetTopmostAncestor(), &*tp);
}

namespace {

std::vector<TChessMove> QueenMoves(TChessboard& b) {
    TChessMove moves[kMaxMoves];
    uint8_t queen = kNoSquare;
    for (uint8_t s = 0; s < 64; ++s)
        if (b.m_aSquares[s] == WQ) queen = s;
    const uint8_t n = b.GenerateWhitePieceMoves(queen, moves);
    return std::vector<TChessMove>(moves, moves + n);
}

} // namespace

TEST(RankWhiteMovesByQuickTests, WithoutAQueenPawnStepsComeFirst) {
    TestPosition tp("4k3/8/8/8/8/8/P6P/R3K3", 7);
    std::vector<TChessMove> moves = {Mv("a1", "b1"), Mv("a2", "a4"), Mv("e1", "d1"), Mv("h2", "h3")};
    EXPECT_FALSE(tp->RankWhiteMovesByQuickTests(uint8_t(moves.size()), moves.data(), kNoSquare));
    EXPECT_EQ(MoveText(moves[0]), "a2a4");
    EXPECT_EQ(MoveText(moves[1]), "h2h3");
    EXPECT_EQ(moves[2].m_nScore, 32);

    // No pawn: the list is left as it was.
    TestPosition bare("4k3/8/8/8/8/8/8/R3K3", 7);
    std::vector<TChessMove> same = {Mv("a1", "b1"), Mv("e1", "d1")};
    same[0].m_nScore = 5;
    EXPECT_FALSE(bare->RankWhiteMovesByQuickTests(2, same.data(), kNoSquare));
    EXPECT_EQ(MoveText(same[0]), "a1b1");
    EXPECT_EQ(same[0].m_nScore, 5);
}

// True only with the black king on its target and a mate in one on the
// board; any true answer is a real mate.
TEST(RankWhiteMovesByQuickTests, TrueOnlyForARealMateInOne) {
    const struct {
        const char* fen;
        const char* target;
    } cases[] = {
        {"k7/8/1K6/8/8/8/7Q/8", "a8"},
        {"k7/8/1K6/8/8/8/7Q/8", "b8"}, // not on its target
        {"k7/8/2K5/8/8/8/7Q/8", "a8"},
        {"k7/8/8/2K5/8/8/7Q/8", "a8"},
        {"7k/8/6K1/8/8/8/8/Q7", "h8"},
    };
    int trueAnswers = 0;
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        tp.m_pContext->m_nSingleQueenMateKind = 0;
        std::vector<TChessMove> moves = QueenMoves(*tp);
        const bool mate = tp->RankWhiteMovesByQuickTests(uint8_t(moves.size()), moves.data(), Sq(c.target));
        const bool onTarget = tp->BlackKingSquare() == Sq(c.target);
        EXPECT_EQ(mate, onTarget && !brute_force::FindKeys(c.fen, 1).empty()) << c.fen << " " << c.target;
        trueAnswers += mate;
    }
    EXPECT_GE(trueAnswers, 1);
}

TEST(RankWhiteMovesByQuickTests, TowardsTheTargetTheMovesNextToTheKingsPathComeFirst) {
    // Black king e5, target a8: the queen should cut the king off towards
    // the target (moves near d6) before moves on the far side.
    TestPosition tp("8/8/8/4k3/8/8/8/K6Q", 5);
    tp.m_pContext->m_nSingleQueenMateKind = 0;
    std::vector<TChessMove> moves = QueenMoves(*tp);
    ASSERT_FALSE(tp->RankWhiteMovesByQuickTests(uint8_t(moves.size()), moves.data(), Sq("a8")));
    for (size_t i = 1; i < moves.size(); ++i) EXPECT_LE(moves[i - 1].m_nScore, moves[i].m_nScore) << i;
    const auto at = [&](const char* from, const char* to) {
        const TChessMove m = Mv(from, to);
        return std::find_if(moves.begin(), moves.end(), [&](const TChessMove& x) {
                   return x.m_nFrom == m.m_nFrom && x.m_nTo == m.m_nTo;
               }) - moves.begin();
    };
    // The square beyond the king, away from the target, is f4: the queen
    // move nearest to it (h1-f3) leads; a move onto the king's file and to
    // the target's side of it comes late.
    EXPECT_EQ(MoveText(moves[0]), "h1f3");
    EXPECT_LT(at("h1", "h2"), at("h1", "e4"));
}

TEST(RankWhiteMovesByQuickTests, TowardsACornerRefusedMovesComeLast) {
    TestPosition tp("8/8/8/4k3/8/8/3K4/7Q", 5);
    tp.m_pContext->m_nSingleQueenMateKind = 1;
    std::vector<TChessMove> moves = QueenMoves(*tp);
    moves.push_back(Mv("d2", "d4")); // not a king move: refused
    ASSERT_FALSE(tp->RankWhiteMovesByQuickTests(uint8_t(moves.size()), moves.data(), kNoSquare));
    EXPECT_EQ(MoveText(moves.back()), "d2d4");
    EXPECT_EQ(moves.back().m_nScore, 127);
    for (size_t i = 1; i < moves.size(); ++i) EXPECT_LE(moves[i - 1].m_nScore, moves[i].m_nScore) << i;
    // A queen move next to the king that nothing defends is nearly last.
    const TChessMove e4 = Mv("h1", "e4");
    const auto it = std::find_if(moves.begin(), moves.end(),
                                 [&](const TChessMove& m) { return m.m_nFrom == e4.m_nFrom && m.m_nTo == e4.m_nTo; });
    ASSERT_NE(it, moves.end());
    EXPECT_EQ(it->m_nScore, 126);
}

TEST(OrderBlackRepliesTowardsTarget, RepetitionFourPliesUpGivesUp) {
    // Kg8-h8, Qa4-a5, Kh8-g8, Qa5-a4: the reply Kg8-h8 again repeats the
    // position four plies up, which lies inside the search.
    TestPosition tp("6k1/8/8/8/Q7/8/8/7K", 10);
    tp.m_problem.m_shSearchPlies = 11;
    TChessboard* a = tp.Play(*tp, Mv("g8", "h8"));
    TChessboard* b = a ? tp.Play(*a, Mv("a4", "a5")) : nullptr;
    TChessboard* c = b ? tp.Play(*b, Mv("h8", "g8")) : nullptr;
    TChessboard* d = c ? tp.Play(*c, Mv("a5", "a4")) : nullptr;
    ASSERT_NE(d, nullptr);
    TChessMove replies[2] = {Mv("g8", "f7"), Mv("g8", "h8")};
    EXPECT_EQ(d->OrderBlackRepliesTowardsTarget(2, replies, Sq("e4")), -1);
    // Without the repeating reply both king moves are playable, the one
    // farther from the target first.
    TChessMove others[2] = {Mv("g8", "f7"), Mv("g8", "f8")};
    ASSERT_EQ(d->OrderBlackRepliesTowardsTarget(2, others, Sq("e4")), 2);
    EXPECT_EQ(MoveText(others[0]), "g8f8");
    // One move earlier the same king step repeats nothing yet.
    TChessMove fromB[1] = {Mv("h8", "g8")};
    EXPECT_EQ(b->OrderBlackRepliesTowardsTarget(1, fromB, Sq("e4")), 1);
}
