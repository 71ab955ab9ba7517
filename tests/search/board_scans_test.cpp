// Board scans, counters and square sets of the node move filter.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "heuristics/special_heuristics.h"
#include "search/board_scans.h"
#include "search/node_filter.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::vector<std::string> Names(const TSquareList& list) {
    std::vector<std::string> names;
    for (uint8_t i = 0; i < list.m_nCount; ++i) names.push_back(SquareName(list.m_aSquares[i]));
    return names;
}

TEST(BoardScans, InnerCoordinateAndLongDiagonals) {
    const uint8_t inner[8] = {1, 1, 2, 3, 4, 5, 6, 6};
    for (uint8_t c = 0; c < 8; ++c) EXPECT_EQ(ClampToInnerCoordinate(c), inner[c]) << int(c);
    for (const char* s : {"a1", "h8", "a8", "h1", "d4", "e4", "d5", "e5", "b7", "g7"})
        EXPECT_TRUE(IsOnLongDiagonal(Sq(s))) << s;
    for (const char* s : {"a2", "c4", "b8", "h2", "e3"}) EXPECT_FALSE(IsOnLongDiagonal(Sq(s))) << s;
}

TEST(BoardScans, WhitePieceOnDiagonalsPassesBlackPieces) {
    TestPosition pos("7k/8/8/8/3K4/2p5/8/B7");
    EXPECT_EQ(FindWhitePieceOnDiagonals(*pos, Sq("d4")), Sq("a1"));
    TestPosition none("7k/8/8/8/3r4/2p5/8/K7");
    EXPECT_EQ(FindWhitePieceOnDiagonals(*none, Sq("e4")), kNoSquare);
}

TEST(BoardScans, WhiteQueenOrRookWithAndWithoutPieceTable) {
    const struct {
        const char* fen;
        const char* expected; // nullptr: none
    } cases[] = {
        {"7k/8/8/8/8/8/R7/K5Q1", "g1"}, // the queen first, though the rook stands lower
        {"7k/8/8/8/8/8/R7/K6R", "h1"},  // two rooks: the first in square order
        {"7k/8/8/8/8/8/B7/K6N", nullptr},
    };
    for (const auto& c : cases)
        for (bool table : {true, false}) {
            SCOPED_TRACE(std::string(c.fen) + (table ? " table" : " scan"));
            TestPosition pos(c.fen);
            pos->m_bPieceSquaresValid = table;
            EXPECT_EQ(GetWhiteQueenOrRookSquare(*pos), c.expected ? Sq(c.expected) : kNoSquare);
        }
}

