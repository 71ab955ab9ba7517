// The heuristic settings record: snapshot of a start position's heuristics
// and their parameters, written back into positions of the same problem.
#include <gtest/gtest.h>

#include <cstring>

#include "heuristics/heuristic_settings.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The test position becomes the problem's start position as far as the
// record's squares are concerned.
void MakeStartPosition(TestPosition& tp) {
    // WriteTo takes a record only when its 64 squares match the problem's start position, not the
    // position it is called on, so a test that expects a record to be accepted must run this
    // first.
    std::memcpy(tp.m_problem.m_pStartPosition->m_aSquares, tp->m_aSquares, 64);
}

// Every byte of a record set to one pattern, then made valid: squares of the
// position, a source, three watched figures.
THeuristicSettings PatternRecord(const TChessboard& position, uint8_t pattern) {
    THeuristicSettings r;
    // The fill has to come before the assignments below, which would otherwise be wiped. It also
    // replaces whatever the default constructor set, so a field not named here holds the pattern:
    // 0x3C reads as 0x3C3C in a two-byte field.
    std::memset(static_cast<void*>(&r), pattern, sizeof(r));
    std::memcpy(r.m_aSquares, position.m_aSquares, 64);
    r.m_nSource = 1;
    r.m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK;
    r.m_nWatchedFigureCount = 3;
    const uint8_t watched[3] = {Sq("c6"), Sq("f3"), Sq("e8")};
    for (int i = 0; i < 8; ++i) {
        // The count and the lists must agree: three squares, then 255 in the five unused slots.
        r.m_aWatchedFigureSquares[i] = i < 3 ? watched[i] : 255;
        r.m_aWatchedFigureRootSquares[i] = i < 3 ? watched[i] : 255;
    }
    return r;
}

// Round trip: one record is written into the position, its context and its problem, then a second
// record is read back from those three and compared with the first.
TEST(HeuristicSettings, WriteThenReadGivesEveryFieldBack) {
    TestPosition tp("4k3/8/2n5/8/8/5b2/8/R3K3", 3);
    MakeStartPosition(tp);
    const THeuristicSettings written = PatternRecord(*tp, 0x3C);
    ASSERT_TRUE(written.WriteTo(*tp));

    // Field by field through the names the context and problem use.
    const TSearchContext& c = *tp.m_pContext;
    EXPECT_EQ(tp->m_nSpecialHeuristics, written.m_nSpecialHeuristics);
    EXPECT_EQ(tp->m_nHeuristicStateWord, 0x3C3C3C3Cu); // the recorded word, not a recomputed one
    EXPECT_EQ(c.m_bStrictKingOnEdge, 0x3C);
    EXPECT_EQ(c.m_shEdgeRelaxDeferMoves, 0x3C3C);
    EXPECT_EQ(c.m_nFFMRelaxSteps, 0x3C);
    EXPECT_EQ(c.m_nMobileBlackOfficersAtRoot, 0x3C);
    EXPECT_EQ(tp.m_problem.m_nHeuristicParamByte, 0x3C);
    EXPECT_EQ(tp.m_problem.m_shKeyDiagonal, 0x3C3C);
    EXPECT_EQ(tp.m_problem.m_bSafeMode.load(), 0x3C);
    EXPECT_EQ(tp.m_problem.m_shLFQMDepth, 0x3C3C);
    EXPECT_EQ(c.m_nWatchedFigureCount, 3);
    // No move has been played, so the position's own list equals the recorded root squares.
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("f3"));
    EXPECT_EQ(tp->m_aWatchedFigures[3], 255);

    // Read back into a record of another pattern: a field that either way
    // misses keeps its pattern and shows.
    THeuristicSettings read = PatternRecord(*tp, 0xA5);
    // PatternRecord puts 1 here, which is also the value the comparison expects. Clearing it
    // proves that ReadFrom with false sets the source itself.
    read.m_nSource = 0;
    read.ReadFrom(*tp, false);
