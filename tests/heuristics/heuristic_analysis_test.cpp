#include <gtest/gtest.h>

#include "heuristics/heuristic_analysis.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

// A long problem's root (White to move) with a register.
struct AnalysisRoot : RegisteredPosition {
    AnalysisRoot(const char* fen, int plies = 15) : RegisteredPosition(fen, plies, plies) {}
};

TAnswerCountMap MapWith(std::initializer_list<std::pair<int, int>> entries) {
    TAnswerCountMap map;
    for (const auto& [key, moves] : entries) map[key].assign(size_t(moves), TChessMove{0, 0, 0, 0});
    return map;
}

const char* const kFewMen = "7k/8/6K1/8/8/8/8/1R6";                          // 3 men
const char* const kManyMen = "r5k1/5ppp/8/8/8/8/5PPP/R2Q2K1";                // 14 men, Black has a rook
const char* const kManyMenStrong = "6k1/5ppp/8/8/8/8/PPPPPPPP/RNBQKBNR";     // White far ahead

} // namespace

TEST(HeuristicAnalysis, FewMenPathTakesTheEndgameWord) {
    AnalysisRoot p(kFewMen);
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_SEASNAKE | SH_DONTLETFIGUREUNBLOCK;
    p->m_shSearchFlags = 0;
    p->m_pContext->m_nRelaxationStep = 5; // steps of an earlier set
    TAnswerCountMap map = MapWith({{0, 1}, {10, 2}});
    const uint16_t word = p->PrepareHeuristicAnalysis(3, &map);
    EXPECT_EQ(p->m_pContext->m_nRelaxationStep, 0);
    EXPECT_TRUE(word & AC_FEW_MEN);
    EXPECT_FALSE(word & AC_FEW_ANSWERS) << "the answer map is not read on the few-men path";
    AnalysisRoot fresh(kFewMen);
    fresh->m_nSpecialHeuristics = 0;
    fresh->m_shSearchFlags = 0;
    TAnswerCountMap same = MapWith({{0, 1}, {10, 2}});
    EXPECT_EQ(fresh->PrepareHeuristicAnalysis(3, &same), word);
    EXPECT_EQ(p->m_nSpecialHeuristics, fresh->m_nSpecialHeuristics) << "heuristics carried in are dropped";
    EXPECT_TRUE(p->HasSpecialHeuristic(SH_3MOVESTOMATE));
    EXPECT_EQ(p->m_nHeuristicStateWord, p->ComputeHeuristicStateWord());
}

