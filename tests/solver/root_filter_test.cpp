// The root-move filter of long problems and its helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "online/lichess_client.h"
#include "platform/settings.h"
#include "problem/sort_indications.h"
#include "solver/root_filter.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::TestPosition;

namespace {

struct TFiltered {
    std::vector<TChessMove> m_moves;
    int m_nDecided = 0;
};

// Prepares the position as the root of a #n and filters its legal moves
// (plus any extra moves given, e.g. illegal ones).
TFiltered Filter(TestPosition& tp, int moves, const std::vector<TChessMove>& extra = {}) {
    const int plies = 2 * moves - 1;
    tp->PrepareSolvingStart(uint16_t(plies), true);
    TChessMove list[kMaxMoves + 64];
    uint8_t count = tp->GenerateAllLegalWhiteMoves(list);
    for (const TChessMove& m : extra) list[count++] = m;
    TFiltered out;
    const uint8_t kept = tp->FilterRootMoves(count, list, &out.m_nDecided);
    out.m_moves.assign(list, list + kept);
    return out;
}

std::vector<std::string> Texts(const std::vector<TChessMove>& moves) {
    std::vector<std::string> out;
    for (const TChessMove& m : moves) out.push_back(MoveText(m));
    return out;
}

int IndexOf(const std::vector<TChessMove>& moves, const TChessMove& m) {
    for (size_t i = 0; i < moves.size(); ++i)
        if (moves[i].m_nFrom == m.m_nFrom && moves[i].m_nTo == m.m_nTo && moves[i].PromotionKind() == m.PromotionKind())
            return int(i);
    return -1;
}

} // namespace

// Every key stays in the list, no move appears twice, and the moves the
// filter reports as proven are keys.
TEST(FilterRootMoves, KeepsEveryKey) {
    struct Case {
        const char* fen;
        int moves;
    };
    const Case cases[] = {
        {"8/8/8/8/8/8/8/k3K2Q", 4},        {"8/8/8/4Q3/3K4/8/8/7k", 4}, {"2k5/8/1K6/8/8/8/8/7R", 4},
        {"8/8/8/8/8/8/1K2Q3/6k1", 4},      {"1R6/8/8/7K/8/8/8/7k", 5},  {"8/5R2/8/8/8/2K5/8/k7", 5},
        {"7k/5K2/8/8/8/8/8/6R1", 4},       // key among several mating lines
        {"k7/2P5/2K5/8/8/8/8/8", 4},       // promotion keys
        {"6rk/6pp/8/6N1/8/8/1B6/K7", 4},   // black men that can answer
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 2 * c.moves - 1);
        const TFiltered f = Filter(tp, c.moves);
        const std::vector<std::string> texts = Texts(f.m_moves);
        const std::set<std::string> unique(texts.begin(), texts.end());
        EXPECT_EQ(unique.size(), texts.size()) << c.fen;
        for (const std::string& key : brute_force::FindKeys(c.fen, c.moves))
            EXPECT_TRUE(unique.count(key)) << c.fen << ": key " << key << " was dropped";
        const std::vector<std::string> keys = brute_force::FindKeys(c.fen, c.moves);
        for (int i = 0; i < f.m_nDecided; ++i)
            EXPECT_NE(std::find(keys.begin(), keys.end(), texts[size_t(i)]), keys.end()) << c.fen;
    }
}

// Lower keys come first; a move with at most one surviving answer carries
// the mark; moves that cannot be played are dropped.
TEST(FilterRootMoves, OrdersByKeyMarksFewAnswersAndDropsUnplayableMoves) {
    // Ra1-a8 mates at once and no other move leaves every reply mated;
    // Kg1-h2 walks into the pawn's attack.
    TestPosition tp("6k1/5ppp/8/8/8/6p1/5P2/R5K1", 7);
    const TFiltered f = Filter(tp, 4, {Mv("g1", "h2")});
    ASSERT_FALSE(f.m_moves.empty());
    EXPECT_EQ(IndexOf(f.m_moves, Mv("g1", "h2")), -1);

    EXPECT_EQ(MoveText(f.m_moves[0]), "a1a8");
    EXPECT_EQ(f.m_moves[0].m_nScore, 0);
    EXPECT_TRUE(f.m_moves[0].m_nPromotion & kRootFilterMark);

    for (size_t i = 1; i < f.m_moves.size(); ++i)
        EXPECT_LE(uint8_t(f.m_moves[i - 1].m_nScore), uint8_t(f.m_moves[i].m_nScore)) << i;
    for (const TChessMove& m : f.m_moves) {
        if (uint8_t(m.m_nScore) <= 1) {
            EXPECT_TRUE(m.m_nPromotion & kRootFilterMark) << MoveText(m);
        } else {
            EXPECT_FALSE(m.m_nPromotion & kRootFilterMark) << MoveText(m);
        }
        EXPECT_EQ(m.PromotionKind(), 0) << MoveText(m);
    }
}

