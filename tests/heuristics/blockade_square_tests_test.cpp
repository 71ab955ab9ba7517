// Blockade square tests, the white king moved out of the way and the white
// move that keeps a mate in four.
#include <gtest/gtest.h>

#include <cstring>

#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

int8_t F(const char* s) { return int8_t(s[0] - 'a'); }
int8_t R(const char* s) { return int8_t(s[1] - '1'); }

TEST(BlockadeSquareTests, CheapestAttackerAgainstDefenders) {
    struct TCase {
        const char* label;
        const char* fen;
        const char* square;
        const char* origin;
        bool expected;
        const char* listed; // nullptr: nothing added
        uint8_t single;
    } cases[] = {
        {"only a white pawn attacks", "k7/8/8/8/8/3P4/8/K7", "e4", "e8", false, "d3", 0},
        {"defended only by the piece that moves", "k7/8/8/4r3/8/5N2/8/K7", "e1", "e5", false, nullptr, 1},
        {"two defenders, whatever the values", "k2r4/8/8/1n6/8/8/8/B6K", "d4", "e2", true, nullptr, 1},
        {"undefended square", "k7/8/8/8/8/8/8/B6K", "d4", "e2", false, "a1", 1},
        {"not attacked", "k7/8/8/8/8/8/8/7K", "d4", "e2", true, nullptr, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 2);
        const TChessboard before = *p;
        TSquareList list;
        list.Clear();
        uint8_t single = 255;
        EXPECT_EQ(p->CheckWhiteAttackerOfSquare(F(c.square), R(c.square), F(c.origin), R(c.origin), single, list),
                  c.expected);
        if (c.listed) {
            ASSERT_EQ(list.m_nCount, 1);
            EXPECT_EQ(SquareName(list.m_aSquares[0]), c.listed);
        } else {
            EXPECT_EQ(list.m_nCount, 0);
        }
        EXPECT_EQ(single, c.single);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(BlockadeSquareTests, SafeSquareOnRankOrFile) {
    // From a4: b4 holds a white bishop (guarded by the pawn c3); a3 and a5 are black.
    TestPosition p("k7/8/8/p7/1B6/n1P5/8/K7", 2);
    const TChessboard before = *p;
    TSquareList list;
    list.Clear();
    EXPECT_FALSE(p->HasSafeSquareOnRankOrFile(0, 3, 0, 5, false, list));
    ASSERT_EQ(list.m_nCount, 1);
    EXPECT_EQ(SquareName(list.m_aSquares[0]), "c3");
    list.Clear();
    EXPECT_TRUE(p->HasSafeSquareOnRankOrFile(0, 3, 0, 5, true, list));
    EXPECT_EQ(list.m_nCount, 0);
    EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
}

TEST(BlockadeSquareTests, WhiteKingRelocation) {
    {
        TestPosition p("k7/8/8/8/3K4/8/8/8", 2);
        const TChessboard before = *p;
        EXPECT_TRUE(p->MoveWhiteKingAwayFromSquare(F("f4"), R("f4")));
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
        EXPECT_TRUE(p->MoveWhiteKingOffSquare(F("e4"), R("e4")));
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
        EXPECT_TRUE(p->MoveWhiteKingAwayFromSquare(F("e4"), R("e4")));
        EXPECT_EQ(p->WhiteKingSquare(), Sq("c3"));
        EXPECT_EQ(p->m_aSquares[Sq("c3")], WK);
        EXPECT_EQ(p->m_aSquares[Sq("d4")], 0);
    }
    {
        TestPosition p("k7/8/8/8/8/8/8/4K3", 2);
        EXPECT_TRUE(p->MoveWhiteKingOffSquare(F("e1"), R("e1")));
        EXPECT_EQ(p->WhiteKingSquare(), Sq("d1"));
    }
    {
        // Every neighbour is taken or attacked.
        TestPosition p("k7/8/8/8/8/8/PP6/KBr5", 2);
        const TChessboard before = *p;
        EXPECT_FALSE(p->MoveWhiteKingOffSquare(F("a1"), R("a1")));
        EXPECT_FALSE(p->MoveWhiteKingAwayFromSquare(F("a1"), R("a1")));
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(BlockadeSquareTests, SafeWhiteMoveForcingMate) {
    {
        TestPosition p("k7/1r6/1K6/8/8/8/8/7Q", 7);
        EXPECT_TRUE(p->FindSafeWhiteMoveForcingMate());
        EXPECT_EQ(MoveText(p.m_pContext->m_foundMateMove), "h1b7");
    }
    {
        // The only capture leaves the queen en prise.
        TestPosition p("k7/1r6/8/8/8/8/8/K6Q", 7);
        EXPECT_FALSE(p->FindSafeWhiteMoveForcingMate());
    }
    {
        // Only captures are tried: the quiet Rh8 mates, but is not looked at.
        TestPosition p("k7/8/1K6/8/8/8/8/7R", 1);
        EXPECT_TRUE(brute_force::MatesWithin("k7/8/1K6/8/8/8/8/7R", 1));
        EXPECT_FALSE(p->FindSafeWhiteMoveForcingMate());
    }
}

} // namespace

namespace {

TEST(BlockadeSquareTests, BishopTrialCountsAForcedMateAfterASafeCapture) {
    // The black bishop tried on h7 (from g8): White has no quick mate, but
    // Kxb2 is safe and every reply is then mated, so the square is not
    // available to the bishop.
    TestPosition p("k5b1/8/8/8/8/8/1r6/K1Q4R", 9);
    EXPECT_FALSE(brute_force::MatesWithin("k7/7b/8/8/8/8/1r6/K1Q4R", 2));
    const TChessboard before = *p;
    TSquareList keyWhite{};
    EXPECT_TRUE(p->DoesBishopTrialAllowMate(Sq("g8"), Sq("h7"), keyWhite));
    EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0);
}

} // namespace