// clang-format off
#define HS_FIELDS(X)                                                                                           \
    X(m_aSquares) X(m_nSource) X(m_nSpecialHeuristics) X(m_nHeuristicStateWord) X(m_bDontLetKingMove)          \
    X(m_bDontLetKingMoveExceptions) X(m_bAssertBKSStrict) X(m_nNearCornerLimit) X(m_nWatchedFigureCount)       \
    X(m_aWatchedFigureSquares) X(m_aWatchedFigureRootSquares) X(m_bWatchBlackPawns) X(m_bWatchedListFromRoot)  \
    X(m_nKeyWhiteFigureSquare) X(m_nKeyLine) X(m_shKeyDiagonal) X(m_shDeferCheckMoves) X(m_shDeferCheckPly)    \
    X(m_shSaveQueenRookPly) X(m_bSaveRook) X(m_nRelaxEdgeOnCaptures) X(m_bRelaxEdgeCountPawns)                 \
    X(m_bRelaxEdgeOnAdvancedPawn) X(m_bRelaxEdgeExtEdgeOnly) X(m_bSkipDeferCheck) X(m_bAutoRelaxEdge)          \
    X(m_bEdgeInclCorner) X(m_nDontLoseFiguresPawns) X(m_nDontLoseFiguresAllowance) X(m_bLetRelaxHeuristics)    \
    X(m_bHeuristicFallback) X(m_bRunPassWithoutHeuristics) X(m_bApplyDLFUDynamically)                          \
    X(m_bPromotedFigureStrict) X(m_nFFMKind) X(m_nFFMRelaxTimes) X(m_nFFMStartKind)                            \
    X(m_bFFMAddCapturesNearKing) X(m_nVerifyHeuristics) X(m_bFFMCycleTwice) X(m_bFFMPreliminaryPass)           \
    X(m_nSavedSpecialHeuristics) X(m_nRootMobileBlackOfficers) X(m_nMainDiagonalPieceSquare)                   \
    X(m_nKeyWhiteFigureTargetSquare) X(m_bSaveQueenRookCheck) X(m_bSafeMode) X(m_shQuickerMateDepth)
// clang-format on
#define HS_COMPARE(f) EXPECT_EQ(std::memcmp(&read.f, &written.f, sizeof(read.f)), 0) << #f;
// The leading plus turns the field list into one sum, 0 +sizeof(a) +sizeof(b) and so on. The
// strict comparison below tolerates at most 7 uncounted bytes, so an unlisted array of 8 bytes
// fails the test.
#define HS_SIZE(f) +sizeof(THeuristicSettings::f)
    // Comparing raw bytes treats arrays and single values alike, and the printed field name tells
    // which one failed.
    HS_FIELDS(HS_COMPARE)
    // Every field is listed: only padding is left over.
    EXPECT_GT(0 HS_FIELDS(HS_SIZE), sizeof(THeuristicSettings) - 8);
#undef HS_SIZE
#undef HS_COMPARE
#undef HS_FIELDS
    // The flag only changes the source checked here: 255 instead of the 1 compared above.
    read.ReadFrom(*tp, true);
    EXPECT_EQ(read.m_nSource, 255);
}

TEST(HeuristicSettings, WatchedListsEndWith255) {
    TestPosition tp("4k3/8/2n5/8/8/5b2/8/R3K3", 3);
    TSearchContext& c = *tp.m_pContext;
    c.m_nWatchedFigureCount = 3;
    // All eight slots are filled with 10 to 17 although the count is 3. Slot 3 holds 13 in the
    // context and must still be read as 255, because the count decides where the list ends.
    for (int i = 0; i < 8; ++i)
        c.m_aWatchedFigureSquares[i] = c.m_aWatchedFigureRootSquares[i] = uint8_t(10 + i);
    THeuristicSettings r;
    r.ReadFrom(*tp, false);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(r.m_aWatchedFigureSquares[i], i < 3 ? 10 + i : 255);
        EXPECT_EQ(r.m_aWatchedFigureRootSquares[i], i < 3 ? 10 + i : 255);
    }
}

