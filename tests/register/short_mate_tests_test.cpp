#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

const char* const kRookMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6"; // 1.Rc1 or 1.Kf7 mates in two; no check does
const char* const kMateInOne = "k7/8/1K6/8/8/8/8/7R";     // 1.Rh8 mate
const char* const kKingsOnly = "7k/8/6K1/8/8/8/8/8";
const char* const kStalemateTrap = "7k/5K2/8/6P1/8/8/8/8"; // 1.g6 stalemates

} // namespace

TEST(ShortMateTests, MateInTwoSearchesOnceAndStoresWithThreePlies) {
    const struct {
        const char* fen;
        bool mates;
    } cases[] = {
        {kRookMateInTwo, true},
        {"7k/1p6/5K2/8/8/8/8/1R6", true}, // 1.Kf7 and 2.Rh1 mate
        {kMateInOne, true},
        {kStalemateTrap, false},
        {"7k/8/8/8/8/8/8/K5N1", false},
        {"7k/1Q6/8/8/2N5/8/2K5/8", false}, // 1.Qf7 stalemates; 1.Qg7+ Kxg7 leaves a lone knight
    };
    for (const auto& c : cases) {
        RegisteredPosition p(c.fen, 3);
        const TChessboard before = *p;
        ASSERT_EQ(p.Lookup(3), 254) << c.fen;
        EXPECT_EQ(p->IsMateInTwo(), c.mates) << c.fen;
        EXPECT_TRUE(SameBoard(before, *p)) << c.fen;
        // Stored with the fixed depth 3: a mate holds for more plies, a no
        // mate says nothing about 5.
        EXPECT_EQ(p.Lookup(3), c.mates ? 1 : 0) << c.fen;
        EXPECT_EQ(p.Lookup(5), c.mates ? 1 : 254) << c.fen;
        EXPECT_EQ(p->IsMateInTwo(), c.mates) << c.fen << " (from the register)";
    }
}

TEST(ShortMateTests, StoredVerdictsAnswerWithoutSearch) {
    // Planted verdicts contradict the board, so only the register can give
    // these answers.
    {
        RegisteredPosition p(kKingsOnly, 3);
        p.Plant(3, true);
        EXPECT_TRUE(p->IsMateInTwo());
        EXPECT_TRUE(p->IsMateInTwoByCheck()) << "a stored mate within 3 plies";
        EXPECT_TRUE(p->IsKnownMateInRegister());
        p->m_shPliesLeft = 7;
        EXPECT_TRUE(p->IsMateInTwo()) << "any plies left of 3 or more are answered from the table";
        EXPECT_TRUE(p->IsMateInThreeByChecks());
    }
    {
        RegisteredPosition p(kMateInOne, 3);
        p.Plant(3, false);
        EXPECT_FALSE(p->IsMateInTwo());
        EXPECT_FALSE(p->IsMateInThreeByChecks()) << "no mate within 3 plies known, 3 plies left";
    }
    {
        // A mate known only within 5 plies is no mate in two, but is one in three.
        RegisteredPosition p(kKingsOnly, 5);
        p.Plant(5, true);
        EXPECT_TRUE(p->IsMateInThreeByChecks());
        EXPECT_TRUE(p->IsMateInThreeByChecksNearKing());
        EXPECT_FALSE(p->IsMateInTwo());
        EXPECT_EQ(p.Lookup(5), 1) << "the failed search stored no mate within 3 plies beside it";
        EXPECT_EQ(p.Lookup(3), 0);
    }
}

TEST(ShortMateTests, ConditionsThatSwitchProbeAndStoreOff) {
    // In a problem of 9 plies nothing is probed or stored.
    {
        RegisteredPosition p(kKingsOnly, 3, 9);
        p.Plant(3, true);
        EXPECT_FALSE(p->IsMateInTwo());
        RegisteredPosition q(kMateInOne, 3, 9);
        EXPECT_TRUE(q->IsMateInTwo());
        EXPECT_EQ(q.Lookup(3), 254);
    }
    // Requests and flags that forbid stores (the search still answers).
    const struct {
        const char* what;
        void (*setUp)(RegisteredPosition&);
        bool stores;
    } cases[] = {
        {"plain", [](RegisteredPosition&) {}, true},
        {"no register store", [](RegisteredPosition& p) { p.m_pContext->m_bNoRegisterStore = 1; }, false},
        {"pause leaving the move", [](RegisteredPosition& p) { p.m_pContext->m_nPauseRequest = 2; }, false},
        {"plain pause", [](RegisteredPosition& p) { p.m_pContext->m_nPauseRequest = 1; }, true},
        {"stop for all", [](RegisteredPosition& p) { p.m_problem.SetRunState(RS_STOP, -1); }, false},
        {"hand-over to this thread",
         [](RegisteredPosition& p) {
             p.m_pContext->m_nThreadId = 3;
             p.m_problem.SetRunState(RS_HAND_OVER, 3);
         },
         false},
        {"stop for another thread",
         [](RegisteredPosition& p) {
             p.m_pContext->m_nThreadId = 3;
             p.m_problem.SetRunState(RS_STOP, 4);
         },
         true},
    };
    for (const auto& c : cases) {
        RegisteredPosition p(kRookMateInTwo, 3);
        c.setUp(p);
        EXPECT_TRUE(p->IsMateInTwo()) << c.what;
        EXPECT_EQ(p.Lookup(3), c.stores ? 1 : 254) << c.what;
    }
}

