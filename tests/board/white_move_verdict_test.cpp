// The look-aheads of the verdict on a White candidate, on the position
// after White's move (Black to move).
#include <gtest/gtest.h>

#include "search/move_analysis.h"
#include "support/registered_position.h"

using testing_support::SearchRoot;
using testing_support::Sq;

TEST(WhiteMoveVerdict, CaptureOfTheMovedPiece) {
    struct Case {
        const char* fen;
        int expected;
    };
    const Case cases[] = {
        {"4k3/3Nr3/8/8/8/8/8/4R1K1", 2}, // the rook is pinned: the capture is refused
        {"4k3/3Nr3/8/8/8/8/8/R5K1", 0},  // Rxd7 leaves White without a check
    };
    for (const Case& c : cases) {
        SearchRoot p(c.fen, 6);
        EXPECT_EQ(p->EvaluateBlackCaptureOfMovedPiece(Sq("d7"), Sq("e7")), c.expected) << c.fen;
    }
}

TEST(WhiteMoveVerdict, NoBlackCaptureMeansEveryCaptureIsAnswered) {
    SearchRoot p("7k/8/8/8/8/8/8/K6R", 6);
    EXPECT_TRUE(p->DoAllBlackCapturesAllowSafeCheck(Sq("a4")));
}

TEST(WhiteMoveVerdict, RecaptureNeedsAtMostOneMobileBlackOfficer) {
    struct Case {
        const char* fen;
        bool decisive;
    };
    // Nothing of Black's reaches d4; the count of mobile knights decides.
    const Case cases[] = {
        {"k7/8/8/7n/8/8/8/R1BQK2R", true},
        {"k7/8/7n/7n/8/8/8/R1BQK2R", false},
    };
    for (const Case& c : cases) {
        SearchRoot p(c.fen, 6);
        EXPECT_EQ(p->CanWhiteRecaptureDecisively(Sq("d4")), c.decisive) << c.fen;
    }
}

TEST(WhiteMoveVerdict, QuietMoveLosesNothing) {
    // Far from the black king and attacked by nothing: no verdict is set.
    SearchRoot p("7k/6pp/8/8/8/8/8/K6R", 7);
    TChessboard& child = p.m_pContext->m_aBoardStack[7];
    TChessMove move = testing_support::Mv("h1", "e1");
    child = *p;
    child.m_pParent = &*p;
    ASSERT_TRUE(child.MakeWhiteMove(move));
    TWhiteMoveAnalysis rec;
    rec.Prepare(testing_support::Mv("h1", "e1"));
    p->AnalyseWhiteMoveForFilter(rec, child);
    EXPECT_EQ(rec.m_bMaterialLoss, 0);
    EXPECT_EQ(rec.m_bSacrificeAccepted, 0);
}

TEST(WhiteMoveVerdict, CounterChancesOfThePlayedMove) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        int materialLoss;
        int counterChance;
        const char* why;
        uint8_t promotion = 0;
    };
    const Case cases[] = {
        {"7k/6r1/8/8/q7/2R5/3Q3K/Br1bR3", "c3", "c7", 0, 1,
         "the rook opens the a1 bishop's pin on the lone black attacker, Black's only officer near its king"},
        {"7k/8/8/4p1p1/8/8/6N1/BK2R3", "g2", "f4", 0, 1,
         "the left pawn is pinned, the right one takes; the rook below the left pawn's file answers"},
        // A new queen far from the black king with one direct attacker and one
        // behind it: a counter chance only when the attacker is nearer to the
        // king (in taxicab distance) than the queen.
        {"K7/3P4/5b2/6q1/8/8/7k/8", "d7", "d8", 1, 1, "the bishop on f6 is nearer to h2 than d8", PK_QUEEN},
        {"7K/3P4/1b6/q7/8/8/7k/8", "d7", "d8", 1, 0, "the bishop on b6 is as far from h2 as d8", PK_QUEEN},
    };
    for (const Case& c : cases) {
        SearchRoot p(c.fen, 7);
        TChessboard& child = p.m_pContext->m_aBoardStack[7];
        child = *p;
        child.m_pParent = &*p;
        TChessMove move = testing_support::Mv(c.from, c.to, c.promotion);
        ASSERT_TRUE(child.MakeWhiteMove(move)) << c.fen;
        TWhiteMoveAnalysis rec;
        rec.Prepare(testing_support::Mv(c.from, c.to, c.promotion));
        p->AnalyseWhiteMoveForFilter(rec, child);
        EXPECT_EQ(rec.m_bMaterialLoss, c.materialLoss) << c.why;
        EXPECT_EQ(rec.m_bSacrificeAccepted, c.counterChance) << c.why;
    }
}

// A capture on the 2nd rank next to the black king: whether nothing of
// White's stands below the square, and below the black pawn beside it, is
// judged before the move. Here Rxd2 only then pins the c2 bishop (below the
// c3 pawn), which must not spoil the blockade found before it.
TEST(WhiteMoveVerdict, BlockadeBelowTheCaptureIsJudgedBeforeTheMove) {
    SearchRoot p("8/8/7B/3R3N/7Q/2p5/1kbn4/4K3", 7);
    TChessboard& child = p.m_pContext->m_aBoardStack[7];
    child = *p;
    child.m_pParent = &*p;
    TChessMove move = testing_support::Mv("d5", "d2");
    ASSERT_TRUE(child.MakeWhiteMove(move));
    TWhiteMoveAnalysis rec;
    rec.Prepare(testing_support::Mv("d5", "d2"));
    rec.m_bNodeKingFlag = 1; // no safe-check look-ahead: the blockade alone decides
    p->AnalyseWhiteMoveForFilter(rec, child);
    EXPECT_EQ(rec.m_bMaterialLoss, 0);
    EXPECT_EQ(rec.m_bSacrificeAccepted, 1);
}
