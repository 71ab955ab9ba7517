// The node filter's main scoring loop: score bytes, the exit's sort and cap,
// refused moves, the stop request, repetitions and the king-walk measure.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "search/filter_main_loop.h"
#include "search/light_promotion_tests.h"
#include "support/test_position.h"

using namespace testing_support;
using namespace main_loop;

namespace {

TEST(MainLoopScoreByte, AssemblyClampsAndWrapsAsBytes) {
    struct Case {
        int8_t weighted;
        uint8_t fine, offset;
        bool ranks;
        uint8_t rank;
        int8_t expected;
    } cases[] = {
        {0, 0, 0, false, 0, 0},
        {-50, 0, 0, false, 0, -127},  // -200 clamps to -127, never wraps
        {50, 0, 0, false, 0, 125},    // 200 clamps to 125: never a refused mark
        {31, 127, 0, false, 0, 125},  // 251
        {0, 250, 10, false, 0, 4},    // the fine score wraps as a byte
        {0, 255, 0, false, 0, -1},    // read as a signed byte
        {2, 1, 0, true, 0xFF, 9},     // no rank: nothing added
        {2, 1, 0, true, 5, 9},
        {2, 1, 0, true, 0, 4},
        {-32, 0, 0, true, 0, -127},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AssembleScoreByte(c.weighted, c.fine, c.offset, c.ranks, c.rank), c.expected)
            << int(c.weighted) << " " << int(c.fine) << " " << int(c.offset) << " " << int(c.rank);
}

TEST(MainLoopExit, CapOfLongListsCountsKeptMoves) {
    const std::pair<int, int> cases[] = {{0, 0},   {24, 24}, {25, 25}, {30, 25}, {31, 25},
                                         {32, 25}, {33, 26}, {40, 32}, {100, 80}, {248, 198}};
    for (auto [kept, expected] : cases) {
        EXPECT_EQ(CapKeptMoves(uint8_t(kept), SH_SKIPWORSTWHITEMOVES), expected) << kept;
        EXPECT_EQ(CapKeptMoves(uint8_t(kept), 0), kept) << kept;
    }
}

// White: Ke1, Ra1; Black: Ke8, Rf2. Kf1, Ke2 and Kd2 step into the rook's lines.
constexpr const char* kRookFen = "4k3/8/8/8/8/8/5r2/R3K3";

struct LoopRun {
    std::vector<TChessMove> moves;
    int result;
};

LoopRun RunLoop(TestPosition& p, std::vector<TChessMove> moves, uint8_t offset = 0, bool decided = false) {
    TNodeFilterFrame f;
    f.nMoves = uint8_t(moves.size());
    f.pMoves = moves.data();
    f.nIndicationOffset = offset;
    f.bIndicationDecided = decided;
    const int result = RunFilterMainLoop(*p, f);
    return {moves, result};
}

std::vector<TChessMove> RepeatMoves(std::initializer_list<std::pair<const char*, const char*>> moves, int copies) {
    std::vector<TChessMove> list;
    for (int i = 0; i < copies; ++i)
        for (auto [from, to] : moves) list.push_back(Mv(from, to));
    return list;
}

bool IsRefused(const TChessMove& m) {
    return m.m_nFrom == Sq("e1") && (m.m_nTo == Sq("f1") || m.m_nTo == Sq("e2") || m.m_nTo == Sq("d2"));
}

TEST(MainLoopRun, RefusedMovesSortLastOutsideTheCount) {
    TestPosition p(kRookFen, 5);
    const auto input = RepeatMoves({{"e1", "f1"}, {"a1", "a5"}, {"e1", "e2"}, {"e1", "d1"}, {"a1", "c1"},
                                    {"e1", "d2"}, {"e1", "f2"}, {"a1", "a8"}},
                                   1);
    for (uint8_t offset : {0, 1}) {
        const LoopRun run = RunLoop(p, input, offset);
        ASSERT_EQ(run.result, 5) << int(offset);
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(IsRefused(run.moves[i]), i >= 5) << i << " " << MoveText(run.moves[i]);
            if (i >= 5) {
                EXPECT_EQ(run.moves[i].m_nScore, offset ? 126 : 127);
            }
            if (i > 0) {
                EXPECT_LE(run.moves[i - 1].m_nScore, run.moves[i].m_nScore);
            }
        }
    }
    EXPECT_EQ(RunLoop(p, {}).result, 0);
    const LoopRun none = RunLoop(p, RepeatMoves({{"e1", "f1"}, {"e1", "e2"}}, 2), 1);
    EXPECT_EQ(none.result, 0);
    for (const TChessMove& m : none.moves) EXPECT_EQ(m.m_nScore, 126);
}

TEST(MainLoopRun, OffsetWithoutDecidedIndicationShiftsEveryByteDown) {
    TestPosition p(kRookFen, 5);
    const auto input = RepeatMoves({{"a1", "a5"}, {"e1", "d1"}, {"a1", "c1"}, {"e1", "f2"}, {"a1", "a8"}}, 1);
    const LoopRun plain = RunLoop(p, input, 0);
    const LoopRun shifted = RunLoop(p, input, 3);
    const LoopRun decided = RunLoop(p, input, 3, true);
    ASSERT_EQ(plain.result, 5);
    auto scoreOf = [](const LoopRun& run, const TChessMove& m) {
        for (const TChessMove& x : run.moves)
            if (x.m_nFrom == m.m_nFrom && x.m_nTo == m.m_nTo) return int(x.m_nScore);
        return 1000;
    };
    for (const TChessMove& m : input) {
        const int base = scoreOf(plain, m);
        if (base >= 122 || base <= -127) continue; // clamped by either form
        EXPECT_EQ(scoreOf(shifted, m), base + 3 - 1) << MoveText(m);
        EXPECT_EQ(scoreOf(decided, m), base + 3) << MoveText(m);
    }
}

