// The material rules of the start-position analysis and the set-up decisions
// that use the forced-promotion test: each row a position, the rules run on
// it, and the heuristics and parameters they leave.
#include <gtest/gtest.h>

#include <cstring>

#include "heuristics/heuristic_analysis.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Runs the material rules on a fresh position with the start values the
// analysis would have left.
struct RuleRun {
    TestPosition tp;
    // Sets by hand the fields that the rules read or change, has the root measured into a run
    // record, then applies the rules to that record. By the time a test looks, everything has run,
    // so it only reads the board and the context.
    RuleRun(const char* fen, int plies, uint8_t mobileBlackPieces = 1) : tp(fen, plies) {
        TSearchContext& c = *tp->m_pContext;
        tp->m_nSpecialHeuristics = 0;
        c.m_nVerifyHeuristics = -1;
        c.m_nEdgeRelaxCaptureCount = 0;
        // 5 and the count of 0 above mark an untouched state: table rows where the capture
        // relaxation does not apply expect exactly these two values back.
        c.m_shEdgeRelaxDeferMoves = 5;
        c.m_nRootMobileBlackPieces = mobileBlackPieces;
        c.m_bApplyDLFUDynamically = 1;
        THeuristicAnalysisRun run;
        tp->MeasureRootForAnalysis(run);
        // Set a second time because the measurement in between may write to both fields. This way
        // the bits a test reads come from ApplyMaterialRules alone, and the mobile piece count is
        // the one the test asked for.
        tp->m_nSpecialHeuristics = 0;
        c.m_nRootMobileBlackPieces = mobileBlackPieces;
        tp->ApplyMaterialRules(run);
    }
    TSearchContext& Ctx() { return *tp->m_pContext; }
    // True if at least one bit of the mask is set, so pass a single bit. The tests that tell two
    // bits apart compare the masked value instead.
    bool Has(uint32_t bit) { return (tp->m_nSpecialHeuristics & bit) != 0; }
};

