// Look-ahead tests of the start-position analysis: the surrounded-king swap,
// the verified FindForcedMate preference, hemmed-in black heavy pieces, the
// forced mate through the filtered moves and Black's refuting reply.
#include <gtest/gtest.h>

#include <cstring>

#include "heuristics/special_heuristics.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(StartAnalysisLookaheads, SurroundedKingReplacesTheStrictEdgeRule) {
    struct Case {
        const char* label;
        const char* fen;
        bool edge;
        bool strict;
        bool expected;
    } cases[] = {
        {"queen and bishop, strict edge rule", "4k3/8/8/8/8/8/8/KQB5", true, true, true},
        {"two queens, no bishop", "4k3/8/8/8/8/8/8/KQQ5", true, true, false},
        {"edge rule not strict", "4k3/8/8/8/8/8/8/KQB5", true, false, false},
        {"no edge rule", "4k3/8/8/8/8/8/8/KQB5", false, true, false},
        {"a third officer", "4k3/8/8/8/8/8/8/KQBN4", true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 9);
        tp->m_nSpecialHeuristics = SH_3MOVESTOMATE | (c.edge ? uint32_t(SH_KEEPKINGONTHEEDGE) : 0u);
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        tp.m_pContext->m_nFFMFirstCycleSteps = 0;
        tp.m_pContext->m_bStrictKingOnEdge = c.strict ? 1 : 0;
        const uint32_t before = tp->m_nSpecialHeuristics;
        EXPECT_EQ(tp->TryAssertBlackKingSurrounded(), c.expected);
        if (c.expected) {
            EXPECT_EQ(tp->m_nSpecialHeuristics, SH_3MOVESTOMATE | SH_ASSERTBLACKKINGSURROUNDED);
            EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());
        } else {
            EXPECT_EQ(tp->m_nSpecialHeuristics, before);
        }
    }
}

TEST(StartAnalysisLookaheads, SurroundedKingSwapWaitsForTheFirstFindForcedMateCycle) {
    TestPosition tp("4k3/8/8/8/8/8/8/KQB5", 9);
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    tp.m_pContext->m_bStrictKingOnEdge = 1;
    tp.m_pContext->m_nFFMFirstCycleSteps = 3;
    EXPECT_FALSE(tp->TryAssertBlackKingSurrounded());
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE));
}

TEST(StartAnalysisLookaheads, VerifiedFindForcedMatePreference) {
    struct Case {
        const char* label;
        const char* fen;
        int white, black, flights;
        bool expected;
    } cases[] = {
        {"king on the edge, whatever the material", "3rk3/8/8/8/8/8/8/5QRK", 14, 30, 0, false},
        {"two officers against more material", "r7/r7/8/4k3/8/8/8/5QRK", 14, 18, 0, true},
        {"too many flights", "r7/r7/8/4k3/8/8/8/5QRK", 14, 18, 4, false},
        {"White has more", "r7/r7/8/4k3/8/8/8/5QRK", 19, 18, 0, false},
        {"three officers", "r7/r7/8/4k3/8/8/8/4BQRK", 17, 18, 0, false},
        {"one officer, no pawn near the king", "r7/r7/8/4k3/8/8/8/6QK", 9, 18, 0, false},
        {"one officer and a pawn near the king", "r7/r7/8/4k3/3P4/8/8/6QK", 9, 18, 0, true},
        {"two flights, kings far apart, one officer", "r7/r7/8/4k3/3P4/8/8/6QK", 9, 18, 2, false},
        {"two flights, two officers", "r7/r7/8/4k3/8/8/8/5QRK", 14, 18, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 21);
        EXPECT_EQ(tp->PrefersVerifiedFindForcedMate(int16_t(c.white), int16_t(c.black), uint8_t(c.flights)),
                  c.expected);
    }
}

TEST(StartAnalysisLookaheads, HemmedInBlackRook) {
    // The a8 rook's only way out is a7 while a knight stands beside it.
    TestPosition hemmed("rn5k/8/8/8/8/8/8/K7", 21);
    ASSERT_EQ(hemmed->CountBlackRookEscapesNearSquare(Sq("a8")), 1);
    EXPECT_TRUE(hemmed->IsBlackRookHemmedIn(Sq("a8")));
    EXPECT_TRUE(hemmed->IsBlackHeavyPieceHemmedIn());

    TestPosition free("r6k/8/8/8/8/8/8/K7", 21);
    EXPECT_FALSE(free->IsBlackRookHemmedIn(Sq("a8")));
    EXPECT_FALSE(free->IsBlackHeavyPieceHemmedIn());

    TestPosition noHeavy("bn5k/8/8/8/8/8/8/K7", 21);
    EXPECT_FALSE(noHeavy->IsBlackHeavyPieceHemmedIn());

    // a7 is attacked: the rook has no open neighbour at all, which is not
    // the one way out the test looks for.
    TestPosition guarded("rn5k/6R1/8/8/8/8/8/1K6", 21);
    ASSERT_EQ(guarded->CountBlackRookEscapesNearSquare(Sq("a8")), 0);
    EXPECT_FALSE(guarded->IsBlackRookHemmedIn(Sq("a8")));
}