TEST(ShortMateTests, EnPassantPositionIsNeitherProbedNorStored) {
    // Black has just played d7-d5 beside the e5 pawn: the squares do not tell
    // whether exd6 is possible, so the key is not used.
    const char* fen = "7k/1p6/6K1/3pP3/8/8/8/1R6";
    {
        RegisteredPosition p(fen, 3);
        p.SetLastMove("d7", "d5");
        p.Plant(3, false);
        EXPECT_TRUE(p->IsMateInTwo()) << "the planted no mate is not read";
        RegisteredPosition q(fen, 3);
        q.SetLastMove("d7", "d5");
        EXPECT_TRUE(q->IsMateInTwo());
        EXPECT_EQ(q.Lookup(3), 254);
    }
    {
        // The same squares reached by a single step are keyed as usual.
        RegisteredPosition p(fen, 3);
        p.SetLastMove("d6", "d5");
        EXPECT_TRUE(p->IsMateInTwo());
        EXPECT_EQ(p.Lookup(3), 1);
    }
}

TEST(ShortMateTests, EntriesOfHeuristicSubRegistersProveNoMate) {
    RegisteredPosition p(kKingsOnly, 3);
    // A mate found under some heuristic set lives in its sub-register only.
    p.Register().InsertDoubtfulVerdict(3, *p, SH_SAVEQUEEN_ROOK, 7, false);
    EXPECT_FALSE(p->IsKnownMateInRegister());
    EXPECT_FALSE(p->IsMateInTwo());
    EXPECT_EQ(p.Lookup(3), 0) << "the search's own verdict went into the exact table";
}

TEST(ShortMateTests, MateInTwoByCheck) {
    {
        // Only quiet moves (1.Rc1, 1.Kf7) mate in two: the test fails and stores nothing.
        RegisteredPosition p(kRookMateInTwo, 3);
        EXPECT_FALSE(p->IsMateInTwoByCheck());
        EXPECT_EQ(p.Lookup(3), 254);
        EXPECT_TRUE(p->IsMateInTwo());
    }
    {
        RegisteredPosition p(kMateInOne, 3);
        EXPECT_TRUE(p->IsMateInTwoByCheck());
        EXPECT_EQ(p.Lookup(3), 1);
    }
}

TEST(ShortMateTests, ShortTestsWithFewerPliesOnlyMateAtOnce) {
    const struct {
        const char* fen;
        bool mates;
    } cases[] = {
        {kMateInOne, true},
        {kRookMateInTwo, false},
        {kStalemateTrap, false},
    };
    for (const auto& c : cases) {
        RegisteredPosition p(c.fen, 1);
        EXPECT_EQ(p->IsMateInTwo(), c.mates) << c.fen;
        EXPECT_EQ(p->IsMateInThreeByChecks(), c.mates) << c.fen;
        EXPECT_EQ(p.Lookup(3), 254) << c.fen << ": nothing stored with one ply left";
    }
}

TEST(ShortMateTests, MateInThreeByChecks) {
    // No mate in two, but a mate in three in which some reply is met by a
    // check that leaves at most two evasions (checked by a full-width search).
    const char* ladder = "8/8/R4K2/1Q6/8/6k1/8/8";
    {
        RegisteredPosition p(ladder, 5);
        const TChessboard before = *p;
        EXPECT_FALSE(p->IsMateInTwo());
        EXPECT_TRUE(p->IsMateInThreeByChecks());
        EXPECT_TRUE(SameBoard(before, *p));
        EXPECT_EQ(p.Lookup(5), 1) << "a three-mover is stored with 5 plies";
        EXPECT_EQ(p.Lookup(3), 0) << "the mate-in-two test stored its no mate";
    }
    {
        RegisteredPosition p(ladder, 5);
        EXPECT_TRUE(p->IsMateInThreeByChecksNearKing());
        EXPECT_EQ(p.Lookup(5), 1);
    }
    {
        // A mate in two is stored with 3 plies.
        RegisteredPosition p(kRookMateInTwo, 5);
        EXPECT_TRUE(p->IsMateInThreeByChecks());
        EXPECT_EQ(p.Lookup(3), 1);
    }
    {
        // The near-king test tries checks, king moves to distance two and
        // captures of black officers near the king: no check mates here, but
        // the king move 1.Kf7 does (1...Kh7 2.Rh1#, 1...b5 2.Rh1#).
        RegisteredPosition p(kRookMateInTwo, 5);
        EXPECT_TRUE(p->IsMateInThreeByChecksNearKing());
        EXPECT_EQ(p.Lookup(3), 1);
    }
    {
        // Failure: the full test stores no mate within 3 plies, the near-king
        // test stores nothing.
        RegisteredPosition p(kKingsOnly, 5);
        EXPECT_FALSE(p->IsMateInThreeByChecksNearKing());
        EXPECT_EQ(p.Lookup(3), 254);
        EXPECT_FALSE(p->IsMateInThreeByChecks());
        EXPECT_EQ(p.Lookup(3), 0);
        EXPECT_EQ(p.Lookup(5), 254);
    }
}

