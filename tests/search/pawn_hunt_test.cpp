// The pawn-hunt look-ahead: one white piece wins one black pawn within a few
// plies. Every capture win it claims is checked by a naive search over legal
// moves (the hunter's moves only, every black reply).
#include <gtest/gtest.h>

#include <cstring>

#include "support/pawn_hunt_brute_force.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct HuntCase {
    const char* name;
    const char* fen;
    const char* target;
    const char* hunter;
    int plies;
    bool expected;
    bool capture; // a win by capture (the naive search must agree)
};

TEST(PawnHunt, LastPlyTests) {
    const HuntCase cases[] = {
        {"undefended pawn on the rook's file", "7k/8/8/3p4/8/1B6/8/3R3K", "d5", "d1", 1, true, true},
        {"defended by a knight though attacked twice", "7k/8/5n2/3p4/8/1B6/8/3R3K", "d5", "d1", 1, false, false},
        {"king next to it, one attacker", "8/8/4k3/3p4/8/8/3R4/7K", "d5", "d2", 1, false, false},
        {"king next to it, a second rook behind", "8/8/4k3/3p4/8/8/3R4/3R3K", "d5", "d2", 1, true, true},
        {"blocking white pawn below it", "7k/8/8/3p4/3P4/8/8/7K", "d5", "d4", 1, true, false},
        {"blocking pawn, king next to it, no attacker", "8/8/4k3/3p4/3P4/8/8/7K", "d5", "d4", 1, false, false},
        {"blocking pawn, pawn defended by a knight", "7k/8/5n2/3p4/3P4/8/8/7K", "d5", "d4", 1, false, false},
        {"blocking pawn while White is in check", "7k/8/8/3p4/3P4/8/8/6rK", "d5", "d4", 1, true, false},
        {"knight jump", "7k/8/8/3p4/8/4N3/8/7K", "d5", "e3", 1, true, true},
        {"blocked line", "7k/8/8/3p4/8/3P4/8/3R3K", "d5", "d1", 1, false, false},
        {"king next to an undefended pawn", "7k/8/8/3p4/3K4/8/8/8", "d5", "d4", 1, true, true},
        {"king next to a pawn the black king guards", "8/8/4k3/3p4/3K4/8/8/8", "d5", "d4", 1, false, false},
        {"king two squares away at the last ply", "7k/8/8/3p4/8/3K4/8/8", "d5", "d3", 1, false, false},
        {"no hunter", "7k/8/8/3p4/8/8/8/3R3K", "d5", "d2", 1, false, false},
    };
    for (const HuntCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(tp->CanWhitePieceWinBlackPawn(Sq(c.target), Sq(c.hunter), uint8_t(c.plies)), c.expected);
        if (c.expected && c.capture) {
            EXPECT_TRUE(BruteWins(c.fen, Sq(c.target), Sq(c.hunter), c.plies));
        }
    }
}

TEST(PawnHunt, SearchesFollowThePawnAndTheHunter) {
    const HuntCase cases[] = {
        // Black to move: the pawn runs to b3 and stays on the rook's file.
        {"rook behind the pawn on its file", "1R6/8/8/7k/1p6/8/8/7K", "b4", "b8", 2, true, true},
        // The rook on the pawn's rank loses it after b3.
        {"rook on the pawn's rank", "8/8/8/7k/Rp6/8/8/7K", "b4", "a4", 2, false, false},
        {"the black king takes the hunter", "8/8/8/p3k3/3R4/8/8/7K", "a5", "d4", 2, false, false},
        {"Black has no legal move", "7k/5K1p/7P/8/8/8/8/8", "h7", "h6", 2, true, false},
        // White to move: Rd1 wins the pawn on d5 or after d4.
        {"rook comes behind the pawn", "7k/8/8/3p4/8/8/8/R6K", "d5", "a1", 3, true, true},
        {"pawn chain defends it", "7k/8/4p3/3p4/8/8/8/R6K", "d5", "a1", 3, false, false},
        {"only the hunter moves", "7k/8/8/3p4/8/8/8/R3K3", "d5", "e1", 3, false, false},
    };
    for (const HuntCase& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhitePieceWinBlackPawn(Sq(c.target), Sq(c.hunter), uint8_t(c.plies)), c.expected);
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
        if (c.expected && c.capture) {
            EXPECT_TRUE(BruteWins(c.fen, Sq(c.target), Sq(c.hunter), c.plies));
        }
    }
}

TEST(PawnHunt, NoWinClaimedWhileWhiteIsInCheck) {
    // The rook could take d5, but a black rook checks the white king.
    TestPosition tp("7k/8/8/3p4/8/8/8/3R2rK", 1);
    EXPECT_FALSE(tp->CanWhitePieceWinBlackPawn(Sq("d5"), Sq("d1"), 1));
    EXPECT_FALSE(BruteWins("7k/8/8/3p4/8/8/8/3R2rK", Sq("d5"), Sq("d1"), 1));
}

// The hunt is a short bounded search and polls no stop: its answer stands.
TEST(PawnHunt, AStopAimedAtTheThreadLeavesTheAnswer) {
    TestPosition tp("7k/8/8/3p4/8/8/8/R6K", 3);
    tp.m_problem.m_nRunState = RS_STOP;
    EXPECT_TRUE(tp->CanWhitePieceWinBlackPawn(Sq("d5"), Sq("a1"), 3));
}

} // namespace
