// The relaxation of the special heuristics: the order in which a set is
// weakened down to nothing, the king-edge rules, the FindForcedMate cycle and
// its time-dependent step under an injected clock, the watched-figure steps
// and the relaxation log.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/file_ops.h"
#include "platform/gui_log.h"
#include "platform/settings.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TStep {
    uint8_t m_nResult;
    uint32_t m_nSet;
};

// Relaxes until the step gives 0 and returns every step; fails past 64 steps.
std::vector<TStep> RelaxToEnd(TChessboard& b) {
    std::vector<TStep> steps;
    for (int i = 0; i < 64; ++i) {
        const uint8_t r = TryRelaxSpecialHeuristics(&b);
        steps.push_back({r, b.m_nSpecialHeuristics});
        EXPECT_EQ(b.m_nHeuristicStateWord, b.ComputeHeuristicStateWord());
        if (r == 0) return steps;
    }
    ADD_FAILURE() << "the relaxation did not end within 64 steps";
    return steps;
}

std::string Describe(const std::vector<TStep>& steps) {
    std::string text;
    char buf[40];
    for (const TStep& s : steps) {
        std::snprintf(buf, sizeof buf, "(%d, 0x%X) ", s.m_nResult, s.m_nSet);
        text += buf;
    }
    return text;
}

// Plain start values: no strict king rules, nothing analysed.
void PlainContext(TSearchContext& c) {
    c.m_bStrictKingOnEdge = 0;
    c.m_bDontLetKingMoveExceptions = 0;
    c.m_nFFMKind = 2;
    c.m_nFFMStartKind = 2;
    c.m_nVerifyHeuristics = -1;
}

std::atomic<uint64_t> g_now{0};
std::atomic<int> g_clockReads{0};
uint64_t InjectedClock() {
    ++g_clockReads;
    return g_now.load();
}

struct TInjectedClock {
    TRelaxationClock m_pSaved;
    explicit TInjectedClock(uint64_t now) {
        g_now = now;
        g_clockReads = 0;
        m_pSaved = SetRelaxationClock(&InjectedClock);
    }
    ~TInjectedClock() { SetRelaxationClock(m_pSaved); }
};

std::filesystem::path TempDirectory(const char* name) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / (std::string(name) + "_" + std::to_string(getpid()));
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

} // namespace

