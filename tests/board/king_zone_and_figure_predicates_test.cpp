// Static predicates of the node filter: the black king's surroundings, lines
// through it, trapped and pinned white pieces, the watched and the key figure.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(KingZonePredicates, BlackKingEdgeBySquare) {
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"k7/8/8/8/8/8/8/4K3", 255},     // a8: corner
        {"8/8/8/k7/8/8/8/4K3", 1},       // a5
        {"8/8/8/1k6/8/8/8/4K3", 1},      // b5: one step in from the a-file
        {"8/8/8/8/8/8/1k6/4K3", 255},    // b2: inner corner
        {"8/8/8/8/3k4/8/8/6K1", 255},    // d4
        {"4k3/8/8/8/8/8/8/K7", 2},       // e8
        {"8/8/8/8/8/7k/8/K7", 3},        // h3
        {"K7/8/8/8/8/8/8/4k3", 0},       // e1
        {"K7/8/8/8/8/8/4k3/8", 0},       // e2
        {"K7/4k3/8/8/8/8/8/8", 2},       // e7
        {"K7/8/8/8/6k1/8/8/8", 3},       // g4
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen);
        EXPECT_EQ(tp->GetBlackKingEdge(), c.expected);
    }
}

TEST(KingZonePredicates, ControlScoreCountsAttackersAroundTheKing) {
    // Black king a8: the white king d6 attacks c6 and c7 (distance two: 1
    // each); a black knight on a6 then defends b8 (-2) and c7 (-1).
    EXPECT_EQ(TestPosition("k7/8/3K4/8/8/8/8/8")->ScoreControlAroundBlackKing(), 2);
    EXPECT_EQ(TestPosition("k7/8/n2K4/8/8/8/8/8")->ScoreControlAroundBlackKing(), -1);
}

TEST(KingZonePredicates, UnattackedInnerAndCentralNeighbours) {
    // King d3: c2, d2, e2 are inner and free; only the 3rd-rank squares and
    // the 4th-rank ones count as central.
    TestPosition open("K7/8/8/8/8/3k4/8/8");
    EXPECT_TRUE(open->HasUnattackedInnerSquareNextToBlackKing());
    EXPECT_TRUE(open->HasUnattackedCentralSquareNextToBlackKing());
    // King b2, rook h3 takes b3 and c3: c2 stays, but it is not central.
    TestPosition rank("K7/8/8/8/8/7R/1k6/8");
    EXPECT_TRUE(rank->HasUnattackedInnerSquareNextToBlackKing());
    EXPECT_FALSE(rank->HasUnattackedCentralSquareNextToBlackKing());
    TestPosition edge("8/8/8/8/8/8/8/k1K5"); // a1: b2 is the only inner neighbour, c1 king guards it
    EXPECT_FALSE(edge->HasUnattackedInnerSquareNextToBlackKing());
    EXPECT_FALSE(edge->HasUnattackedCentralSquareNextToBlackKing());
}

TEST(KingZonePredicates, EdgeSquareHeldByBlackKnight) {
    const struct {
        const char* name;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"knight alone, king far", "8/8/8/8/8/1n6/8/4k2K", "a1", true},
        {"knight and bishop guard it", "8/8/8/8/8/bn6/8/4k2K", "c1", false},
        {"another edge square", "8/8/8/8/8/1n6/8/4k2K", "c1", true},
        {"inner square is never held", "8/8/8/8/8/1n6/8/4k2K", "d4", false},
        {"next to the king, White does not attack it", "8/8/8/8/8/8/1n6/4k2K", "d1", false},
        {"next to the king, White attacks it", "3R4/8/8/8/8/8/1n6/4k2K", "d1", true},
        {"only the king guards it", "8/8/8/8/8/8/8/4k2K", "d1", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen);
        EXPECT_EQ(tp->IsEdgeSquareHeldByBlackKnight(Sq(c.square)), c.expected);
    }
}

TEST(LinePredicates, FirstBlackPieceOnLongDiagonal) {
    // d8 is on neither long diagonal: the scan runs h1, g2, ... a8.
    TestPosition anti("3Q4/8/2p5/7k/8/5b2/8/K7");
    EXPECT_EQ(anti->FindFirstBlackPieceOnLongDiagonal(Sq("d8")), Sq("f3"));
    // c3 lies on a1-h8: b2 comes before g7.
    TestPosition main("8/6p1/8/8/8/8/1b5k/K7");
    EXPECT_EQ(main->FindFirstBlackPieceOnLongDiagonal(Sq("c3")), Sq("b2"));
    EXPECT_EQ(main->FindFirstBlackPieceOnLongDiagonal(Sq("d8")), 255);
}