TEST(MaterialRules, CaptureRelaxationOfTheEdgeRules) {
    const struct {
        const char* label;
        const char* fen;
        // Where the relaxation applies, this is the number of black men other than king and pawns:
        // rook, bishop and knight give 3, while the h7 pawn in the first row adds nothing. The
        // defer count then drops from 5 to 0.
        int count;
        int deferMoves;
    } cases[] = {
        {"queen against a lone rook", "4k3/7p/8/3Q4/8/8/r7/4K3", 1, 0},
        {"queen against rook and two minor pieces", "4k3/8/2bn4/3Q4/8/8/r7/4K3", 3, 0},
        {"queen and pawn against rook and bishop", "4k3/8/2b5/3Q4/8/8/r6P/4K3", 2, 0},
        {"a white bishop beside the queen", "4k3/8/8/3Q4/8/8/r7/2B1K3", 0, 5},
        {"two black rooks", "r3k3/8/8/3Q4/8/8/r7/4K3", 0, 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RuleRun run(c.fen, 5);
        EXPECT_EQ(run.Ctx().m_nEdgeRelaxCaptureCount, c.count);
        EXPECT_EQ(run.Ctx().m_shEdgeRelaxDeferMoves, c.deferMoves);
    }
}

TEST(MaterialRules, FindForcedMateNeedsPliesAndMobileBlackMen) {
    // Black's queen and rook against a lone rook with White in check: class 4.
    const char* fen = "q3r2k/8/8/8/8/8/R7/4K3";
    {
        RuleRun run(fen, 11);
        // ASSERT, since the FFM fields below say nothing if the bit is missing. A failure leaves
        // the whole test, including the later blocks.
        ASSERT_TRUE(run.Has(SH_FINDFORCEDMATE));
        EXPECT_EQ(run.Ctx().m_nFFMKind, 2);
        EXPECT_EQ(run.Ctx().m_nFFMStartKind, 2);
        EXPECT_EQ(run.Ctx().m_nFFMRelaxSteps, 4);
        // Still the value RuleRun put in: choosing the forced-mate search must not select verify
        // heuristics here.
        EXPECT_EQ(run.Ctx().m_nVerifyHeuristics, -1);
        EXPECT_EQ(run.Ctx().m_bFFMCycleTwice, 0);
        EXPECT_EQ(run.Ctx().m_bFFMPreliminaryPass, 0);
    }
    {
        // Same position, two plies fewer: 11 is enough and 9 is not.
        RuleRun run(fen, 9);
        EXPECT_FALSE(run.Has(SH_FINDFORCEDMATE));
    }
    {
        // Back at 11 plies, with the mobile black piece count as the only change, so a zero there
        // is enough to keep the heuristic off.
        RuleRun run(fen, 11, 0);
        EXPECT_FALSE(run.Has(SH_FINDFORCEDMATE));
    }
    {
        // Long problem with the king near the edge: a preliminary pass first.
        RuleRun run(fen, 61);
        ASSERT_TRUE(run.Has(SH_FINDFORCEDMATE));
        EXPECT_EQ(run.Ctx().m_bFFMPreliminaryPass, 1);
    }
}

TEST(MaterialRules, SaveQueenInTheBishopCorner) {
    // Black king h1 walled in by its own men; the queen's bishop decides.
    const struct {
        const char* label;
        const char* fen;
        // h1 is a light square. The b1 bishop is light too and leaves the bit clear; the c1 bishop
        // is dark and counts no more than having no bishop at all.
        bool saveQueen;
    } cases[] = {
        {"bishop of the corner's colour", "K7/Q7/8/8/8/8/6pp/1B4nk", false},
        {"bishop of the other colour", "K7/Q7/8/8/8/8/6pp/2B3nk", true},
        {"a lone queen", "K7/Q7/8/8/8/8/6pp/6nk", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RuleRun run(c.fen, 5);
        EXPECT_EQ(run.Has(SH_SAVEQUEEN_ROOK), c.saveQueen);
        // Whatever the rules try with the queen on the way, she has to stand on a7 again and be
        // counted once when they return.
        EXPECT_EQ(run.tp->m_aPieceCounts[PC_WQ], 1);
        EXPECT_EQ(run.tp->m_aSquares[Sq("a7")], WQ);
    }
}

TEST(MaterialRules, PromotedFigureRules) {
    const struct {
        const char* label;
        const char* fen;
        int plies;
        // Compared for equality after masking, so the other bit must be clear as well. With
        // officers on the board, two rooks give the queen bit and one rook the figure bit; with
        // pawns only, a black rook on h8 turns the queen bit into the figure bit.
        uint32_t expected; // of the two promoted-figure bits
    } cases[] = {
        {"two white officers", "4k3/8/8/8/8/p7/8/RR2K3", 9, SH_DONTLETPROMOTEDQUEENMOVE},
        {"one white officer", "4k3/8/8/8/8/p7/8/R3K3", 9, SH_DONTLETPROMOTEDFIGUREMOVE},
        {"pawns only, Black without heavy pieces", "4k3/8/8/8/8/p7/7P/4K3", 9, SH_DONTLETPROMOTEDQUEENMOVE},
        {"pawns only, Black with a rook", "4k2r/8/8/8/8/p7/7P/4K3", 9, SH_DONTLETPROMOTEDFIGUREMOVE},
        {"the pawn cannot promote in time", "4k3/8/8/8/8/p7/8/RR2K3", 5, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RuleRun run(c.fen, c.plies);
        EXPECT_EQ(run.tp->m_nSpecialHeuristics & (SH_DONTLETPROMOTEDQUEENMOVE | SH_DONTLETPROMOTEDFIGUREMOVE),
                  c.expected);
    }
}

// A lone rook against many black pawns on the second rank and heavy black
// material keeps the rook; the receding-king rule needs minor pieces only,
// the kings two squares apart and the black king off the edge.
TEST(MaterialRules, SaveRookAndNoRecedingKing) {
    const struct {
        const char* label;
        const char* fen;
        // Rows with 0 vary a row that sets a bit. The boxed-in king keeps both rooks but has its
        // own men on d7, e7, f7, d8 and f8. For the receding king, d4 against d6 is two ranks
        // apart and sets the bit, d3 against d6 is three and does not, and d6 against d8 has the
        // right distance but a king on the edge.
        uint32_t expected; // of the two bits
    } cases[] = {
        {"rook against six pawns near promotion", "r3k2r/8/8/4bn2/8/7K/pppppp2/R7", SH_SAVEQUEEN_ROOK},
        {"the same without the black rooks", "4k3/8/8/4bn2/8/7K/pppppp2/R7", 0},
        {"the same with the black king boxed in", "r2bkb1r/3ppp2/8/4bn2/8/7K/pppppp2/R7", 0},
        {"minor pieces, kings two apart", "8/8/3k4/8/3K4/8/8/2BN4", SH_DONTRECEDEBLACKKING},
        {"the black king on the edge", "3k4/8/3K4/8/8/8/8/2BN4", 0},
        {"the kings three apart", "8/8/3k4/8/8/3K4/8/2BN4", 0},
        {"a white rook", "8/8/3k4/8/3K4/8/8/2RN4", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RuleRun run(c.fen, 9);
        EXPECT_EQ(run.tp->m_nSpecialHeuristics & (SH_SAVEQUEEN_ROOK | SH_DONTRECEDEBLACKKING), c.expected);
    }
}

TEST(MaterialRules, LiftWhiteQueenKeepsCountsAndTable) {
    TestPosition tp("4k3/8/8/3Q4/8/8/8/4K3", 5);
    const TChessboard before = *tp;
    const uint8_t square = tp->LiftWhiteQueen();
    EXPECT_EQ(square, Sq("d5"));
    EXPECT_EQ(tp->m_aPieceCounts[PC_WQ], 0);
    EXPECT_EQ(tp->m_aSquares[Sq("d5")], 0);
    // The returned square is all that is needed to undo the lift. The comparison covers the whole
    // board object, so any count or table that lifting changes and PutPiece does not restore shows
    // up here.
    tp->PutPiece(square, WQ);
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    TestPosition none("4k3/8/8/8/8/8/8/4K3", 5);
    // Without a white queen there is nothing to lift, and the result must be checked before it is
    // used as a square.
    EXPECT_EQ(none->LiftWhiteQueen(), kNoSquare);
}

TEST(DoubleFindForcedMateCycle, Decisions) {
    const struct {
        const char* label;
        const char* fen;
        uint32_t heuristics;
        // Placed in m_nFFMRelaxSteps before the call and expected there unchanged afterwards. The
        // first cycle has its own count, which can be larger: the second row has a limit of 1 and
        // gets 3 steps.
        int stepLimit;
        int blackMaterial;
        bool twice;
        int firstCycleSteps;
    } cases[] = {
        {"edge king near the white king", "7k/8/5K2/8/8/8/8/QR6", SH_KEEPKINGONTHEEDGE, 2, 0, true, 2},
        {"and black pawns about to promote", "7k/8/5K2/8/8/2p5/pp6/QR6",
         SH_KEEPKINGONTHEEDGE | SH_DONTLETPROMOTEDQUEENMOVE, 1, 25, true, 3},
        {"no edge rule, two pawns on the second rank", "7k/8/5K2/8/8/2p5/pp6/QR6", SH_DONTLETPROMOTEDQUEENMOVE, 1,
         25, false, 0},
        {"queen-check path, one flight, no white queen", "7k/6pp/8/8/4K3/8/ppp5/7N",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDQUEENMOVE, 2, 0, true, 2},
        {"queen-check path, two flights", "7k/7p/8/8/4K3/8/ppp5/7N",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDQUEENMOVE, 2, 0, false, 0},
        {"queen-check path, White promotes by force", "7k/1P4pp/8/8/4K3/8/ppp5/7N",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDQUEENMOVE, 2, 0, false, 0},
        // d6-d7 leaves Black quiet moves but no check: a forced promotion.
        {"queen-check path, a sixth-rank step leaves Black no check", "7k/6pp/3P4/8/4K3/8/ppp5/7N",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDQUEENMOVE, 2, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 9);
        TSearchContext& ctx = *tp->m_pContext;
        tp->m_nSpecialHeuristics = c.heuristics;
        // No analysis runs here, so the inputs are written directly. The two results start at 0,
        // which is also what a row without a double cycle expects.
        ctx.m_shRootBlackMaterial = uint16_t(c.blackMaterial);
        ctx.m_bFFMCycleTwice = 0;
        ctx.m_nFFMFirstCycleSteps = 0;
        ctx.m_nFFMRelaxSteps = uint8_t(c.stepLimit);
        tp->DecideDoubleFFMCycle();
        EXPECT_EQ(ctx.m_bFFMCycleTwice != 0, c.twice);
        EXPECT_EQ(ctx.m_nFFMFirstCycleSteps, c.firstCycleSteps);
        EXPECT_EQ(ctx.m_nFFMRelaxSteps, c.stepLimit);
    }
}

TEST(SingleQueenMateLock, AnswerLeavesThePosition) {
    const struct {
        const char* label;
        const char* fen;
        // In the locked row the a8 bishop is shut in by its pawn on b7, and the a4 bishop by its
        // pawns on b5 and b3.
        bool locked;
    } cases[] = {
        {"Black with a single officer", "4k3/8/3p4/3P4/8/8/7r/Q3K3", false},
        {"White with two queens", "4k2r/8/3p4/3P4/8/8/7r/QQ2K3", false},
        // The pawn walks end on b3 and the white king; the a4 bishop guards b3.
        {"walled bishops, king behind a guarded pawn, one queen", "b5k1/1p6/8/1p6/b7/1p6/1K6/3Q4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 9);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsLockedForSingleQueenMate(0), c.locked);
        // The query may change the board while it works, but must hand it back byte for byte,
        // whether the answer is yes or no.
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

} // namespace