// Sets and the set after each step, down to the empty set.
TEST(HeuristicRelaxation, SetsAreWeakenedInTheirOrderDownToNothing) {
    const auto strictEdge = [](TSearchContext& c) {
        c.m_bStrictKingOnEdge = 1;
        c.m_bDontLetKingMoveExceptions = 1;
    };
    const struct {
        const char* name;
        const char* fen;
        uint32_t set;
        uint16_t searchFlags;
        std::function<void(TSearchContext&)> setUp;
        std::vector<TStep> expected;
    } cases[] = {
        {"a rule the cascade never names goes with the whole set", "k7/8/8/8/8/8/8/4K2R", SH_KEYLINE, 0, nullptr,
         {{0, 0}}},
        {"the sweeping rook before the zugzwang rule", "k7/8/8/8/8/8/8/4K2R", SH_SWEEPINGWHITEROOK | SH_ZUGZWANG, 0,
         nullptr, {{1, SH_ZUGZWANG}, {0, 0}}},
        {"relaxable queen rules go before the watched figures are followed", "k7/8/8/8/8/8/8/4K2R",
         SH_DONTLETBLACKQUEENCHECKTWICE | SH_DONTLETPROMOTEDQUEENMOVE | SH_KEYSQUARE, 0,
         [](TSearchContext& c) {
             c.m_bQueenChecksRuleRelaxable = 1;
             c.m_bPromotedQueenRuleRelaxable = 1;
             c.m_nWatchedFigureCount = 1;
         },
         {{1, SH_DONTLETPROMOTEDQUEENMOVE | SH_KEYSQUARE}, {1, SH_KEYSQUARE}, {1, SH_KEYSQUARE}, {0, 0}}},
        {"without its relaxable flag the promoted-queen rule goes with the whole set", "k7/8/8/8/8/8/8/4K2R",
         SH_DONTLETPROMOTEDQUEENMOVE | SH_AREKINGSNEAR, 0, nullptr, {{1, SH_DONTLETPROMOTEDQUEENMOVE}, {0, 0}}},
        {"the strict surround rule first loses its strictness", "k7/8/8/8/8/8/8/4K2R", SH_ASSERTBLACKKINGSURROUNDED,
         0, [](TSearchContext& c) { c.m_bEdgeFlightsOnce = 1; }, {{1, SH_ASSERTBLACKKINGSURROUNDED}, {0, 0}}},
        {"dropping the key figure ends with 1 even when nothing is left", "k7/8/8/8/8/8/8/4K2R", SH_KEYWHITEFIGURE, 0,
         nullptr, {{1, 0}, {0, 0}}},
        {"the key figure goes before the strict edge when the cornered king is boxed by its own men",
         "kb6/pp6/8/8/8/8/8/3BK2R", SH_KEYWHITEFIGURE | SH_KEEPKINGONTHEEDGE, 0, strictEdge,
         {{1, SH_KEEPKINGONTHEEDGE},
          {1, SH_KEEPKINGONTHEEDGE},
          {1, SH_KEEPKINGWITHINEXTEDGE},
          {1, SH_ASSERTBLACKKINGSURROUNDED},
          {0, 0}}},
        {"otherwise the strict edge goes first", "kb6/p7/8/8/8/8/8/3BK2R", SH_KEYWHITEFIGURE | SH_KEEPKINGONTHEEDGE, 0,
         strictEdge, {{1, SH_KEYWHITEFIGURE | SH_KEEPKINGONTHEEDGE}, {1, SH_KEEPKINGONTHEEDGE}}},
        {"SH_DONTLOSEANYFIGURES stays behind the surround rule against a bare king", "k7/8/8/8/8/8/8/2B1K1N1",
         SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED, SF_BARE_BLACK_KING, nullptr,
         {{1, SH_DONTLOSEANYFIGURES}, {0, 0}}},
        {"with a rook it goes first", "k7/8/8/8/8/8/8/2B1K1NR", SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED,
         SF_BARE_BLACK_KING, nullptr, {{1, SH_ASSERTBLACKKINGSURROUNDED}, {0, 0}}},
        {"with a pawn that promotes in time it goes first", "k7/8/8/8/8/8/7P/2B1K1N1",
         SH_DONTLOSEANYFIGURES | SH_ASSERTBLACKKINGSURROUNDED, SF_BARE_BLACK_KING, nullptr,
         {{1, SH_ASSERTBLACKKINGSURROUNDED}, {0, 0}}},
        // Three black officers the analysis found unblocked: the watched
        // figures are released (here: given up) before the main diagonal.
        {"three unblocked officers: the watched figures before the main diagonal", "k7/8/8/8/8/8/8/4K2R",
         SH_DONTLETFIGUREUNBLOCK | SH_DONTLEAVEMAINDIAGONAL, 0,
         [](TSearchContext& c) {
             c.m_bBlockedListFromSecondPass = 1;
             c.m_nUnblockedBlackOfficers = 3;
         },
         {{1, SH_DONTLEAVEMAINDIAGONAL}, {0, 0}}},
        {"two unblocked officers: the main diagonal first", "k7/8/8/8/8/8/8/4K2R",
         SH_DONTLETFIGUREUNBLOCK | SH_DONTLEAVEMAINDIAGONAL, 0,
         [](TSearchContext& c) {
             c.m_bBlockedListFromSecondPass = 1;
             c.m_nUnblockedBlackOfficers = 2;
         },
         {{1, SH_DONTLETFIGUREUNBLOCK}, {0, 0}}},
        // Nothing Black can move but its king: the ext-edge rule goes before
        // the watched figures.
        {"a bare king: the ext-edge rule before the watched figures", "k7/8/8/8/8/8/8/4K2R",
         SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE, 0, nullptr, {{1, SH_DONTLETFIGUREUNBLOCK}, {0, 0}}},
        {"a mobile black knight: the watched figures first", "kn6/8/8/8/8/8/8/4K2R",
         SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE, 0, nullptr, {{1, SH_KEEPKINGWITHINEXTEDGE}, {0, 0}}},
        // The bishop is shut in by its own pawn; the pawn it guards can step on.
        {"a guarded black pawn free to advance: the watched figures first", "k6b/6p1/8/8/8/8/8/4K2R",
         SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE, 0, nullptr, {{1, SH_KEEPKINGWITHINEXTEDGE}}},
        {"the same pawn stopped by a white pawn: the ext-edge rule first", "k6b/6p1/6P1/8/8/8/8/4K2R",
         SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGWITHINEXTEDGE, 0, nullptr, {{1, SH_DONTLETFIGUREUNBLOCK}}},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 21);
        PlainContext(*tp.m_pContext);
        if (c.setUp) c.setUp(*tp.m_pContext);
        tp->m_shSearchFlags |= c.searchFlags;
        tp->m_nSpecialHeuristics = c.set;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        std::vector<TStep> steps;
        if (c.expected.back().m_nResult == 0) {
            steps = RelaxToEnd(*tp);
        } else {
            for (size_t i = 0; i < c.expected.size(); ++i)
                steps.push_back({TryRelaxSpecialHeuristics(&*tp), tp->m_nSpecialHeuristics});
        }
        EXPECT_EQ(Describe(steps), Describe(c.expected)) << c.name;
        EXPECT_EQ(tp.m_pContext->m_nRelaxationStep, steps.size()) << c.name;
    }
}

TEST(HeuristicRelaxation, SimpleRulesGoOneByOneThenTheFinalChain) {
    const uint32_t order[] = {SH_SEASNAKE,
                              SH_ONECOLORPLAYPOSSIBLE,
                              SH_KEEPKINGNEARCORNER,
                              SH_DONTLEAVEMAINDIAGONAL,
                              SH_SINGLEQUEENMATE,
                              SH_DONTLOSEANYFIGURES,
                              SH_DONTLETBLACKQUEENCHECKTWICE,
                              SH_SKIPWORSTWHITEMOVES,
                              SH_SAVEQUEEN_ROOK,
                              SH_AREKINGSNEAR};
    const uint32_t unnamed = SH_KEYLINE | SH_3MOVESTOMATE | SH_CAPTUREKNIGHT | SH_REDUCTIONTOGLOBREGPOS;
    uint32_t set = unnamed;
    for (uint32_t bit : order) set |= bit;
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    PlainContext(*tp.m_pContext);
    tp->m_nSpecialHeuristics = set;
    std::vector<TStep> expected;
    for (uint32_t bit : order) expected.push_back({1, set &= ~bit});
    expected.push_back({0, 0});
    EXPECT_EQ(Describe(RelaxToEnd(*tp)), Describe(expected));
}

TEST(HeuristicRelaxation, SeaSnakeDropSwitchesSafeModeOnlyWithoutTriggerSquares) {
    for (uint8_t triggers : {0, 1}) {
        TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
        PlainContext(*tp.m_pContext);
        tp.m_pContext->m_aSeaSnakeTriggerSquares.Clear();
        if (triggers) tp.m_pContext->m_aSeaSnakeTriggerSquares.Insert(Sq("b7"));
        tp.m_problem.m_bSafeMode = 0;
        tp->m_nSpecialHeuristics = SH_SEASNAKE | SH_KEYLINE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
        EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEYLINE));
        EXPECT_EQ(tp.m_problem.m_bSafeMode.load(), triggers ? 0 : 1);
    }
}

