// The endgame stage of the start analysis: the class word and the special
// heuristics it chooses for small material, with the parameters it sets.
#include <gtest/gtest.h>

#include "heuristics/heuristic_analysis.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The light-force bit comes from its own predicate, not from this stage.
constexpr uint16_t kStageBits = uint16_t(~0x100u);

struct EndgameCase {
    const char* label;
    const char* fen;
    int plies;
    uint16_t word;
    uint32_t set;
};

TEST(EndgameStage, ClassWordAndHeuristicsOfSmallEndings) {
    const EndgameCase cases[] = {
        {"rook against knight, the king has flights: capture the knight", "1n6/8/8/4k3/8/2K5/8/7R", 9, 0x2,
         SH_CAPTUREKNIGHT | SH_AREKINGSNEAR | SH_SAVEQUEEN_ROOK | SH_DONTRECEDEBLACKKING},
        {"rook against bishop: no knight rule", "1b6/8/8/4k3/8/2K5/8/7R", 9, 0x2,
         SH_AREKINGSNEAR | SH_SAVEQUEEN_ROOK | SH_DONTRECEDEBLACKKING},
        {"opposite bishops: class 0x10 and one-colour play", "2b5/8/8/4k3/8/2K5/8/2B5", 9, 0x2 | 0x10,
         SH_ONECOLORPLAYPOSSIBLE | SH_AREKINGSNEAR | SH_DONTLOSEANYFIGURES | SH_DONTRECEDEBLACKKING},
        {"bishops on one colour: no class, no one-colour play", "1b6/8/8/4k3/8/2K5/8/2B5", 9, 0x2,
         SH_AREKINGSNEAR | SH_DONTLOSEANYFIGURES | SH_DONTRECEDEBLACKKING},
        {"connected passed pawns on c and d", "8/8/4k3/8/2pp4/7N/8/7K", 9, 0x2 | 0x40,
         SH_AREKINGSNEAR | SH_DONTLOSEANYFIGURES | SH_DONTLETPROMOTEDQUEENMOVE},
        {"passed pawns too slow for the plies: no class", "8/8/4k3/2pp4/8/7N/8/7K", 9, 0x2,
         SH_AREKINGSNEAR | SH_DONTLOSEANYFIGURES | SH_DONTLETPROMOTEDQUEENMOVE},
        {"passed pawns blocked by a white man below: no class", "8/8/4k3/8/2pp4/8/2N5/7K", 9, 0x2,
         SH_AREKINGSNEAR | SH_DONTLOSEANYFIGURES | SH_DONTLETPROMOTEDQUEENMOVE},
        {"lone queen, the king in the centre with flights: keep the queen, bring the king", "8/8/8/4k3/8/2K5/8/7Q",
         9, 0x2 | 0x400, SH_SAVEQUEEN_ROOK | SH_AREKINGSNEAR},
        {"bishop and knight, the king on the edge with flights: classes 0x4, keep it on the edge",
         "4k3/8/8/8/8/8/8/KNB5", 9, 0x2 | 0x4 | 0x400, SH_DONTLOSEANYFIGURES | SH_AREKINGSNEAR | SH_KEEPKINGONTHEEDGE},
        {"rook and two minor pieces round a king in the centre: surrounded wins over receding",
         "B7/8/8/2K1k3/8/8/8/5R1N", 9, 0x2 | 0x400, SH_ASSERTBLACKKINGSURROUNDED | SH_SAVEQUEEN_ROOK},
    };
    for (const EndgameCase& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, c.plies);
        const uint16_t word = tp->AnalyseEndgameHeuristics(true, false, nullptr);
        EXPECT_EQ(word & kStageBits, c.word);
        EXPECT_EQ(tp->m_nSpecialHeuristics, c.set);
        EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());
    }
}