TEST(LinePredicates, BlackSliderBehindSquareOnMoveLine) {
    const struct {
        const char* name;
        const char* fen;
        const char* to;
        const char* square;
        bool expected;
    } cases[] = {
        {"rook behind on the file", "4r3/8/8/8/8/8/8/K6k", "e2", "e5", true},
        {"bishop on a file does not count", "4b3/8/8/8/8/8/8/K6k", "e2", "e5", false},
        {"queen behind on a diagonal", "7q/8/8/8/8/8/8/K5k1", "b2", "e5", true},
        {"rook on a diagonal does not count", "7r/8/8/8/8/8/8/K5k1", "b2", "e5", false},
        {"piece between the move's end and the square", "4r3/8/8/8/4p3/8/8/K6k", "e2", "e5", false},
        {"white piece first beyond", "4r3/4P3/8/8/8/8/8/K6k", "e2", "e5", false},
        {"not aligned", "4r3/8/8/8/8/8/8/K6k", "d2", "e5", false},
        {"same square", "4r3/8/8/8/8/8/8/K6k", "e5", "e5", false},
        {"edge beyond", "8/8/8/8/8/8/8/K6k", "e2", "e5", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen);
        EXPECT_EQ(tp->IsBlackSliderBehindSquareOnMoveLine(Mv("a1", c.to), Sq(c.square)), c.expected);
    }
}

TEST(LinePredicates, TwoStepRouteViaKingDiagonal) {
    // Black king e8, from e4: the only 4th-rank square on a king diagonal is a4.
    TestPosition tp("4k3/8/8/8/4R3/8/8/K7");
    // a4 -> d1 on the a4-d1 diagonal.
    EXPECT_TRUE(tp->HasTwoStepRouteViaKingDiagonal(Sq("e4"), Sq("d1")));
    // c6 is on the a4-e8 diagonal of a4: also reachable.
    EXPECT_TRUE(tp->HasTwoStepRouteViaKingDiagonal(Sq("e4"), Sq("c6")));
    // Blocked on the rank.
    TestPosition blocked("4k3/8/8/8/1p2R3/8/8/K7");
    EXPECT_FALSE(blocked->HasTwoStepRouteViaKingDiagonal(Sq("e4"), Sq("d1")));
    // Not on the king's file or rank.
    EXPECT_FALSE(tp->HasTwoStepRouteViaKingDiagonal(Sq("d4"), Sq("d1")));
}

TEST(FigurePredicates, BlackOfficerByPriorityAndHeavyPieces) {
    EXPECT_EQ(TestPosition("q3k3/8/8/8/3n4/8/1b6/4K3")->FindBlackOfficerByPriority(), Sq("b2"));
    EXPECT_EQ(TestPosition("q3k3/8/8/8/3n4/8/8/4K3")->FindBlackOfficerByPriority(), Sq("d4"));
    EXPECT_EQ(TestPosition("q3k3/8/8/8/8/8/8/4K3")->FindBlackOfficerByPriority(), Sq("a8"));
    EXPECT_EQ(TestPosition("4k3/8/8/8/8/8/8/4K3")->FindBlackOfficerByPriority(), 255);

    TestPosition tp("q3k3/8/8/8/3r4/8/1b6/4K3");
    const uint8_t rookAndBishop[] = {Sq("b2"), Sq("d4")};
    const uint8_t bishopOnly[] = {Sq("b2"), Sq("e1")};
    EXPECT_TRUE(tp->HasBlackRookOrQueenOnSquares(2, rookAndBishop));
    EXPECT_FALSE(tp->HasBlackRookOrQueenOnSquares(2, bishopOnly));
    EXPECT_FALSE(tp->HasBlackRookOrQueenOnSquares(0, rookAndBishop));
}

TEST(FigurePredicates, TrappedPiecesCountedWithOrWithoutAList) {
    // The knight a1 is walled in (a2 blocked, b1 and b2 guarded by black
    // pawns), the one on g3 is free.
    const struct {
        const char* fen;
        uint8_t trapped;
    } cases[] = {{"7k/8/8/8/8/p5N1/P1p5/N6K", 1}, {"7k/8/8/8/8/6N1/8/N6K", 0}};
    for (const auto& c : cases) {
        const char* fen = c.fen;
        SCOPED_TRACE(fen);
        TestPosition tp(fen);
        uint8_t expected[64];
        uint8_t n = 0;
        for (int s = 0; s < 64; ++s) {
            TestPosition probe(fen);
            bool trapped = false;
            switch (probe->m_aSquares[s]) {
            case WB: trapped = probe->IsWhiteBishopTrappedByPawns(uint8_t(s)); break;
            case WR: trapped = probe->IsWhiteRookTrappedByPawns(uint8_t(s)); break;
            case WQ: trapped = probe->IsWhiteQueenTrappedByPawns(uint8_t(s)); break;
            case WN: trapped = probe->AreAllNeighbourSquaresPawnBlocked(uint8_t(s)); break;
            default: break;
            }
            if (trapped) expected[n++] = uint8_t(s);
        }
        ASSERT_EQ(n, c.trapped);
        uint8_t out[64];
        ASSERT_EQ(tp->CollectTrappedWhitePieces(out), n);
        EXPECT_EQ(std::memcmp(out, expected, n), 0);
        EXPECT_EQ(tp->CollectTrappedWhitePieces(nullptr), n);
    }
}