TEST(HeuristicSettings, EmptyAndForeignRecordsAreRefused) {
    TestPosition tp("4k3/8/2n5/8/8/5b2/8/R3K3", 3);
    MakeStartPosition(tp);
    // These three values differ from what the foreign record carries, so each later check can tell
    // an untouched setting from a written one.
    tp->m_nSpecialHeuristics = SH_KEYLINE;
    tp.m_problem.m_bSafeMode = 1;
    tp.m_problem.m_shLFQMDepth = 9;

    // A default record is refused before anything is written: safe mode stays 1 and the depth
    // stays 9, unlike with the foreign record below.
    const THeuristicSettings empty;
    EXPECT_FALSE(empty.WriteTo(*tp));
    EXPECT_EQ(tp.m_problem.m_bSafeMode.load(), 1);
    EXPECT_EQ(tp.m_problem.m_shLFQMDepth, 9);

    THeuristicSettings foreign = PatternRecord(*tp, 0);
    foreign.m_bSafeMode = 0;
    foreign.m_shQuickerMateDepth = 5;
    // One differing square is enough for refusal; a2 is empty on the start position.
    foreign.m_aSquares[Sq("a2")] = WP; // taken on another start position
    EXPECT_FALSE(foreign.WriteTo(*tp));
    // Safe mode and the quicker-mate depth take effect all the same.
    EXPECT_EQ(tp.m_problem.m_bSafeMode.load(), 0);
    EXPECT_EQ(tp.m_problem.m_shLFQMDepth, 5);
    EXPECT_EQ(tp->m_nSpecialHeuristics, SH_KEYLINE);
    EXPECT_EQ(tp.m_pContext->m_nWatchedFigureCount, 0);
}

TEST(HeuristicSettings, WatchedSquaresFollowTheirFiguresAfterMoves) {
    TestPosition tp("4k1n1/1p6/8/8/8/8/8/1R2K3", 5);
    MakeStartPosition(tp);
    TSearchContext& c = *tp.m_pContext;
    c.m_nWatchedFigureCount = 2;
    c.m_aWatchedFigureSquares[0] = c.m_aWatchedFigureRootSquares[0] = Sq("g8");
    c.m_aWatchedFigureSquares[1] = c.m_aWatchedFigureRootSquares[1] = Sq("b7");
    tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    THeuristicSettings r;
    r.ReadFrom(*tp, false);

    TChessboard* afterWhite = tp.Play(*tp, Mv("b1", "b7")); // takes the watched pawn
    ASSERT_NE(afterWhite, nullptr);
    TChessboard* afterBlack = tp.Play(*afterWhite, Mv("g8", "f6"));
    ASSERT_NE(afterBlack, nullptr);
    // Cleared so that the 2 expected below can only come from the record.
    c.m_nWatchedFigureCount = 0;
    // Accepted although two moves have changed the board, since the record still matches the start
    // position.
    ASSERT_TRUE(r.WriteTo(*afterBlack));
    // The position gets current squares: the knight is followed from g8 to f6, and the captured
    // pawn's slot becomes 255. The context keeps the root squares g8 and b7 and the full count of
    // 2.
    EXPECT_EQ(afterBlack->m_aWatchedFigures[0], Sq("f6"));
    EXPECT_EQ(afterBlack->m_aWatchedFigures[1], 255);
    EXPECT_EQ(c.m_nWatchedFigureCount, 2);
    EXPECT_EQ(c.m_aWatchedFigureSquares[0], Sq("g8"));
    EXPECT_EQ(c.m_aWatchedFigureSquares[1], Sq("b7"));
    // On the root itself every square stays.
    EXPECT_EQ(tp->TrackSquareSinceRoot(Sq("g8")), Sq("g8"));
    EXPECT_EQ(afterBlack->TrackSquareSinceRoot(Sq("e1")), Sq("e1"));
}

TEST(HeuristicSettings, KeyWhiteFigureRookIsTakenFromThePosition) {
    // The two boards differ only in the figure on a1, a rook and then a bishop, so the expected
    // flag is 1 and then 0.
    for (const char* fen : {"4k3/8/8/8/8/8/8/R3K3", "4k3/8/8/8/8/8/8/B3K3"}) {
        TestPosition tp(fen, 3);
        MakeStartPosition(tp);
        THeuristicSettings r = PatternRecord(*tp, 0);
        r.m_nSpecialHeuristics = SH_KEYWHITEFIGURE;
        r.m_nKeyWhiteFigureSquare = Sq("a1");
        // 7 is neither possible answer, so both rounds show that WriteTo sets the flag. The record
        // has no field for it; it follows from the figure on the key square.
        tp.m_pContext->m_bKeyWhiteFigureIsRook = 7;
        ASSERT_TRUE(r.WriteTo(*tp));
        EXPECT_EQ(tp.m_pContext->m_bKeyWhiteFigureIsRook, tp->m_aSquares[Sq("a1")] == WR ? 1 : 0)
            << fen;
    }
}

} // namespace
