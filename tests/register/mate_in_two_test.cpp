#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

TEST(MateInTwo, ShortSearchTable) {
    const struct {
        const char* fen;
        int plies;
        bool mates;
        const char* why;
    } cases[] = {
        {"7k/1p6/6K1/8/8/8/8/1R6", 3, true, "Rc1 and Rc8 mate whatever Black plays"},
        {"7k/1p6/6K1/8/8/8/8/1R6", 5, true, "more plies still look two moves deep"},
        {"7k/1p6/6K1/8/8/8/8/1R6", 1, false, "no mate in one"},
        {"7k/1p6/5K2/8/8/8/8/1R6", 3, true, "Kf7 and Rh1 mate"},
        {"k7/8/1K6/8/8/8/8/7R", 1, true, "Rh8 mates at once"},
        {"k7/8/1K6/8/8/8/8/7R", 3, true, "a mate in one is a mate in two"},
        {"7k/5K2/8/6P1/8/8/8/8", 3, false, "g6 leaves Black without moves but not in check"},
        {"7k/8/8/8/8/8/8/K5N1", 3, false, "a lone knight cannot mate"},
        {"7k/8/6K1/8/8/8/8/8", 3, false, "kings only"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        TChessboard before = *tp;
        EXPECT_EQ(tp->IsMateInTwo(), c.mates) << c.fen << " plies " << c.plies << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*tp), sizeof(before)))
            << "the position is left as it was";
    }
}

TEST(MateInTwo, WhiteInCheckAnswersWithEvasions) {
    // Rxe8 takes the checker and mates on the back rank.
    TestPosition mate("1R2r2k/6pp/8/8/8/8/8/4K3", 1);
    ASSERT_EQ(mate->m_nWhiteChecker, Sq("e8"));
    EXPECT_TRUE(mate->IsMateInTwo());

    // Without the g7 pawn the king escapes to g7.
    TestPosition escape("1R2r2k/7p/8/8/8/8/8/4K3", 1);
    ASSERT_EQ(escape->m_nWhiteChecker, Sq("e8"));
    EXPECT_FALSE(escape->IsMateInTwo());
}

// The searches try first the reply that refuted the previous candidate; the
// answers must stay those of every reply in turn. Defences that refute many
// candidates stand late in square order here (the h-file and the eighth rank).
TEST(MateInTwo, AnswersAgreeWithBruteForceWhateverReplyRefutes) {
    const char* const fens[] = {
        "6k1/5ppp/8/8/8/8/5PPP/3R2K1",  // back rank: Rd8 mates at once
        "6k1/5pp1/7p/8/8/8/5PPP/3R2K1", // h6 gives the king air: no mate in two
        "r5k1/5ppp/8/8/8/8/5PPP/3RR1K1", // the a8 rook takes every check
        "r5k1/5pp1/7p/8/8/8/5PPP/3RR1K1",
        "7k/1p6/6K1/8/8/8/8/1R6",          // Rc1 and Rc8
        "7k/6p1/6K1/8/8/8/8/1R6",
        "k7/p7/1p6/8/8/8/5Q2/4K2R",
        "4k3/8/4K3/8/8/8/8/R6r",          // the h1 rook takes or checks
        "2k5/8/2K5/8/8/8/1R6/7q",
        // 1.Rfe7+ Kd8 2.Rd7+ leaves two replies: Ke8, which refuted an
        // earlier second move and is now mated by Re7, and Kc8, which escapes.
        "r3k1K1/5RR1/5r2/8/8/8/8/8",
    };
    for (const char* fen : fens) {
        const bool expected = brute_force::MatesWithin(fen, 2);
        TestPosition plain(fen, 3);
        EXPECT_EQ(plain->IsMateInTwo(), expected) << fen;
        TestPosition stored(fen, 3);
        EXPECT_EQ(stored->FindMateInTwoAndStore(), expected) << fen;
        // The narrower three-move searches claim only real mates.
        TestPosition checks(fen, 5);
        TestPosition forcing(fen, 5);
        const bool byChecks = checks->IsMateInThreeByChecks();
        const bool byForcing = forcing->FindMateInThreeByForcingMovesAndStore();
        if (byChecks || byForcing) {
            EXPECT_TRUE(brute_force::MatesWithin(fen, 3)) << fen;
        }
        if (expected) {
            EXPECT_TRUE(byChecks && byForcing) << fen << ": a mate in two is found by both";
        }
    }
}