TEST(MainLoopRun, CapAppliesToKeptMovesOnly) {
    TestPosition p(kRookFen, 5);
    p->m_nSpecialHeuristics = SH_SKIPWORSTWHITEMOVES;
    struct Case {
        int legalCopies, refusedCopies, expected;
    } cases[] = {{24, 6, 24}, {25, 0, 25}, {31, 3, 25}, {33, 2, 26}, {40, 0, 32}, {100, 9, 80}};
    for (const Case& c : cases) {
        auto list = RepeatMoves({{"a1", "a5"}}, c.legalCopies);
        const auto refused = RepeatMoves({{"e1", "f1"}}, c.refusedCopies);
        list.insert(list.begin() + list.size() / 2, refused.begin(), refused.end());
        const LoopRun run = RunLoop(p, list);
        EXPECT_EQ(run.result, c.expected) << c.legalCopies << "+" << c.refusedCopies;
        for (int i = 0; i < run.result; ++i) EXPECT_FALSE(IsRefused(run.moves[size_t(i)]));
    }
}

TEST(MainLoopRun, StopForEveryThreadReturnsTheListUntouched) {
    TestPosition p(kRookFen, 5);
    const auto input = RepeatMoves({{"e1", "f1"}, {"a1", "a5"}, {"e1", "e2"}, {"a1", "a8"}}, 1);
    p.m_problem.m_nRunState = RS_STOP;
    p.m_problem.m_nStopTargetId = -1;
    const LoopRun stopped = RunLoop(p, input);
    EXPECT_EQ(stopped.result, 4);
    for (size_t i = 0; i < input.size(); ++i) {
        EXPECT_EQ(stopped.moves[i].m_nFrom, input[i].m_nFrom);
        EXPECT_EQ(stopped.moves[i].m_nTo, input[i].m_nTo);
        EXPECT_EQ(stopped.moves[i].m_nScore, input[i].m_nScore);
    }
    // A stop aimed at one thread leaves this loop running to its sorted end.
    p.m_problem.m_nStopTargetId = 3;
    const LoopRun aimed = RunLoop(p, input);
    EXPECT_EQ(aimed.result, 2);
    EXPECT_TRUE(IsRefused(aimed.moves[2]) && IsRefused(aimed.moves[3]));
}

// Knights back and forth: the position four plies back comes again.
TEST(MainLoopVerdicts, RepetitionOfReversibleMovesOnly) {
    struct Case {
        const char* fen;
        const char *b1, *b2, *w1, *w2, *b3, *b4, *w3, *w4;
        uint16_t searchPlies;
        bool repeats;
    } cases[] = {
        {"4k1n1/8/8/8/8/8/8/4K1N1", "g8", "f6", "g1", "f3", "f6", "g8", "f3", "g1", 20, true},
        {"4k1n1/8/8/8/8/8/8/4K1N1", "g8", "f6", "g1", "f3", "f6", "g8", "f3", "g1", 6, false}, // beyond the search
        {"4k1n1/8/8/8/8/8/8/4K1N1", "g8", "f6", "g1", "f3", "f6", "g8", "f3", "e5", 20, false},
        {"4k1n1/p7/8/8/8/8/8/4K1N1", "a7", "a6", "g1", "f3", "g8", "f6", "f3", "g1", 20, false},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 8); // Black to move
        p.m_problem.m_shSearchPlies = c.searchPlies;
        TChessboard* b2 = p.Play(*p, Mv(c.b1, c.b2));
        ASSERT_NE(b2, nullptr);
        TChessboard* b1 = p.Play(*b2, Mv(c.w1, c.w2));
        ASSERT_NE(b1, nullptr);
        TChessboard* node = p.Play(*b1, Mv(c.b3, c.b4));
        ASSERT_NE(node, nullptr);
        TChessboard* child = p.Play(*node, Mv(c.w3, c.w4));
        ASSERT_NE(child, nullptr);
        EXPECT_EQ(RepeatsEarlierPosition(*child), c.repeats) << c.fen << " " << c.w4;

        if (!c.repeats) continue;
        TNodeFilterFrame f;
        TChessMove list[2] = {Mv(c.w3, c.w4), Mv("e1", "d1")};
        f.nMoves = 2;
        f.pMoves = list;
        f.bTestRepetitions = 1;
        ASSERT_EQ(RunFilterMainLoop(*node, f), 2);
        EXPECT_EQ(list[1].m_nScore, kRepetitionScore);
        EXPECT_EQ(MoveText(list[1]), std::string(c.w3) + c.w4);
    }
}

TEST(MainLoopVerdicts, CastlingStateSeesKingAndRookMoves) {
    TestPosition p("r3k2r/8/8/8/8/8/8/4K3", 4);
    p.m_pContext->m_pRootBoard = &*p;
    EXPECT_EQ(BlackCastlingState(*p, &*p), 3);
    // The rook leaves h8 and comes back: its right is gone.
    TChessboard* a = p.Play(*p, Mv("h8", "h7"));
    TChessboard* b = p.Play(*a, Mv("e1", "d1"));
    TChessboard* c = p.Play(*b, Mv("h7", "h8"));
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(BlackCastlingState(*c, &*p), 2);
}