TEST(HeuristicRelaxation, OneColourPlayClearsTheRestrictionMode) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    PlainContext(*tp.m_pContext);
    tp->m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE;
    tp->m_nMoveRestriction = 0x06; // mode 2 and one white loss
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 0);
    EXPECT_EQ(tp->m_nMoveRestriction, 0x04);
}

TEST(HeuristicRelaxation, SwitchedOffRelaxationClearsEverything) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    tp.m_pContext->m_bLetRelaxHeuristics = 0;
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_ZUGZWANG;
    tp->m_nHeuristicStateWord = 77;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 0);
    EXPECT_EQ(tp->m_nSpecialHeuristics, 0u);
    EXPECT_EQ(tp->m_nHeuristicStateWord, 0u);
}

TEST(HeuristicRelaxation, BlackToMoveRelaxesTheParent) {
    // Without a parent nothing changes.
    TestPosition lone("k7/8/8/8/8/8/8/4K2R", 20);
    lone->m_nSpecialHeuristics = SH_ZUGZWANG;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*lone), 0);
    EXPECT_EQ(lone->m_nSpecialHeuristics, uint32_t(SH_ZUGZWANG));

    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 20);
    PlainContext(*tp.m_pContext);
    tp.SetLastMove("h2", "h1");
    tp.m_parent.m_nSpecialHeuristics = SH_ZUGZWANG | SH_KEYLINE;
    tp->m_nSpecialHeuristics = SH_ZUGZWANG | SH_KEYLINE;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp.m_parent.m_nSpecialHeuristics, uint32_t(SH_KEYLINE));
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEYLINE));
    EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());
    EXPECT_EQ(tp->m_move.m_nFrom, Sq("h2")); // the record itself is kept
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 0);
    EXPECT_EQ(tp->m_nSpecialHeuristics, 0u);
}

// ---- The king-edge rules ----

TEST(KingEdgeRelaxation, StrictEdgeWithAnalysisFlagBecomesSurroundOnceEarlierRulesAreGone) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_bStrictKingOnEdge = c.m_bDontLetKingMoveExceptions = c.m_bDontLetKingMoveToSurrounded = 1;
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_KEEPKINGNEARCORNER;
    const std::vector<TStep> steps = RelaxToEnd(*tp);
    EXPECT_EQ(Describe(steps), Describe({{1, SH_KEEPKINGONTHEEDGE},
                                         {1, SH_ASSERTBLACKKINGSURROUNDED},
                                         {0, 0}}));
}

TEST(KingEdgeRelaxation, ExceptionsComeOneStepBeforeTheStrictFormGoes) {
    // h8 with g7 and h7 taken by its own pawns: all neighbours but g8 are black.
    TestPosition tp("7k/6pp/8/8/8/8/8/R3K2Q", 21);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_bStrictKingOnEdge = 1;
    c.m_nRootMobileBlackPieces = 1;
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE));
    EXPECT_EQ(c.m_bDontLetKingMoveExceptions, 1);
    EXPECT_EQ(c.m_bStrictKingOnEdge, 1);
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE)); // plain form now
    EXPECT_EQ(c.m_bStrictKingOnEdge, 0);
    // Then the ext-edge rule (White has more material) and, with one flight
    // left, the surround rule.
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGWITHINEXTEDGE));
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_ASSERTBLACKKINGSURROUNDED));
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 0);
}

TEST(KingEdgeRelaxation, StrictFormOnTheSecondRankIsLeftToTheLaterRules) {
    TestPosition tp("8/6k1/8/8/8/8/8/R3K2Q", 21);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_bStrictKingOnEdge = 1;
    c.m_bDontLetKingMoveExceptions = 1;
    c.m_nRootMobileBlackPieces = 5;
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_FALSE(tp->HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE)); // rule E4 dropped it
    EXPECT_EQ(c.m_bStrictKingOnEdge, 1);                          // E3 never ran
}

TEST(KingEdgeRelaxation, StrictFormLeavesByMaterial) {
    const struct {
        const char* name;
        const char* fen;
        uint32_t first;
        uint32_t second;
        uint8_t pending;
    } cases[] = {
        {"two heavy pieces and a bishop against a king without flight: surround at once", "kn6/pp6/8/8/8/8/8/R1B1K2R",
         SH_ASSERTBLACKKINGSURROUNDED, 0, 0},
        {"queen and knight: the surround rule waits one step", "k7/8/8/8/8/8/8/4K1NQ", SH_KEEPKINGONTHEEDGE,
         SH_ASSERTBLACKKINGSURROUNDED, 1},
        {"otherwise surround at once", "k7/8/8/8/8/8/8/2B1K2Q", SH_ASSERTBLACKKINGSURROUNDED, 0, 0},
        // Two officers without a minor piece cannot build the mating set-up.
        {"queen and rook alone: the edge rule stays", "k7/8/8/8/8/8/8/R3K2Q", SH_KEEPKINGONTHEEDGE, 0, 0},
    };
    for (const auto& k : cases) {
        TestPosition tp(k.fen, 21);
        TSearchContext& c = *tp.m_pContext;
        PlainContext(c);
        c.m_bStrictKingOnEdge = 1;
        c.m_bDontLetKingMoveExceptions = 1;
        c.m_nRootMobileBlackPieces = 2;
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1) << k.name;
        EXPECT_EQ(tp->m_nSpecialHeuristics, k.first) << k.name;
        EXPECT_EQ(c.m_bEdgeToSurroundedPending, k.pending) << k.name;
        if (k.pending) {
            EXPECT_EQ(c.m_bEdgeIncludesInnerCorners, 1) << k.name; // the king is in the corner
            EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1) << k.name;
            EXPECT_EQ(tp->m_nSpecialHeuristics, k.second) << k.name;
        }
    }
}