TEST(FilterRootMoves, IndicationsSendMovesToTheEndOrTheFront) {
    struct Case {
        const char* text;
        const char* move;
        bool last;
    };
    const Case cases[] = {
        {"~1.Rh1-h8", "h1h8", true},
        {"1.Ke6-f6", "e6f6", false},
    };
    for (const Case& c : cases) {
        TestPosition tp("4k3/8/4K3/8/8/8/8/7R", 7);
        ParseSortIndications(tp.m_problem.m_activeSortIndications, c.text);
        const TFiltered f = Filter(tp, 4);
        ASSERT_GT(f.m_moves.size(), 2u);
        const std::string at = MoveText(c.last ? f.m_moves.back() : f.m_moves.front());
        EXPECT_EQ(at, c.move) << c.text;
    }
}

// An indication tied to a board pattern applies only on that board.
TEST(FilterRootMoves, IndicationWithFenPatternAppliesOnItsBoardOnly) {
    const struct {
        const char* pattern;
        bool front;
    } cases[] = {
        {"4k3/8/4K3/8/8/8/8/7R", true},
        {"4k3/8/4K3/8/8/8/8/6R1", false},
        {"4k3/8/4K3/8/8/8/8/7", false}, // malformed
    };
    for (const auto& c : cases) {
        TestPosition tp("4k3/8/4K3/8/8/8/8/7R", 7);
        ParseSortIndications(tp.m_problem.m_activeSortIndications, "1.Ke6-f6");
        tp.m_problem.m_activeSortIndications.m_mapByMove.at(1).at(0).m_sPositionText = c.pattern;
        const TFiltered f = Filter(tp, 4);
        ASSERT_GT(f.m_moves.size(), 2u);
        EXPECT_EQ(MoveText(f.m_moves.front()) == "e6f6", c.front) << c.pattern;
    }
}

TEST(FilterRootMoves, BareKingAgainstBishopsOfOneColourHasNoMove) {
    struct Case {
        const char* fen;
        bool empty;
    };
    const Case cases[] = {
        {"7k/8/8/8/8/8/8/4KB1B", true},  // f1 and h1: one colour
        {"7k/8/8/8/8/8/8/4KBB1", false}, // f1 and g1: both colours
        {"7k/8/8/8/8/8/8/4K2B", true},   // a lone bishop
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 7);
        EXPECT_EQ(Filter(tp, 4).m_moves.empty(), c.empty) << c.fen;
    }
}

namespace {
int g_nAskCalls = 0;
int g_nAskAnswer = 0;
int AskHeuristics(TChessboard*, uint8_t, TChessMove*) {
    ++g_nAskCalls;
    return g_nAskAnswer;
}
} // namespace

TEST(FilterRootMoves, RefusedHeuristicsStopTheSolve) {
    TestPosition tp("4k3/8/4K3/8/8/8/8/7R", 7);
    tp.m_problem.m_pfnAskHeuristics = AskHeuristics;
    g_nAskCalls = 0;
    g_nAskAnswer = 0;
    g_nRootFilterState = 1; // one-shot request
    EXPECT_TRUE(Filter(tp, 4).m_moves.empty());
    EXPECT_EQ(g_nAskCalls, 1);
    EXPECT_EQ(g_nRootFilterState.load(), 0);
    EXPECT_EQ(tp.m_problem.m_bHeuristicsRefused, 1);
    EXPECT_EQ(tp.m_problem.m_nRunState.load(), RS_STOP);

    // Without a request and with the setting off nobody is asked.
    TestPosition quiet("4k3/8/4K3/8/8/8/8/7R", 7);
    quiet.m_problem.m_pfnAskHeuristics = AskHeuristics;
    EXPECT_FALSE(Filter(quiet, 4).m_moves.empty());
    EXPECT_EQ(g_nAskCalls, 1);
}

