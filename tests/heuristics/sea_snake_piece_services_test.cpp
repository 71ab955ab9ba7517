// Per-piece services of the sea-snake analysis: attacked squares with the
// pin rule, White's mating move, and frozen black pieces (checked against
// the naive solver).
#include <gtest/gtest.h>

#include "board/trial_moves.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

TEST(ListPieceTargetSquares, LinesKnightsAndPins) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square;
        int count;
    };
    const Case cases[] = {
        {"rook up to the first piece", "4k3/8/8/8/8/8/8/R3K3", "a1", 11},
        {"rook pinned on its file", "4k3/4r3/8/8/8/8/8/4R2K", "e7", 7},
        {"pinned knight", "4k3/4n3/8/8/8/8/8/4R2K", "e7", 0},
        {"pawn attacks two squares", "4k3/8/8/8/3P4/8/8/4K3", "d4", 2},
        {"a free queen is capped at the list size", "k7/8/8/3Q4/8/8/8/7K", "d5", 23},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 1);
        TSquareList out{};
        p->ListPieceTargetSquares(Sq(c.square), out);
        EXPECT_EQ(out.m_nCount, c.count);
    }
    TestPosition p("4k3/4r3/8/8/8/8/8/4R2K", 1);
    TSquareList out{};
    p->ListPieceTargetSquares(Sq("e7"), out);
    EXPECT_TRUE(out.Contains(Sq("e1")));
    EXPECT_FALSE(out.Contains(Sq("d7")));
}

TEST(FindWhiteMatingMove, StoresTheMate) {
    TestPosition mate("k7/8/1K6/8/8/8/8/7R", 1);
    ASSERT_TRUE(brute_force::MatesWithin("k7/8/1K6/8/8/8/8/7R", 1));
    EXPECT_TRUE(mate->FindWhiteMatingMove());
    EXPECT_EQ(MoveText(mate.m_pContext->m_foundMateMove), "h1h8");
    TestPosition none("k2b4/8/1K6/8/8/8/8/7R", 1);
    ASSERT_FALSE(brute_force::MatesWithin("k2b4/8/1K6/8/8/8/8/7R", 1));
    EXPECT_FALSE(none->FindWhiteMatingMove());
}

TEST(IsBlackPieceFrozen, AgreesWithNaiveSolver) {
    struct Case {
        const char* what;
        const char* fen;
        int plies;
        const char* square;
        int level; // -1: not frozen
        int moves; // the naive solver's mate depth
    };
    const Case cases[] = {
        {"back-rank knight with an escaping move", "5n1k/6pp/8/8/8/8/8/4R2K", 7, "f8", -1, 2},
        {"knight that can cover e8", "7k/3n2pp/8/8/8/8/8/4R2K", 7, "d7", -1, 2},
        // Nf2 leaves no mate in two, but the king's quiet walk mates in three.
        {"quiet king move before the mate", "k7/8/8/K7/8/6p1/6P1/4R2n", 10, "h1", 2, 3},
        {"the same with the rook on d2", "k7/8/8/1K6/8/6p1/3R2P1/7n", 10, "h1", 2, 3},
        {"too few plies left for the quiet move", "k7/8/8/K7/8/6p1/6P1/4R2n", 6, "h1", -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, c.plies);
        TSquareList key{}, mates{}, pawnMates{};
        key.Clear();
        mates.Clear();
        pawnMates.Clear();
        int8_t level = -1;
        EXPECT_EQ(p->IsBlackPieceFrozen(Sq(c.square), 9, key, mates, pawnMates, level), c.level >= 0);
        EXPECT_EQ(level, c.level);
        // A quiet first move is no mating move: nothing is recorded for it.
        if (c.level == 2) {
            EXPECT_EQ(mates.m_nCount, 0);
        }
        // The naive solver: every move of the piece is mated within the depth.
        brute_force::Position b;
        for (int s = 0; s < 64; ++s) b.squares[s] = p->m_aSquares[s];
        b.whiteToMove = false; // White to move: the piece moves after a pass
        brute_force::Solver solver;
        bool all = true;
        for (const brute_force::Move& m : brute_force::LegalMoves(b))
            if (m.from == Sq(c.square) && !solver.WhiteMates(brute_force::MakeMove(b, m), c.moves)) all = false;
        if (c.level >= 0) {
            EXPECT_TRUE(all);
        }
        if (c.plies >= 7) {
            EXPECT_EQ(all, c.level >= 0);
        }
    }
}