TEST(KingEdgeRelaxation, ExceptionsByTheKingsNeighboursAndTheOfficersLeft) {
    const struct {
        const char* name;
        const char* fen;
        bool exceptions;
    } cases[] = {
        {"one own pawn beside the cornered king and few officers", "k7/p7/8/8/8/8/8/4K2R", true},
        {"the same with four officers on the board", "k7/p7/8/8/8/8/n7/2B1KN1R", false},
        // A lone queen two squares from the cornered king, which has one
        // flight (a7) and nothing beyond it.
        {"a lone queen with its king two squares away", "kb6/8/2K5/8/2Q5/8/7r/6n1", true},
        {"the same with its king three squares away", "kb6/8/8/2K5/2Q5/8/7r/6n1", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestPosition tp(k.fen, 21);
        TSearchContext& c = *tp.m_pContext;
        PlainContext(c);
        c.m_bStrictKingOnEdge = 1;
        c.m_nRootMobileBlackPieces = 1;
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
        EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE));
        EXPECT_EQ(c.m_bDontLetKingMoveExceptions, k.exceptions ? 1 : 0);
        EXPECT_EQ(c.m_bStrictKingOnEdge, k.exceptions ? 1 : 0); // else the strict form goes at once
    }
}

// The plain edge rule gives way to the ext-edge rule or the surround rule.
TEST(KingEdgeRelaxation, PlainEdgeRuleGivesWayByMaterial) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t searchFlags;
        uint8_t result;
        uint32_t set;
    } cases[] = {
        {"queen and rook against queen and rook: no ext-edge, the king is surrounded", "kq5r/8/8/8/8/8/8/R3K2Q", 0x2, 1,
         SH_ASSERTBLACKKINGSURROUNDED},
        {"queen and rook against a rook: the ext-edge rule", "k6r/8/8/8/8/8/8/R3K2Q", 0x2, 1,
         SH_KEEPKINGWITHINEXTEDGE},
        // Two flights in the centre: two bishops with their king far away
        // add nothing, with their king near the surround rule.
        {"two bishops, their king far", "8/8/8/2p5/2pkp3/2ppp3/7K/6BB", 0, 0, 0},
        {"two bishops, their king near", "8/8/1K6/2p5/2pkp3/2ppp3/8/6BB", 0, 1, SH_ASSERTBLACKKINGSURROUNDED},
        // Two flights and the king near, but only four men on the board.
        {"two bishops, kings alone", "8/1k6/3BB3/1K6/8/8/8/8", 0, 0, 0},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestPosition tp(k.fen, 21);
        PlainContext(*tp.m_pContext);
        tp->m_shSearchFlags |= k.searchFlags;
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), k.result);
        EXPECT_EQ(tp->m_nSpecialHeuristics, k.set);
    }
}

TEST(KingEdgeRelaxation, WhenTheExtEdgeRuleIsUseful) {
    const struct {
        const char* name;
        const char* fen;
        bool useful;
    } cases[] = {
        // A rook: the material tests decide, and without them the rook says no.
        {"a rook against a king without its queen", "3rk3/4p3/8/8/8/8/8/K6R", true},
        {"a rook against queen and pawn, two black men beside the king", "3qk3/4p3/8/8/8/8/8/K6R", false},
        // Minor pieces: the free squares White does not attack near the king.
        {"cornered king, thirteen open squares", "7k/8/8/8/8/8/B7/KN6", true},
        {"cornered king, six open squares", "7k/4pppp/4pppp/8/8/2B1N3/8/K7", false},
        {"king on the edge, many open squares", "8/8/8/7k/8/8/B7/KN6", true},
        {"king off the edge", "8/8/6k1/8/8/8/B7/KN6", false},
        {"four white pieces", "7k/8/8/8/8/8/B7/KNB5", false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestPosition tp(k.fen, 21);
        PlainContext(*tp.m_pContext);
        EXPECT_EQ(tp->IsKingWithinExtEdgeUseful(), k.useful);
    }
}

TEST(KingEdgeRelaxation, PawnBoxGivesTheSurroundRule) {
    const struct {
        const char* fen;
        bool surround;
    } cases[] = {
        // a1 with one flight (b1) and five white pawns within three files and ranks.
        {"7K/8/8/8/P1PP4/2PP4/pp6/k7", true},
        {"7K/8/8/8/P1P5/2PP4/pp6/k7", false},
        // King on a6: the box starts at the second rank, so b2, c2, d2 count.
        {"8/pp6/kp6/pp6/8/2PP4/1PPP4/7K", true},
        {"8/pp6/kp6/pp6/8/2PP4/1PP5/7K", false},
    };
    for (const auto& k : cases) {
        TestPosition tp(k.fen, 21);
        PlainContext(*tp.m_pContext);
        tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), k.surround ? 1 : 0) << k.fen;
        EXPECT_EQ(tp->m_nSpecialHeuristics, k.surround ? uint32_t(SH_ASSERTBLACKKINGSURROUNDED) : 0u) << k.fen;
    }
}

