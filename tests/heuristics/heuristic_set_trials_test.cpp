#include <gtest/gtest.h>

#include "heuristics/heuristic_analysis.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

// Queen and rook against the bare king: the short trial search finds mates.
const char* const kRoot = "6k1/8/6K1/8/8/8/8/Q6R";

struct TrialRoot : RegisteredPosition {
    TrialRoot() : RegisteredPosition(kRoot, 15, 15) {}
};

} // namespace

TEST(HeuristicSetTrials, CachedVerdictAnswersWithoutSearch) {
    TrialRoot p;
    TProbeCache cache;
    TSearchContext& c = *p->m_pContext;
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
    const bool first = p->TestHeuristicSetWithinBound(&cache, 6);
    EXPECT_EQ(c.m_nLastTrialPlyBound, 6);
    ASSERT_EQ(cache.size(), 1u);

    // Same set and word, bound not above the stored one: no search.
    c.m_nLastTrialPlyBound = 0;
    EXPECT_EQ(p->TestHeuristicSetWithinBound(&cache, 4), first);
    EXPECT_EQ(c.m_nLastTrialPlyBound, 0) << "answered from the cache";

    // A planted refutation is believed for bounds up to its own.
    cache[{p->m_nSpecialHeuristics, p->m_nHeuristicStateWord}] = TProbeVerdict{1, 10};
    EXPECT_FALSE(p->TestHeuristicSetWithinBound(&cache, 8));
    EXPECT_EQ(c.m_nLastTrialPlyBound, 0);

    // A larger bound searches again and records it.
    cache[{p->m_nSpecialHeuristics, p->m_nHeuristicStateWord}] = TProbeVerdict{1, 2};
    p->TestHeuristicSetWithinBound(&cache, 6);
    EXPECT_EQ(c.m_nLastTrialPlyBound, 6);
    EXPECT_EQ((cache[{p->m_nSpecialHeuristics, p->m_nHeuristicStateWord}].m_nPlyBound), 6);
}

TEST(HeuristicSetTrials, TrialsRestoreEverything) {
    TrialRoot p;
    TSearchContext& c = *p->m_pContext;
    p->m_nSpecialHeuristics = SH_AREKINGSNEAR | SH_KEYWHITEFIGURE;
    p->m_nMoveRestriction = 0x05; // one-colour play and a loss count
    p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
    c.m_bStrictKingOnEdge = 0;
    c.m_bDontLetKingMoveExceptions = 0;
    p.m_problem.m_bSafeMode = 0;
    const TChessboard before = *p;
    TProbeCache cache;
    p->TryHeuristicSet(SH_KEEPKINGONTHEEDGE, &cache, 0);
    p->TryKeepKingOnTheEdge(1, 1, 1, &cache);
    p->TryStrictKingOnTheEdge(&cache);
    p->TryCombinedHeuristics(SH_DONTLETPROMOTEDQUEENMOVE, SH_KEEPKINGONTHEEDGE, &cache);
    EXPECT_TRUE(SameBoard(before, *p));
    EXPECT_EQ(c.m_bStrictKingOnEdge, 0);
    EXPECT_EQ(c.m_bDontLetKingMoveExceptions, 0);
    EXPECT_EQ(p.m_problem.m_bSafeMode.load(), 0);
    EXPECT_EQ(p.m_problem.m_bHeuristicTrialSearch.load(), 0);
    // Each trial ran under its own set: the cache has the keys of the sets tried.
    EXPECT_GE(cache.size(), 3u);
    bool sawKeyFigureKept = false;
    for (const auto& [key, verdict] : cache)
        if ((key.first & SH_KEEPKINGONTHEEDGE) && (key.first & SH_KEYWHITEFIGURE)) sawKeyFigureKept = true;
    EXPECT_TRUE(sawKeyFigureKept) << "the key white figure stays with the edge rule";
}

TEST(HeuristicSetTrials, CachedVerdictBytes) {
    TrialRoot p;
    TProbeCache cache;
    TSearchContext& c = *p->m_pContext;
    for (uint8_t known : {uint8_t(0), uint8_t(1)}) {
        uint8_t verdict = known;
        c.m_nLastTrialPlyBound = 0;
        EXPECT_EQ(p->TryKeepKingWithinExtEdgeCached(0, &verdict, &cache), known != 0);
        EXPECT_EQ(p->TryKeepKingOnTheEdgeCached(1, 0, &verdict, &cache), known != 0);
        EXPECT_EQ(verdict, known);
        EXPECT_EQ(c.m_nLastTrialPlyBound, 0) << "no trial for a known verdict";
    }
    uint8_t verdict = 255;
    const bool r = p->TryKeepKingWithinExtEdgeCached(0, &verdict, &cache);
    EXPECT_EQ(verdict, r ? 1 : 0) << "255 triggers a trial and is overwritten";
    EXPECT_NE(c.m_nLastTrialPlyBound, 0);
}