// Chebyshev rings around the black king with no other piece near.
TEST(MainLoopKingWalk, PlainWalkCountsStepsBeyondTheNeighbourRing) {
    const std::pair<const char*, int> cases[] = {
        {"8/8/8/3k4/8/3K4/8/8", 0},   // two steps
        {"8/8/8/3k4/8/8/3K4/8", 1},   // three steps
        {"7k/8/8/8/8/8/PP6/KB6", 255}, // walled in by its own pieces
        {"7k/8/8/8/8/8/8/K7", 5},
    };
    for (auto [fen, expected] : cases) {
        TestPosition p(fen, 17);
        const TChessboard before = *p;
        EXPECT_EQ(p->GetWhiteKingApproachDistance(), expected) << fen;
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0) << fen;
    }
}

// Independent form of the one-colour walk: with the white king lifted the
// black king's flight count does not change during the walk, so whether a
// square can be entered is fixed before the walk starts.
int ReferenceOneColourWalk(TChessboard& b) {
    const uint8_t bk = b.BlackKingSquare(), wk = b.WhiteKingSquare();
    const uint8_t mode = b.m_nMoveRestriction & 3;
    TChessboard lifted = b;
    lifted.m_aSquares[wk] = 0;
    lifted.m_nWhiteKingFile = lifted.m_nWhiteKingRank = -16;
    auto flights = [&](TChessboard& x) {
        x.m_aSquares[bk] = 0;
        const int n = x.CountBlackKingFlightSquares();
        x.m_aSquares[bk] = BK;
        return n;
    };
    const int now = flights(lifted);
    bool enterable[64];
    for (int s = 0; s < 64; ++s) {
        enterable[s] = false;
        if (IsWhitePiece(lifted.m_aSquares[s]) || s == bk) continue;
        if (KingDistance(s, bk) == 1) {
            enterable[s] = true;
            continue;
        }
        if (((FileOf(s) + RankOf(s)) & 1) != (mode & 1)) continue;
        bool passes = now != 0;
        if (s == wk) passes = now == 0;
        else if (!passes) {
            TChessboard placed = lifted;
            placed.m_aSquares[s] = WK;
            placed.m_nWhiteKingFile = int8_t(FileOf(s));
            placed.m_nWhiteKingRank = int8_t(RankOf(s));
            passes = flights(placed) == 0;
        }
        enterable[s] = passes && !b.DoesWhiteKingMoveReleaseBlackPawn(uint8_t(s));
    }
    int dist[64];
    std::fill(dist, dist + 64, -1);
    std::vector<int> queue{bk};
    dist[bk] = 0;
    for (size_t i = 0; i < queue.size(); ++i)
        for (int s = 0; s < 64; ++s)
            if (dist[s] < 0 && enterable[s] && KingDistance(s, queue[i]) == 1) {
                dist[s] = dist[queue[i]] + 1;
                if (!lifted.IsSquareAttackedByBlackExceptKing(int8_t(FileOf(s)), int8_t(RankOf(s)))) queue.push_back(s);
            }
    return dist[wk] < 2 ? 255 : dist[wk] - 2;
}

TEST(MainLoopKingWalk, OneColourWalkKeepsTheKingLifted) {
    // Black king h8 without flights: Rg1 holds the g-file, Bc2 the h7 square.
    // A white king standing on the g-file or the bishop's diagonal would give
    // flights, at home on g2 as much as on a square of the walk.
    const char* fens[] = {"7k/8/8/8/8/8/2B3K1/6R1", "7k/8/8/8/8/8/2B5/6RK", "7k/8/8/8/3K4/8/2B5/6R1"};
    for (const char* fen : fens)
        for (uint8_t mode : {1, 2}) {
            TestPosition p(fen, 17);
            p->m_nMoveRestriction = mode;
            const int expected = ReferenceOneColourWalk(*p);
            const TChessboard before = *p;
            EXPECT_EQ(p->GetWhiteKingApproachDistance(), expected) << fen << " mode " << int(mode);
            EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0) << fen;
        }
}

} // namespace

namespace {

TEST(MainLoopPawnTests, KnightPathReachByFileAndRankGap) {
    const struct {
        const char *knight, *pawn;
        int expected;
    } cases[] = {
        {"b1", "a3", 0}, {"c3", "d6", 1}, {"c3", "d4", 1}, {"c1", "e2", 0}, {"c2", "e3", 1},
        {"d5", "d4", 1}, {"d3", "d2", 0}, {"d4", "d2", 1}, {"d4", "d1", 0}, {"h1", "a5", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsKnightInPawnPathReach(Sq(c.knight), Sq(c.pawn)), c.expected) << c.knight << " " << c.pawn;
}

TEST(MainLoopPawnTests, BlackPawnTargets) {
    struct Case {
        const char* fen;
        int sum;
        uint8_t out[7];
        const char* marked = nullptr; // a black pawn given the set-up's blocked mark
    } cases[] = {
        {"7k/8/8/8/8/8/8/R3K3", 0, {0, 0, 8, 8, 0, 0, 0}},
        {"7k/8/8/p7/8/8/8/R3K3", 1, {1, 1, 4, 4, 0, 0, 0}},
        {"7k/8/1p6/p7/8/8/8/R3K3", 1, {1, 0, 5, 5, 0, 0, 0}},       // b6 guards a5
        {"7k/8/1p6/p7/8/8/8/R3K3", 1, {1, 0, 5, 5, 0, 0, 0}, "b6"}, // marked, still a pawn
        // a3 can neither advance nor take, and the rook cannot move onto its square
        {"7k/8/8/8/8/p6r/8/R3K3", 1, {1, 1, 4, 4, 1, 1, 1}},
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 5);
        if (c.marked) p->m_aSquares[Sq(c.marked)] = 0xA2;
        const TChessboard before = *p;
        uint8_t out[7];
        EXPECT_EQ(p->AnalyseBlackPawnTargets(nullptr, out), c.sum) << c.fen;
        for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i], c.out[i]) << c.fen << " output " << i;
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0) << c.fen;
    }
}

