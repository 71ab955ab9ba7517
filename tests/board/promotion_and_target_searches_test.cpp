// Forcing searches toward a promotion and toward a target position. Every
// "promotes" answer is checked by a naive search over legal moves.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

namespace bf = brute_force;

bool HasLegalPromotion(const bf::Position& p) {
    for (const bf::Move& m : bf::LegalMoves(p))
        if (m.promotion) return true;
    return false;
}

// White promotes now, or has a move after which every reply lets it promote
// (a checkmate counts).
bool BruteForcesPromotion(const char* fen) {
    const bf::Position p = bf::ParsePlacement(fen);
    if (HasLegalPromotion(p)) return true;
    for (const bf::Move& m : bf::LegalMoves(p)) {
        const bf::Position q = bf::MakeMove(p, m);
        const std::vector<bf::Move> replies = bf::LegalMoves(q);
        if (replies.empty()) {
            if (bf::InCheck(q, false)) return true;
            continue;
        }
        bool all = true;
        for (const bf::Move& r : replies) all = all && HasLegalPromotion(bf::MakeMove(q, r));
        if (all) return true;
    }
    return false;
}

TEST(PromotionSearches, ForcedPromotingMove) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        bool expected;
    } cases[] = {
        {"pawn on b7, b8 free and safe", "7k/1P6/8/8/8/8/8/K7", 1, true},
        {"pawn on b6 advances", "7k/8/1P6/8/8/8/8/K7", 3, true},
        {"the rook takes the advanced pawn", "7k/8/1P6/8/8/8/1r6/7K", 3, false},
        {"a pawn too far back", "7k/8/8/1P6/8/8/8/K7", 3, false},
        {"the black king stops b8", "2k5/1P6/8/8/8/8/8/K7", 3, false},
        {"the quiet Bc8 shuts the rook off b8", "7r/1P6/4B3/8/8/8/K6k/8", 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        const bool promotes = tp->CanWhiteForcePromotingMove();
        EXPECT_EQ(promotes, c.expected);
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof before), 0);
        if (promotes) {
            EXPECT_TRUE(BruteForcesPromotion(c.fen));
        }
    }
}

// The look-ahead polls no stop: a stop of every thread leaves its answer.
TEST(PromotionSearches, AStopLeavesTheAnswer) {
    TestPosition tp("7k/8/1P6/8/8/8/8/K7", 3);
    tp.m_problem.m_nStopTargetId.store(-1);
    tp.m_problem.m_nRunState.store(RS_STOP);
    EXPECT_TRUE(tp->CanWhiteForcePromotingMove());
}

TEST(PromotionSearches, MateOrSafeQueenInTwo) {
    // b6-b7 and b8=Q next move: only with room for Black's reply.
    TestPosition one("7k/8/1P6/8/8/8/8/K7", 1);
    EXPECT_FALSE(one->CanWhiteForceMateOrSafeQueenInTwo());
    TestPosition three("7k/8/1P6/8/8/8/8/K7", 3);
    EXPECT_TRUE(three->CanWhiteForceMateOrSafeQueenInTwo());
    EXPECT_TRUE(BruteForcesPromotion("7k/8/1P6/8/8/8/8/K7"));
    // The rook takes the pawn after b7 (and guards b8 before).
    TestPosition rook("7k/8/1P6/8/8/8/1r6/7K", 3);
    EXPECT_FALSE(rook->CanWhiteForceMateOrSafeQueenInTwo());
    // A mate in one counts at once.
    TestPosition mate("k7/8/1K6/8/8/8/8/7R", 1);
    EXPECT_TRUE(mate->HasMateOrSafeQueenPromotion());
    EXPECT_TRUE(mate->CanWhiteForceMateOrSafeQueenInTwo());
}

// Target squares from a placement.
struct Target {
    TChessboard board{};
    explicit Target(const char* fen) { FillSquares(board, fen); }
};

TSquareList ListOf(std::initializer_list<const char*> squares) {
    TSquareList list{};
    for (const char* s : squares) list.Insert(Sq(s));
    return list;
}

TEST(TargetSearch, MatchesTargetSquares) {
    const TSquareList none{};
    const struct {
        const char* name;
        const char* position;
        const char* target;
        TSquareList free;
        bool expected;
    } cases[] = {
        {"equal squares", "7k/8/8/8/8/8/8/K6B", "7k/8/8/8/8/8/8/K6B", none, true},
        {"a knight where the target has a bishop", "7k/8/8/8/8/8/8/K6N", "7k/8/8/8/8/8/8/K6B", none, false},
        {"a black pawn missing from a free square", "7k/8/8/8/8/8/8/K7", "7k/8/8/8/3p4/8/8/K7", ListOf({"d4"}), true},
        {"a black pawn missing elsewhere", "7k/8/8/8/8/8/8/K7", "7k/8/8/8/3p4/8/8/K7", ListOf({"e4"}), false},
        {"no free list: far from the king", "7k/8/8/8/8/8/8/K7", "7k/8/8/8/3p4/8/8/K7", none, true},
        {"no free list: near the king", "7k/8/8/8/8/8/8/K7", "7k/6p1/8/8/8/8/8/K7", none, false},
        {"a white pawn missing in the position", "7k/8/8/8/8/8/8/K7", "7k/8/8/8/8/8/3P4/K7", none, true},
        {"an officer missing in the position", "7k/8/8/8/8/8/8/K7", "7k/8/8/8/8/8/3R4/K7", none, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.position);
        const Target t(c.target);
        EXPECT_EQ(tp->MatchesTargetSquares(t.board.m_aSquares, c.free), c.expected);
    }
}