TEST(KingEdgeRelaxation, QuadrantCentreLockedByPawns) {
    const struct {
        const char* fen;
        bool locked;
    } cases[] = {
        {"8/8/8/k3P3/3PP3/8/8/7K", true},  // a5: d6, c5 and d5 all within a white pawn's capture
        {"8/8/8/k3P3/3P4/8/8/7K", false},  // d5 is not
        {"8/8/8/4P3/k2PP3/8/8/7K", false}, // a4: the fourth rank never
        {"8/8/8/8/8/8/8/3k3K", false},     // d1: the centre files never
        // h2: a locked pawn pair on e3, f4 and e4 would need pawns below them.
        {"8/8/8/8/4p3/8/8/K6k", false},
    };
    for (const auto& k : cases) {
        TestPosition tp(k.fen, 21);
        tp.m_pContext->m_bEdgeIncludesInnerCorners = 0;
        EXPECT_EQ(tp->IsQuadrantCentreLockedByPawns(), k.locked) << k.fen;
        EXPECT_EQ(tp.m_pContext->m_bEdgeIncludesInnerCorners, k.locked ? 1 : 0) << k.fen;
    }
}

TEST(KingEdgeRelaxation, ExtEdgeRuleLosesStrictnessFirst) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_bExtEdgeStrict = 1;
    tp->m_nSpecialHeuristics = SH_KEEPKINGWITHINEXTEDGE;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGWITHINEXTEDGE));
    EXPECT_EQ(c.m_bExtEdgeStrict, 0);
    // a8 with the rook on h1: a7, b7 and b8 free, so no surround rule.
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 0);
    EXPECT_EQ(tp->m_nSpecialHeuristics, 0u);
}

// ---- FindForcedMate ----

TEST(FindForcedMateRelaxation, KindRisesWithinTheCycle) {
    for (uint8_t blocked : {0, 1}) {
        // Lone queen against a black bishop the analysis found blocked (or not).
        TestPosition tp("kb6/8/8/8/8/8/8/4K2Q", 23);
        TSearchContext& c = *tp.m_pContext;
        PlainContext(c);
        c.m_nFFMKind = 3;
        c.m_nFFMStartKind = 2;
        c.m_nFFMRelaxSteps = 3;
        c.m_nBlockedFigureCount = blocked;
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
        EXPECT_EQ(c.m_nFFMKind, blocked ? 5 : 4);
        EXPECT_EQ(tp->m_nHeuristicStateWord, tp->ComputeHeuristicStateWord());
    }
}

TEST(FindForcedMateRelaxation, CycleRunsTwiceThenTheRuleGoes) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 23);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_nFFMKind = c.m_nFFMStartKind = 2;
    c.m_nFFMFirstCycleSteps = 1;
    c.m_nFFMRelaxSteps = 2;
    c.m_bFFMCycleTwice = 1;
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEYLINE;
    std::vector<int> kinds;
    std::vector<TStep> steps;
    for (;;) {
        const uint8_t r = TryRelaxSpecialHeuristics(&*tp);
        steps.push_back({r, tp->m_nSpecialHeuristics});
        kinds.push_back(c.m_nFFMKind);
        if (!tp->HasSpecialHeuristic(SH_FINDFORCEDMATE) || steps.size() > 10) break;
    }
    // First cycle: 2 -> 3, back to 2; second cycle 3, 4; then the rule goes.
    EXPECT_EQ(kinds, (std::vector<int>{3, 2, 3, 4, 4}));
    EXPECT_EQ(steps.back().m_nSet, uint32_t(SH_KEYLINE));
    EXPECT_EQ(steps.back().m_nResult, 1);
}

TEST(FindForcedMateRelaxation, PreliminaryPassRestoresTheSavedSet) {
    for (uint8_t kind : {2, 6}) {
        TestPosition tp("k7/8/8/8/8/8/8/4K2R", 23);
        TSearchContext& c = *tp.m_pContext;
        PlainContext(c);
        c.m_nFFMKind = kind;
        c.m_bFFMPreliminaryPass = 1;
        c.m_nSavedSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE;
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEEPKINGWITHINEXTEDGE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
        EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_FINDFORCEDMATE | SH_KEEPKINGONTHEEDGE));
        EXPECT_EQ(c.m_bFFMPreliminaryPass, 0);
        EXPECT_EQ(c.m_nFFMKind, kind);
    }
}

// A FindForcedMate cycle from `start` that has used up its relaxation steps
// at `kind`.
TSearchContext& UsedUpCycle(TestPosition& tp, uint8_t kind, uint8_t start) {
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_nFFMKind = kind;
    c.m_nFFMStartKind = start;
    c.m_nFFMRelaxSteps = 2;
    c.m_bFFMCycleTwice = 0;
    return c;
}

// At the end of a cycle in verify mode the material class of the position
// may start a new cycle; a position without a class ends the cycle as usual
// (a step that changed nothing would send the same pass round again).
TEST(FindForcedMateRelaxation, VerifyModeStartsANewCycleFromTheMaterialClass) {
    struct Case {
        const char* fen;
        bool newCycle;
    };
    const Case cases[] = {
        {"q3r2k/8/8/8/8/8/R7/4K3", true}, // a rook against queen and rook: a class
        {"7k/8/8/8/8/8/8/R3K3", false},   // a lone rook far ahead: none
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.fen);
        TestPosition tp(k.fen, 23);
        TSearchContext& c = UsedUpCycle(tp, 4, 2);
        c.m_nVerifyHeuristics = 1;
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEYLINE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
        EXPECT_EQ(tp->HasSpecialHeuristic(SH_FINDFORCEDMATE), k.newCycle);
        EXPECT_EQ(c.m_nVerifyHeuristics, k.newCycle ? -1 : 1);
        EXPECT_TRUE(tp->HasSpecialHeuristic(SH_KEYLINE));
    }
}