TEST(MainLoopPawnTests, KnightRatingAgainstBlackPawns) {
    TSquareList none{};
    TestPosition far("7k/8/8/8/8/p7/8/1N2K3", 5);
    EXPECT_EQ(far->RateWhiteKnightAgainstPawns(Sq("b1"), Sq("a3"), none, none), 0);
    TestPosition ahead("7k/p7/8/8/8/8/2N5/4K3", 5);
    EXPECT_EQ(ahead->RateWhiteKnightAgainstPawns(Sq("c2"), Sq("a7"), none, none), 1);
    TestPosition hit("7k/p7/8/8/8/3p4/2N5/4K3", 5); // the d3 pawn takes the knight
    EXPECT_EQ(hit->RateWhiteKnightAgainstPawns(Sq("c2"), Sq("a7"), none, none), 0);
}

TEST(MainLoopPawnTests, BishopWayToTheKingZone) {
    TestPosition p("7k/8/8/8/3Q4/8/8/b3K3", 5);
    const TChessboard before = *p;
    EXPECT_EQ(p->GetBlackBishopDistanceToKingZone(Sq("a1"), Sq("d4")), 1); // the queen lifted
    EXPECT_EQ(p->GetBlackBishopDistanceToKingZone(Sq("a1"), 255), 4);      // round the queen
    EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
}

TEST(MainLoopPawnTests, CaptureThatFreesAPawnPath) {
    const struct {
        const char* fen;
        bool freed;
    } cases[] = {
        {"k7/8/4n3/4P3/2B5/8/8/4K3", true},
        {"k3r3/8/4n3/4P3/2B5/8/8/4K3", false}, // the rook still holds the file
        {"k7/8/3pn3/4P3/2B5/8/8/4K3", true},   // d6 beside e6: the square taken
        {"k7/8/4n3/3pP3/2B5/8/8/4K3", true},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 5);
        TChessboard* child = p.Play(*p, Mv("c4", "e6"));
        ASSERT_NE(child, nullptr) << c.fen;
        EXPECT_EQ(child->DoesMoveFreeWhitePawnPath(), c.freed) << c.fen;
    }
}

} // namespace

namespace {

TEST(MainLoopSearches, CaptureGainListsTheWinningCapture) {
    TestPosition p("q6k/1P6/8/8/8/8/8/4K3", 5);
    TChessMove found[kMaxMoves];
    const uint8_t n = p->FindWhiteCaptureGains(5, 10, 0, found);
    bool listed = false;
    for (int i = 0; i < n; ++i)
        if (MoveText(found[i]) == "b7a8q") listed = true;
    EXPECT_TRUE(listed) << int(n);
    for (int i = 0; i < n; ++i) EXPECT_NE(found[i].m_nFrom, Sq("e1")) << MoveText(found[i]);
    // Below the threshold nothing wins: the queen sits where White cannot take it.
    TestPosition q("7k/8/8/8/8/8/8/q3K3", 5);
    EXPECT_EQ(q->FindWhiteCaptureGains(5, 10, 0, found), 0);
}

// The searches are short and read no stop: a pending stop of this thread or
// of another leaves the answer as it is.
TEST(MainLoopSearches, CaptureGainSearchAnswersWhateverTheStop) {
    TChessMove found[kMaxMoves];
    for (const bool own : {true, false}) {
        TestPosition p("q6k/1P6/8/8/8/8/8/4K3", 5);
        if (own) p.m_problem.RequestStop();
        else ASSERT_TRUE(p.m_problem.RequestRunState(RS_STOP, int16_t(p.m_pContext->m_nThreadId + 1)));
        EXPECT_GT(p->FindWhiteCaptureGains(5, 10, 0, found), 0) << own;
        EXPECT_TRUE(p->CanWhiteGainMaterial(5, 10, 0)) << own;
    }
}

// The knight on d6 is pinned and held only by its king: Kd7 keeps it, Kf6
// gives it up. A king limit leaves out the king's moves near the edge.
TEST(MainLoopSearches, GainSearchKingLimitLeavesOutKingMovesNearTheEdge) {
    const struct {
        uint8_t kingLimit;
        bool gains;
    } cases[] = {
        {255, false}, // every king move tried: Kd7 holds
        {0, false},   // a limit below 2 leaves every move in
        {2, false},   // only the edge squares go; Kd7 stays
        {3, true},    // Kd7 and Kf7 go too: only Kf6 is left, and it loses the knight
    };
    for (const auto& c : cases) {
        TestPosition p("8/4k3/3n4/2BP4/8/8/8/K7", 2);
        EXPECT_EQ(p->CanWhiteGainMaterial(2, 2, 0, c.kingLimit), c.gains) << int(c.kingLimit);
    }
}

// At the last white ply a black king near the edge is handed to the leaf
// test: whatever Black replies, Rxa8 takes the boxed bishop safely, though it
// is worth less than the threshold.
TEST(MainLoopSearches, GainSearchLastPlyAsksTheLeafTestNearTheEdge) {
    const struct {
        const char* fen;
        uint8_t kingLimit;
        bool gains;
    } cases[] = {
        {"b6k/1p6/8/8/8/8/8/R1K5", 2, true},
        {"b6k/1p6/8/8/8/8/8/R1K5", 255, false}, // no king rules
        {"b6k/1p6/8/8/8/8/8/R1K5", 1, false},   // a limit below 2 has no leaf
        {"b7/1p6/8/8/4k3/8/8/R1K5", 2, false},  // the king in the middle
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 5);
        const TChessboard before = *p;
        EXPECT_EQ(p->CanWhiteGainMaterial(1, 10, 0, c.kingLimit), c.gains) << c.fen << " " << int(c.kingLimit);
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof before));
    }
}