// Seven men still take the few-men path; an eighth man sends the position
// down the many-men path.
TEST(HeuristicAnalysis, SevenMenAreTheFewMenLimit) {
    const struct {
        const char* fen;
        bool fewMen;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/5PP1/6K1", true},
        {"6k1/5ppp/8/8/8/8/5PPP/6K1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        AnalysisRoot p(c.fen);
        p->m_nSpecialHeuristics = 0;
        p->m_shSearchFlags = 0;
        TAnswerCountMap map = MapWith({{0, 1}, {10, 2}});
        const uint16_t word = p->PrepareHeuristicAnalysis(0, &map);
        EXPECT_EQ((word & AC_FEW_MEN) != 0, c.fewMen);
        EXPECT_EQ((word & AC_FEW_ANSWERS) != 0, !c.fewMen) << "only the many-men path reads the answer map";
    }
}

TEST(HeuristicAnalysis, ManyMenPathWordAndAnswerMap) {
    const struct {
        const char* fen;
        TAnswerCountMap map;
        bool keep800;
        uint16_t expectSet, expectClear;
        const char* why;
    } cases[] = {
        {kManyMen, MapWith({}), true, 0, AC_MANY_PIECES | AC_FEW_ANSWERS | AC_PRECALCULATED_DATA | AC_FEW_MEN,
         "empty map: early exit, no answer class, no carried 0x800"},
        {kManyMen, MapWith({{0, 1}, {10, 2}}), true, AC_FEW_ANSWERS | AC_PRECALCULATED_DATA, AC_FEW_MEN,
         "moves with answers up to a fifth of the largest count; 0x800 carried"},
        {kManyMen, MapWith({{5, 1}, {10, 2}}), false, 0, AC_FEW_ANSWERS | AC_PRECALCULATED_DATA,
         "no key at or below 10 / 5, material balanced"},
        {kManyMen, MapWith({{-3, 4}, {20, 2}}), false, 0, AC_FEW_ANSWERS, "negative keys do not count"},
    };
    for (const auto& c : cases) {
        AnalysisRoot p(c.fen);
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        p->m_shSearchFlags = c.keep800 ? AC_PRECALCULATED_DATA : 0;
        const uint16_t word = p->PrepareHeuristicAnalysis(0, const_cast<TAnswerCountMap*>(&c.map));
        EXPECT_EQ(word & c.expectSet, c.expectSet) << c.why;
        EXPECT_EQ(word & c.expectClear, 0) << c.why;
        EXPECT_TRUE(p->HasSpecialHeuristic(SH_3MOVESTOMATE)) << c.why;
        AnalysisRoot fresh(c.fen);
        fresh->m_nSpecialHeuristics = 0;
        fresh->m_shSearchFlags = c.keep800 ? AC_PRECALCULATED_DATA : 0;
        fresh->PrepareHeuristicAnalysis(0, const_cast<TAnswerCountMap*>(&c.map));
        EXPECT_EQ(p->m_nSpecialHeuristics, fresh->m_nSpecialHeuristics) << c.why << ": carried heuristics dropped";
    }
}

TEST(HeuristicAnalysis, PassRecordWithPlainPassesSwitchesEverythingOff) {
    for (int8_t passes : {int8_t(0), int8_t(1)}) {
        AnalysisRoot p(kManyMenStrong);
        TPassRecord record;
        record.m_nPlainSearchPasses = passes;
        p.m_problem.m_pPassRecord = &record;
        p->m_nRootKind = 1;
        TAnswerCountMap map = MapWith({{1, 1}});
        p->PrepareHeuristicAnalysis(0, &map);
        if (passes > 0) {
            EXPECT_EQ(p->m_nSpecialHeuristics, 0u);
            EXPECT_EQ(p->m_nRootKind, 2);
        } else {
            EXPECT_TRUE(p->HasSpecialHeuristic(SH_3MOVESTOMATE));
            EXPECT_EQ(p->m_nRootKind, 1);
        }
        EXPECT_EQ(p->m_nHeuristicStateWord, p->ComputeHeuristicStateWord());
        p.m_problem.m_pPassRecord = nullptr;
    }
}

TEST(HeuristicAnalysis, ResetPutsTheParametersInTheirStartState) {
    AnalysisRoot p(kManyMen);
    TSearchContext& c = *p->m_pContext;
    c.m_bStrictKingOnEdge = 0;
    c.m_bDontLetKingMoveExceptions = 1;
    c.m_nEdgeRelaxCaptureCount = 3;
    c.m_nMainDiagonalPieceSquare = 5;
    c.m_bSaveQueenRookCheck = 0;
    p.m_problem.m_shLFQMDepth = 9;
    // Marks an earlier solve leaves behind when the next one starts from a
    // reached position, without the per-solve reset.
    c.m_bFigureUnblockFallback = 1;
    c.m_bKeyWhiteFigureRelaxed = 1;
    c.m_shSaveQueenRookMarker = 7;
    c.m_nSeaSnakeLevel = 2;
    c.m_bMateBeyondIteration = 1;
    c.m_aMoveIndexByPly[40] = 3;
    c.m_aMoveCountByPly[40] = 9;
    c.m_nThreadId = 3; // a root worker's id
    TAnswerCountMap map;
    p->PrepareHeuristicAnalysis(0, &map);
    // The thread keeps its id: at -1 a stop aimed at this thread alone would
    // no longer reach it.
    EXPECT_EQ(c.m_nThreadId, 3);
    EXPECT_EQ(c.m_bFigureUnblockFallback, 0);
    EXPECT_EQ(c.m_bKeyWhiteFigureRelaxed, 0);
    EXPECT_EQ(c.m_shSaveQueenRookMarker, 0);
    EXPECT_EQ(c.m_nSeaSnakeLevel, 0);
    EXPECT_EQ(c.m_bMateBeyondIteration, 0);
    EXPECT_EQ(c.m_aMoveIndexByPly[40], 255);
    EXPECT_EQ(c.m_aMoveCountByPly[40], 0);
    EXPECT_EQ(c.m_bStrictKingOnEdge, 1);
    EXPECT_EQ(c.m_bDontLetKingMoveExceptions, 0);
    EXPECT_EQ(c.m_nEdgeRelaxCaptureCount, 0);
    EXPECT_EQ(c.m_nMainDiagonalPieceSquare, kNoSquare);
    EXPECT_EQ(c.m_bSaveQueenRookCheck, 1);
    EXPECT_EQ(p.m_problem.m_shLFQMDepth, -1);
    EXPECT_EQ(c.m_shRootWhiteMaterial, 9 + 5 + 3);
    EXPECT_EQ(c.m_shRootBlackMaterial, 5 + 3);
    EXPECT_EQ(c.m_nRootBlackHeavyPieces, 1);
}

// The state word follows the new set as soon as the old one is dropped:
// the rules' trial searches that follow key their register entries with it.
TEST(HeuristicAnalysis, TheStateWordFollowsTheNewSetAtOnce) {
    AnalysisRoot p(kManyMen);
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK;
    p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
    const uint32_t carried = p->m_nHeuristicStateWord;
    THeuristicAnalysisRun run;
    p->ResetHeuristicAnalysisState();
    p->MeasureRootForAnalysis(run);
    EXPECT_FALSE(p->HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE));
    ASSERT_NE(p->ComputeHeuristicStateWord(), carried) << "the two sets must give two words";
    EXPECT_EQ(p->m_nHeuristicStateWord, p->ComputeHeuristicStateWord());
}

