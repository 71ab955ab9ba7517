// The root filter's helpers around the per-move analysis: the king-zone
// counters, the quiet threat count, the tablebase cut and the move set.
#include <gtest/gtest.h>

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