TEST(MainLoopSearches, BlackWinsAPieceOnlyWhenWhiteCannotHoldIt) {
    const struct {
        const char* fen;
        const char* square;
        int plies;
        bool wins;
    } cases[] = {
        {"4k3/3N4/4K3/8/8/8/8/8", "d7", 1, false}, // only the king takes, and White guards it
        {"4k3/3N4/8/8/8/8/8/4K3", "d7", 1, true},
        {"4k3/r2N4/4K3/8/8/8/8/8", "d7", 1, true}, // the rook takes
        {"4k3/3N4/8/8/8/8/8/4K3", "d7", 3, true},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 4);
        EXPECT_EQ(p->CanBlackWinPieceWithin(Sq(c.square), uint8_t(c.plies)), c.wins) << c.fen;
    }
}

TEST(MainLoopSearches, EveryReplyAllowsGainSeesMateAndStalemate) {
    TestPosition mate("k7/1Q6/2K5/8/8/8/8/8", 4);
    EXPECT_TRUE(mate->DoesEveryReplyAllowWhiteGain());
    TestPosition stalemate("k7/2K5/1Q6/8/8/8/8/8", 4);
    EXPECT_FALSE(stalemate->DoesEveryReplyAllowWhiteGain());
}

// Fleeing to a square White does not attack saves nothing; a reply saves
// the piece by defending it where it stands, or by taking it to an attacked
// square that Black holds.
TEST(MainLoopSearches, BlackSavesAPieceOnlyOnAHeldSquare) {
    const struct {
        const char* fen;
        bool saved;
    } cases[] = {
        {"4k3/8/8/3n4/8/8/8/K2R4", false},    // every knight square is free, none defended
        {"4k3/4p3/8/3n4/8/8/8/K2R4", true},   // ...e6 defends the knight on d5
        {"4k3/8/8/3n4/1p6/8/8/K1R5", true},   // ...Nc3, attacked by the rook, held by the b4 pawn
        {"4k3/8/8/3n4/8/8/8/K1R5", false},    // the same without the pawn
        {"8/8/8/3n4/8/8/3k4/1KR5", true},     // ...Nc3 beside the black king, one white attacker
        {"8/8/8/B2n4/8/8/3k4/1KR5", false},   // the bishop checks and makes two attackers of c3
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 4);
        EXPECT_EQ(p->CanBlackSavePieceOnSquare(Sq("d5")), c.saved) << c.fen;
    }
}

TEST(MainLoopSearches, WhiteTakesABlackOfficerWithItsCheapestAttacker) {
    const struct {
        const char* fen;
        bool takes;
    } cases[] = {
        {"4k3/8/8/3n4/8/8/8/3RK3", true},       // Rxd5, nothing takes back
        {"8/8/4k3/3n4/8/8/8/3RK3", false},      // the lone rook beside the black king
        {"8/8/4k3/3n4/8/1B6/8/3RK3", true},     // Bxd5, the rook keeps the king off
        {"4k3/3r4/8/3q4/4P3/8/8/4K3", false},   // exd5 Rxd5
        {"7k/8/8/8/8/8/4r3/4K3", true},         // in check: Kxe2
        {"4r2k/8/8/8/8/8/4r3/4K3", false},      // the checker is held from e8
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 5);
        EXPECT_EQ(CanWhiteTakeBlackOfficerSafely(*p), c.takes) << c.fen;
    }
}

// White's quiet move Ka1-b1 while the rook can take Black's only officer.
// A black pawn marked blocked at set-up is still a pawn (it guards the
// knight) but never the officer.
TEST(MainLoopSearches, LastBlackOfficerWonUnlessAPawnGuardsIt) {
    const struct {
        const char* fen;
        const char* marked; // a black pawn turned into the marked code, or null
        bool wins;
    } cases[] = {
        {"7k/8/8/8/3n4/8/8/K2R4", nullptr, true},
        {"7k/8/8/2p5/3n4/8/8/K2R4", nullptr, false}, // ...cxd4
        {"7k/8/8/2p5/3n4/8/8/K2R4", "c5", false},    // the marked pawn takes back too
        {"7k/8/8/8/3n4/p7/8/K2R4", "a3", true},      // the marked pawn on a3 is no officer
        {"7k/8/8/8/3n4/8/8/K2R3n", nullptr, false},  // two officers
        {"8/8/8/8/3n4/2k5/8/K2R4", nullptr, false},   // b1 two squares from the black king
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 5);
        if (c.marked) p->m_aSquares[Sq(c.marked)] = 0xA2;
        EXPECT_EQ(p->CanWhiteWinLastBlackOfficer(TChessMove{Sq("a1"), Sq("b1"), 0, 0}), c.wins) << c.fen;
    }
}

} // namespace

// ---- Invariants over positions of the shared data sets ----

#include <fstream>
#include <sstream>