TEST(ShortMateTests, AllBlackRepliesMatedByRegisters) {
    // Black to move with 4 plies left: the replies Kg8, Kg7 and Kh7 are not
    // mated in two, so they are covered only by what the register knows.
    const char* bare = "7k/8/8/8/8/8/8/K1Q5";
    const char* replies[] = {"6k1/8/8/8/8/8/8/K1Q5", "8/6k1/8/8/8/8/8/K1Q5", "8/7k/8/8/8/8/8/K1Q5"};
    {
        RegisteredPosition p(bare, 4);
        for (const char* r : replies) p.PlantFen(r, 3, true);
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(0), 1);
    }
    {
        RegisteredPosition p(bare, 4);
        p.PlantFen(replies[0], 3, true);
        p.PlantFen(replies[1], 3, true);
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(0), 255) << "one reply is covered by nothing";
        EXPECT_EQ(p.LookupFen(replies[2], 3), 0) << "its short test stored its no mate";
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(0), 0) << "which the next call reads";
    }
    {
        RegisteredPosition p(bare, 4);
        p.PlantFen(replies[1], 3, false);
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(0), 0);
    }
    {
        // A doubtful result of another heuristic set is not read as no mate.
        RegisteredPosition p(bare, 4);
        for (const char* r : replies) {
            p.PlantFen(r, 3, true);
            p.Register().InsertDoubtful(3, p.Squares(r), SH_SAVEQUEEN_ROOK, 1);
        }
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(0), 1);
    }
    {
        // Every reply mated in one by the short test: 1...Kg8, b6 or b5 2.Rc8.
        RegisteredPosition p("7k/1p6/6K1/8/8/8/8/2R5", 4);
        const TChessboard before = *p;
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(0), 1);
        EXPECT_TRUE(SameBoard(before, *p));
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(1), 255) << "a bound of 1 runs no short test";
    }
    const struct {
        const char* fen;
        uint8_t expected;
    } ends[] = {
        {"7k/6Q1/6K1/8/8/8/8/8", 1}, // checkmated
        {"7k/5Q2/6K1/8/8/8/8/8", 0}, // stalemated
    };
    for (const auto& e : ends) {
        RegisteredPosition p(e.fen, 4);
        EXPECT_EQ(p->AreAllBlackRepliesMatedByRegisters(0), e.expected) << e.fen;
    }
}

TEST(ShortMateTests, KeptMatePositionsSurviveAClear) {
    RegisteredPosition p(kKingsOnly, 3);
    TChessProblem& problem = p.m_problem;
    const TChessboard other = p.Squares(kStalemateTrap);
    problem.KeepMatePosition(*p, 3);
    problem.KeepMatePosition(*p, 3);
    EXPECT_EQ(problem.m_keptMatePositions.size(), 1u) << "the same pair is kept once";
    problem.KeepMatePosition(*p, 5);
    problem.KeepMatePosition(other, 7);
    EXPECT_EQ(problem.m_keptMatePositions.size(), 3u) << "other plies are another pair";

    p.Register().Clear(0, true);
    p.Register().Resize(0x4000, false);
    ASSERT_EQ(p.Lookup(3), 254);
    TChessboard scratch = *p;
    FillSquares(scratch, "8/8/8/8/8/8/8/K6k");
    const TChessboard before = scratch;
    problem.RestoreKeptMatePositions(scratch);
    EXPECT_TRUE(SameBoard(before, scratch));
    EXPECT_EQ(p.Lookup(3), 1);
    EXPECT_EQ(p.LookupFen(kStalemateTrap, 7), 1);
    EXPECT_EQ(p.LookupFen(kStalemateTrap, 5), 254);
    EXPECT_TRUE(p->IsMateInTwo()) << "the restored mate answers the test";
}