TEST(EndgameStage, RookAloneParameters) {
    {
        SCOPED_TRACE("against a knight with a flight: deferral 3, relaxation after one capture");
        TestPosition tp("1n6/8/8/4k3/8/2K5/8/7R", 9);
        tp.m_pContext->m_bCaptureKnightOnly = 1; // the filter's knight values need mode 0
        tp->AnalyseEndgameHeuristics(true, false, nullptr);
        EXPECT_EQ(tp.m_pContext->m_shEdgeRelaxDeferMoves, 3);
        EXPECT_EQ(tp.m_pContext->m_nEdgeRelaxCaptureCount, 1);
        EXPECT_EQ(tp.m_pContext->m_bCaptureKnightOnly, 0);
    }
    {
        SCOPED_TRACE("against a bishop: only the parameters (1, 1)");
        TestPosition tp("1b6/8/8/4k3/8/2K5/8/7R", 9);
        tp->AnalyseEndgameHeuristics(true, false, nullptr);
        EXPECT_EQ(tp.m_pContext->m_shEdgeRelaxDeferMoves, 1);
        EXPECT_EQ(tp.m_pContext->m_nEdgeRelaxCaptureCount, 1);
    }
    {
        SCOPED_TRACE("against a knight, the king without a flight: no capture rule");
        // a7 and b7 taken by the king on a6, b8 by the rook on b1.
        TestPosition tp("k7/8/K7/8/8/8/n7/1R6", 9);
        tp->AnalyseEndgameHeuristics(true, false, nullptr);
        EXPECT_FALSE(tp->HasSpecialHeuristic(SH_CAPTUREKNIGHT));
        EXPECT_EQ(tp.m_pContext->m_nEdgeRelaxCaptureCount, 0);
    }
}

TEST(EndgameStage, ConnectedPawnsStopAtTheLeftmostPairAndReachTheHFile) {
    {
        TestPosition tp("8/8/4k3/8/6pp/1N6/8/K7", 9);
        EXPECT_EQ(tp->AnalyseEndgameHeuristics(true, false, nullptr) & 0x40, 0x40);
        EXPECT_EQ(tp.m_pContext->m_nPassedPawnsFile, 6);
    }
    {
        // The knight on b3 stands below the b-pawn: a and b fail, g and h pass.
        TestPosition tp("8/8/4k3/8/pp4pp/1N6/8/4K3", 9);
        EXPECT_EQ(tp->AnalyseEndgameHeuristics(true, false, nullptr) & 0x40, 0x40);
        EXPECT_EQ(tp.m_pContext->m_nPassedPawnsFile, 6);
    }
    {
        TestPosition tp("8/8/4k3/8/pp4pp/2N5/8/4K3", 9);
        EXPECT_EQ(tp->AnalyseEndgameHeuristics(true, false, nullptr) & 0x40, 0x40);
        EXPECT_EQ(tp.m_pContext->m_nPassedPawnsFile, 0);
    }
}

TEST(EndgameStage, FewMenFlagsAndTheCarriedPrecalculatedBit) {
    {
        SCOPED_TRACE("few-men path: search flag 0x2, bare king 0x400, king away from the centre 0x4");
        TestPosition tp("8/8/8/8/8/8/R7/K6k", 9);
        const uint16_t word = tp->AnalyseEndgameHeuristics(true, true, nullptr);
        EXPECT_EQ(word & kStageBits, 0x2 | 0x4 | 0x400 | 0x800);
        EXPECT_EQ(tp->m_shSearchFlags & 0x2, 0x2);
        EXPECT_TRUE(tp->HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE));
        EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, 1); // the king stands in a corner
    }
    {
        SCOPED_TRACE("many-men path: the search flags are left alone");
        TestPosition tp("8/8/8/8/8/8/R7/K6k", 9);
        tp->AnalyseEndgameHeuristics(false, false, nullptr);
        EXPECT_EQ(tp->m_shSearchFlags & 0x2, 0);
    }
}