// At the end of a cycle at kind 5 without a white queen the kind goes to 6
// in a short problem, or with the queen-hunt search flag against a black
// queen; otherwise the rule goes.
TEST(FindForcedMateRelaxation, KindSixAfterTheCycleAtKindFive) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        uint16_t flags;
        bool six;
    } cases[] = {
        {"flag and black queen", "kq6/8/8/8/8/8/8/4K2R", 23, 0x20, true},
        {"flag, no black queen", "k7/8/8/8/8/8/8/4K2R", 23, 0x20, false},
        {"black queen, no flag", "kq6/8/8/8/8/8/8/4K2R", 23, 0, false},
        {"short problem", "k7/8/8/8/8/8/8/4K2R", 21, 0, true},
        {"white queen", "kq6/8/8/8/8/8/8/4K2Q", 21, 0x20, false},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        TestPosition tp(k.fen, k.plies);
        TSearchContext& c = UsedUpCycle(tp, 5, 3);
        tp->m_shSearchFlags = k.flags;
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEYLINE;
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
        EXPECT_EQ(c.m_nFFMKind, k.six ? 6 : 5);
        EXPECT_EQ(tp->HasSpecialHeuristic(SH_FINDFORCEDMATE), k.six);
    }
}

TEST(FindForcedMateRelaxation, TimeDependentStepFollowsTheInjectedClock) {
    const std::filesystem::path dir = TempDirectory("quorvane_relax_time");
    SetGuiLogPath(dir / "chessGUI.log");
    const struct {
        const char* fen;
        uint8_t kind;
        uint64_t calcTime;
        uint8_t result;
        uint8_t newKind;
        bool logged;
    } cases[] = {
        {"k7/8/8/8/8/8/8/2B1K2R", 2, 999, 255, 4, true},  // no queen: 2 -> 4
        {"k7/8/8/8/8/8/PP6/Q1B1K2R", 2, 999, 1, 2, true}, // a white queen without a check keeps kind 2
        {"k7/8/8/8/8/8/8/2B1K2R", 4, 999, 255, 6, true},
        {"k7/8/8/8/8/8/8/2B1K2R", 1, 999, 255, 2, true},
        {"k7/8/8/8/8/8/8/2B1K2R", 2, 1000, 1, 2, true},   // refused: the cycle ends
        {"k7/8/8/8/8/8/8/2B1K2R", 2, 500, 255, 4, false}, // quick, not near the limit
        {"k7/8/8/8/8/8/8/2B1K2R", 2, 1300, 1, 2, false},
        {"k7/8/8/8/8/8/8/2B1K2R", 6, 10, 1, 6, false},    // nothing above kind 6
    };
    size_t logLines = 0;
    for (const auto& k : cases) {
        TestPosition tp(k.fen, 23);
        TSearchContext& c = *tp.m_pContext;
        PlainContext(c);
        c.m_nFFMKind = c.m_nFFMStartKind = k.kind;
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEYLINE;
        tp.m_problem.m_nSolveStartTime = 5000;
        tp.m_problem.m_nSolveStartTick = 10000; // the pass start
        const TInjectedClock clock(10000 + k.calcTime);
        const std::string label = std::string(k.fen) + " kind " + std::to_string(k.kind) + " at " +
                                  std::to_string(k.calcTime);
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), k.result) << label;
        EXPECT_EQ(c.m_nFFMKind, k.newKind) << label;
        EXPECT_EQ(tp->HasSpecialHeuristic(SH_FINDFORCEDMATE), k.result == 255) << label;
        EXPECT_EQ(tp.m_problem.m_aRelaxationStepTimes[0], 10000 + k.calcTime) << label;
        const std::vector<std::string> lines = ReadLines(dir / "chessGUI.log");
        ASSERT_EQ(lines.size(), logLines + (k.logged ? 1 : 0)) << label;
        if (k.logged) {
            const std::string expected = "Time dependent relaxation near the limit: calcTime=" +
                                         std::to_string(k.calcTime) + " msec.; limit=1000 msec. " +
                                         (k.calcTime < 1000 ? "(additional relaxation accepted)"
                                                            : "(additional relaxation refused)");
            EXPECT_NE(lines.back().find(expected), std::string::npos) << lines.back();
        }
        logLines = lines.size();
    }
    std::filesystem::remove_all(dir);
}

// A watched black figure guarding its king that Black can give up keeps the
// quick extra step away: the cycle ends instead.
TEST(FindForcedMateRelaxation, WatchedGuardOfTheKingRefusesTheTimeDependentStep) {
    const struct {
        const char* fen;
        bool watched;
        uint8_t result;
    } cases[] = {
        {"kr6/8/8/8/8/8/8/2B1K2R", false, 255},
        {"kr6/8/8/8/8/8/8/2B1K2R", true, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.watched ? "watched" : "not watched");
        TestPosition tp(k.fen, 23);
        TSearchContext& c = *tp.m_pContext;
        PlainContext(c);
        if (k.watched) {
            c.m_aWatchedFigureSquares[0] = c.m_aWatchedFigureRootSquares[0] = tp->m_aWatchedFigures[0] = Sq("b8");
            c.m_nWatchedFigureCount = 1;
        }
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_DONTLETFIGUREUNBLOCK | SH_KEYLINE;
        tp.m_problem.m_nSolveStartTime = 5000;
        tp.m_problem.m_nSolveStartTick = 10000;
        const TInjectedClock clock(10100);
        EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), k.result);
        EXPECT_EQ(tp->HasSpecialHeuristic(SH_FINDFORCEDMATE), k.result == 255);
    }
}

