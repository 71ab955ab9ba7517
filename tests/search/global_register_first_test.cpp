// The register-first refutation search: its refutations are real (checked
// against the brute-force solver), lines reaching the budget are granted to
// White, and the registers, repetitions and stalemates give their codes.
#include <gtest/gtest.h>

#include "heuristics/special_heuristics.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/reply_services.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/plain_cut_off_scope.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct MateCase {
    const char* fen; // White to move
    int plies;
};

// Small positions, with and without a mate within the plies.
constexpr MateCase kCases[] = {
    {"7k/8/6K1/8/8/8/8/R7", 3},    // Ra8 mates at once
    {"k7/8/1K6/8/8/8/8/6Q1", 3},   // Qg8 mates at once
    {"7k/8/8/8/8/8/8/K5R1", 3},    // no mate in two
    {"k7/8/2K5/8/8/8/8/1R6", 3},   // mate in two
    {"k7/8/2K5/8/8/8/8/1R6", 5},
    {"7k/8/5K2/8/8/8/p7/6R1", 3},  // a black pawn runs; mate in three only
    {"7k/8/5K2/8/8/8/p7/6R1", 5},
    {"8/8/8/8/8/2k5/8/KQ6", 3},
    {"k7/8/8/8/8/8/8/K7", 3},      // bare kings
    {"k7/p7/8/8/8/8/8/KR6", 5},
};

TEST(GlobalRegisterFirst, RefutationsAreRealAndFullBudgetIsExact) {
    TPlainCutOffScope plain;
    for (const MateCase& c : kCases) {
        SCOPED_TRACE(std::string(c.fen) + " plies " + std::to_string(c.plies));
        const bool mate = brute_force::MatesWithin(c.fen, (c.plies + 1) / 2);
        for (int budget = 1; budget <= c.plies; ++budget) {
            TestPosition pos(c.fen, c.plies);
            const uint8_t code = pos->FindMateGlobalRegisterFirstWhite(uint16_t(budget));
            EXPECT_LE(code, 2) << "budget " << budget;
            // A refutation claims that White has no mate.
            if (code != 0) {
                EXPECT_FALSE(mate) << "budget " << budget << " code " << int(code);
            }
            // With the whole plies as budget nothing is granted.
            if (budget == c.plies) {
                EXPECT_EQ(code != 0, !mate);
            }
        }
    }
}

TEST(GlobalRegisterFirst, ShortestRangeStopsAtTheFirstRefutation) {
    TPlainCutOffScope plain;
    // No mate in two: the budget of the plies refutes; a mate needs none.
    TestPosition quiet("7k/8/8/8/8/8/8/K5R1", 3);
    EXPECT_EQ(reply_services::FindShortestMateInRange(*quiet, 2, 4, false), 2);
    EXPECT_EQ(quiet->m_pContext->m_nMiniSearchNesting, 0);
    TestPosition mate("k7/8/2K5/8/8/8/8/1R6", 3);
    EXPECT_EQ(reply_services::FindShortestMateInRange(*mate, 2, 4, false), 0);
}

TEST(GlobalRegisterFirst, BlackNodeEnds) {
    TPlainCutOffScope plain;
    const struct {
        const char* fen; // Black to move
        int plies;
        uint16_t budget;
        uint8_t expected;
    } cases[] = {
        {"k7/2Q5/1K6/8/8/8/8/8", 2, 2, 2}, // stalemate
        {"k7/2Q5/1K6/8/8/8/8/8", 2, 1, 2},
        {"k7/1Q6/1K6/8/8/8/8/8", 2, 2, 0}, // mate
        // Budget spent: the line is granted although White cannot mate.
        {"7k/8/8/8/8/8/8/K5R1", 4, 1, 0},
        {"7k/8/8/8/8/8/8/K5R1", 4, 4, 2},
        // No plies left and not mated.
        {"7k/8/8/8/8/8/8/K5R1", 0, 3, 2},
        // Budget spent, but the reply Ra1 mates White: the cut-off test proves
        // the refutation, which is not merely doubtful.
        {"r6k/8/8/8/8/8/6PP/7K", 2, 1, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " budget " + std::to_string(c.budget));
        TestPosition pos(c.fen, c.plies);
        EXPECT_EQ(pos->FindMateGlobalRegisterFirstBlack(c.budget), c.expected);
        EXPECT_EQ(pos->m_pContext->m_shRefutationBudget, c.budget);
    }
}