TEST(TargetSearch, PiecesOffTarget) {
    const TSquareList none{};
    // The target has a rook White lacks: the count comes back at once.
    TestPosition tp("7k/8/8/8/8/8/8/K6B");
    Target t("7k/8/8/8/8/8/8/K5RB");
    t.board.m_aPieceCounts[PC_WR] = 1;
    t.board.m_aPieceCounts[PC_WB] = 1;
    TSquareList out{};
    EXPECT_EQ(tp->ListWhitePiecesOffTarget(t.board, none, out), 1);
    // Same officers, one bishop elsewhere: its square is listed.
    Target moved("7k/8/8/8/8/8/8/K5B1");
    moved.board.m_aPieceCounts[PC_WB] = 1;
    out.Clear();
    EXPECT_EQ(tp->ListWhitePiecesOffTarget(moved.board, none, out), 0);
    EXPECT_EQ(out.m_nCount, 1);
    EXPECT_TRUE(out.Contains(Sq("h1")));
    // A black pawn on d5 that may go to the free square d4 is excused once.
    TestPosition black("7k/8/8/3p4/8/8/8/K7");
    Target pawnGone("7k/8/8/8/8/8/8/K7");
    out.Clear();
    EXPECT_EQ(black->ListBlackPiecesOffTarget(pawnGone.board, ListOf({"d4"}), out), 0);
    EXPECT_EQ(out.m_nCount, 0);
    out.Clear();
    EXPECT_EQ(black->ListBlackPiecesOffTarget(pawnGone.board, none, out), 0);
    EXPECT_TRUE(out.Contains(Sq("d5")));
    // Each pawn takes the first free square it can reach, in the list's order:
    // a6 takes a4, c5 then c3 (before d4), and e5 is left d4.
    TestPosition three("7k/8/p7/2p1p3/8/8/8/K7");
    out.Clear();
    EXPECT_EQ(three->ListBlackPiecesOffTarget(pawnGone.board, ListOf({"a4", "c3", "d4"}), out), 0);
    EXPECT_EQ(out.m_nCount, 0);
}

TEST(TargetSearch, OrderingPutsTheTargetFirstAndRefusedMovesLast) {
    TestPosition tp("7k/8/8/8/8/8/6r1/K6R", 3);
    const Target t("7k/8/8/8/8/8/6r1/K3R3");
    const TSquareList none{};
    // Kb2 walks into the rook (refused), Rg1 hangs, Rh4 checks, Re1 reaches the target.
    TChessMove moves[] = {Mv("a1", "b2"), Mv("h1", "g1"), Mv("h1", "h4"), Mv("h1", "e1")};
    tp->OrderMovesTowardTarget(moves, 4, t.board.m_aSquares, none);
    EXPECT_EQ(moves[0].m_nTo, Sq("e1"));
    EXPECT_EQ(moves[0].m_nScore, -128);
    EXPECT_EQ(moves[1].m_nTo, Sq("h4"));
    EXPECT_EQ(moves[2].m_nTo, Sq("g1"));
    EXPECT_EQ(moves[3].m_nTo, Sq("b2"));
    EXPECT_EQ(moves[3].m_nScore, 127);
}

TEST(TargetSearch, BlackCapturesEndTheSearchUnlessAQuickerMateRescuesThem) {
    const TSquareList none{};
    // Black to move: Kxg8 is the only legal reply.
    TestPosition tp("6Rk/7p/7P/8/8/8/8/K7", 4);
    const Target t("6k1/7p/7P/8/8/8/8/1K6");
    EXPECT_FALSE(tp->CanForceTargetPosition(2, t.board.m_aSquares, none, false, false));
    EXPECT_FALSE(tp->CanForceTargetPosition(2, t.board.m_aSquares, none, false, true));
    // White to move: one king step reaches the target.
    TestPosition white("6k1/7p/7P/8/8/8/8/K7", 3);
    EXPECT_TRUE(white->CanForceTargetPosition(1, t.board.m_aSquares, none, false, false));
    EXPECT_FALSE(white->CanForceTargetPosition(2, t.board.m_aSquares, none, false, false)) << "wrong parity";
}

TEST(TargetSearch, StalemateReachesNoTargetButMateDoes) {
    const TSquareList none{};
    const Target t("8/8/8/8/8/8/8/K6k");
    // Black to move with no legal reply: stalemated, the game is over
    // without the target; mated, the goal is beaten.
    TestPosition stalemate("7k/5Q2/8/8/8/8/8/K7", 4);
    EXPECT_FALSE(stalemate->CanForceTargetPosition(2, t.board.m_aSquares, none, false, false));
    TestPosition mate("7k/6Q1/6K1/8/8/8/8/8", 4);
    EXPECT_TRUE(mate->CanForceTargetPosition(2, t.board.m_aSquares, none, false, false));
}

} // namespace