TEST(EndgameStage, TwoKnightsWatchTheBlackFiguresInsteadOfTheEdge) {
    TestPosition tp("7k/8/8/8/3b4/8/8/1NN4K", 9);
    tp->AnalyseEndgameHeuristics(true, false, nullptr);
    EXPECT_FALSE(tp->HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE | SH_KEEPKINGWITHINEXTEDGE));
    EXPECT_TRUE(tp->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
    ASSERT_EQ(tp.m_pContext->m_nWatchedFigureCount, 1);
    EXPECT_EQ(tp.m_pContext->m_aWatchedFigureSquares[0], Sq("d4"));
    EXPECT_EQ(tp->m_aWatchedFigures[0], Sq("d4"));
    EXPECT_EQ(tp.m_pContext->m_bFigureBlockadeMark, 1);
    EXPECT_EQ(tp.m_pContext->m_bWatchedListSetAtRoot, 1);
}

TEST(EndgameStage, ATrappedQueenStillCountsAsAnOfficerForTheEdgeEnding) {
    // The queen on a1 is shut in by its own men and attacked by the knight:
    // it is left out of White's force, but White still has an officer.
    TestPosition tp("8/8/8/7k/8/8/PPn5/QK6", 9);
    uint8_t out = 0;
    ASSERT_TRUE(tp->IsWhiteQueenTrapped(&out));
    tp->AnalyseEndgameHeuristics(true, false, nullptr);
    EXPECT_EQ(tp.m_pContext->m_bEndgameOnEdge, 1);
}

TEST(EndgameStage, WithoutPieceSquaresOnlyTheMaterialPatternsAreSkipped) {
    TestPosition tp("1n6/8/8/4k3/8/2K5/8/7R", 9);
    tp->m_bPieceSquaresValid = 0;
    tp->AnalyseEndgameHeuristics(true, false, nullptr);
    EXPECT_FALSE(tp->HasSpecialHeuristic(SH_CAPTUREKNIGHT));     // the rook-against-knight pattern
    EXPECT_EQ(tp.m_pContext->m_nEdgeRelaxCaptureCount, 0);
    EXPECT_TRUE(tp->HasSpecialHeuristic(SH_AREKINGSNEAR));       // a later rule still runs
}

TEST(EndgameStage, BlackKingNeighbours) {
    struct Row {
        const char* fen;
        bool expected;
    } rows[] = {
        {"k7/8/8/8/8/8/8/K7", true},       // corner, nobody beside
        {"kn6/8/8/8/8/8/8/K7", false},     // corner with a neighbour
        {"3nk3/8/8/8/8/8/8/K7", true},     // edge, one neighbour
        {"3nkb2/8/8/8/8/8/8/K7", false},   // edge, two
        {"8/3ppp2/4k3/8/8/8/8/K7", true},  // middle, three
        {"8/3ppp2/4kp2/8/8/8/8/K7", false} // middle, four
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.fen);
        TestPosition tp(r.fen, 9);
        EXPECT_EQ(tp->TestBlackKingNeighbours(), r.expected);
    }
}

} // namespace