TEST(GlobalRegisterFirst, BeyondThePliesLeftNothingIsGranted) {
    TPlainCutOffScope plain;
    // A budget above the plies left: no line may mate after the last ply.
    TestPosition pos("k7/8/2K5/8/8/8/8/1R6", 1);
    EXPECT_EQ(pos->FindMateGlobalRegisterFirstWhite(9), 2);
    TestPosition one("7k/8/6K1/8/8/8/8/R7", 1);
    EXPECT_EQ(one->FindMateGlobalRegisterFirstWhite(9), 0);
}

TEST(GlobalRegisterFirst, ForcedMateCandidatesRefuteOnlyDoubtfully) {
    TPlainCutOffScope plain;
    // No mate in two; the candidates of the forced-mate heuristic are not
    // all of White's moves, so the refutation stays doubtful.
    const char* fens[] = {"7k/8/8/8/8/8/8/K5R1", "7k/8/5K2/8/8/8/p7/6R1"};
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TestPosition pos(fen, 3);
        pos->m_nSpecialHeuristics |= SH_FINDFORCEDMATE;
        pos->m_pContext->m_nFFMKind = 0;
        EXPECT_EQ(pos->FindMateGlobalRegisterFirstWhite(3), 1);
    }
}

TEST(GlobalRegisterFirst, ReplyRefutingAtOnceEndsTheBlackNode) {
    TPlainCutOffScope plain;
    // The bare black king stops the lone rook pawn: the make-move refutes at once,
    // even where the spent budget would otherwise grant the line.
    for (const bool verdicts : {false, true}) {
        SCOPED_TRACE(verdicts);
        TestPosition pos("8/8/8/1k6/8/8/P7/7K", 4);
        if (verdicts) pos->m_shSearchFlags |= SF_BARE_BLACK_KING;
        EXPECT_EQ(pos->FindMateGlobalRegisterFirstBlack(1), verdicts ? 2 : 0);
    }
}

TEST(GlobalRegisterFirst, RepetitionFourPliesUpIsReported) {
    TPlainCutOffScope plain;
    // Ra1-a2 Kh8-g8 Ra2-a1: Black's Kg8-h8 repeats the start, 4 plies up.
    TestPosition pos("7k/8/8/8/8/8/8/R3K3", 5);
    pos.m_problem.m_shSearchPlies = 5;
    TChessboard* a = pos.Play(*pos, Mv("a1", "a2"));
    ASSERT_NE(a, nullptr);
    TChessboard* b = pos.Play(*a, Mv("h8", "g8"));
    ASSERT_NE(b, nullptr);
    TChessboard* c = pos.Play(*b, Mv("a2", "a1"));
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->m_shPliesLeft, 2);
    EXPECT_EQ(c->FindMateGlobalRegisterFirstBlack(1), 3);
    EXPECT_EQ(pos->m_pContext->m_aStopPly[2], 5);
}

TEST(GlobalRegisterFirst, TemporaryRegisterAnswersFirst) {
    TPlainCutOffScope plain;
    // White has no move at all: refuted at once unless the register knows better.
    const char* fen = "7k/8/8/8/8/1q6/8/K7";
    const struct {
        int entry; // -1 none, else the exact verdict stored
        uint8_t expected;
    } cases[] = {{-1, 2}, {1, 0}, {0, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        TestPosition pos(fen, 11);
        pos.m_problem.m_tempRegister.Resize(0x400, false);
        if (c.entry >= 0) {
            TMoveRestrictionKeyMarker marker(*pos);
            pos.m_problem.m_tempRegister.Insert(11, *pos, c.entry == 1);
        }
        EXPECT_EQ(pos->FindMateGlobalRegisterFirstWhite(4), c.expected);
    }
}

} // namespace
