// The whole sea-snake analysis of one position: the record it completes,
// the king's region it leaves in the auxiliary block and in the cache.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "board/trial_moves.h"
#include "heuristics/king_placement.h"
#include "heuristics/sea_snake.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct Analysis {
    TSeaSnakeParameters m_record;
    std::vector<TSeaSnakeRouteStep> m_route;
};

Analysis Analyse(TestPosition& p) {
    Analysis a;
    p->AnalyseSeaSnakeLine(a.m_record, p.m_pContext->m_seaSnakeAuxBlock, a.m_route);
    return a;
}

bool SameList(const TSquareList& a, const TSquareList& b) {
    if (a.m_nCount != b.m_nCount) return false;
    for (int i = 0; i < a.m_nCount; ++i)
        if (!b.Contains(a.m_aSquares[i])) return false;
    return true;
}

} // namespace

// A black bishop swinging g8-f7 before a blocked pawn chain while the white
// king walks in; Black keeps a spare pawn move so the position is not a bare
// stalemate trap.
TEST(AnalyseSeaSnakeLine, DetectionTable) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square2; // nullptr: no pattern
        const char* square1;
        const char* approach;
    };
    const Case cases[] = {
        // The king aims at f6 beside f7: e6 is the bishop's on either square,
        // and f6 is nearer than e7.
        {"king walk from a1 against the bishop, spare pawn a7", "6bk/p6p/3p3P/3Pp3/4P3/8/8/K7", "g8", "f7", "f6"},
        {"spare pawn a7 with White's a-pawn stuck below it", "6bk/p6p/3p3P/3Pp3/4P3/8/P7/K7", "g8", "f7", "f6"},
        // White's a-pawn can still advance and guards nothing.
        {"a white pawn that can still act", "6bk/7p/3p3P/3Pp3/1p2P3/8/P7/K7", nullptr, nullptr, nullptr},
        // The rook shuts in the spare pawn a7, so Black has only the pendulum.
        {"a rook in front of the spare pawn", "6bk/p6p/R2p3P/3Pp3/4P3/8/8/K7", nullptr, nullptr, nullptr},
        {"king already on the queenside, spare pawn a3", "6bk/7p/3p3P/3Pp3/4P3/p7/8/1K6", "g8", "f7", "f6"},
        {"no spare move and no cage: Black has only the pendulum", "6bk/7p/3p3P/3Pp3/4P3/8/8/K7", nullptr, nullptr,
         nullptr},
        {"the spare pawn is blocked as well", "6bk/p6p/P2p3P/3Pp3/4P3/8/8/K7", nullptr, nullptr, nullptr},
        {"a black pawn runs to promotion", "6bk/7p/3p3P/3Pp3/4P3/8/p7/2K5", nullptr, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 17);
        const TChessboard before = *p;
        const Analysis a = Analyse(p);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&*p), sizeof(TChessboard)),
                  0);
        if (!c.square2) {
            EXPECT_FALSE(a.m_record.IsValid());
            continue;
        }
        ASSERT_TRUE(a.m_record.IsValid());
        EXPECT_EQ(a.m_record.m_nPendulumSquare2, Sq(c.square2));
        EXPECT_EQ(a.m_record.m_nPendulumSquare1, Sq(c.square1));
        EXPECT_EQ(a.m_record.m_nApproachSquare, Sq(c.approach));
        EXPECT_EQ(a.m_record.m_nPendulumPieceCode, BB);
        EXPECT_EQ(a.m_record.m_nBlackRookSquare, kNoSquare);
        EXPECT_TRUE(a.m_route.empty());
    }
}