// A missing answer map reads as an empty one.
TEST(HeuristicAnalysis, AMissingAnswerMapReadsAsEmpty) {
    AnalysisRoot withMap(kManyMen), without(kManyMen);
    withMap->m_shSearchFlags = without->m_shSearchFlags = AC_PRECALCULATED_DATA;
    TAnswerCountMap empty;
    const uint16_t word = withMap->PrepareHeuristicAnalysis(0, &empty);
    EXPECT_EQ(without->PrepareHeuristicAnalysis(0, nullptr), word);
    EXPECT_EQ(without->m_nSpecialHeuristics, withMap->m_nSpecialHeuristics);
}

TEST(HeuristicAnalysis, SameAnswerTwice) {
    AnalysisRoot a(kManyMenStrong), b(kManyMenStrong);
    TAnswerCountMap map = MapWith({{0, 1}, {3, 2}});
    const uint16_t wa = a->PrepareHeuristicAnalysis(0, &map);
    const uint16_t wb = b->PrepareHeuristicAnalysis(0, &map);
    EXPECT_EQ(wa, wb);
    EXPECT_EQ(a->m_nSpecialHeuristics, b->m_nSpecialHeuristics);
    EXPECT_EQ(a->m_nHeuristicStateWord, b->m_nHeuristicStateWord);
}

TEST(HeuristicAnalysis, MainDiagonalRuleCancelledByCapture) {
    // The g7 bishop is Black's only useful man on the long diagonal between
    // the cornered king and the c3 bishop, but Bxg7+ is a legal capture.
    AnalysisRoot p("7k/6bP/6P1/8/8/2B5/8/K7");
    THeuristicAnalysisRun run;
    p->ApplyMainDiagonalRule(run);
    EXPECT_FALSE(p->HasSpecialHeuristic(SH_DONTLEAVEMAINDIAGONAL));
    EXPECT_TRUE(run.m_bOneDefender);
    EXPECT_EQ(run.m_nDefenderSquare, Sq("g7"));
    EXPECT_NE(p->m_pContext->m_nMainDiagonalPieceSquare, Sq("g7"));
}

