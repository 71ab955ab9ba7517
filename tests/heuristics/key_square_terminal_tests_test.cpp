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

TEST(KeySquareTerminalTests, QuickWinAfterWhiteMove) {
    const struct {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"no black rook, safe lone queen", "k7/8/2K5/8/8/8/8/3Q4", true},
        {"a black pawn can promote: not in check, so no win", "k7/8/2K5/7Q/8/8/1p6/8", false},
        {"no white queen: the material rule does not apply", "k7/8/2K5/8/8/8/8/3R4", false},
        {"queen Black takes at once", "k7/8/2K5/8/8/8/8/1q1Q4", false},
        {"mate", "k7/1Q6/1K6/8/8/8/8/8", true},
        // King in the corner with one flight: Kg8 is mated by Re8, Rh2 is taken.
        {"corner king, every reply loses", "7k/8/5K2/8/8/8/r7/4R2Q", true},
        {"corner king, the flight is not mated", "7k/8/5K2/8/8/8/r7/7Q", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 4);
        const TChessboard before = *p;
        EXPECT_EQ(p->IsQuickWinAfterWhiteMove(), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(KeySquareTerminalTests, QuickWinCountsEnPassantAgainstAPawnCheck) {
    // The pawn on d4 checks; with its double step just played, exd3 e.p.
    // answers the check, otherwise Black is mated.
    const char* fen = "7r/8/6Q1/4k3/1N1Pp3/2P5/4N3/K7";
    {
        TestPosition p(fen, 4);
        p.SetLastMove("d2", "d4");
        EXPECT_FALSE(p->IsQuickWinAfterWhiteMove());
    }
    {
        TestPosition p(fen, 4);
        p.SetLastMove("d3", "d4");
        EXPECT_TRUE(p->IsQuickWinAfterWhiteMove());
    }
}

TEST(KeySquareTerminalTests, KeySquareCheckMateInTwo) {
    const struct {
        const char* label;
        const char* fen;
        const char* from;
        const char* to;
        const char* key;
        int plies;
        bool expected;
    } cases[] = {
        // Kh7 is met by Rh1 mate.
        {"every reply mated", "7k/5K2/8/8/8/8/8/R7", "f6", "f7", "f7", 4, true},
        {"deep line capped to two moves", "7k/5K2/8/8/8/8/8/R7", "f6", "f7", "f7", 12, true},
        {"last move elsewhere", "7k/5K2/8/8/8/8/8/R7", "f6", "f7", "e7", 4, false},
        {"the king walks out", "7k/8/4K3/8/8/8/8/R7", "d6", "e6", "e6", 4, false},
        {"Black in check", "7k/5K2/8/8/8/8/8/7R", "g1", "h1", "h1", 4, false},
        {"a pawn may run onto the key square", "7k/5K2/4p3/8/8/8/8/R7", "e6", "f7", "e5", 4, false},
        {"a harmless pawn move", "7k/5K2/8/8/8/p7/8/1R6", "f6", "f7", "f7", 4, true},
        {"a promotion White cannot take", "7k/5K2/8/8/8/8/p7/7R", "f6", "f7", "f7", 4, false},
        {"a promotion White takes", "7k/5K2/8/8/8/8/p7/R7", "f6", "f7", "f7", 4, true},
        {"a black rook takes and escapes", "r6k/5K2/8/8/8/8/8/R7", "f6", "f7", "f7", 4, false},
        // No reply can be made: none may pass unplayed.
        {"no ply left", "7k/5K2/8/8/8/8/8/R7", "f6", "f7", "f7", 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        p.SetLastMove(c.from, c.to);
        p.m_pContext->m_nKeySquare = Sq(c.key);
        const TChessboard before = *p;
        EXPECT_EQ(p->IsKeySquareCheckMateInTwo(), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(KeySquareTerminalTests, RookWinningSearch) {
    {
        TestPosition p("k7/2Q5/1K6/8/8/8/8/8", 4); // stalemate
        EXPECT_FALSE(p->DoesEveryBlackReplyLose(3));
        EXPECT_FALSE(p->DoesEveryBlackReplyLose(1));
    }
    {
        TestPosition p("k7/1Q6/1K6/8/8/8/8/8", 4); // mate
        EXPECT_TRUE(p->DoesEveryBlackReplyLose(3));
    }
    {
        // Qd5+ or Qb3+ forks king and rook: a win in two moves, not in one.
        TestPosition p("6k1/8/8/8/8/8/r7/3Q3K", 5);
        const TChessboard before = *p;
        TChessMove out{};
        EXPECT_EQ(p->FindRookWinningMoveIterative(&out, 0), 0);
        EXPECT_EQ(p->FindRookWinningMoveIterative(&out, 1), 0);
        EXPECT_EQ(p->FindRookWinningMoveIterative(&out, 3), 2);
        EXPECT_TRUE(MoveText(out) == "d1d5" || MoveText(out) == "d1b3") << MoveText(out);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
    {
        // White reaches the rook at once: a success without a move of its own.
        TestPosition p("6k1/8/8/8/8/8/8/r2Q3K", 5);
        TChessMove out = Mv("h1", "h2");
        EXPECT_EQ(p->FindRookWinningMoveIterative(&out, 2), 1);
        EXPECT_EQ(out.m_nFrom, out.m_nTo);
    }
}

} // namespace