TEST(HeuristicSetTrials, CombinedWithoutSecondSetIsThePlainVerdict) {
    TrialRoot p;
    TProbeCache cache;
    const bool plain = p->TryHeuristicSet(SH_KEEPKINGONTHEEDGE, &cache, 0);
    EXPECT_EQ(p->TryCombinedHeuristics(SH_KEEPKINGONTHEEDGE, 0, &cache), plain ? 1 : 0);
    // A refuted combination falls back to the second set alone.
    const uint32_t word = [&] {
        TChessboard b = *p;
        b.m_nSpecialHeuristics = SH_DONTLETPROMOTEDQUEENMOVE | SH_KEEPKINGONTHEEDGE;
        return b.ComputeHeuristicStateWord();
    }();
    cache[{SH_DONTLETPROMOTEDQUEENMOVE | SH_KEEPKINGONTHEEDGE, word}] = TProbeVerdict{1, 20};
    const uint8_t r = p->TryCombinedHeuristics(SH_DONTLETPROMOTEDQUEENMOVE, SH_KEEPKINGONTHEEDGE, &cache);
    EXPECT_EQ(r, plain ? 0 : 255);
}

TEST(HeuristicSetTrials, ReleaseVisitsTheSlotAgainAfterARelease) {
    // Three watched black figures; planted refutations for the first two make
    // them go, and the third is then examined in slot 0.
    RegisteredPosition p("r3k2r/8/8/8/8/8/8/3QK2R", 15, 15);
    TSearchContext& c = *p->m_pContext;
    const uint8_t squares[3] = {Sq("a8"), Sq("h8"), Sq("d1")};
    c.m_nWatchedFigureCount = 3;
    for (int i = 0; i < 8; ++i) {
        c.m_aWatchedFigureSquares[i] = i < 3 ? squares[i] : kNoSquare;
        c.m_aWatchedFigureRootSquares[i] = c.m_aWatchedFigureSquares[i];
        p->m_aWatchedFigures[i] = c.m_aWatchedFigureSquares[i];
    }
    p->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
    TProbeCache cache;
    // The key of a one-figure trial with the figure in slot 0 and `heavy`
    // other watched black rooks or queens set aside.
    auto keyFor = [&](uint8_t square, uint8_t heavy) {
        TChessboard b = *p;
        TSearchThreadPart saved = c.CopyConstructThreadData();
        b.m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        for (int i = 0; i < 8; ++i) {
            c.m_aWatchedFigureSquares[i] = i == 0 ? square : kNoSquare;
            c.m_aWatchedFigureRootSquares[i] = i == 0 ? square : kNoSquare;
            b.m_aWatchedFigures[i] = i == 0 ? square : kNoSquare;
        }
        c.m_nWatchedFigureCount = 1;
        c.m_nWatchedHeavyAside = heavy;
        const uint32_t word = b.ComputeHeuristicStateWord();
        c.AssignThreadData(saved);
        return std::pair<uint32_t, uint32_t>{SH_DONTLETFIGUREUNBLOCK, word};
    };
    // a8 is tried beside h8 (a black rook), h8 then beside the white queen
    // only, and d1 at last alone; its trial holds.
    cache[keyFor(squares[0], 1)] = TProbeVerdict{1, 20};
    cache[keyFor(squares[1], 0)] = TProbeVerdict{1, 20};
    cache[keyFor(squares[2], 0)] = TProbeVerdict{0, 20};
    c.m_nLastTrialPlyBound = 0;
    EXPECT_EQ(p->ReleaseUnneededWatchedFigures(255, &cache), 2);
    EXPECT_EQ(c.m_nLastTrialPlyBound, 0) << "every trial came from the cache";
    EXPECT_EQ(c.m_nWatchedFigureCount, 1);
    EXPECT_EQ(c.m_aWatchedFigureSquares[0], squares[2]);
    EXPECT_EQ(p->m_aWatchedFigures[0], squares[2]);
    EXPECT_EQ(p->m_aWatchedFigures[1], kNoSquare);
    EXPECT_TRUE(p->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
    EXPECT_EQ(c.m_nWatchedHeavyAside, 0);
    EXPECT_EQ(p->m_nHeuristicStateWord, p->ComputeHeuristicStateWord());
}

TEST(HeuristicSetTrials, ExtraWatchedRookGoesWhenItAddsNoFlightRule) {
    // Both one-rook trials hold (planted verdicts), so nothing goes for a
    // refutation. The rook on h8, the single extra watched figure, still goes
    // when the king's flights are exactly its free neighbours off the edge
    // files and ranks.
    struct TRow {
        const char* label;
        const char* fen;
        uint8_t dontLetKingMove;
        uint8_t expected;
    };
    const TRow rows[] = {
        {"king in the middle", "r6r/8/8/3k4/8/8/8/KQ6", 1, 1},
        {"king on the a-file has edge flights too", "r6r/8/8/k7/8/8/8/KQ6", 1, 0},
        {"the edge rule lets the king move", "r6r/8/8/3k4/8/8/8/KQ6", 0, 0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.label);
        RegisteredPosition p(row.fen, 15, 15);
        TSearchContext& c = *p->m_pContext;
        const uint8_t squares[2] = {Sq("a8"), Sq("h8")};
        auto watch = [&](const uint8_t* list, uint8_t n) {
            c.m_nWatchedFigureCount = n;
            for (int i = 0; i < 8; ++i) {
                c.m_aWatchedFigureSquares[i] = i < n ? list[i] : kNoSquare;
                c.m_aWatchedFigureRootSquares[i] = c.m_aWatchedFigureSquares[i];
                p->m_aWatchedFigures[i] = c.m_aWatchedFigureSquares[i];
            }
        };
        c.m_nExtraWatchedFigureCount = 0;
        c.AddExtraWatchedFigure(Sq("h8"));
        c.m_bStrictKingOnEdge = row.dontLetKingMove;
        p->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_KEEPKINGONTHEEDGE;
        TProbeCache cache;
        // The key of the trial with one rook watched and the other set aside.
        for (const uint8_t square : squares) {
            watch(&square, 1);
            c.m_nWatchedHeavyAside = 1;
            TChessboard b = *p;
            b.m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
            cache[{SH_DONTLETFIGUREUNBLOCK, b.ComputeHeuristicStateWord()}] = TProbeVerdict{0, 20};
        }
        c.m_nWatchedHeavyAside = 0;
        watch(squares, 2);
        p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();

        c.m_nLastTrialPlyBound = 0;
        EXPECT_EQ(p->ReleaseUnneededWatchedFigures(255, &cache), row.expected);
        EXPECT_EQ(c.m_nLastTrialPlyBound, 0) << "both trials came from the cache";
        EXPECT_EQ(c.m_nWatchedFigureCount, 2 - row.expected);
        EXPECT_EQ(p->m_aWatchedFigures[0], Sq("a8"));
        EXPECT_EQ(p->m_aWatchedFigures[1], row.expected ? kNoSquare : Sq("h8"));
        EXPECT_TRUE(p->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
    }
}

TEST(ExchangeProbe, NoExchangeCases) {
    // One ply left; no black officer; two equal blocked figures are not one target.
    RegisteredPosition onePly("7k/8/6K1/8/8/8/8/1R6", 1, 15);
    EXPECT_EQ(onePly->FindFlightReducingExchange(), nullptr);
    EXPECT_EQ(onePly->FlightsAfterExchange(), 255);

    RegisteredPosition noOfficer("7k/6p1/6K1/8/8/8/8/1R6", 15, 15);
    EXPECT_EQ(noOfficer->FlightsAfterExchange(), 255);

    RegisteredPosition twoKnights("nk6/pp6/1n6/8/8/8/8/1R2K3", 15, 15);
    const TChessboard before = *twoKnights;
    EXPECT_EQ(twoKnights->FindFlightReducingExchange(), nullptr);
    EXPECT_TRUE(SameBoard(before, *twoKnights)) << "set and state word restored";
}

TEST(ExchangeProbe, KnightTakesTheHemmedRookAndTheKingTakesBack) {
    // The rook on h8 is shut in by its king and pawn; only the knight can take
    // it, the king takes the knight back and ends with fewer flights.
    const char* const fen = "6kr/5Npp/8/8/8/8/P7/K7";
    RegisteredPosition p(fen, 15, 15);
    const TChessboard before = *p;
    const TChessboard* after = p->FindFlightReducingExchange();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->m_aSquares[Sq("h8")], BK);
    EXPECT_EQ(after->m_aSquares[Sq("f7")], 0);
    EXPECT_EQ(after->m_aSquares[Sq("g8")], 0);
    EXPECT_EQ(after->m_pParent->m_pParent, &*p);
    EXPECT_EQ(after->m_nSpecialHeuristics, 0u);
    EXPECT_EQ(p->FlightsAfterExchange(), 1) << "only g8 is left to the king";
    EXPECT_TRUE(SameBoard(before, *p));

    // The same capture by the key white figure is not probed.
    RegisteredPosition keyed(fen, 15, 15);
    keyed->m_nSpecialHeuristics = SH_KEYWHITEFIGURE;
    keyed->m_nHeuristicStateWord = keyed->ComputeHeuristicStateWord();
    keyed->m_pContext->m_nKeyWhiteFigureSquare = Sq("f7");
    EXPECT_EQ(keyed->FindFlightReducingExchange(), nullptr);
    EXPECT_EQ(keyed->m_nSpecialHeuristics, uint32_t(SH_KEYWHITEFIGURE));

    // A second white capturer (the knight on g6) leaves no single exchange.
    RegisteredPosition two("6kr/5Npp/6N1/8/8/8/P7/K7", 15, 15);
    EXPECT_EQ(two->FindFlightReducingExchange(), nullptr);
}