TEST(FigurePredicates, PinnedWhiteRooksBishopsKnightsJoinTheList) {
    // Rook e2 pinned on the file by the queen but free to move along it;
    // knight d2 pinned by the bishop b4; bishop f1 free.
    TestPosition tp("4q2k/8/8/8/1b6/8/3NR3/4KB2");
    TSquareList list{};
    list.Insert(Sq("a8")); // kept: the list is not emptied first
    tp->CollectPinnedWhiteRooksBishopsKnights(list);
    EXPECT_TRUE(list.Contains(Sq("a8")));
    EXPECT_TRUE(list.Contains(Sq("d2")));
    EXPECT_FALSE(list.Contains(Sq("e2")));
    EXPECT_FALSE(list.Contains(Sq("f1")));
}

TEST(FigurePredicates, KeyWhiteFigureBehindABlocker) {
    const struct {
        const char* name;
        const char* fen;
        const char* key;
        bool rook;
        uint8_t expected;
    } cases[] = {
        {"bishop behind a black knight", "6k1/5n2/8/8/2B5/8/8/K7", "c4", false, Sq("c4")},
        {"white pieces before the blocker are passed over", "7k/6N1/5n2/8/3B4/8/8/K7", "d4", false, Sq("d4")},
        {"a black pawn ends the walk", "6k1/5p2/8/8/2B5/8/8/K7", "c4", false, 255},
        {"rook behind a black bishop", "4k3/8/8/4b3/8/8/8/K3R3", "e1", true, Sq("e1")},
        {"a black rook does not block a rook line", "4k3/8/8/4r3/8/8/8/K3R3", "e1", true, 255},
        {"rook key figure on a diagonal", "6k1/5n2/8/8/2R5/8/8/K7", "c4", true, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 4);
        tp.m_pContext->m_nKeyWhiteFigureSquare = Sq(c.key);
        tp.m_pContext->m_bKeyWhiteFigureIsRook = c.rook ? 1 : 0;
        const TChessboard::TKeyFigureSquare found = tp->FindKeyWhiteFigureSquare();
        EXPECT_EQ(found.m_nSquare, c.expected);
        EXPECT_EQ(found.m_nFlag, 0);
    }
    TestPosition none("6k1/5n2/8/8/2B5/8/8/K7", 4);
    none.m_pContext->m_nKeyWhiteFigureSquare = 255;
    EXPECT_EQ(none->FindKeyWhiteFigureSquare().m_nSquare, 255);
}

TEST(FigurePredicates, WatchedFigureGuardsOnlyWhenItMayMoveThere) {
    // Watched black bishop g7 pinned on the long diagonal by the queen a1.
    TestPosition tp("7k/6b1/8/8/8/8/8/Q3K3");
    tp.m_pContext->m_nWatchedFigureCount = 1;
    tp->m_aWatchedFigures[0] = Sq("g7");
    EXPECT_TRUE(tp->DoesWatchedFigureGuardSquare(Sq("c3")));  // along the pin
    EXPECT_FALSE(tp->DoesWatchedFigureGuardSquare(Sq("f8"))); // off the pin line
    EXPECT_FALSE(tp->DoesWatchedFigureGuardSquare(Sq("g7"))); // its own square
    tp.m_pContext->m_nWatchedFigureCount = 0;
    EXPECT_FALSE(tp->DoesWatchedFigureGuardSquare(Sq("c3")));
}

TEST(FigurePredicates, UnblockedFigureTestIsOffAfterAWhiteCapture) {
    // Bd1-a4, Kg8, Bxc6 (a capture), Kh8: the test ends at the capture.
    TestPosition tp("7k/3p4/2n5/8/8/8/8/K2B4", 5);
    tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
    tp.m_pContext->m_nWatchedFigureCount = 1;
    tp->m_aWatchedFigures[0] = Sq("d7");
    TChessboard* p = tp.Play(*tp, Mv("d1", "a4"));
    ASSERT_NE(p, nullptr);
    p = tp.Play(*p, Mv("h8", "g8"));
    ASSERT_NE(p, nullptr);
    p = tp.Play(*p, Mv("a4", "c6"));
    ASSERT_NE(p, nullptr);
    p = tp.Play(*p, Mv("g8", "h8"));
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->CheckUnblockedFigureAfterMove());
    // Without the heuristic, or without two parents, it is off too.
    TestPosition off("7k/3p4/2n5/8/8/8/8/K2B4", 5);
    EXPECT_FALSE(off->CheckUnblockedFigureAfterMove());
}

} // namespace