TEST(FilterRootMoves, RestoresTheContextAndRecordsMaterial) {
    TestPosition tp("4k3/pp6/4K3/8/8/8/1N6/3Q3R", 7);
    tp.m_pContext->m_bRootFilterActive = 7;
    tp.m_pContext->m_nFilterNesting = 2;
    Filter(tp, 4);
    EXPECT_EQ(tp.m_pContext->m_bRootFilterActive, 7);
    EXPECT_EQ(tp.m_pContext->m_nFilterNesting, 2);
    EXPECT_EQ(tp.m_problem.m_shWhiteMaterial, 3 + 9 + 5);
    EXPECT_EQ(tp.m_problem.m_shBlackMaterial, 2);
}

TEST(RootFilterHelpers, EqualScoreRuns) {
    struct Case {
        std::vector<int> scores;
        int longest;
        int leading;
    };
    const Case cases[] = {
        {{}, 1, 1}, {{5}, 1, 1}, {{3, 3, 1, 1, 1, 2}, 3, 2}, {{4, 4, 4}, 3, 3}, {{1, 2, 2}, 2, 1},
    };
    for (const Case& c : cases) {
        std::vector<TChessMove> moves;
        for (int s : c.scores) moves.push_back(TChessMove{0, 1, 0, int8_t(s)});
        EXPECT_EQ(LongestEqualScoreRun(moves.data(), int(moves.size())), c.longest);
        EXPECT_EQ(LeadingEqualScoreRun(moves.data(), int(moves.size())), c.leading);
    }
}

TEST(RootFilterHelpers, AnswerCountFromMap) {
    TAnswerCountMap map;
    map[3].push_back(Mv("a1", "a2"));
    map[1].push_back(Mv("b1", "b2", PK_QUEEN));
    map[5].push_back(Mv("a1", "a2")); // later key: the first entry wins
    TChessMove marked = Mv("b1", "b2", PK_QUEEN | kRootFilterMark);
    marked.m_nScore = 9;
    EXPECT_EQ(GetAnswerCountFromMap(marked, map), 1);
    EXPECT_EQ(GetAnswerCountFromMap(Mv("a1", "a2"), map), 3);
    try {
        GetAnswerCountFromMap(Mv("b1", "b2", PK_ROOK), map);
        ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Error in GetAnswerCountFromMap!");
    }
}

TEST(RootFilterHelpers, FilterMovesByKnownResults) {
    const TChessMove a = Mv("a1", "a2"), b = Mv("b1", "b2"), c = Mv("c1", "c2"), d = Mv("d1", "d2");
    struct Case {
        std::vector<std::pair<int16_t, std::vector<TChessMove>>> entries;
        std::vector<std::string> expected;
        int known;
    };
    const Case cases[] = {
        // A mate within the plies (7) and a win of unknown length: kept, A first.
        {{{32767, {a}}, {5, {c}}, {0, {b}}}, {"c1c2", "a1a2"}, 1},
        // Only draws and too long mates: those are removed.
        {{{0, {b}}, {9, {c}}}, {"a1a2", "d1d2"}, 0},
        // A mate the list does not hold is not counted: the first moves
        // counted as known are the mates of the list only.
        {{{5, {c, Mv("e1", "e2")}}, {32767, {a}}}, {"c1c2", "a1a2"}, 1},
        // Negative keys are ignored.
        {{{-32768, {a, b}}}, {"a1a2", "b1b2", "c1c2", "d1d2"}, 0},
    };
    for (const Case& cs : cases) {
        TestPosition tp("4k3/8/4K3/8/8/8/8/7R", 7);
        TKnownResultMap map;
        for (const auto& [key, list] : cs.entries) map[key].insert(list.begin(), list.end());
        TChessMove moves[4] = {a, b, c, d};
        TChessboard::TKnownResultCount out{};
        tp->FilterMovesByKnownResults(&out, moves, 4, map);
        EXPECT_EQ(Texts(std::vector<TChessMove>(moves, moves + out.m_nCount)), cs.expected);
        EXPECT_EQ(out.m_nKnown, cs.known);
    }
}

TEST(RootFilterHelpers, LineMobilityAndCheck) {
    // Ra1-a4 opens 14 squares against 10: one answer less, never below 2.
    TestPosition tp("4k3/8/8/8/8/8/8/R3K3", 7);
    tp->PrepareSolvingStart(7, true);
    int n = 10;
    tp->AdjustAnswersForLineMobility(Mv("a1", "a4"), &n);
    EXPECT_EQ(n, 9);
    n = 2;
    tp->AdjustAnswersForLineMobility(Mv("a1", "a4"), &n);
    EXPECT_EQ(n, 2);
    // Ra1-b1 keeps 10 squares: unchanged.
    n = 5;
    tp->AdjustAnswersForLineMobility(Mv("a1", "b1"), &n);
    EXPECT_EQ(n, 5);

    EXPECT_TRUE(tp->MoveGivesCheck(Mv("a1", "a8")));
    EXPECT_FALSE(tp->MoveGivesCheck(Mv("a1", "a7")));
    EXPECT_FALSE(tp->MoveGivesCheck(Mv("a1", "b2"))); // cannot be made
}

