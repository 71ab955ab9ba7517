// Terminal tests of the key-square searches: a black pawn's attack on the key
// square next move, the rook that stays capturable, and the deeper-search test.
#include <gtest/gtest.h>

#include <cstring>

#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(KeySquareTerminalTests, BlackPawnAttacksNextMove) {
    const struct {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"double step from the 7th rank", "k7/3p4/8/8/8/8/8/K7", "e4", true},
        {"double step blocked on the 6th rank", "k7/3p4/3N4/8/8/8/8/K7", "e4", false},
        {"double step only onto the 4th rank", "k7/3p4/8/8/8/8/8/K7", "e3", false},
        {"single step", "k7/8/5p2/8/8/8/8/K7", "e4", true},
        {"square on the 6th rank", "k7/8/8/8/8/8/8/K7", "e6", false},
        {"pinned pawn leaves its diagonal", "5k2/8/3p4/8/1B6/8/8/K7", "e4", false},
        {"pawn on the king's file", "3k4/8/3p4/8/8/8/8/K2R4", "e4", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        EXPECT_EQ(p->CanBlackPawnAttackSquareNextMove(Sq(c.square)), c.expected);
    }
}

TEST(KeySquareTerminalTests, RookStaysCapturableAndNoKeySquare) {
    {
        TestPosition p("k7/2Q5/1K6/8/8/8/8/8", 4); // stalemate
        const TChessboard before = *p;
        EXPECT_FALSE(p->DoesBlackRookStayCapturable(Sq("h8")));
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
    {
        TestPosition p("k7/1Q6/1K6/8/8/8/8/8", 4); // mate
        EXPECT_TRUE(p->DoesBlackRookStayCapturable(Sq("h8")));
    }
    {
        // The rook escapes down the h-file to a square White cannot reach.
        TestPosition p("k6r/2Q5/1K6/8/8/8/8/8", 4);
        EXPECT_FALSE(p->DoesBlackRookStayCapturable(Sq("h8")));
    }
    {
        TestPosition p("k7/8/2K5/8/8/8/8/3Q2r1", 4);
        p.m_pContext->m_nKeySquare = 255;
        EXPECT_FALSE(p->ShouldExtendKeySquareSearch());
    }
}

} // namespace
