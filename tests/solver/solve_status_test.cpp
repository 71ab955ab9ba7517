/*
 * Checks the status text a solve reports, namely the thread-count label and the progress line in
 * its printed and structured forms, along with the piece-code filter and the processor counts. The
 * progress tests play moves from a root position and then ask a position in that chain for the
 * moves above it. The printed form goes into the caller's buffer, while the structured form fills
 * the global g_aProgressLine, which the next fill replaces. The processor rules run against stub
 * core queries that share one call counter.
 */
#include <gtest/gtest.h>

#include <string>

#include "../support/test_position.h"
#include "solver/processor_count.h"
#include "solver/solve_status.h"

using testing_support::Mv;
using testing_support::TestPosition;

TEST(FormatThreadCountText, PrefixByModeAndRightAlignedCount) {
    struct Case {
        uint8_t mode;
        size_t threads, levels;
        // The count is padded to two characters and 100 simply widens it. The ^ suffix appears
        // from two levels up, so levels 0 and 1 both leave it out. Modes 5 and 6 give the same
        // prefixes as 1 and 2, and modes 0 and 3 give none.
        const char* expected;
    } cases[] = {
        {1, 4, 2, "SnglSolution, 4^2thrd(s)"},
        {5, 1, 1, "SnglSolution, 1thrd(s)"},
        {2, 12, 1, "AllSolutions,12thrd(s)"},
        {6, 16, 3, "AllSolutions,16^3thrd(s)"},
        {3, 4, 0, " 4thrd(s)"},
        {0, 100, 2, "100^2thrd(s)"},
    };
    for (const Case& c : cases) {
        // Old content shows that the text is replaced, not appended to.
        std::string out = "stale";
        EXPECT_EQ(FormatThreadCountText(out, c.mode, c.threads, c.levels), c.expected) << int(c.mode);
        EXPECT_EQ(out, c.expected);
    }
}

TEST(IsDrawablePieceCode, OnlyEmptyPiecesAndMarkedBlackPawn) {
    const uint8_t good[] = {0, WK, WP, WB, WR, WQ, WN, BK, BP, BB, BR, BQ, BN, 0xA2};
    int accepted = 0;
    for (int code = 0; code < 256; ++code) accepted += IsDrawablePieceCode(uint8_t(code));
    // The total over all 256 codes, together with the loop below, pins the exact set: 14 accepted
    // codes, and each of the 14 listed ones among them.
    EXPECT_EQ(accepted, int(sizeof(good)));
    for (uint8_t code : good) EXPECT_TRUE(IsDrawablePieceCode(code)) << int(code);
    for (uint8_t code : {0x40, 0x80, 0x43, 0x62, 0xA1, 0xC2, 0xFF}) EXPECT_FALSE(IsDrawablePieceCode(code)) << code;
}

namespace {
int g_coreQueries = 0;
uint64_t SixCores() { return ++g_coreQueries, 6; }
uint64_t NoCoreRecord() { return ++g_coreQueries, 0; }
// Throws without counting the call, so it adds nothing to g_coreQueries.
uint64_t ThrowingTopology() { throw std::bad_alloc(); }
} // namespace

TEST(GetProcessorCount, PhysicalCountRules) {
    using processor_count_detail::PhysicalCountFor;
    g_coreQueries = 0;
    EXPECT_EQ(PhysicalCountFor(1, SixCores), 1u); // single processor: cores never asked
    EXPECT_EQ(g_coreQueries, 0);
    EXPECT_EQ(PhysicalCountFor(12, SixCores), 6u);
    // A core count of zero or an exception from the query falls back to the logical count, here 8.
    EXPECT_EQ(PhysicalCountFor(8, NoCoreRecord), 8u);
    EXPECT_EQ(PhysicalCountFor(8, ThrowingTopology), 8u);
    // One query from SixCores with 12 processors and one from NoCoreRecord.
    EXPECT_EQ(g_coreQueries, 2);
}

TEST(GetProcessorCount, CountsAreConsistentAndCached) {
    const uint64_t logical = GetProcessorCount(true, false);
    const uint64_t physical = GetProcessorCount(false, true);
    EXPECT_GE(logical, 1u);
    EXPECT_GE(physical, 1u);
    EXPECT_LE(physical, logical);
    // With both flags set the logical count wins.
    EXPECT_EQ(GetProcessorCount(true, true), logical);
    EXPECT_EQ(GetProcessorCount(false, true), physical);
}

namespace {
// Root (White to move, 5 plies), White's rook move and Black's king reply,
// then White's next move: the line above the last position holds two moves.
struct LineFixture {
    TestPosition tp{"7k/8/8/8/8/8/8/R3K3", 5};
    TChessboard* afterWhite = nullptr;
    TChessboard* afterBlack = nullptr;
    TChessboard* afterSecond = nullptr;
    LineFixture() {
        tp->m_nRootKind = 1;
        tp.m_pContext->m_pRootBoard = &*tp;
        afterWhite = tp.Play(*tp, Mv("a1", "a3"));
        afterBlack = tp.Play(*afterWhite, Mv("h8", "g8"));
        afterSecond = tp.Play(*afterBlack, Mv("a3", "a7"));
    }
};
} // namespace