TEST(RootFilterStages, PromotionTest) {
    struct Case {
        const char* fen;
        bool usable;
    };
    const Case cases[] = {
        {"k7/4P3/8/8/8/8/8/4K3", true},    // free push
        {"k3r3/4P3/8/8/8/8/8/4K3", false}, // blocked, nothing to take
        {"k2rr3/4P3/8/8/8/8/8/4K3", false}, // d8 guarded by the e8 rook
        {"k2r4/4P3/8/8/8/8/8/4K3", true},  // takes on d8
        {"4k3/4P3/8/8/8/8/8/4K3", false},  // blocked by the king
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 7);
        tp->PrepareSolvingStart(7, true);
        EXPECT_EQ(root_filter::HasUsablePromotion(*tp), c.usable) << c.fen;
    }
}

// The king-room rules for one white queen or rook: a far king with room to
// run sends the list to the node filter; a king hemmed in by its own pieces
// or by the white king does not. The king-region bits decide which rule asks.
TEST(RootFilterStages, KingRoomRules) {
    struct Case {
        const char* fen;
        bool regionBits;
        bool fires;
    };
    const Case cases[] = {
        {"k6b/8/8/8/3Q4/8/8/4K3", false, true},   // queen, kings apart, Black's one minor far off
        {"kb6/8/8/8/3Q4/8/8/4K3", false, false},  // ... the minor stands beside the king
        {"k7/8/8/8/3Q4/8/7P/4K3", true, true},    // queen, king region: bare black king far off
        {"k7/8/8/8/3Q4/8/7P/4K3", false, false},  // ... outside it Black needs one minor
        {"k7/8/8/8/3R4/8/8/4K3", false, true},    // rook, kings apart, nothing beside the king
        {"k7/8/2K5/8/3R4/8/8/8", false, false},   // rook, kings close
        {"k7/8/2K5/8/3R4/8/8/8", true, false},    // ... two flights, kings close
        {"8/8/8/4k3/8/8/8/R3K3", true, true},     // rook, king region: eight flights
        {"8/8/8/4k3/8/8/8/R3K3", false, false},   // ... outside it the kings are too close
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 9);
        tp->PrepareSolvingStart(9, true);
        tp->m_nSpecialHeuristics = 0;
        if (c.regionBits)
            tp->m_shStateFlags |= STF_EDGE_DISTANCE;
        else
            tp->m_shStateFlags &= uint16_t(~STF_EDGE_DISTANCE);
        EXPECT_EQ(root_filter::KingRoomRuleFires(*tp), c.fires) << c.fen << " region " << c.regionBits;
    }
}