namespace {

std::vector<std::string> WhiteToMovePlacements(size_t limit) {
    std::vector<std::string> result;
    for (const char* dir : {"../shared/data", "../../shared/data"}) {
        std::ifstream in(std::string(dir) + "/mates2000.epd");
        std::string line;
        while (result.size() < limit && std::getline(in, line)) {
            std::istringstream fields(line);
            std::string placement, side, castling;
            if (fields >> placement >> side >> castling && side == "w" && castling == "-") result.push_back(placement);
        }
        if (!result.empty()) break;
    }
    return result;
}

// Every legal move stays inside the count and every refused one outside,
// with the list sorted and the node as it was, however the terms add up.
TEST(MainLoopRun, KeepsEveryLegalMoveOnDataSetPositions) {
    const auto placements = WhiteToMovePlacements(25);
    if (placements.empty()) GTEST_SKIP() << "no shared data";
    for (const std::string& placement : placements) {
        for (uint16_t plies : {9, 17}) {
            std::unique_ptr<TestPosition> p;
            try {
                p = std::make_unique<TestPosition>(placement, plies);
            } catch (...) {
                continue;
            }
            TChessboard& b = **p;
            TChessMove moves[kMaxMoves];
            int n = 0;
            if (b.m_nWhiteChecker != kNoSquare) {
                n = b.GenerateWhiteCheckEvasions(moves);
            } else {
                for (int s = 0; s < 64 && n < kMaxMoves - 32; ++s)
                    if (IsWhitePiece(b.m_aSquares[s])) n += b.GenerateWhitePieceMoves(uint8_t(s), moves + n);
            }
            // Two copies of the king's moves give refused moves in most positions.
            const int first = n;
            for (int i = 0; i < first && n < 200; ++i)
                if (moves[i].m_nFrom == b.WhiteKingSquare()) moves[n++] = moves[i];
            n = std::min(n, 200);
            int legal = 0;
            std::vector<bool> isLegal;
            for (int i = 0; i < n; ++i) {
                TChessMove m = moves[i];
                const bool ok = p->Play(b, m) != nullptr;
                legal += ok;
                isLegal.push_back(ok);
            }
            auto key = [](const TChessMove& m) { return (m.m_nFrom << 16) | (m.m_nTo << 8) | m.PromotionKind(); };
            std::vector<int> legalKeys;
            for (int i = 0; i < n; ++i)
                if (isLegal[size_t(i)]) legalKeys.push_back(key(moves[i]));
            std::sort(legalKeys.begin(), legalKeys.end());

            const TChessboard before = **p;
            TNodeFilterFrame f;
            f.nMoves = uint8_t(n);
            f.pMoves = moves;
            f.nIndicationOffset = uint8_t(plies == 17 ? 1 : 0);
            ASSERT_EQ(RunFilterMainLoop(**p, f), legal) << placement;
            ASSERT_EQ(std::memcmp(&before, &**p, sizeof(TChessboard)), 0) << placement;
            std::vector<int> kept;
            for (int i = 0; i < n; ++i) {
                if (i < legal) kept.push_back(key(moves[i]));
                if (i > 0) {
                    ASSERT_LE(moves[i - 1].m_nScore, moves[i].m_nScore) << placement;
                }
            }
            std::sort(kept.begin(), kept.end());
            EXPECT_EQ(kept, legalKeys) << placement;
        }
    }
}

} // namespace

namespace {

TEST(MainLoopPromotion, SafeSeventhRankPromotionAndThreats) {
    const struct {
        const char* fen;
        const char* pawn; // "-" none
        bool threat;
    } cases[] = {
        {"7k/P7/8/8/8/8/8/4K3", "a7", true},
        {"1k6/P7/8/8/8/8/8/4K3", "-", false}, // the king guards a8
        {"1k6/P7/8/8/8/8/8/R3K3", "a7", true}, // the rook holds a8 behind the pawn
        {"r6k/P7/8/8/8/8/8/4K3", "-", false},
        {"rn5k/P7/8/8/8/8/8/4K3", "-", false}, // b8 is guarded by the rook
        // axb8 with the c7 pawn backing the capture against the single guard.
        {"rnb4k/P1P5/8/8/8/8/8/4K3", "a7", true},
        {"7k/8/P7/8/8/8/8/4K3", "-", false},
        {"k7/2K5/1P6/8/8/8/8/8", "-", true}, // b7 and b8 held next to the cornered king
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 5);
        const TChessboard before = *p;
        const uint8_t found = light_promotion::FindSafeWhitePromotion(*p);
        EXPECT_EQ(found, c.pawn[0] == '-' ? 0 : Sq(c.pawn)) << c.fen;
        EXPECT_EQ(p->HasWhitePromotionThreat(), c.threat) << c.fen;
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0) << c.fen;
    }
}

TEST(MainLoopBoardTests, RegionWidthAndBishopSteps) {
    TestPosition open("k7/8/8/8/8/8/8/2K5", 4);
    EXPECT_EQ(open->GetBlackKingRegionWidth(), 8);
    TestPosition cut("k7/8/8/8/8/8/8/1RK5", 4);
    const TChessboard before = *cut;
    EXPECT_EQ(cut->GetBlackKingRegionWidth(), 1);
    EXPECT_EQ(cut->MeasureBlackKingRegion(), 1);
    EXPECT_EQ(cut->GetBlackKingRegionWidthAfterMove(Sq("b1"), Sq("h1")), 8); // the rook no longer holds the b-file
    EXPECT_EQ(std::memcmp(&before, &*cut, sizeof(TChessboard)), 0);
    // A king with every neighbour covered still stands on its own square,
    // unless it is in check there.
    TestPosition stalemated("k7/2Q5/8/8/8/8/8/2K5", 4);
    EXPECT_EQ(stalemated->GetBlackKingRegionWidth(), 1);
    TestPosition mated("k7/1Q6/1K6/8/8/8/8/8", 4);
    EXPECT_EQ(mated->GetBlackKingRegionWidth(), 0);

    TestPosition free("k7/8/8/8/8/8/8/B3K3", 5);
    EXPECT_TRUE(free->HasBishopInnerStep(Sq("a1")));
    TestPosition blocked("k7/8/8/8/8/8/1P6/B3K3", 5);
    EXPECT_FALSE(blocked->HasBishopInnerStep(Sq("a1")));
}

} // namespace