TEST(FormatProgressLine, RootHasEmptyMoveList) {
    TestPosition tp("7k/8/8/8/8/8/8/R3K3", 5);
    tp->m_nRootKind = 2;
    char line[kProgressLineSize];
    tp->FormatProgressLine(line, sizeof(line));
    EXPECT_STREQ(line, "Pass 2, 0.0% 0             \r");
    tp->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK | SH_ASSERTBLACKKINGSURROUNDED;
    tp.m_problem.m_nNodeCount = 1234567890123;
    tp.m_problem.m_fProgressPercent = 12.25f;
    tp->FormatProgressLine(line, sizeof(line));
    // The heuristic bits are printed as one combined hex number. 12.25 is exact in binary, so
    // rounding to one decimal is a tie, which goes to the even digit: 12.2.
    EXPECT_STREQ(line, "Pass 2SH:80002h, 12.2% 1234567890123             \r");
}

TEST(FormatProgressLine, MovesFromTheRootDownWithPlyNumbers) {
    LineFixture f;
    ASSERT_TRUE(f.afterSecond);
    char line[kProgressLineSize];
    f.afterSecond->FormatProgressLine(line, sizeof(line));
    // Ra3-a7, the move that led to this position, is not listed.
    EXPECT_STREQ(line, "Pass 1, 5. Ra1-a3, Kh8-g8, 0.0% 0             \r");
    // One ply down only the first move is above the position.
    f.afterBlack->FormatProgressLine(line, sizeof(line));
    EXPECT_STREQ(line, "Pass 1, 5. Ra1-a3, 0.0% 0             \r");
    // A small buffer truncates instead of overflowing.
    char small[8];
    // Eight bytes hold seven characters and the terminator.
    f.afterSecond->FormatProgressLine(small, sizeof(small));
    EXPECT_STREQ(small, "Pass 1,");
}

// The walk ends at a chain position whose plies left equal its own plies at
// root (a probe's copy with its plies at root lowered), not at the plies at
// root of the position the line is made for.
TEST(FormatProgressLine, WalkEndsAtAChainPositionThatIsItsOwnRoot) {
    LineFixture f;
    ASSERT_TRUE(f.afterSecond);
    // Both values are now 4 here, so the walk up from afterSecond takes Kh8-g8 and stops before
    // Ra1-a3. The plies at root of afterSecond still differ from 4, so comparing against those
    // would not stop here.
    f.afterWhite->m_shPliesAtRoot = f.afterWhite->m_shPliesLeft;
    ASSERT_NE(f.afterSecond->m_shPliesAtRoot, f.afterWhite->m_shPliesLeft);
    char line[kProgressLineSize];
    f.afterSecond->FormatProgressLine(line, sizeof(line));
    EXPECT_STREQ(line, "Pass 1, 4. Kh8-g8, 0.0% 0             \r");
}

TEST(PrintSearchProgressLine, PrintsTheLineLiterally) {
    LineFixture f;
    char line[kProgressLineSize];
    f.afterSecond->FormatProgressLine(line, sizeof(line));
    testing::internal::CaptureStderr();
    // The line contains percent signs, which would be misread if it were passed on as a format
    // string. The null position on the next call must add no output.
    PrintSearchProgressLine(f.afterSecond, nullptr);
    PrintSearchProgressLine(nullptr, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(line));
}

TEST(FillProgressLine, EntriesFromTheRootDown) {
    LineFixture f;
    f.tp.m_pContext->m_nThreadId = 7;
    EXPECT_EQ(f.afterSecond->FillProgressLine(), 0u);
    ASSERT_EQ(g_aProgressLine.size(), 2u);
    const TProgressLineEntry& first = g_aProgressLine[0];
    EXPECT_EQ(first.m_sText, "Ra1-a3");
    // The plies left are those before the move, while the board below already shows the rook on
    // a3.
    EXPECT_EQ(first.m_shPliesLeft, 5);
    EXPECT_EQ(first.m_shDepth, 1);
    EXPECT_EQ(first.m_shThreadId, 7);
    EXPECT_EQ(first.m_aSquares[testing_support::Sq("a3")], WR);
    EXPECT_EQ(first.m_nReserved1 | first.m_nReserved2, 0u);
    EXPECT_EQ(g_aProgressLine[1].m_sText, "Kh8-g8");
    EXPECT_EQ(g_aProgressLine[1].m_shPliesLeft, 4);
    EXPECT_EQ(g_aProgressLine[1].m_shDepth, 2);

    // The root itself: empty line, its heuristic set returned.
    f.tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    EXPECT_EQ(f.tp->FillProgressLine(), uint32_t(SH_KEEPKINGONTHEEDGE));
    // The two entries of the earlier call are gone, so each fill starts from an empty list.
    EXPECT_TRUE(g_aProgressLine.empty());
}