// The blocked black figures found at the start become the watched list that
// the figure watch switches on with.
TEST(FilterRootMoves, WatchedListHoldsTheBlockedFigures) {
    // Both black bishops are shut in by their own pawns and knight.
    TestPosition tp("3k4/2pPp1n1/2K1p2b/1p2P1p1/bP1N1pP1/1p3Pp1/1P4P1/6B1", 9);
    Filter(tp, 5);
    ASSERT_TRUE(tp->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
    const TSearchContext& ctx = *tp.m_pContext;
    ASSERT_EQ(ctx.m_nWatchedFigureCount, 2);
    const std::set<uint8_t> expected{testing_support::Sq("a4"), testing_support::Sq("h6")};
    EXPECT_EQ(std::set<uint8_t>(tp->m_aWatchedFigures, tp->m_aWatchedFigures + 2), expected);
    EXPECT_EQ(std::set<uint8_t>(ctx.m_aWatchedFigureSquares, ctx.m_aWatchedFigureSquares + 2), expected);
    EXPECT_EQ(std::set<uint8_t>(ctx.m_aWatchedFigureRootSquares, ctx.m_aWatchedFigureRootSquares + 2), expected);
    for (int i = 2; i < 8; ++i) EXPECT_EQ(tp->m_aWatchedFigures[i], kNoSquare) << i;
}


// A flat list of a long problem goes to the node filter. A cached tablebase
// answer that proves a mate in time hands it the whole list, so the node
// filter's proven moves come first and are reported; without such an answer
// the moves with no reply at all stay at the front, kept from the node filter.
TEST(FilterRootMoves, DecisiveTablebaseAnswerLeavesTheFlatListToTheNodeFilter) {
    const int16_t levels = LichessLevels.load();
    const uint8_t ratio = MaxMemRatioForPrecalculatedData.load();
    LichessLevels = 1;
    MaxMemRatioForPrecalculatedData = 0;
    const char* const fen = "k7/8/2K5/8/8/8/p7/3QBN2";
    for (const bool decisive : {false, true}) {
        SCOPED_TRACE(decisive);
        TestPosition tp(fen, 13);
        tp->PrepareSolvingStart(13, true);
        TChessMove list[kMaxMoves + 64];
        const uint8_t count = tp->GenerateAllLegalWhiteMoves(list);
        // Every move wins; with a decisive answer e1h4 mates in five.
        TLiChessAnswer answer;
        answer.m_nWdl = LICHESS_WIN;
        answer.m_shDtm = 9;
        answer.m_nDtz = 9;
        for (uint8_t i = 0; i < count; ++i) {
            TLiChessMove e;
            e.m_nFrom = list[i].m_nFrom;
            e.m_nTo = list[i].m_nTo;
            e.m_nWdl = LICHESS_LOSS;
            e.m_shDtm = decisive && MoveText(list[i]) == "e1h4" ? int16_t(-5) : kLiChessNoDtm;
            e.m_nDtz = 9;
            answer.m_moves.push_back(e);
        }
        answer.m_shMoveCount = int16_t(answer.m_moves.size());
        {
            std::lock_guard hold(g_liChessAnswersLock);
            g_liChessAnswers[LiChessKey(*tp, 0)] = std::make_shared<const TLiChessAnswer>(answer);
        }
        int decided = -1;
        const uint8_t kept = tp->FilterRootMoves(count, list, &decided);
        ClearLiChessAnswerMap();
        const std::vector<std::string> texts = Texts(std::vector<TChessMove>(list, list + kept));
        EXPECT_EQ(kept, count);
        if (!decisive) {
            EXPECT_EQ(decided, 0);
            ASSERT_TRUE(list[0].m_nPromotion & kRootFilterMark);
        } else {
            EXPECT_EQ(decided, 1);
            ASSERT_FALSE(texts.empty());
            EXPECT_EQ(texts[0], "e1h4");
        }
    }
    LichessLevels = levels;
    MaxMemRatioForPrecalculatedData = ratio;
}

// The flatness test of a long problem: a run of equal keys longer than 7/10
// of 16 or more moves sends the list to the node filter, a run of at most
// 7/10 keeps the key order (12 and 11 of 16 here). The key order is what the
// same moves less one outside the run give: fewer than 16 moves keep it.
TEST(FilterRootMoves, LongRunOfEqualKeysGoesToTheNodeFilter) {
    const struct {
        const char* fen;
        const char* leftOut;
        int run;
        bool nodeFilter;
    } cases[] = {
        {"6k1/8/1P6/4P3/6PK/8/6R1/8", "e5e6", 12, true},
        {"1k6/8/1P5K/8/R2p4/8/8/7n", "a4a8", 11, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition whole(c.fen, 13);
        std::vector<std::string> filtered = Texts(Filter(whole, 7).m_moves);
        TestPosition fewer(c.fen, 13);
        fewer->PrepareSolvingStart(13, true);
        TChessMove list[kMaxMoves + 8];
        uint8_t count = fewer->GenerateAllLegalWhiteMoves(list);
        ASSERT_EQ(count, 16);
        TChessMove* const end =
            std::remove_if(list, list + count, [&](const TChessMove& m) { return MoveText(m) == c.leftOut; });
        ASSERT_EQ(end, list + count - 1);
        --count;
        int decided = 0;
        const uint8_t kept = fewer->FilterRootMoves(count, list, &decided);
        ASSERT_EQ(kept, 15);
        EXPECT_EQ(LongestEqualScoreRun(list, kept), c.run);
        const std::vector<std::string> keyOrder = Texts(std::vector<TChessMove>(list, list + kept));
        filtered.erase(std::remove(filtered.begin(), filtered.end(), c.leftOut), filtered.end());
        if (c.nodeFilter) {
            EXPECT_NE(filtered, keyOrder);
        } else {
            EXPECT_EQ(filtered, keyOrder);
        }
    }
}