namespace {

TEST(MainLoopSearches, MaterialWinsListCapturesOfOfficers) {
    TChessMove found[kMaxMoves];
    TestPosition queen("q6k/8/8/8/8/8/8/R3K3", 9);
    ASSERT_EQ(queen->FindWhiteMaterialWins(9, found, 0), 1);
    EXPECT_EQ(MoveText(found[0]), "a1a8");
    // Guarded by a rook: after the exchange Black keeps an officer.
    TestPosition guarded("qr5k/8/8/8/8/8/8/R3K3", 9);
    EXPECT_EQ(guarded->FindWhiteMaterialWins(9, found, 0), 0);
    // A pawn promoting at once is no search result of the root.
    TestPosition pawn("7k/P7/8/8/8/8/8/4K3", 9);
    EXPECT_EQ(pawn->FindWhiteMaterialWins(9, found, 0), 0);
}

// Too few plies to take both officers, but after Rxe4 the short capture
// search wins the shut-in knight that is Black's last officer; with a second
// officer left the deficit is not tried.
TEST(MainLoopSearches, MaterialWinsMakeUpADeficitAgainstALastOfficer) {
    const struct {
        const char* fen;
        bool listed;
    } cases[] = {
        {"n6k/2p5/1pP5/1P6/4b3/8/8/R3R1K1", true},
        {"n5bk/2p5/1pP5/1P6/4b3/8/8/R3R1K1", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 9);
        TChessMove found[kMaxMoves];
        const uint8_t n = tp->FindWhiteMaterialWins(5, found, 0);
        const bool listed =
            std::any_of(found, found + n, [](const TChessMove& m) { return MoveText(m) == "e1e4"; });
        EXPECT_EQ(listed, c.listed) << c.fen;
    }
}

} // namespace

#include "problem/sort_indications.h"

namespace {

TEST(MainLoopVerdicts, SortIndicationsDecideTheirMoves) {
    const struct {
        const char* text;
        const char* pattern; // "" none
        uint8_t most;
        const char* move;
        int score;
    } cases[] = {
        {"~1.Ke6-f6", "", 0, "e6f6", 125},
        {"1.Ke6-f6", "", 0, "e6f6", -128},
        {"1.Ke6-f6", "4k3/8/4K3/8/8/8/8/7R", 3, "e6f6", -127},   // three letters
        {"1.Ke6-f6", "4k3/8/4K3/8/8/8/8/7R", 5, "e6f6", -125},
        {"1.Ke6-f6", "4k3/8/4K3/8/8/8/8/7R", 0, "e6f6", -128},  // inconsistent count: no wrap
        {"1.Ke6-f6", "4k3/8/4K3/8/8/8/8/6R1", 3, "e6f6", 1000}, // another board: no match
    };
    for (const auto& c : cases) {
        TestPosition p("4k3/8/4K3/8/8/8/8/7R", 7);
        ParseSortIndications(p.m_problem.m_activeSortIndications, c.text);
        if (*c.pattern) p.m_problem.m_activeSortIndications.m_mapByMove.at(1).at(0).m_sPositionText = c.pattern;
        p.m_problem.m_activeSortIndications.m_nMaxLetters = c.most;
        std::vector<TChessMove> list = {Mv("h1", "h3"), Mv("e6", "f6"), Mv("h1", "h2"), Mv("e6", "d6")};
        TNodeFilterFrame f;
        f.nMoves = uint8_t(list.size());
        f.pMoves = list.data();
        f.nMoveNumber = 1;
        f.bUseSortIndications = true;
        f.nIndicationOffset = uint8_t(c.most + 1);
        ASSERT_EQ(RunFilterMainLoop(*p, f), 4) << c.text;
        EXPECT_EQ(f.bIndicationDecided, c.score != 1000) << c.text;
        for (const TChessMove& m : list)
            if (MoveText(m) == c.move && c.score != 1000) {
                EXPECT_EQ(m.m_nScore, c.score) << c.text << " " << c.pattern;
            }
        const std::string expectedAt = c.score == 125 ? MoveText(list.back()) : MoveText(list.front());
        if (c.score != 1000) {
            EXPECT_EQ(expectedAt, c.move) << c.text;
        }
    }
}

} // namespace

namespace {

// White in check by a rook beside the black king; a rook takes it.
TEST(MainLoopTerms, CheckerCaptureAsksAboutTheCheckersSquare) {
    const struct {
        const char* fen;
        const char *from, *to;
        int weighted, fine;
    } cases[] = {
        // g5 stays unguarded once the rook has left a5: the rook's value as a bonus.
        // (A test of a7, the square the file and rank of the two files name,
        // would see the rook's own a-file instead.)
        {"8/8/7k/R5r1/8/8/8/6K1", "a5", "g5", -5, 0},
        // The king guards g2: the edge distances of checker and black king.
        {"8/8/8/8/8/7k/R5r1/6K1", "a2", "g2", 0, 1},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 5);
        ASSERT_NE(p->m_nWhiteChecker, kNoSquare) << c.fen;
        TNodeFilterFrame f;
        f.nWhiteCheckerPiece = BR;
        f.nWhiteCheckerFile = uint8_t(FileOf(Sq(c.to)));
        f.nWhiteCheckerRank = uint8_t(RankOf(Sq(c.to)));
        TChessMove move = Mv(c.from, c.to);
        TMainLoopMove m;
        m.pMove = &move;
        m.nPiece = WR;
        m.nFromFile = uint8_t(FileOf(move.m_nFrom));
        m.nFromRank = uint8_t(RankOf(move.m_nFrom));
        m.nToFile = uint8_t(FileOf(move.m_nTo));
        m.nToRank = uint8_t(RankOf(move.m_nTo));
        ScoreCheckerCaptureTerm(*p, f, m);
        EXPECT_EQ(m.nWeightedScore, c.weighted) << c.fen;
        EXPECT_EQ(m.nFineScore, c.fine) << c.fen;
    }
}

} // namespace

