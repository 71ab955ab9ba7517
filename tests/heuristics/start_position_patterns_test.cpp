/*
 * Checks pattern predicates of the start position against small hand-made boards with known
 * answers. Counts and cages are tables of FENs, where each row also compares the position's bytes
 * with a copy taken before the call. The guard lists are filled by one method and handed on to
 * another, which asks whether Black can take a listed piece. The last test works on state that is
 * split between the position and its search context, and there the order of the steps matters
 * because each one starts from what the previous one left.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

TEST(StartPositionPatterns, CountsTable) {
    using Count = std::function<int(TChessboard&)>;
    const Count seventh = [](TChessboard& b) { return b.CountWhitePawnsOnSeventhRank(); };
    // A pawn blocked in front still counts if it can capture: on h7 with a rook on h8 it counts
    // when a black knight stands on g8 and not when g8 is empty.
    const Count advancing = [](TChessboard& b) { return b.CountAdvancingWhitePawnsOnSeventhRank(); };
    // The zone reaches two files to each side, but its depth varies: c2 counts three ranks below a
    // king on e5, while c5 does not count for a king on e8.
    const Count near = [](TChessboard& b) { return b.CountWhitePawnsNearBlackKing(); };
    // The ring lies two squares from the king. For a1 it is a3, b3, c3, c2 and c1; a white rook on
    // the c-file takes away the last three and leaves 2.
    const Count ring = [](TChessboard& b) { return b.CountBlackKingOuterRingSafeSquares(); };
    const Count nextTo = [](TChessboard& b) { return b.CountBlackPawnsNextToBlackKing(); };
    const Count rooks = [](TChessboard& b) { return b.CountBlackRooksGuardingWhiteKingZone(); };
    // Example: with the king on h8, a rook on a8 covers g8 and a rook on h2 covers h7, which makes
    // 2.
    const Count rookLines = [](TChessboard& b) { return b.CountBlackKingNeighboursOnWhiteRookLines(); };
    // Differs from the count at the white king for rooks standing in line: with rooks on b3 and b2
    // that one gives 2, this one gives 1.
    const Count ownRooks = [](TChessboard& b) { return b.CountBlackRooksGuardingKingZone(); };
    const struct {
        const char* name;
        const char* fen;
        Count count;
        int expected;
    } cases[] = {
        {"pawns on the 7th rank", "6nr/P5PP/8/8/8/8/8/K1k5", seventh, 3},
        {"h7 blocked, g8 black: advances", "6nr/7P/8/8/8/8/8/K1k5", advancing, 1},
        {"h7 blocked, g8 empty", "7r/7P/8/8/8/8/8/K1k5", advancing, 0},
        {"a7 blocked, b8 black", "nr6/P7/8/8/8/8/8/K1k5", advancing, 1},
        {"a7 blocked, b8 empty", "n7/P7/8/8/8/8/8/K1k5", advancing, 0},
        {"king e5: c2 to g6", "8/8/6P1/4k3/8/8/2P5/K7", near, 2},
        {"king e5: b-file and rank 7 outside", "8/4P3/8/4k3/8/8/1P6/K7", near, 0},
        {"king e4: c2 to g5", "8/8/6P1/8/4k3/8/2P5/K7", near, 1},
        {"king e8: c6 to g7", "4k3/6P1/2P5/2P5/8/8/8/K7", near, 2},
        {"king in a corner: five squares", "7K/8/8/8/8/8/8/k7", ring, 5},
        {"corner, a rook on the c-file", "2R4K/8/8/8/8/8/8/k7", ring, 2},
        {"black pawns next to the king", "8/8/3ppp2/4k3/3p4/2p5/8/K7", nextTo, 4},
        {"black rooks near the white king, x-ray counted once", "k7/8/8/8/8/1r6/1r6/K7", rooks, 2},
        {"no rook", "k7/8/8/8/8/8/8/K7", rooks, 0},
        {"near the black king only the front rook guards b7", "k7/8/8/8/8/1r6/1r6/K7", ownRooks, 1},
        {"two rooks guard the black king's zone", "8/8/7r/4k3/r7/8/8/K7", ownRooks, 2},
        {"a black rook beside the white king is not counted", "8/8/8/4k3/8/8/r7/K7", ownRooks, 0},
        {"neighbours on white rook lines (g8 and h7)", "R6k/8/8/8/8/8/7R/K7", rookLines, 2},
        {"only h7 looks down the rook's file", "7k/8/8/8/8/8/8/K6R", rookLines, 1},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 1);
        const TChessboard before = *p;
        EXPECT_EQ(c.count(*p), c.expected) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard))) << c.name;
    }
}

TEST(StartPositionPatterns, GuardListsAndSoleGuard) {
    {
        // The bishop alone guards g7 and the black rook can take it.
        TestPosition p("3r3k/8/8/8/3B4/8/8/K7", 1);
        TSquareList list;
        p->FindCapturableSoleGuardOfBlackKingZone(list);
        // Must be an ASSERT, since the next line reads the first entry.
        ASSERT_EQ(list.m_nCount, 1);
        EXPECT_EQ(list.m_aSquares[0], Sq("d4"));
        EXPECT_TRUE(p->CanBlackTakeListedPiece(list));
        // The same list is passed again. A count of 1 and not 2 shows that the call starts the
        // list afresh and does not append.
        p->ListWhiteLineGuardsOfBlackKingZone(list);
        EXPECT_EQ(list.m_nCount, 1);
    }
    {
        // Every neighbour has no or two white attackers.
        TestPosition p("7k/8/5N2/8/8/8/8/K5RR", 1);
        TSquareList list;
        p->FindCapturableSoleGuardOfBlackKingZone(list);
        EXPECT_EQ(list.m_nCount, 0);
        p->ListWhiteNonPawnGuardsOfBlackKingZone(list);
        EXPECT_EQ(list.m_nCount, 3);
        p->ListWhiteLineGuardsOfBlackKingZone(list);
        EXPECT_EQ(list.m_nCount, 2) << "the knight is no line guard";
        // Black has only the king on h8, which is nowhere near the two rooks left in the list.
        EXPECT_FALSE(p->CanBlackTakeListedPiece(list));
    }
}

TEST(StartPositionPatterns, CagesTable) {
    // Rows come in near-identical pairs to isolate one condition. An extra black pawn on e7 undoes
    // the pawn cage, and a knight on f3, which attacks g5, undoes the bishop cage.
    const struct {
        const char* name;
        const char* fen;
        bool caged;
    } cases[] = {
        {"pawn cage", "8/8/3p1p2/3PkP2/4P3/4K3/8/8", true},
        {"pawn cage with a black pawn above the king", "8/4p3/3p1p2/3PkP2/4P3/4K3/8/8", false},
        {"pawn cage on the b-file", "8/8/p1p5/PkP5/1P6/1K6/8/8", true},
        {"stuck bishop guarded by the king", "8/8/5K2/6Bk/8/8/8/8", true},
        {"stuck bishop, no white king beside it", "8/8/8/6Bk/8/8/8/K7", false},
        {"stuck bishop a black knight can take", "8/8/5K2/6Bk/8/5n2/8/8", false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 1);
        const TChessboard before = *p;
        EXPECT_EQ(p->IsBlackKingCagedByPawnsOrBishop(), c.caged) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard))) << c.name;
    }
}

TEST(StartPositionPatterns, RemoveWatchedFiguresOnSquares) {
    TestPosition p("k7/8/8/3n4/8/2b5/8/K7", 2);
    TSearchContext& ctx = *p.m_pContext;
    // Watches d5 in slot 0 and c3 in slot 1. The squares are kept in three parallel arrays, one in
    // the position and two in the context, and all have to agree with the count in the context.
    auto watch = [&] {
        ctx.m_nWatchedFigureCount = 2;
        p->m_aWatchedFigures[0] = ctx.m_aWatchedFigureSquares[0] = ctx.m_aWatchedFigureRootSquares[0] = Sq("d5");
        p->m_aWatchedFigures[1] = ctx.m_aWatchedFigureSquares[1] = ctx.m_aWatchedFigureRootSquares[1] = Sq("c3");
    };
    // Listed in the opposite order to the slots, so removal may not depend on the order of the
    // pair.
    const uint8_t both[2] = {Sq("c3"), Sq("d5")};
    watch();
    p->m_nSpecialHeuristics = 0;
    p->RemoveWatchedFiguresOnSquares(both);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 2) << "inactive heuristic";

    p->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
    // Only d5 is watched; h8 matches nothing. Removing slot 0 must move c3 down from slot 1 in the
    // parallel arrays too.
    const uint8_t one[2] = {Sq("d5"), Sq("h8")};
    p->RemoveWatchedFiguresOnSquares(one);
    ASSERT_EQ(ctx.m_nWatchedFigureCount, 1);
    EXPECT_EQ(p->m_aWatchedFigures[0], Sq("c3"));
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[0], Sq("c3"));
    EXPECT_TRUE(p->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK);

    // The removal above shortened the list, so both figures are entered again. The heuristic bit
    // is still set at this point.
    watch();
    p->RemoveWatchedFiguresOnSquares(both);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 0);
    EXPECT_FALSE(p->m_nSpecialHeuristics & SH_DONTLETFIGUREUNBLOCK) << "the last one removed";

    watch();
    // Removing the last figure has cleared the bit, so it is set again, now together with the
    // sea-snake heuristic.
    p->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_SEASNAKE;
    ctx.m_seaSnakeParams.m_nPendulumSquare2 = Sq("c3"); ctx.m_seaSnakeParams.m_nPendulumSquare1 = Sq("a2");
    ctx.m_seaSnakeParams.m_nApproachSquare = Sq("d5"); // later bytes of the record do not count
    // With a null pair the squares come from the two pendulum fields: c3 is watched and goes, a2
    // matches nothing, and d5 stays because it is only the approach square.
    p->RemoveWatchedFiguresOnSquares(nullptr);
    EXPECT_EQ(ctx.m_nWatchedFigureCount, 1) << "the sea-snake pair";
}
