// The root filter's helpers around the per-move analysis: the king-zone
// counters, the quiet threat count, the tablebase cut and the move set.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "solver/root_filter.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::TestPosition;

TEST(RootFilterHelpers, KingZoneCountersSumTheUnpinnedAttackers) {
    struct Case {
        const char* fen;
        int blackDefenders;
        int whiteAttackers;
    };
    const Case cases[] = {
        {"7k/r7/8/8/8/8/8/K7", 3, 0},      // the rook covers f7, g7, h7
        {"7k/6r1/8/8/8/8/1B6/K7", 0, 2},   // pinned by the bishop, which sees f6 and g7
        {"7k/8/8/8/8/8/8/K5R1", 0, 3},     // the rook covers g6, g7, g8
    };
    for (const Case& c : cases) {
        TestPosition p(c.fen, 7);
        EXPECT_EQ(p->CountBlackDefendersOfKingZone(), c.blackDefenders) << c.fen;
        EXPECT_EQ(p->CountWhiteAttackersOfKingZone(), c.whiteAttackers) << c.fen;
    }
}

TEST(RootFilterHelpers, QuietThreatMovesNeverCountChecks) {
    TestPosition p("6k1/5ppp/8/8/8/8/5PPP/R5K1", 7);
    const TChessMove mate[] = {Mv("a1", "a8")};
    const TChessMove quiet[] = {Mv("a1", "a7")};
    EXPECT_EQ(p->CountQuietThreatMoves(1, mate), 0);
    EXPECT_EQ(p->CountQuietThreatMoves(1, quiet), 1);
}

TEST(RootFilterHelpers, TablebaseMapCutsToMovesWinningInTime) {
    const TChessMove a = Mv("a1", "a2"), b = Mv("a1", "a3"), c = Mv("a1", "a4"), d = Mv("a1", "a5");
    struct Case {
        std::vector<std::pair<int16_t, TChessMove>> entries;
        std::vector<TChessMove> kept;
    };
    const Case cases[] = {
        {{{0, a}, {9, b}, {-1, c}}, {a, b, c, d}}, // draws, losses, too long: unchanged
        {{{5, b}, {32767, c}, {0, a}}, {b, c}},    // mate in time and a win: order kept
        {{{-32768, d}}, {d}},                      // unknown outcome counts
    };
    for (const Case& cs : cases) {
        TestPosition p("7k/8/8/8/8/8/8/R5K1", 7);
        TKnownResultMap map;
        for (const auto& [key, move] : cs.entries) map[key].insert(move);
        TChessMove list[] = {a, b, c, d};
        const uint8_t n = p->FilterMovesByAnswerMap(list, 4, map);
        ASSERT_EQ(n, cs.kept.size());
        for (uint8_t i = 0; i < n; ++i) {
            EXPECT_EQ(list[i].m_nFrom, cs.kept[i].m_nFrom);
            EXPECT_EQ(list[i].m_nTo, cs.kept[i].m_nTo);
        }
    }
}

TEST(RootFilterHelpers, MoveMapFindKeepsTheFirstOfAKind) {
    TMoveSet set;
    TMoveSetResult first, second;
    TChessMove m = Mv("e2", "e4");
    m.m_nScore = 3;
    MoveMapFind(set, first, m);
    m.m_nScore = 9;
    m.m_nPromotion = 0x80; // a flag bit above the promotion kind
    MoveMapFind(set, second, m);
    EXPECT_EQ(first.second, 1);
    EXPECT_EQ(second.second, 0);
    EXPECT_EQ(first.first, second.first);
    EXPECT_EQ(second.first->m_nScore, 3);
    EXPECT_EQ(set.size(), 1u);
}

TEST(RootFilterHelpers, MergeOverwritesMovesOfAKindAndAppendsTheRest) {
    TestPosition p("4k3/8/8/8/8/8/4P3/R3K3", 5);
    const TAnswerCountMap counts = {{2, {Mv("e2", "e4")}}, {7, {Mv("a1", "a8"), Mv("e1", "d1")}}};
    TChessMove list[2 * kMaxMoves] = {Mv("e2", "e4"), Mv("a1", "a8")};
    list[0].m_nScore = 50;
    TChessMove source[] = {Mv("a1", "a8"), Mv("e1", "d1"), Mv("e1", "d1")};
    source[0].m_nPromotion = 0x80; // a flag bit: still the same kind of move
    for (TChessMove& m : source) m.m_nScore = 1;
    for (const bool withCounts : {false, true}) {
        TChessMove merged[2 * kMaxMoves];
        std::copy(list, list + 2, merged);
        const uint8_t n = MergeMovesWithAnswerCounts(*p, merged, 2, source, 3, withCounts ? &counts : nullptr);
        // The list's a1-a8 is overwritten in place; the missing d1 move is
        // appended twice, as only the entries present on entry are searched.
        ASSERT_EQ(n, 4);
        const char* texts[][2] = {{"e2", "e4"}, {"a1", "a8"}, {"e1", "d1"}, {"e1", "d1"}};
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(IsSameMove(merged[i], Mv(texts[i][0], texts[i][1]))) << i;
        EXPECT_EQ(merged[0].m_nScore, 50); // untouched by the merge
        EXPECT_EQ(merged[1].m_nPromotion, 0x80);
        for (int i = 1; i < 4; ++i) EXPECT_EQ(merged[i].m_nScore, withCounts ? 7 : 1) << i;
    }
    TChessMove merged[2 * kMaxMoves] = {Mv("e2", "e4")};
    const TChessMove unknown[] = {Mv("a1", "a2")};
    EXPECT_THROW(MergeMovesWithAnswerCounts(*p, merged, 1, unknown, 1, &counts), std::runtime_error);
}