namespace {

TEST(MainLoopPromotion, PromotionSurvivesEveryReply) {
    const struct {
        const char* fen;
        bool survives;
    } cases[] = {
        {"7k/P7/8/8/8/8/8/4K3", true},
        {"7k/P7/8/8/8/8/8/r3K3", false}, // the rook reaches a8 or the pawn's file
        {"7k/P7/8/8/8/8/8/1r2K3", false}, // Rb8 guards the queening square
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 4);
        EXPECT_EQ(p->HasSafePromotionAfterEveryBlackReply(), c.survives) << c.fen;
    }
}

} // namespace

namespace {

// Positions where White's candidate sources overlap (two 7th-rank pawns each
// list every other move) and Black's answers include captures of a white
// officer: each winning candidate is listed as often as its sources give it,
// in generation order, and the position is left as it was.
TEST(MainLoopSearches, MaterialWinsWithOverlappingCandidates) {
    const struct {
        const char* fen;
        const char* listed; // the winning first moves, space separated
    } cases[] = {
        // Rd8+ Rxd8 cxd8=Q+ wins the rook; the black queen's captures of the
        // e1 rook do not save Black.
        // Rd8 is among the other moves listed when White reaches neither the
        // a8 defender's square nor a8, nor c8: three times.
        {"n1r4k/P1P3pp/8/8/8/8/1q6/3RR1K1", "d1d8 d1d8 d1d8"},
        // With a bishop instead, Black keeps an officer whatever White does.
        {"n1r4k/P1P3pp/8/8/1b6/8/8/3R2K1", ""},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 19);
        const TChessboard before = *tp;
        TChessMove found[kMaxMoves];
        const uint8_t n = tp->FindWhiteMaterialWins(9, found, 0);
        std::string text;
        for (uint8_t i = 0; i < n; ++i) text += (i ? " " : "") + MoveText(found[i]);
        EXPECT_EQ(text, c.listed) << c.fen;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof(TChessboard)), 0) << c.fen;
    }
}

} // namespace

// The follow-up mark looks at White's previous move (the one before Black's
// reply that led to the node): a queen promotion there with a gain to follow.
TEST(MainLoopFeatures, QueenPromotionFollowUpLooksAtWhitesPreviousMove) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t promotion;
        uint8_t expected;
    } cases[] = {
        {"7r/1P6/8/8/4k3/8/8/K7", "b7", "b8", PK_QUEEN, 1}, // b8=Q, then Qxh8
        {"7r/1P6/8/8/4k3/8/8/K7", "b7", "b8", PK_ROOK, 3},  // a rook promotion does not count
        {"1Q5r/8/8/8/4k3/8/8/K7", "a1", "a2", 0, 3},        // the queen was there already
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.fen) + " " + c.to);
        TestPosition p(c.fen, 7);
        TChessboard* afterWhite = p.Play(*p, Mv(c.from, c.to, c.promotion));
        ASSERT_NE(afterWhite, nullptr);
        TChessboard* node = p.Play(*afterWhite, Mv("e4", "d3"));
        ASSERT_NE(node, nullptr);
        TNodeFilterFrame f;
        ComputeMainLoopNodeFeatures(*node, f);
        EXPECT_EQ(f.nQueenPromotionFollowUp, c.expected);
    }
}

namespace {

// The known key move decides the move's byte only while the problem's hints
// are in force; a quicker-mate search (offset 0) scores it like any other.
TEST(MainLoopVerdicts, KnownKeyMoveWaitsWhileTheHintsAreOff) {
    for (const uint8_t offset : {uint8_t(0), uint8_t(1)}) {
        SCOPED_TRACE(int(offset));
        TestPosition p("7k/8/6K1/8/8/8/8/R7", 5);
        p.m_problem.m_aKnownKeyPieces[Sq("a1")] = WR;
        p.m_problem.m_aKnownKeyTargets[Sq("a1")] = Sq("a7");
        p.m_problem.m_nKnownKeyBlackKing = 255;
        p->m_shSearchFlags |= 0x8000;
        TChessMove move = Mv("a1", "a7");
        move.m_nScore = 7;
        TMainLoopMove m;
        m.pMove = &move;
        m.pChild = p.Play(*p, move);
        ASSERT_NE(m.pChild, nullptr);
        TNodeFilterFrame f;
        f.nIndicationOffset = offset;
        EXPECT_EQ(ScoreDecisiveVerdicts(*p, f, m), offset != 0);
        EXPECT_EQ(f.bIndicationDecided, offset != 0);
        EXPECT_EQ(move.m_nScore, offset != 0 ? -128 : 7);
    }
}

} // namespace

namespace {

// Two 7th-rank pawns, each with one defender of its blocked promotion square
// and neither square in White's reach: each pawn lists every other white move
// twice. With 93 white moves the sources give more than a move list holds.
TEST(MainLoopSearches, MaterialWinCandidatesStayInsideTheMoveList) {
    TestPosition tp("1n1n3k/bP1Pb3/pp1ppp2/8/2Q3Q1/3Q4/5Q2/RR5K", 9);
    TChessMove all[kMaxMoves];
    ASSERT_EQ(tp->GenerateWhiteMovesExceptPiece(1, 6, all), 93);
    const TChessboard before = *tp;
    TChessMove found[kMaxMoves];
    EXPECT_LE(tp->FindWhiteMaterialWins(3, found, 0), kMaxMoves);
    EXPECT_EQ(std::memcmp(&before, &*tp, sizeof(TChessboard)), 0);
}

} // namespace