TEST(FindForcedMateRelaxation, EachStepNumberIsStampedOncePerSolve) {
    TestPosition tp("k7/8/8/8/8/8/8/2B1K2R", 23);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    tp.m_problem.m_nSolveStartTime = 5000;
    tp.m_problem.m_nSolveStartTick = 10000;
    const auto stepOne = [&] {
        c.m_nRelaxationStep = 0;
        c.m_nFFMKind = c.m_nFFMStartKind = 2;
        tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEYLINE;
        return TryRelaxSpecialHeuristics(&*tp);
    };
    const TInjectedClock clock(10500);
    EXPECT_EQ(stepOne(), 255);
    g_now = 20000; // a later pass reaches step 1 again: the first stamp holds
    EXPECT_EQ(stepOne(), 255);
    EXPECT_EQ(g_clockReads.load(), 1);
    tp.m_problem.m_nSolveStartTime = 15000; // a new solve stamps afresh
    EXPECT_EQ(stepOne(), 1);
    EXPECT_EQ(tp.m_problem.m_aRelaxationStepTimes[0], 20000u);

    // Past the 64 stamped steps there is no time-dependent step.
    c.m_nRelaxationStep = 64;
    c.m_nFFMKind = 2;
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEYLINE;
    g_now = 10001;
    tp.m_problem.m_nSolveStartTick = 10000;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_FALSE(tp->HasSpecialHeuristic(SH_FINDFORCEDMATE));
}

TEST(FindForcedMateRelaxation, ThreadsOfOneSolveShareOneStamp) {
    TChessProblem shared;
    shared.m_nSolveStartTime = 5000;
    shared.m_nSolveStartTick = 10000;
    const TInjectedClock clock(10100);
    constexpr int kThreads = 4;
    std::vector<uint8_t> results(kThreads, 0);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            TestPosition tp("k7/8/8/8/8/8/8/2B1K2R", 23);
            tp->m_pProblem = &shared;
            PlainContext(*tp.m_pContext);
            tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE | SH_KEYLINE;
            results[t] = TryRelaxSpecialHeuristics(&*tp);
        });
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(g_clockReads.load(), 1);
    for (uint8_t r : results) EXPECT_EQ(r, 255);
}

// ---- Watched figures ----

TEST(WatchedFigureRelaxation, MinorFiguresAreDroppedBesideAQueen) {
    TestPosition tp("k1q5/1n6/8/3r4/8/2b5/8/4K2R", 21);
    TSearchContext& c = *tp.m_pContext;
    const uint8_t squares[] = {Sq("d5"), Sq("b7"), Sq("c8"), Sq("c3")};
    for (uint8_t i = 0; i < 4; ++i) {
        c.m_aWatchedFigureSquares[i] = c.m_aWatchedFigureRootSquares[i] = tp->m_aWatchedFigures[i] = squares[i];
    }
    c.m_nWatchedFigureCount = 4;
    c.m_nWatchedMinorCount = 2;
    ASSERT_TRUE(tp->DropWatchedMinorFigures());
    EXPECT_EQ(c.m_nSavedWatchedFigureCount, 4);
    ASSERT_EQ(c.m_nWatchedFigureCount, 2);
    EXPECT_EQ(c.m_aWatchedFigureSquares[0], Sq("d5")); // ascending
    EXPECT_EQ(c.m_aWatchedFigureSquares[1], Sq("c8"));
    EXPECT_EQ(tp->m_aWatchedFigures[0], Sq("d5"));
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("c8"));
    EXPECT_EQ(c.m_aWatchedFigureSquares[2], 0);
    EXPECT_EQ(tp->m_aWatchedFigures[2], kNoSquare);
    EXPECT_EQ(c.m_nWatchedMinorCount, 0);

    // Without a queen among them nothing changes.
    TestPosition noQueen("k7/1n6/8/3r4/8/8/8/4K2R", 21);
    TSearchContext& n = *noQueen.m_pContext;
    n.m_aWatchedFigureSquares[0] = Sq("d5");
    n.m_aWatchedFigureSquares[1] = Sq("b7");
    n.m_nWatchedFigureCount = 2;
    EXPECT_FALSE(noQueen->DropWatchedMinorFigures());
    EXPECT_EQ(n.m_nWatchedFigureCount, 2);
    // Nor during a search from a reached position.
    tp.m_problem.m_bReachedPositionSearch = 1;
    c.m_nWatchedFigureCount = 4;
    EXPECT_FALSE(tp->DropWatchedMinorFigures());
}

TEST(WatchedFigureRelaxation, ListedRooksAreReleasedToTheEndOfTheList) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    TSearchContext& c = *tp.m_pContext;
    const uint8_t squares[] = {Sq("a5"), Sq("b5"), Sq("c5")};
    for (uint8_t i = 0; i < 3; ++i) c.m_aWatchedFigureSquares[i] = c.m_aWatchedFigureRootSquares[i] = squares[i];
    c.m_nWatchedFigureCount = 3;
    c.m_aReleasableRookSquares[0] = Sq("a5");
    c.m_aReleasableRookSquares[1] = Sq("h8"); // not watched
    c.m_nReleasableRookCount = 2;
    EXPECT_TRUE(tp->ReleaseListedWatchedFigures());
    EXPECT_EQ(c.m_nWatchedFigureCount, 2);
    EXPECT_EQ(c.m_nSavedWatchedFigureCount, 3);
    EXPECT_EQ(c.m_aWatchedFigureSquares[0], Sq("c5"));
    EXPECT_EQ(c.m_aWatchedFigureSquares[2], Sq("a5")); // kept beyond the count
    EXPECT_EQ(c.m_aWatchedFigureRootSquares[0], Sq("c5"));
    EXPECT_EQ(c.m_nReleasableRookCount, 0);
    EXPECT_FALSE(tp->ReleaseListedWatchedFigures()); // the list is used up

    // Releasing the last watched figure reports false: the rule goes instead.
    c.m_nWatchedFigureCount = 1;
    c.m_aWatchedFigureSquares[0] = Sq("b5");
    c.m_aReleasableRookSquares[0] = Sq("b5");
    c.m_nReleasableRookCount = 1;
    EXPECT_FALSE(tp->ReleaseListedWatchedFigures());
    EXPECT_EQ(c.m_nWatchedFigureCount, 0);

    // A negative count lists no figure: nothing is released or counted down.
    c.m_nWatchedFigureCount = uint8_t(-1);
    c.m_aWatchedFigureSquares[0] = Sq("b5");
    c.m_aReleasableRookSquares[0] = Sq("b5");
    c.m_nReleasableRookCount = 1;
    c.m_nSavedWatchedFigureCount = 7;
    EXPECT_FALSE(tp->ReleaseListedWatchedFigures());
    EXPECT_EQ(int8_t(c.m_nWatchedFigureCount), -1);
    EXPECT_EQ(c.m_nSavedWatchedFigureCount, 7);
    EXPECT_EQ(c.m_nReleasableRookCount, 0);
}