// The block's square table is the king's region graded square by square:
// the approach square and the king's walk are open, the pendulum's squares
// and the squares Black holds are shut.
TEST(AnalyseSeaSnakeLine, AuxBlockHoldsTheKingsRegion) {
    TestPosition p("6bk/p6p/3p3P/3Pp3/4P3/8/8/K7", 17);
    ASSERT_TRUE(Analyse(p).m_record.IsValid());
    const int8_t* table = reinterpret_cast<const int8_t*>(p.m_pContext->m_seaSnakeAuxBlock);
    for (const char* open : {"e7", "a1", "b2", "f6", "e8", "f8"}) EXPECT_EQ(table[Sq(open)], 1) << open;
    for (const char* shut : {"g8", "f7", "e6", "g7", "g6", "d4", "f4", "d5", "e4"}) EXPECT_EQ(table[Sq(shut)], 0) << shut;
    // Squares only black pawns cover, which the king may take first.
    for (const char* pawnRule : {"c5", "e5", "b6"}) EXPECT_EQ(table[Sq(pawnRule)], -1) << pawnRule;
    EXPECT_EQ(p.m_pContext->m_seaSnakeAuxBlock[129], 0); // every white pawn can still act or is blocked ahead
}

// The analysis leaves its region in the problem's cache, found again for the
// position with the king elsewhere on its walk.
TEST(AnalyseSeaSnakeLine, RegionIsFoundInTheCache) {
    TestPosition p("6bk/p6p/3p3P/3Pp3/4P3/8/8/K7", 17);
    const Analysis a = Analyse(p);
    ASSERT_TRUE(a.m_record.IsValid());
    p.m_pContext->m_seaSnakeParams = a.m_record;
    p.m_pContext->m_trackedPiece = a.m_record.AsTrackedPiece();
    const TKingRegion* region = TChessProblem::FindKingRegion(p.m_problem.m_kingRegionCache, *p,
                                                              a.m_record.m_nPendulumSquare2,
                                                              a.m_record.m_nPendulumSquare1);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(region->m_aSquareTable[Sq("e7")], 1);
    EXPECT_EQ(region->m_aSquareTable[Sq("f7")], 0);
    // The king reaches the approach square from a1.
    EXPECT_GT(region->m_aRouteLength[Sq("a1")], 1);
}

// Without a cached entry the region is built for the tracked record, stored
// and handed back, with the white king's route to the approach square.
TEST(FindOrBuildKingRegion, BuildsAndStoresTheSeaSnakeRegion) {
    const char* fen = "6bk/p6p/3p3P/3Pp3/4P3/8/8/K7";
    TestPosition analysed(fen, 17);
    const TSeaSnakeParameters record = Analyse(analysed).m_record;
    ASSERT_TRUE(record.IsValid());

    TestPosition p(fen, 17);
    p.m_pContext->m_seaSnakeParams = record;
    p.m_pContext->m_trackedPiece = record.AsTrackedPiece();
    p.m_pContext->m_nSeaSnakeLevel = 0;
    ASSERT_EQ(TChessProblem::FindKingRegion(p.m_problem.m_kingRegionCache, *p, record.m_nPendulumSquare2,
                                            record.m_nPendulumSquare1),
              nullptr);
    const TKingRegion* built = TChessProblem::FindOrBuildKingRegion(
        p.m_problem.m_kingRegionCache, *p, record.m_nPendulumSquare2, record.m_nPendulumSquare1);
    ASSERT_NE(built, nullptr);
    EXPECT_NE(p.m_pContext->m_trackedPiece.m_nRouteStep, kNoSquare);
    EXPECT_EQ(built->m_aSquareTable[record.m_nApproachSquare], 1);
    EXPECT_EQ(built->m_aSquareTable[record.m_nPendulumSquare1], 0);
    EXPECT_EQ(TChessProblem::FindKingRegion(p.m_problem.m_kingRegionCache, *p, record.m_nPendulumSquare2,
                                            record.m_nPendulumSquare1),
              built);
}

