// The queen-check rule of the start position and the bishop pocket walk.
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/test_position.h"

using testing_support::TestPosition;

TEST(QueenCheckRule, SettledWithoutSearch) {
    const struct {
        const char* fen;
        int plies;
        int expected;
        const char* why;
    } cases[] = {
        {"7k/8/8/8/8/8/8/R3K3", 21, 0, "Black has no queen"},
        {"q6k/8/8/8/8/8/8/R3K3", 15, 1, "16 plies or fewer"},
        {"qr5k/8/8/8/8/8/8/QQQQK3", 21, 0, "Black's material is hopeless"},
        {"q7/8/8/4k3/8/8/8/R3K3", 21, 1, "two flights or more"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(tp->TestDontLetBlackQueenCheckTwice(), c.expected) << c.fen << ": " << c.why;
    }
}

TEST(QueenCheckRule, SubSearchKeepsTheProblemRegister) {
    // White is stalemated: the private search finds no mate, so the rule stays.
    TestPosition tp("1r5k/6q1/5N2/8/8/p7/P7/K7", 17);
    tp.m_problem.m_tempRegister.Resize(0x4000, false);
    tp.m_problem.m_tempRegister.Insert(9, *tp, true);
    const uint32_t before = tp.m_problem.m_tempRegister.GetElementCount();
    const TChessboard* root = tp.m_pContext->m_pRootBoard;
    const uint8_t strict = tp.m_pContext->m_bStrictKingOnEdge;
    EXPECT_EQ(tp->TestDontLetBlackQueenCheckTwice(), 1);
    EXPECT_EQ(tp.m_problem.m_tempRegister.GetElementCount(), before);
    EXPECT_EQ(tp.m_pContext->m_pRootBoard, root);
    EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, strict);
    tp.m_problem.m_bReachedPositionSearch = 1;
    EXPECT_EQ(tp->TestDontLetBlackQueenCheckTwice(), 1) << "no sub-search for a reached position";
}

TEST(QueenCheckRule, SubSearchThatFindsTheMateDropsTheRule) {
    // One flight (g8), the queen on the white king's diagonal behind f2, the
    // f7 rook near the king: only the sub-search decides, and Rf8 mates.
    TestPosition tp("7k/q4Rpp/8/8/8/8/5P2/6K1", 17);
    const TChessboard* root = tp.m_pContext->m_pRootBoard;
    EXPECT_EQ(tp->TestDontLetBlackQueenCheckTwice(), 0);
    EXPECT_EQ(tp.m_pContext->m_pRootBoard, root);
}

TEST(QueenCheckRule, NoMateIsStoredDoubtfulUnlessAStopAimsAtTheThread) {
    // Bare kings: no mate; the node stores its position as doubtful, also
    // while a hand-over is asked, but not under a stop.
    const struct {
        uint8_t state;
        uint32_t stored;
    } cases[] = {{RS_RUN, 1}, {RS_HAND_OVER, 1}, {RS_STOP, 0}};
    // A register budget, so that doubtful entries are kept.
    const uint32_t savedBudget = TempRegisterLimitMiB.load();
    TempRegisterLimitMiB.store(64);
    for (const auto& c : cases) {
        TestPosition tp("k7/8/8/8/8/8/8/4K3", 5);
        tp->m_shPliesAtRoot = 11;
        tp.m_problem.m_tempRegister.Resize(0x4000, false);
        tp.m_problem.m_tempRegister.SetMemoryLimit();
        const uint32_t before = tp.m_problem.m_tempRegister.GetElementCount();
        tp.m_problem.m_nStopTargetId = int16_t(tp.m_pContext->m_nThreadId);
        tp.m_problem.m_nRunState = c.state;
        EXPECT_EQ(tp->FindMateIgnoringRepeatedQueenChecks(), 0) << int(c.state);
        EXPECT_EQ(tp.m_problem.m_tempRegister.GetElementCount(), before + c.stored) << int(c.state);
    }
    TempRegisterLimitMiB.store(savedBudget);
}

// Ke1 and Rh1 on their squares: with the right, 0-0 mates (Rf1 and Kg1 take
// f2 and g2); Rf1 alone lets the king out to g2. Reached by Kf1-e1, the
// position has no right and no mate; its no-mate is kept out of the
// register, whose key holds only the squares, so the twin with the right,
// searched next, finds its mate.
TEST(QueenCheckRule, NoMateOfAPositionThatLostItsCastlingIsNotReadForOneThatHasIt) {
    const uint32_t savedBudget = TempRegisterLimitMiB.load();
    TempRegisterLimitMiB.store(64);
    TestPosition tp("8/8/8/8/4ppp1/4pkp1/8/2N1K2R", 3);
    tp->m_shPliesAtRoot = 11;
    tp.m_problem.m_tempRegister.Resize(0x4000, false);
    tp.m_problem.m_tempRegister.SetMemoryLimit();
    tp.SetLastMove("f1", "e1");
    EXPECT_EQ(tp->FindMateIgnoringRepeatedQueenChecks(), 0);

    tp->m_pParent = nullptr;
    tp->m_move = TChessMove{0, 0, 0, 0};
    tp.m_pContext->m_pRootBoard = &*tp;
    EXPECT_EQ(tp->FindMateIgnoringRepeatedQueenChecks(), 1);
    TempRegisterLimitMiB.store(savedBudget);
}

// Inside quicker-mate deepening the sub-search stores its mates deeper by
// twice the extra moves, whether or not a mate beyond the iteration was read:
// such an entry does not answer for the plies searched.
TEST(QueenCheckRule, DeepeningDeepensTheStoredMate) {
    const uint32_t savedBudget = TempRegisterLimitMiB.load();
    TempRegisterLimitMiB.store(64);
    const struct {
        const char* why;
        uint8_t nesting;
        uint8_t lookup; // the register's answer for the three plies afterwards
    } cases[] = {
        {"a mate stored in deepening is one of five plies", 1, 254},
        {"outside deepening it is one of three plies", 0, 1},
    };
    for (const auto& c : cases) {
        TestPosition tp("k7/8/1K6/8/8/8/8/7R", 3);
        tp->m_shPliesAtRoot = 11;
        TAggregatedTemporaryChessboardRegister& reg = tp.m_problem.m_tempRegister;
        reg.Resize(0x4000, false);
        reg.SetMemoryLimit();
        tp.m_pContext->m_nDeepeningNesting = c.nesting;
        tp.m_pContext->m_shDeepeningExtraMoves = 1;
        tp.m_pContext->m_bMateBeyondIteration = 0;
        EXPECT_EQ(tp->FindMateIgnoringRepeatedQueenChecks(), 1) << c.why;
        tp.m_pContext->m_nDeepeningNesting = 0;
        EXPECT_EQ(reg.Lookup(3, *tp, tp->m_nSpecialHeuristics, tp->m_nHeuristicStateWord), c.lookup) << c.why;
        EXPECT_EQ(reg.Lookup(5, *tp, tp->m_nSpecialHeuristics, tp->m_nHeuristicStateWord), 1) << c.why;
    }
    TempRegisterLimitMiB.store(savedBudget);
}