TEST(WatchedFigureRelaxation, ReleaseStepDropsTheRuleWhenNothingIsReleased) {
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_bBlockedListFromSecondPass = 1;
    c.m_bApplyDLFUDynamically = 1;
    c.m_bHeuristicsFallback = 1;
    c.m_bFollowWatchedFigures = 1;
    tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_KEYLINE;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEYLINE));
    EXPECT_EQ(c.m_bApplyDLFUDynamically, 0);
    EXPECT_EQ(c.m_bFigureUnblockFallback, 1);
    // The next step clears the fallback mark first.
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 0);
    EXPECT_EQ(c.m_bFigureUnblockFallback, 0);
}

TEST(WatchedFigureRelaxation, FigureUnblockIsSwitchedOffForOneStepUnderTheStrictEdge) {
    // One white officer, three watched figures: the rule is off for one
    // pass and comes back at the next step, which then relaxes the edge rule.
    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 21);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_bStrictKingOnEdge = 1;
    c.m_bDontLetKingMoveExceptions = 1;
    c.m_nWatchedFigureCount = 3;
    c.m_bFollowWatchedFigures = 1;
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE));
    EXPECT_EQ(c.m_bRestoreDLFU, 1);
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK));
    EXPECT_EQ(c.m_bRestoreDLFU, 0);
    EXPECT_EQ(c.m_bStrictKingOnEdge, 0); // the strict form went in the same step
    const std::vector<TStep> rest = RelaxToEnd(*tp);
    EXPECT_EQ(rest.back().m_nSet, 0u);
}

TEST(WatchedFigureRelaxation, KeyFigureAndWatchedFiguresTakeTurnsUnderTheStrictEdge) {
    // The king off the edge: the strict form stays, so the key figure goes
    // and the two rules are exchanged for one pass.
    TestPosition tp("8/1k6/8/8/8/8/8/3BK2R", 21);
    TSearchContext& c = *tp.m_pContext;
    PlainContext(c);
    c.m_bStrictKingOnEdge = 1;
    c.m_bDontLetKingMoveExceptions = 1;
    c.m_nWatchedFigureCount = 0;
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK | SH_KEYWHITEFIGURE;
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE | SH_DONTLETFIGUREUNBLOCK));
    EXPECT_EQ(c.m_bSwapDLFUAndKeyWhiteFigure, 1);
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_KEEPKINGONTHEEDGE | SH_KEYWHITEFIGURE));
    EXPECT_EQ(c.m_bSwapDLFUAndKeyWhiteFigure, 1);
    // Back again, and the same step goes on down the cascade to the edge rule.
    EXPECT_EQ(TryRelaxSpecialHeuristics(&*tp), 1);
    EXPECT_EQ(c.m_bSwapDLFUAndKeyWhiteFigure, 0);
    EXPECT_FALSE(tp->HasSpecialHeuristic(SH_KEYWHITEFIGURE));
    EXPECT_TRUE(tp->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
    EXPECT_FALSE(tp->HasSpecialHeuristic(SH_KEEPKINGONTHEEDGE));
    EXPECT_EQ(c.m_nRelaxationStep, 3);
}

// ---- The relaxation log ----

TEST(RelaxationLog, OnePairOfLinesPerPositionRelaxed) {
    const std::filesystem::path dir = TempDirectory("quorvane_relax_log");
    const std::filesystem::path savedStartup = GetStartupDirectory();
    SetStartupDirectory(dir);
    TryRelaxSpecialHeuristicsLog = 1;

    TestPosition tp("k7/8/8/8/8/8/8/4K2R", 20);
    PlainContext(*tp.m_pContext);
    tp.m_pContext->m_nThreadId = uint16_t(-3);
    tp.SetLastMove("h2", "h1");
    tp.m_parent.m_nSpecialHeuristics = SH_ZUGZWANG;
    tp->m_nSpecialHeuristics = SH_ZUGZWANG;
    TryRelaxSpecialHeuristics(&*tp);

    TryRelaxSpecialHeuristicsLog = 0;
    TryRelaxSpecialHeuristics(&*tp); // nothing written
    SetStartupDirectory(savedStartup);

    const std::vector<std::string> lines = ReadLines(dir / "TryRelaxSpecialHeuristics.log");
    ASSERT_EQ(lines.size(), 4u);
    const char* marks[] = {" BEFORE th=-3 ", " BEFORE th=-3 ", " AFTER  th=-3 ", " AFTER  th=-3 "};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(lines[i].find(marks[i]), 19u) << lines[i]; // after "yyyy-mm-dd hh:mm:ss"
        EXPECT_EQ(lines[i][4], '-') << lines[i];
    }
    std::filesystem::remove_all(dir);
}