// With the record the analysis found, the generator's candidates are the
// king's march towards the approach square, the step nearest to it first;
// the rook and the pawn that take no part in it are left out.
TEST(SeaSnakeGenerator, MarchAfterTheAnalysis) {
    struct Case {
        const char* what;
        const char* fen;
        std::vector<std::string> moves;
    };
    const Case cases[] = {
        {"king in the corner", "6bk/p6p/3p3P/3Pp3/4P3/8/8/K7", {"a1b2", "a1a2", "a1b1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition p(c.fen, 17);
        const TSeaSnakeParameters record = Analyse(p).m_record;
        ASSERT_TRUE(record.IsValid());
        p.m_pContext->m_seaSnakeParams = record;
        p.m_pContext->m_trackedPiece = record.AsTrackedPiece();
        p->m_nSpecialHeuristics |= SH_SEASNAKE;
        p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
        TChessMove moves[kMaxMoves];
        TChessboard::TCandidateResult out{0, 1};
        p->GenerateHeuristicWhiteCandidates(out, moves);
        EXPECT_EQ(out.m_bMateFound, 0);
        std::vector<std::string> got;
        for (int i = 0; i < out.m_nCount; ++i)
            got.push_back(std::string{char('a' + FileOf(moves[i].m_nFrom)), char('1' + RankOf(moves[i].m_nFrom)),
                                      char('a' + FileOf(moves[i].m_nTo)), char('1' + RankOf(moves[i].m_nTo))});
        EXPECT_EQ(got, c.moves);
        EXPECT_TRUE(p->HasSpecialHeuristic(SH_SEASNAKE));
    }
}

// A detected pattern replaces the squares the king's step choice watches by
// the kept candidate's pawns that can no longer act; a stale list from an
// earlier solve does not survive.
TEST(DetectSeaSnakePattern, FillsTheKingStepSquares) {
    for (const char* fen : {"6bk/p6p/3p3P/3Pp3/4P3/8/8/K7", "6bk/p6p/3p3P/3Pp3/4P3/8/P7/K7"}) {
        SCOPED_TRACE(fen);
        TestPosition p(fen, 19);
        TSearchContext& ctx = *p.m_pContext;
        ctx.m_aSeaSnakeSquares.Clear();
        ctx.m_aSeaSnakeSquares.Insert(Sq("h1"));
        ctx.m_bSeaSnakeDirectStep = 0;
        TChessMove moves[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(*p, moves);
        ASSERT_GT(n, 0);
        ASSERT_EQ(p->DetectSeaSnakePattern(uint8_t(n), moves), 1);
        ASSERT_FALSE(p.m_problem.m_seaSnakeMoves.empty());
        EXPECT_FALSE(ctx.m_aSeaSnakeSquares.Contains(Sq("h1")));
        EXPECT_TRUE(SameList(ctx.m_aSeaSnakeSquares, ctx.m_aSeaSnakePawnSquares));
        // White's a-pawn under the black one can no longer act: it is listed.
        const bool aPawn = p->m_aSquares[Sq("a2")] == WP;
        EXPECT_EQ(ctx.m_aSeaSnakeSquares.m_nCount != 0, aPawn);
        // Some kept move, replayed, lists the same pawns (joined moves may
        // leave their pawns on other squares).
        const TSquareList kept = ctx.m_aSeaSnakeSquares;
        bool matched = false;
        for (const TChessMove& m : p.m_problem.m_seaSnakeMoves) {
            TChessboard& child = trial_moves::ChildSlot(*p);
            TChessMove keptMove = m;
            ASSERT_TRUE(child.MakeWhiteMove(keptMove));
            TSeaSnakeParameters record;
            std::vector<TSeaSnakeRouteStep> route;
            child.AnalyseSeaSnakeLine(record, ctx.m_seaSnakeAuxBlock, route);
            matched = matched || (record.IsValid() && SameList(kept, ctx.m_aSeaSnakePawnSquares));
        }
        EXPECT_TRUE(matched);
        EXPECT_EQ(ctx.m_bSeaSnakeDirectStep, 0); // nothing asks for the direct step
    }
}

// A white move that only takes back White's previous quiet move, after a
// quiet black move, is never kept; the same moves without that history are.
TEST(DetectSeaSnakePattern, TakingBackAShuffleIsNoCandidate) {
    const char* const fen = "6bk/p6p/3p3P/3Pp3/4P3/8/8/K7";
    auto keptMoves = [](TestPosition& p) {
        TChessMove moves[kMaxMoves];
        const int n = trial_moves::GenerateWhiteMoves(*p, moves);
        std::string kept;
        if (p->DetectSeaSnakePattern(uint8_t(n), moves))
            for (const TChessMove& m : p.m_problem.m_seaSnakeMoves) kept += MoveText(m) + " ";
        return kept;
    };
    TestPosition fresh(fen, 19);
    EXPECT_EQ(keptMoves(fresh), "a1b1 a1a2 a1b2 ");

    // White played Kb2-a1, Black Bf7-g8: Ka1-b2 only goes back. When the
    // bishop took a knight on g8, the king's return is no shuffle.
    const struct {
        const char* parentFen;
        const char* kept;
    } cases[] = {
        {"7k/p4b1p/3p3P/3Pp3/4P3/8/8/K7", "a1b1 a1a2 "},
        {"6Nk/p4b1p/3p3P/3Pp3/4P3/8/8/K7", "a1b1 a1a2 a1b2 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.parentFen);
        TestPosition grand("7k/p4b1p/3p3P/3Pp3/4P3/8/1K6/8", 21);
        TestPosition parent(c.parentFen, 20);
        TestPosition shuffled(fen, 19);
        parent->m_pParent = &*grand;
        parent->m_move = Mv("b2", "a1");
        shuffled->m_pParent = &*parent;
        shuffled->m_move = Mv("f7", "g8");
        EXPECT_EQ(keptMoves(shuffled), c.kept);
    }
}

namespace {

// The record of the black rook on a2 (second square a3) with the white
// king's target square, for the king-region builds below.
TTrackedPieceRecord RookOnA2Record(const char* kingTarget) {
    TTrackedPieceRecord record{};
    record.m_nFirstSquare = int8_t(Sq("a2"));
    record.m_nSecondSquare = Sq("a3");
    record.m_nPieceCode = BR;
    record.m_nKingTarget = Sq(kingTarget);
    record.m_nRouteStep = 77;
    return record;
}

} // namespace

// Built near the leaves (fewer than 9 plies left) the entry is provisional,
// and the region code's own store after the build, with the empty step-list
// map, replaces the builder's: the stored entry keeps no step lists, though
// the builder found one (c1, whose test needed a king move).
TEST(FindOrBuildKingRegion, ProvisionalEntryIsStoredWithTheEmptyMap) {
    const char* fen = "k7/8/8/8/8/8/r7/1R2K2Q";
    const TTrackedPieceRecord record = RookOnA2Record("c2");

    TestPosition direct(fen, 8);
    direct.m_pContext->m_trackedPiece = record;
    TTrackedPieceRecord builderRecord = record;
    TKingMoveListMap lists;
    BuildSquareResultMap<1>(*direct, builderRecord, lists);
    ASSERT_FALSE(lists.empty()) << "the case needs a step list";

    TestPosition p(fen, 8);
    p.m_pContext->m_trackedPiece = record;
    p.m_pContext->m_nSeaSnakeLevel = 2;
    const TKingRegion* built =
        TChessProblem::FindOrBuildKingRegion(p.m_problem.m_kingRegionCache, *p, Sq("a2"), Sq("a3"));
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->m_bProvisional, 1) << "a provisional entry is replaced by the later store";
    EXPECT_TRUE(built->m_stepLists.empty());
}

// The builder by the sea-snake level: 0 the third instance, 1 or a negative
// level the second, 2 or more the first. The second and third grade this
// position's squares differently.
TEST(FindOrBuildKingRegion, LevelChoosesTheBuilder) {
    const char* fen = "k7/8/8/8/8/8/r7/1R2K2Q";
    auto build = [&](int level) {
        TestPosition p(fen, 6);
        const TTrackedPieceRecord record = RookOnA2Record("e2");
        p.m_pContext->m_trackedPiece = record;
        p.m_pContext->m_nSeaSnakeLevel = int8_t(level);
        const TKingRegion* entry =
            TChessProblem::FindOrBuildKingRegion(p.m_problem.m_kingRegionCache, *p, Sq("a2"), Sq("a3"));
        EXPECT_NE(entry, nullptr) << level;
        std::vector<int8_t> table(64, 99);
        if (entry) table.assign(entry->m_aSquareTable, entry->m_aSquareTable + 64);
        return table;
    };
    const std::vector<int8_t> third = build(0), second = build(1);
    ASSERT_NE(third, second) << "the case needs two different gradings";
    EXPECT_EQ(build(-1), second);
    EXPECT_EQ(build(-128), second);
}