TEST(BoardScans, FreeSquareCountsByColourOfTheBlockingPiece) {
    const struct {
        const char* fen;
        const char* square;
        int diagonalForWhite, diagonal, lineForWhite, line;
        const char* lineEnds[4]; // right, left, up, down; nullptr: free to the edge
    } cases[] = {
        // Bishop in a corner, a black piece two squares away: b2 and c3 for
        // White; the white king on h1 ends the first rank.
        {"7k/8/8/8/8/2p5/8/B6K", "a1", 2, 1, 13, 14, {"h1", nullptr, nullptr, nullptr}},
        {"7k/8/8/8/8/2N5/8/B6K", "a1", 1, 2, 13, 14, {"h1", nullptr, nullptr, nullptr}},
        // A black rook on d7, a white pawn on b4 and the white king on h4.
        {"8/3r3k/8/8/1P1Q3K/8/8/8", "d4", 13, 13, 10, 11, {"h4", "b4", "d7", nullptr}},
        // Men right next to the square end its lines at once.
        {"7k/8/8/3p4/2PQr3/3N4/8/K7", "d4", 12, 12, 2, 2, {"e4", "c4", "d5", "d3"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(CountFreeDiagonalSquaresForWhite(*pos, s), c.diagonalForWhite);
        EXPECT_EQ(CountFreeDiagonalSquares(*pos, s), c.diagonal);
        EXPECT_EQ(CountFreeLineSquaresForWhite(*pos, s), c.lineForWhite);
        EXPECT_EQ(CountFreeLineSquares(*pos, s), c.line);
        uint8_t ends[4] = {0, 0, 0, 0};
        EXPECT_EQ(CountFreeLineSquares(*pos, s, ends), c.line);
        for (int d = 0; d < 4; ++d)
            EXPECT_EQ(ends[d], c.lineEnds[d] ? Sq(c.lineEnds[d]) : kNoSquare) << "line " << d;
    }
}

TEST(BoardScans, OtherPromotionKinds) {
    const struct {
        uint8_t code;
        std::vector<uint8_t> expected;
    } cases[] = {
        {BB, {PK_ROOK, PK_QUEEN, PK_KNIGHT}}, {WR, {PK_BISHOP, PK_QUEEN, PK_KNIGHT}},
        {PK_QUEEN, {PK_BISHOP, PK_ROOK, PK_KNIGHT}}, {BN, {PK_BISHOP, PK_ROOK, PK_QUEEN}},
        {BP, {}}, {WK, {}}, {0, {}},
    };
    for (const auto& c : cases) {
        uint8_t out[4] = {99, 99, 99, 99};
        const uint8_t n = FillOtherPromotionKinds(c.code, out);
        EXPECT_EQ(std::vector<uint8_t>(out, out + n), c.expected) << int(c.code);
    }
}

TEST(BoardScans, CommonNeighbourSquares) {
    const struct {
        const char *a, *b;
        std::vector<std::string> expected;
    } cases[] = {
        {"a1", "c1", {"b2", "b1"}},       {"a1", "c3", {"b2"}},
        {"a1", "b3", {"a2", "b2"}},       {"h8", "f8", {"g8", "g7"}},
        {"d4", "f4", {"e5", "e4", "e3"}}, {"d4", "d6", {"c5", "d5", "e5"}},
        {"a4", "a6", {"a5", "b5"}},       {"h3", "h1", {"g2", "h2"}},
        {"e4", "f6", {"e5", "f5"}},       {"e4", "e5", {}},
        {"a1", "d1", {}},
    };
    for (const auto& c : cases) {
        TSquareList list;
        list.m_nCount = 5; // emptied first
        ListCommonNeighbourSquares(Sq(c.a), Sq(c.b), list);
        EXPECT_EQ(Names(list), c.expected) << c.a << "-" << c.b;
    }
}

TEST(BoardScans, WhiteKingReachesListedSquare) {
    const struct {
        const char* fen;
        std::vector<const char*> listed;
        bool expected;
        const char* why;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7", {"b2"}, true, "next to the king"},
        {"7k/8/8/8/8/8/8/K7", {"a1"}, true, "on the king's square"},
        {"7k/8/8/8/8/8/8/K7", {"c3"}, false, "the last entry counts only next to the king"},
        {"7k/8/8/8/8/8/8/K7", {"c3", "h5"}, true, "b2 is free and safe"},
        {"7k/8/8/8/8/8/1N6/K7", {"c3", "h5"}, false, "b2 holds a white piece"},
        {"7k/8/8/8/8/8/8/K5r1", {"a3", "h5"}, true, "b2 safe though a2 is attacked"},
        {"7k/8/8/8/8/8/6r1/K5r1", {"a3", "h5"}, false, "a2 and b2 attacked"},
        {"7k/8/8/8/8/8/8/K7", {"d4", "h5"}, false, "three steps away"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition pos(c.fen);
        std::vector<uint8_t> squares;
        for (const char* s : c.listed) squares.push_back(Sq(s));
        EXPECT_EQ(CanWhiteKingReachListedSquare(*pos, squares.data(), uint8_t(squares.size()), pos->WhiteKingSquare()),
                  c.expected);
    }
}

TEST(BoardScans, FirstWhiteOfficer) {
    TestPosition pawns("7k/8/8/8/8/8/P7/K7");
    EXPECT_EQ(FindFirstWhiteOfficer(*pawns), kNoSquare);
    TestPosition pieces("7k/8/8/8/2b5/8/P5B1/K6N");
    EXPECT_EQ(FindFirstWhiteOfficer(*pieces), Sq("h1"));
}

TEST(BoardScans, MovesEndingNextToSquareAreRemoved) {
    TChessMove moves[] = {Mv("e1", "d1"), Mv("e1", "f2"), Mv("e1", "d2"), Mv("a1", "g3")};
    // From e1 onto or next to g2: only e1-f2; the a1 move starts elsewhere.
    const uint8_t n = RemoveMovesEndingNextToSquare(moves, 4, Sq("e1"), Sq("g2"));
    ASSERT_EQ(n, 3);
    EXPECT_EQ(MoveText(moves[0]), "e1d1");
    EXPECT_EQ(MoveText(moves[1]), "e1d2");
    EXPECT_EQ(MoveText(moves[2]), "a1g3");
}

TEST(BoardScans, LeadingWhitePawn) {
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        {"1r6/8/1P4P1/8/8/3k4/8/7K", Sq("g6")}, // the rook in front of b6 weighs
        {"k7/8/8/P7/8/1P6/8/7K", Sq("a5")},     // one pawn ahead of the rest
        {"8/8/1P4P1/8/8/8/8/k6K", Sq("g6")},    // a tie keeps the right-hand pawn
        {"6N1/8/1P4P1/8/8/8/8/k6K", Sq("b6")},  // White's own piece in front counts 1
        {"8/6k1/1P4P1/8/8/8/8/7K", Sq("b6")},   // the king next to g7 and g8 controls them
        {"k7/8/8/8/3P4/8/8/7K", Sq("d4")},      // a lone pawn
        {"8/8/8/8/8/8/8/k6K", kNoSquare},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition pos(c.fen, 8);
        EXPECT_EQ(pos->FindLeadingWhitePawn(), c.expected);
    }
}

TEST(BoardScans, KingEdgeHeuristic) {
    const struct {
        uint32_t set;
        bool plain, withSurround;
    } cases[] = {
        {SH_KEEPKINGONTHEEDGE, true, true},
        {SH_KEEPKINGWITHINEXTEDGE, true, true},
        {SH_ASSERTBLACKKINGSURROUNDED, false, true},
        {SH_SWEEPINGWHITEROOK, false, false},
        {0, false, false},
    };
    TestPosition pos("7k/8/8/8/8/8/8/K7");
    for (const auto& c : cases) {
        pos->m_nSpecialHeuristics = c.set;
        EXPECT_EQ(pos->HasKingEdgeHeuristic(false), c.plain) << c.set;
        EXPECT_EQ(pos->HasKingEdgeHeuristic(true), c.withSurround) << c.set;
    }
}

TEST(BoardScans, CommonNeighboursCoveredByWhite) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"4R2k/8/8/8/8/8/8/K7", true},  // e5, e4 and e3 along the e-file
        {"7k/8/8/R7/8/8/8/K7", false},  // only e5
        {"4R2k/8/8/4p3/R7/R7/8/K7", true}, // e5 counts though a piece stands on it
        {"4R2k/8/8/8/4P3/8/8/K7", false}, // the pawn on e4 stops the rook short of e3
    };
    for (const auto& c : cases) {
        TestPosition pos(c.fen);
        EXPECT_EQ(AreCommonNeighboursCoveredByWhite(*pos, 3, 3, 5, 3), c.expected) << c.fen;
    }
}

} // namespace
