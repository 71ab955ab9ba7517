// Black officers held in place by White: every move answered at once, and the
// white pieces that answer. Each case checks that the position is left byte
// for byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The three lists the test fills: the held list already names h2 when asked.
struct THeldLists {
    TSquareList held, mates, backed;
    explicit THeldLists(bool withH2) {
        held.Clear();
        if (withH2) held.Insert(Sq("h2"));
        mates.Clear();
        backed.Clear();
    }
};

std::string ListText(const TSquareList& list) {
    std::string text;
    for (uint8_t i = 0; i < list.m_nCount; ++i) text += (text.empty() ? "" : " ") + SquareName(list.m_aSquares[i]);
    return text;
}

TEST(HeldFigures, EveryMoveAnswered) {
    const struct {
        const char* label;
        const char* fen;
        int plies;
        const char* figure;
        bool expected;
        const char* held; // the held list afterwards, starting from "h2"
        int kind;         // the answer kind afterwards, starting from 0
    } cases[] = {
        // Nc6, Nd7 and Na6 are met by Re8+ Nb8 Rxb8 mate (the bishop guards b8).
        {"back-rank knight held by the rook", "kn6/pp6/8/8/8/8/7B/4R2K", 4, "b8", true, "h2 e1", 1},
        {"the same with White to move first", "kn6/pp6/8/8/8/8/7B/4R2K", 5, "b8", true, "h2 e1", 1},
        {"no rook: the knight is free", "kn6/pp6/8/8/8/8/8/7K", 4, "b8", false, "h2", 0},
        {"pinned figure: the pinning rook holds it", "4k3/4b3/8/8/8/8/8/4R2K", 4, "e7", true, "h2 e1", 0},
        {"pinned on a diagonal by the queen", "7k/6n1/8/8/8/8/1Q6/7K", 4, "g7", true, "h2 b2", 0},
        // Bb2 is met only by the quiet check Rh5+, the start of a rook
        // ladder mate in four; only captures are tried, so Bb2 is unanswered.
        {"a quiet check is no answer", "8/8/8/1k6/6R1/2p4R/8/b6K", 8, "a1", false, "h2", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        const TChessboard before = *p;
        THeldLists lists(true);
        auto& [held, mates, backed] = lists;
        uint8_t kind = 0;
        EXPECT_EQ(p->IsBlackFigureHeldByWhite(Sq(c.figure), 0, held, mates, backed, &kind), c.expected);
        EXPECT_EQ(ListText(held), c.held);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
    // The ladder is a real mate in four after Bb2, and none in three.
    EXPECT_TRUE(brute_force::MatesWithin("8/8/8/1k6/6R1/2p4R/1b6/7K", 4));
    EXPECT_FALSE(brute_force::MatesWithin("8/8/8/1k6/6R1/2p4R/1b6/7K", 3));
}

// The bishop on d7 guards e8 against Re8 mate. Be8 is mated by Rxe8, on the
// bishop's own square; Bc8 by Re8, with the white pawn on c6 two squares
// below the bishop; Be6 shuts the file and is not met at once, so the
// bishop is not held, yet every move still fills the two mate-square lists.
TEST(HeldFigures, MateSquareListsFilledOverEveryMove) {
    TestPosition p("7k/3b2pp/2P5/8/8/8/8/4R2K", 4);
    const TChessboard before = *p;
    THeldLists lists(true);
    auto& [held, mates, backed] = lists;
    uint8_t kind = 0;
    EXPECT_FALSE(p->IsBlackFigureHeldByWhite(Sq("d7"), 0, held, mates, backed, &kind));
    EXPECT_EQ(ListText(held), "h2");
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(ListText(mates), "e8");
    EXPECT_EQ(ListText(backed), "c8");
    EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    EXPECT_TRUE(brute_force::MatesWithin("2b4k/6pp/2P5/8/8/8/8/4R2K", 1));
}

TEST(HeldFigures, AnswerKindIsNeverLowered) {
    TestPosition p("4k3/4b3/8/8/8/8/8/4R2K", 4);
    THeldLists lists(false);
    auto& [held, mates, backed] = lists;
    uint8_t kind = 2;
    EXPECT_TRUE(p->IsBlackFigureHeldByWhite(Sq("e7"), 0, held, mates, backed, &kind));
    EXPECT_EQ(kind, 2);
}

} // namespace

namespace {

// The five-ply test keeps no move of its own: each knight move it answers
// reads the move the last keeping search left behind. The rook's move names
// the rook; a king move onto c6 makes Nc6 an answer by the king's capture.
TEST(HeldFigures, QuickMateReadsTheMoveKeptBefore) {
    const struct {
        const char* label;
        const char* kept; // the move in the found-move slot before the call
        bool expected;
        const char* held;
        int kind;
    } cases[] = {
        {"the rook's move kept", "e1e8", true, "h2 e1", 1},
        {"a king move onto c6 kept", "h1c6", false, "h2", 0},
        {"nothing kept", "a1a1", true, "h2", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p("kn6/pp6/8/8/8/8/7B/4R2K", 6);
        p->m_pContext->m_foundMateMove = Mv(std::string(c.kept));
        THeldLists lists(true);
        auto& [held, mates, backed] = lists;
        uint8_t kind = 0;
        EXPECT_EQ(p->IsBlackFigureHeldByWhite(Sq("b8"), 0, held, mates, backed, &kind), c.expected);
        EXPECT_EQ(ListText(held), c.held);
        EXPECT_EQ(kind, c.kind);
    }
    // Each knight move is mated in two (Re8+ Nb8 Rxb8), none in one.
    for (const char* after : {"k7/pp6/2n5/8/8/8/7B/4R2K", "k7/pp1n4/8/8/8/8/7B/4R2K", "k7/pp6/n7/8/8/8/7B/4R2K"}) {
        EXPECT_TRUE(brute_force::MatesWithin(after, 2)) << after;
        EXPECT_FALSE(brute_force::MatesWithin(after, 1)) << after;
    }
}

} // namespace