// Black's only useful man, a bishop on the long diagonal between its cornered
// king and the e4 bishop, which White cannot take without stalemating.
TEST(HeuristicAnalysis, MainDiagonalRuleBindsTheLoneDefender) {
    const struct {
        const char* fen;
        bool fires;
        const char* why;
    } cases[] = {
        {"k7/1N1N4/PPb5/8/4B3/8/8/6K1", true, "Bxc6 stalemates"},
        {"k7/1NK5/PPb5/8/4B3/8/8/8", false, "Kxc6 gives the black king b8"},
        {"k7/1N1N4/PPb5/1B6/8/8/8/6K1", false, "no white bishop behind c6 on the long diagonal"},
        {"k7/1N1N4/PPn5/8/4B3/8/8/6K1", false, "a knight does not hold the diagonal"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnalysisRoot p(c.fen);
        p->m_nSpecialHeuristics = 0;
        p.m_problem.m_bSafeMode = 0;
        p->m_pContext->m_nMainDiagonalPieceSquare = kNoSquare;
        THeuristicAnalysisRun run;
        p->ApplyMainDiagonalRule(run);
        EXPECT_EQ(p->HasSpecialHeuristic(SH_DONTLEAVEMAINDIAGONAL), c.fires);
        EXPECT_EQ(p->m_pContext->m_nMainDiagonalPieceSquare, c.fires ? Sq("c6") : kNoSquare);
        EXPECT_EQ(p.m_problem.m_bSafeMode.load(), c.fires ? 1 : 0);
        if (c.fires) {
            EXPECT_TRUE(run.m_bOneDefender);
            EXPECT_EQ(run.m_nDefenderSquare, Sq("c6"));
        }
    }
    // The whole analysis keeps the rule's answer.
    AnalysisRoot p("k7/1N1N4/PPb5/8/4B3/8/8/6K1");
    TAnswerCountMap map = MapWith({{0, 1}, {10, 2}});
    p->PrepareHeuristicAnalysis(0, &map);
    EXPECT_TRUE(p->HasSpecialHeuristic(SH_DONTLEAVEMAINDIAGONAL));
    EXPECT_EQ(p->m_pContext->m_nMainDiagonalPieceSquare, Sq("c6"));
}

TEST(HeuristicAnalysis, SmallPredicates) {
    AnalysisRoot p("7k/8/8/8/8/8/8/K6Q");
    // Packed squares behind a leading 255: h8's neighbour g7 is near, a1 far.
    EXPECT_FALSE(p->IsKeySquareFarFromBlackKing((255u << 8) | Sq("g7")));
    EXPECT_TRUE(p->IsKeySquareFarFromBlackKing((((255u << 8) | Sq("g7")) << 8) | Sq("a1")));
    EXPECT_FALSE(p->IsKeySquareFarFromBlackKing(255));
    // Four squares fill the word: the most central one, far here, is the top byte.
    EXPECT_TRUE(p->IsKeySquareFarFromBlackKing((uint32_t(Sq("d4")) << 24) | (Sq("g7") << 16) | (Sq("g8") << 8) |
                                               Sq("h7")));
    EXPECT_FALSE(p->IsKeySquareFarFromBlackKing((uint32_t(Sq("f6")) << 24) | (Sq("g7") << 16) | (Sq("g8") << 8) |
                                                Sq("h7")));
    EXPECT_TRUE(p->IsWhiteAttackLight()) << "one officer";
}

// Quick mode can overlook solutions against a lone black officer that White
// far outweighs; the analysis switches safe mode on for such long problems on
// both of its paths, but not when too few plies are left.
TEST(HeuristicAnalysis, LoneBlackOfficerAgainstHeavyForceForcesSafeMode) {
    const struct {
        const char* fen;
        int plies;
        bool safe;
        const char* why;
    } cases[] = {
        {"7k/8/8/3r4/8/8/8/K2QR3", 15, true, "few men: queen and rook against a lone rook"},
        {"7k/8/8/3r4/8/8/8/K2QR3", 11, false, "too few plies left"},
        {"6k1/8/8/3r4/8/8/PPPP4/3QRK2", 15, true, "many men: the late rules ask the same"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnalysisRoot p(c.fen, c.plies);
        p.m_problem.m_bSafeMode = 0;
        p->m_shSearchFlags = 0;
        TAnswerCountMap map = MapWith({{0, 1}, {10, 2}});
        p->PrepareHeuristicAnalysis(0, &map);
        EXPECT_EQ(p.m_problem.m_bSafeMode.load() != 0, c.safe);
    }
}

// The single-queen pattern at the root fills the blockade lists that the
// white make-move reads: the white king may not leave its fixed square.
TEST(HeuristicAnalysis, SingleQueenPatternFillsTheListsTheMakeMoveReads) {
    {
        AnalysisRoot p("6kb/6p1/6K1/8/Q7/8/1p6/bR6");
        p->m_nSpecialHeuristics = 0;
        p->m_shSearchFlags = 0;
        TAnswerCountMap map = MapWith({{0, 1}, {10, 2}});
        p->PrepareHeuristicAnalysis(0, &map);
        ASSERT_TRUE(p->HasSpecialHeuristic(SH_SINGLEQUEENMATE));
        EXPECT_TRUE(p.m_pContext->m_aSingleQueenFixedSquares.Contains(Sq("g6")));
        TChessboard& child = p.m_pContext->m_aBoardStack[p->m_shPliesLeft];
        child = *p;
        child.m_pParent = &*p;
        TChessMove step = Mv("g6", "f6");
        EXPECT_FALSE(child.MakeWhiteMove(step));
    }
}

// The position classes of the many-men path, each row a position and the
// classes it must carry or must not carry.
TEST(HeuristicAnalysis, ManyMenPositionClasses) {
    const uint16_t kClasses =
        AC_FEW_NEIGHBOURS | AC_MANY_PIECES | AC_LONE_WHITE_BISHOP | AC_LIGHT_WHITE_FORCE | AC_BARE_BLACK_KING;
    const struct {
        const char* fen;
        uint16_t classes;
        const char* why;
    } cases[] = {
        {"6k1/pppppp2/8/8/8/8/8/2B3K1", AC_LONE_WHITE_BISHOP | AC_LIGHT_WHITE_FORCE,
         "a lone white bishop against pawns: one officer, so the force is light too"},
        {"6k1/pppppp2/8/8/8/8/8/2N3K1", AC_LIGHT_WHITE_FORCE, "a lone knight is light but no bishop"},
        {"4k3/8/8/8/8/8/PPPPPPP1/R3K3", AC_BARE_BLACK_KING | AC_LIGHT_WHITE_FORCE, "nothing but the black king"},
        {"4k3/pp6/8/8/8/8/PPPP4/4K3", AC_FEW_NEIGHBOURS | AC_LIGHT_WHITE_FORCE,
         "pawns only: the endgame stage runs and the black king stands alone"},
        {"4k3/2pppp2/8/8/8/8/PPPPPPP1/RN1QK3", 0, "three white officers with pawns on both sides"},
        {"rnbqkbnr/8/8/8/8/8/8/RNBQKBNR", AC_MANY_PIECES, "twelve or more men other than pawns"},
        {"rb5r/8/4P3/8/4k3/8/2P3P1/K1BN4", AC_LIGHT_WHITE_FORCE,
         "minor pieces against three officers, the e6 pawn outside the black king's zone"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        AnalysisRoot p(c.fen);
        p->m_nSpecialHeuristics = 0;
        p->m_shSearchFlags = 0;
        TAnswerCountMap map = MapWith({{5, 1}, {10, 2}});
        EXPECT_EQ(p->PrepareHeuristicAnalysis(0, &map) & kClasses, c.classes);
    }
}

// Queen against rook and pawns with a black bishop and the black king on the
// edge: the set starts from the precalculated-data reduction alone.
TEST(HeuristicAnalysis, ReductionToPrecalculatedDataStartsTheSet) {
    const struct {
        const char* fen;
        bool reduction;
    } cases[] = {
        {"4k3/8/8/8/3b4/8/5ppr/1Q4K1", true},
        {"8/4k3/8/8/3b4/8/5ppr/1Q4K1", false}, // the black king off the edge
        {"4k3/8/8/8/8/8/5ppr/1Q4K1", false},   // no bishop and no knights
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        AnalysisRoot p(c.fen);
        THeuristicAnalysisRun run;
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        p->MeasureRootForAnalysis(run);
        EXPECT_EQ(p->m_nSpecialHeuristics, c.reduction ? uint32_t(SH_REDUCTIONTOGLOBREGPOS) : 0u);
    }
}
