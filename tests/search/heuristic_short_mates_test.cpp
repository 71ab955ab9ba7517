// Mate tests of three and four moves under the special heuristics, and the
// Black-to-move test that every reply runs into a short mate. Their mates are
// checked by the brute-force solver.
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "register/temporary_register.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/plain_cut_off_scope.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

const char* const kPositions[] = {
    "k7/8/1K6/8/8/8/8/7R",    // mate in 1
    "7k/1p6/6K1/8/8/8/8/1R6", // mate in 2
    "7k/5K2/8/6P1/8/8/8/8",   // g6 stalemates, no mate in 3
    "7k/5K2/6P1/8/8/8/8/8",   // mate in 3 by g7
    "7k/8/8/6K1/8/8/8/R7",    // mate in 2
    "7k/8/6K1/8/8/8/8/6B1",   // a lone bishop never mates
};

TEST(HeuristicShortMates, MatesAreRealAndAgreeWithoutHeuristics) {
    for (const char* fen : kPositions) {
        SCOPED_TRACE(fen);
        const bool within3 = brute_force::MatesWithin(fen, 3);
        {
            // The closing rules of the cut-off test may make a move doubtful:
            // then "no mate", never a false mate.
            TestPosition three(fen, 5);
            if (three->IsMateInThreeUnderHeuristics()) {
                EXPECT_TRUE(within3);
            }
        }
        TPlainCutOffScope plain;
        TestPosition three(fen, 5);
        const TChessboard before = *three;
        EXPECT_EQ(three->IsMateInThreeUnderHeuristics(), within3);
        EXPECT_TRUE(SameBoard(before, *three));
        // Fewer plies bound the tests.
        TestPosition short3(fen, 3);
        EXPECT_EQ(short3->IsMateInFourUnderHeuristics(), brute_force::MatesWithin(fen, 2));
        TestPosition short1(fen, 1);
        EXPECT_EQ(short1->IsMateInThreeUnderHeuristics(), brute_force::MatesWithin(fen, 1));
    }
}

TEST(HeuristicShortMates, FourMoveTestAgreesWithBruteForce) {
    TPlainCutOffScope plain;
    // Pawn and king positions keep the naive search small.
    for (const char* fen : {"7k/5K2/6P1/8/8/8/8/8", "7k/5K2/8/6P1/8/8/8/8", "7k/8/5K2/6P1/8/8/8/8"}) {
        SCOPED_TRACE(fen);
        TestPosition four(fen, 7);
        EXPECT_EQ(four->IsMateInFourUnderHeuristics(), brute_force::MatesWithin(fen, 4));
    }
}

TEST(HeuristicShortMates, RegisterIsUsedOnlyInLongProblems) {
    TPlainCutOffScope plain;
    const char* const kKingsOnly = "7k/8/6K1/8/8/8/8/8";
    const char* const kMateInThree = "7k/5K2/6P1/8/8/8/8/8";
    {
        // Planted verdicts contradict the board: only the register can answer.
        RegisteredPosition p(kKingsOnly, 5);
        p.Plant(5, true);
        EXPECT_TRUE(p->IsMateInThreeUnderHeuristics());
        RegisteredPosition q(kMateInThree, 5);
        q.Plant(5, false);
        EXPECT_FALSE(q->IsMateInThreeUnderHeuristics());
    }
    {
        // Computed verdicts are stored with the test's depth.
        RegisteredPosition mate(kMateInThree, 5);
        EXPECT_TRUE(mate->IsMateInThreeUnderHeuristics());
        EXPECT_EQ(mate.Lookup(5), 1);
        RegisteredPosition none(kKingsOnly, 7);
        EXPECT_FALSE(none->IsMateInFourUnderHeuristics());
        EXPECT_EQ(none.Lookup(7), 0);
    }
    {
        // A problem of 9 plies neither probes nor stores.
        RegisteredPosition p(kKingsOnly, 5, 9);
        p.Plant(5, true);
        EXPECT_FALSE(p->IsMateInThreeUnderHeuristics());
        RegisteredPosition q(kMateInThree, 5, 9);
        EXPECT_TRUE(q->IsMateInThreeUnderHeuristics());
        EXPECT_EQ(q.Lookup(5), 254);
    }
    {
        // A stop aimed at this thread: the test polls no stop, but nothing
        // is stored.
        RegisteredPosition p(kMateInThree, 5);
        p.m_problem.m_nRunState = RS_STOP;
        EXPECT_TRUE(p->IsMateInThreeUnderHeuristics());
        p.m_problem.m_nRunState = RS_RUN;
        EXPECT_EQ(p.Lookup(5), 254);
    }
}

