// The short refutation probe after a black reply: when it runs, how far it
// may look, and that it never claims a refutation where White mates.
#include <gtest/gtest.h>

#include "heuristics/special_heuristics.h"
#include "precalc/global_register.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr uint16_t kUntouched = 999;

struct TBoundCase {
    const char* name;
    const char* fen;
    int atRoot, left;
    uint16_t bound; // kUntouched: the probe did not run
};

// The bound the probe chose, or kUntouched when it stayed out.
uint16_t BoundOf(TestPosition& pos, int atRoot) {
    pos->m_shPliesAtRoot = uint16_t(atRoot);
    pos->m_pContext->m_shShortProbeBound = kUntouched;
    // Whatever the probe answers (these positions hold no mate), the bound is asked.
    EXPECT_LE(pos->ProbeShortMate(), 3);
    EXPECT_EQ(pos->m_pContext->m_nMiniSearchNesting, 0); // nesting back where it was
    return pos->m_pContext->m_shShortProbeBound;
}

TEST(ShortMateProbe, BoundByProblemLengthAndPliesLeft) {
    const char* quiet = "r5k1/8/8/8/8/8/8/1K5R"; // many men do not matter here
    const TBoundCase cases[] = {
        {"six-mover never probes", quiet, 11, 9, kUntouched},
        {"too few plies left", quiet, 20, 9, kUntouched},
        {"short problem, bound 2", quiet, 14, 13, 2},
        {"c 2 from 15 plies", quiet, 15, 13, 4},
        {"deep in the tree c falls back", quiet, 21, 13, 2},
        {"first reply of a long problem", quiet, 31, 29, 8},
        {"early reply of a long problem", quiet, 31, 25, 6},
        {"later reply", quiet, 31, 17, 4},
        {"far from the root", quiet, 31, 13, 2},
        {"depth term keeps c", quiet, 41, 39, 8},
        {"depth term, not the first reply", quiet, 41, 37, 6},
        {"pawn race caps at 6", "7k/P7/8/8/8/8/p7/K7", 31, 29, 6},
        {"one racer does not cap", "7k/P7/8/8/8/8/8/K7", 31, 29, 8},
        {"eight men do not cap", "r6k/P7/8/8/8/8/p4ppp/K7", 31, 29, 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition pos(c.fen, c.left);
        EXPECT_EQ(BoundOf(pos, c.atRoot), c.bound);
    }
}

TEST(ShortMateProbe, StaysOutWhereItCannotHelp) {
    {
        SCOPED_TRACE("White mates at once");
        TestPosition pos("6k1/5ppp/8/8/8/8/8/R5K1", 15);
        EXPECT_EQ(BoundOf(pos, 20), kUntouched);
    }
    {
        SCOPED_TRACE("inside another probe");
        TestPosition pos("r5k1/8/8/8/8/8/8/1K5R", 15);
        pos->m_pContext->m_nMiniSearchNesting = 1;
        pos->m_shPliesAtRoot = 20;
        pos->m_pContext->m_shShortProbeBound = kUntouched;
        EXPECT_EQ(pos->ProbeShortMate(), 0);
        EXPECT_EQ(pos->m_pContext->m_shShortProbeBound, kUntouched);
        EXPECT_EQ(pos->m_pContext->m_nMiniSearchNesting, 1);
    }
    {
        SCOPED_TRACE("quicker-mate deepening");
        TestPosition pos("r5k1/8/8/8/8/8/8/1K5R", 15);
        pos->m_pContext->m_nDeepeningNesting = 1;
        EXPECT_EQ(BoundOf(pos, 20), kUntouched);
    }
    for (uint8_t restriction : {1, 2, 3}) {
        SCOPED_TRACE(int(restriction));
        TestPosition pos("r5k1/8/8/8/8/8/8/1K5R", 15);
        pos->m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE;
        pos->m_nMoveRestriction = restriction;
        EXPECT_EQ(BoundOf(pos, 20), restriction == 3 ? 2 : kUntouched);
    }
    {
        // Precalculated data stop the probe once they are loaded; a register
        // that is only held answers nothing yet.
        SCOPED_TRACE("precalculated data");
        TestPosition pos("r5k1/8/8/8/8/8/8/1K5R", 15);
        const uint64_t code = pos->GetPositionTypeCode();
        TGlobalRegister* const previous = g_globalRegisterSet.PeekGlobalRegister(code);
        TGlobalRegister reg;
        g_globalRegisterSet.PutRegister(code, &reg);
        EXPECT_EQ(BoundOf(pos, 20), 2);
        reg.m_bLoaded = 1;
        EXPECT_EQ(BoundOf(pos, 20), kUntouched);
        reg.m_bLoaded = 0;
        g_globalRegisterSet.PutRegister(code, previous);
    }
}

TEST(ShortMateProbe, RecentCaptureOrDefenceAnalysisChangesTheBound) {
    // Black's rook has just taken a knight: with one officer left the probe
    // keeps the wider bound far from the root.
    TestPosition taken("7k/8/8/8/3r4/8/8/K7", 13);
    taken.SetLastMove("d8", "d4", WN);
    EXPECT_EQ(BoundOf(taken, 21), 4);
    TestPosition quiet("7k/8/8/8/3r4/8/8/K7", 13);
    quiet.SetLastMove("d8", "d4");
    EXPECT_EQ(BoundOf(quiet, 21), 2);
    // A long problem: the recent capture adds 2 even far from the root.
    TestPosition far("7k/8/8/8/3r4/8/8/K7", 17);
    far.SetLastMove("d8", "d4", WB);
    EXPECT_EQ(BoundOf(far, 31), 6);

    TestPosition analysed("7k/P7/8/8/8/8/8/K7", 29);
    analysed->m_pProblem->m_bDefenceAnalysis = 1;
    EXPECT_EQ(BoundOf(analysed, 31), 4);
}

// A probe ends a black node, so it must never report a refutation where
// White has a mate within the plies left.
TEST(ShortMateProbe, NeverRefutesWhereWhiteMates) {
    const struct {
        const char* fen;
        int moves; // White mates in this many moves (checked by brute force)
    } cases[] = {
        {"k7/8/2K5/8/8/8/8/7R", 2},  // rook and king
        {"7k/5Q2/6K1/8/8/8/8/8", 1}, // mate in one: no bounded search at all
        {"6rk/6pp/8/6N1/8/8/8/1Q4K1", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_TRUE(brute_force::MatesWithin(c.fen, c.moves));
        for (int left : {11, 15}) {
            TestPosition pos(c.fen, left);
            pos->m_shPliesAtRoot = 31;
            EXPECT_EQ(pos->ProbeShortMate(), 0);
            EXPECT_EQ(pos->m_pContext->m_nMiniSearchNesting, 0);
        }
    }
}

} // namespace