TEST(StartAnalysisLookaheads, EscapeCountsNearASquare) {
    // Neighbours without a black piece that White does not attack once the
    // piece is lifted: all eight for the king form, the four orthogonal ones
    // for the rook form, however far the piece could slide and whatever an
    // exchange on the neighbour would give.
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        int king, rook;
    } cases[] = {
        {"corner rook, both lines open", "r6k/8/8/8/8/8/8/K7", "a8", 3, 2},
        {"a7 seen through the lifted rook", "rn5k/8/8/8/8/8/8/R6K", "a8", 1, 0},
        {"knight and bishop beside the queen", "qn5k/1b6/8/8/8/8/8/K7", "a8", 1, 1},
        {"open centre, white pawn guarding two squares", "7k/8/8/8/3r4/8/3P4/K7", "d4", 6, 4},
        {"white rook on the neighbour, unguarded", "r6k/R7/8/8/8/8/8/K7", "a8", 2, 2},
        {"white rook on the neighbour, guarded", "r6k/R7/8/8/8/8/8/R5K1", "a8", 1, 1},
        {"open neighbour, every square beyond it attacked", "qn4k1/1b6/7R/8/8/8/8/K7", "a8", 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 21);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CountBlackKingEscapesNearSquare(Sq(c.square)), c.king);
        EXPECT_EQ(tp->CountBlackRookEscapesNearSquare(Sq(c.square)), c.rook);
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof(TChessboard)), 0);
    }
}

TEST(StartAnalysisLookaheads, HemmedInRookAmongManyHeavyPieces) {
    // Three heavy pieces: the hemmed rook counts only while at most one other
    // heavy piece is free to move, or another heavy piece stands beside it.
    TestPosition mobile("rn5k/8/8/8/3r4/8/5q2/K7", 21);
    ASSERT_EQ(mobile->CountBlackRookEscapesNearSquare(Sq("a8")), 1);
    EXPECT_FALSE(mobile->IsBlackRookHemmedIn(Sq("a8")));
    TestPosition beside("rn5k/1q6/8/8/3r4/8/8/K7", 21);
    ASSERT_EQ(beside->CountBlackRookEscapesNearSquare(Sq("a8")), 1);
    EXPECT_TRUE(beside->IsBlackRookHemmedIn(Sq("a8")));
}

TEST(StartAnalysisLookaheads, HemmedInBlackQueen) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        // The open a-file does not count: one free square beside the queen.
        {"one free square, no white queen beside", "qn5k/1b6/8/8/8/8/8/K7", true},
        {"white queen beside, taken by the queen alone", "qn5k/Qb6/8/8/8/8/8/K7", true},
        {"white queen beside, two black attackers", "qn5k/Qb6/8/8/8/8/7K/r7", false},
        {"two free squares", "q6k/1b6/8/8/8/8/8/K7", false},
        {"white queen beside, guarded: no open square", "qn4k1/Qb6/8/8/8/8/8/R5K1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 21);
        EXPECT_EQ(tp->IsBlackHeavyPieceHemmedIn(), c.expected);
    }
}

TEST(StartAnalysisLookaheads, BlackRefutingReply) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"a back-rank mate of the white king", "7k/8/8/8/8/8/r5PP/7K", true},
        // Rxh2+ leaves White a bare king: the make-move itself calls that a
        // refutation, whatever the heuristics.
        {"a capture that leaves White nothing to mate with", "7k/8/8/8/8/8/r6P/7K", true},
        {"checks White can meet", "7k/8/8/8/8/3Q4/r7/7K", false},
        {"no check at all", "7k/8/8/8/8/8/6PP/7K", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 8);
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_3MOVESTOMATE;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        const uint32_t word = tp->m_nHeuristicStateWord;
        EXPECT_EQ(tp->HasBlackRefutingReply(), c.expected);
        EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE | SH_3MOVESTOMATE));
        EXPECT_EQ(tp->m_nHeuristicStateWord, word);
    }
}

TEST(StartAnalysisLookaheads, ForcedMateThroughFilteredMoves) {
    // A mate in two (Qg7+ is no mate; 1.Kf6 ... 2.Qg7#) and a mate in one.
    const char* mateInTwo = "7k/8/6K1/8/8/8/8/6Q1";
    ASSERT_TRUE(brute_force::MatesWithin(mateInTwo, 2));
    {
        TestPosition tp(mateInTwo, 21);
        EXPECT_TRUE(tp->HasForcedMateByFilteredMoves(5, 0));
    }
    {
        // The top level succeeds, but the figure-unblock rule was never in
        // play, so it answers no; the position comes back unchanged.
        TestPosition tp(mateInTwo, 21);
        const TChessboard before = *tp;
        tp.m_pContext->m_bDLFUAppliedDynamically = 0;
        EXPECT_FALSE(tp->HasForcedMateByFilteredMoves(5, 1));
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof(TChessboard)), 0);
        EXPECT_EQ(tp.m_pContext->m_bDLFUAppliedDynamically, 0);
    }
    {
        TestPosition tp(mateInTwo, 21);
        tp.m_pContext->m_bDLFUAppliedDynamically = 1;
        EXPECT_TRUE(tp->HasForcedMateByFilteredMoves(5, 1));
        EXPECT_EQ(tp.m_pContext->m_bDLFUAppliedDynamically, 1);
    }
    const char* mateInOne = "7k/8/6K1/8/8/8/8/R7";
    ASSERT_TRUE(brute_force::MatesWithin(mateInOne, 1));
    TestPosition one(mateInOne, 21);
    EXPECT_TRUE(one->HasForcedMateByFilteredMoves(5, 1));
}

TEST(StartAnalysisLookaheads, NoForcedMateWithoutMaterial) {
    const char* fen = "7k/8/8/8/8/8/8/K6B";
    ASSERT_FALSE(brute_force::MatesWithin(fen, 3));
    TestPosition tp(fen, 21);
    EXPECT_FALSE(tp->HasForcedMateByFilteredMoves(1, 0));
    TestPosition zero(fen, 21);
    EXPECT_FALSE(zero->HasForcedMateByFilteredMoves(0, 0));
}

} // namespace