TEST(HeuristicShortMates, EveryReplyRunsIntoAShortMate) {
    TPlainCutOffScope plain;
    // Black to move after each white move of two small positions; the answer
    // must equal "every reply is mated within three more moves".
    for (const char* fen : {"7k/5K2/6P1/8/8/8/8/8", "7k/1p6/6K1/8/8/8/8/1R6"}) {
        const brute_force::Position start = brute_force::ParsePlacement(fen);
        brute_force::Solver solver;
        for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
            SCOPED_TRACE(std::string(fen) + " " + brute_force::MoveText(m));
            TestPosition tp(fen, 7);
            TChessboard* child = tp.Play(*tp, TChessMove{m.from, m.to, m.promotion, 0});
            ASSERT_NE(child, nullptr);
            // No reply at all counts as every reply lost, stalemate included.
            const brute_force::Position after = brute_force::MakeMove(start, m);
            EXPECT_EQ(child->DoAllBlackRepliesAllowQuickMate(255),
                      solver.BlackLoses(after, 4) || brute_force::LegalMoves(after).empty());
        }
    }
    // No reply at all, mated or stalemated: no reply escapes. With one ply
    // left a reply White mates at once still counts as lost.
    TestPosition mated("R6k/8/6K1/8/8/8/8/8", 6);
    EXPECT_TRUE(mated->DoAllBlackRepliesAllowQuickMate(255));
    TestPosition stalemated("7k/5K2/6P1/8/8/8/8/8", 6);
    EXPECT_TRUE(stalemated->DoAllBlackRepliesAllowQuickMate(255));
    TestPosition lastPly("7k/5K2/8/8/8/8/8/6R1", 2); // Kh7 Rh1#
    lastPly->m_shPliesLeft = 1;
    EXPECT_TRUE(lastPly->DoAllBlackRepliesAllowQuickMate(255));
}

} // namespace

// A no-mate found under a special heuristic may rest on a reply that only the
// heuristic's rules refute: it must stay under the heuristic set, never reach
// the exact table, which the plain search reads.
TEST(HeuristicShortMates, NoMateUnderHeuristicsStaysOutOfExactTable) {
    TPlainCutOffScope plain;
    const char* const kKingsOnly = "7k/8/6K1/8/8/8/8/8";
    struct Case {
        int plies;
        bool four;
    };
    for (const Case c : {Case{5, false}, Case{7, true}}) {
        SCOPED_TRACE(c.plies);
        RegisteredPosition p(kKingsOnly, c.plies);
        p->m_nSpecialHeuristics = SH_DONTLOSEANYFIGURES;
        EXPECT_FALSE(c.four ? p->IsMateInFourUnderHeuristics() : p->IsMateInThreeUnderHeuristics());
        EXPECT_EQ(p.Lookup(uint16_t(c.plies)), 254);
        // With no heuristic set the verdict is exact.
        RegisteredPosition q(kKingsOnly, c.plies);
        EXPECT_FALSE(c.four ? q->IsMateInFourUnderHeuristics() : q->IsMateInThreeUnderHeuristics());
        EXPECT_EQ(q.Lookup(uint16_t(c.plies)), 0);
    }
}