// With more than 23 plies the edge rule is tried in ever looser forms. A form
// is kept only when its own trial holds; when every trial is refuted the rule
// goes and the king bytes are back at their strict start values.
TEST(EndgameStage, EdgeTrialsKeepTheFirstFormThatHolds) {
    const char* fen = "k7/8/8/8/8/8/1Q6/K7"; // the black king in a corner: tried strict first
    const int plies = 25;
    // Every trial the stage asks is answered "refuted": the trials of one run
    // are marked and the run repeated until it asks nothing new.
    TProbeCache refuted;
    size_t asked = size_t(-1);
    for (int run = 0; run < 8 && refuted.size() != asked; ++run) {
        asked = refuted.size();
        TestPosition tp(fen, plies);
        tp->AnalyseEndgameHeuristics(true, false, &refuted);
        for (auto& entry : refuted) entry.second = TProbeVerdict{1, 255};
    }
    ASSERT_EQ(refuted.size(), asked);

    // The trial key of the edge rule alone under the given king bytes.
    auto edgeKey = [&](uint8_t strict, uint8_t exceptions) {
        TestPosition tp(fen, plies);
        tp.m_pContext->m_bStrictKingOnEdge = strict;
        tp.m_pContext->m_bDontLetKingMoveExceptions = exceptions;
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        tp.m_problem.m_bSafeMode = 1;
        return std::make_pair(uint32_t(SH_KEEPKINGONTHEEDGE), tp->ComputeHeuristicStateWord());
    };
    const auto strictKey = edgeKey(1, 0), exceptionsKey = edgeKey(1, 1), looseKey = edgeKey(0, 0);
    ASSERT_TRUE(refuted.count(strictKey) && refuted.count(exceptionsKey) && refuted.count(looseKey));

    struct Row {
        const char* label;
        std::pair<uint32_t, uint32_t> holds; // the one trial answered "holds", or none
        bool edge;
        uint8_t strict, exceptions, failed;
    };
    const std::pair<uint32_t, uint32_t> none{0, 0};
    const Row rows[] = {
        {"the strict trial holds", strictKey, true, 1, 0, 0},
        {"only the trial with exceptions holds: they stay", exceptionsKey, true, 1, 1, 0},
        {"only the loose trial holds: the loose form stays", looseKey, true, 0, 0, 1},
        {"every trial refuted: the rule goes, the loose byte stays", none, false, 0, 0, 1},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        TProbeCache cache = refuted;
        if (r.holds != none) cache[r.holds] = TProbeVerdict{0, 255};
        TestPosition tp(fen, plies);
        tp->AnalyseEndgameHeuristics(true, false, &cache);
        EXPECT_EQ(tp->HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE), r.edge);
        EXPECT_FALSE(tp->HasSpecialHeuristic(SH_KEEPKINGWITHINEXTEDGE));
        EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, r.strict);
        EXPECT_EQ(tp.m_pContext->m_bDontLetKingMoveExceptions, r.exceptions);
        EXPECT_EQ(tp.m_pContext->m_bEdgeProbesFailed, r.failed);
        EXPECT_EQ(tp.m_problem.m_bSafeMode.load(), 0);
        EXPECT_EQ(cache.size(), refuted.size()); // every trial asked was answered from the table
    }
}

namespace {

TEST(EndgameStage, LoneBishopInAPocketOfBlockedPawns) {
    // The f8 bishop's dark squares are walled off by the c7-g3 pawn chain,
    // each black pawn blocked by a white one: one-colour play, the pawns as
    // the walls and the pocket's squares as the area.
    TestPosition tp("k4b2/2p5/2Pp4/3Pp3/4Pp2/5Pp1/6P1/K7", 9);
    tp->AnalyseEndgameHeuristics(true, false, nullptr);
    EXPECT_TRUE(tp->HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE));
    EXPECT_EQ(tp->m_nMoveRestriction & MR_MODE, 3);
    const TSquareList& walls = tp.m_pContext->m_aBishopCageWalls;
    EXPECT_EQ(walls.m_nCount, 5);
    for (const char* s : {"c7", "d6", "e5", "f4", "g3"}) EXPECT_TRUE(walls.Contains(Sq(s))) << s;
    const TSquareList64& area = tp.m_pContext->m_aBishopCageSquares;
    EXPECT_EQ(area.m_nCount, 9);
    for (const char* s : {"f8", "e7", "d8", "f6", "g5", "h4", "h6", "g7", "h8"}) EXPECT_TRUE(area.Contains(Sq(s))) << s;

    // A white pawn on h2 may take the g3 pawn: the pocket can be opened.
    TestPosition open("k4b2/2p5/2Pp4/3Pp3/4Pp2/5Pp1/6PP/K7", 9);
    open->AnalyseEndgameHeuristics(true, false, nullptr);
    EXPECT_FALSE(open->HasSpecialHeuristic(SH_ONECOLORPLAYPOSSIBLE));
    EXPECT_NE(open->m_nMoveRestriction & MR_MODE, 3);
}

} // namespace
