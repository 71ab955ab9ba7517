/*
 * Checks that a set and a text map of moves identify a move by from square, to square and
 * promotion kind, so that a different score or higher flag bit finds the existing entry. The
 * insert helper reports through a result pair whose second is 1 for a new element and 0 for one
 * already there. The same set then drives a sort that brings its members to the front of a move
 * list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "heuristics/move_set.h"

namespace {

TChessMove M(uint8_t from, uint8_t to, uint8_t flags = 0, int8_t score = 0) { return TChessMove{from, to, flags, score}; }

} // namespace

TEST(MoveSet, OneElementPerMoveKind) {
    TMoveSet set;
    TMoveSetResult r;
    MoveMapLowerBound(set, r, M(12, 28, 0, 5));
    EXPECT_EQ(r.second, 1);
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(set.begin()->m_nScore, 5);
    // Score or flag bits above the kind: the same element, the first score kept.
    MoveMapLowerBound(set, r, M(12, 28, 0, 9));
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(r.first->m_nScore, 5);
    MoveMapLowerBound(set, r, M(12, 28, 0x20, 0));
    EXPECT_EQ(r.second, 0);
    EXPECT_EQ(set.size(), 1u);
    // Promotions to different pieces are different elements.
    MoveMapLowerBound(set, r, M(52, 60, PK_QUEEN));
    MoveMapLowerBound(set, r, M(52, 60, PK_KNIGHT));
    EXPECT_EQ(r.second, 1);
    // 12-28 once, plus 52-60 as queen and as knight.
    EXPECT_EQ(set.size(), 3u);
    // Key order: from, then to, then kind.
    std::vector<uint8_t> kinds;
    for (const TChessMove& m : set) kinds.push_back(m.PromotionKind());
    EXPECT_EQ(kinds, (std::vector<uint8_t>{0, PK_QUEEN, PK_KNIGHT})); // queen 12 before knight 16
}

TEST(MoveSet, MembersGoFirst) {
    TMoveSet set;
    TMoveSetResult r;
    MoveMapLowerBound(set, r, M(1, 2));
    MoveMapLowerBound(set, r, M(3, 4));
    // Holds only a pointer, so the set must outlive the order.
    const TSetMembershipOrder order{&set};
    const struct {
        std::vector<TChessMove> moves;
        size_t members;
    } cases[] = {
        {{M(5, 6), M(1, 2, 0, 7), M(7, 8), M(3, 4)}, 2},
        {{M(5, 6), M(7, 8)}, 0},
        {{M(3, 4), M(1, 2)}, 2},
        {{}, 0},
    };
    // Copied on purpose: the table is const and the sort works in place.
    for (auto c : cases) {
        SortMovesBySetMembership(c.moves.data(), c.moves.data() + c.moves.size(), order);
        // In the first row positions 0 and 1 must be members and 2 and 3 not; the order inside
        // each group is left open. 1-2 counts as a member although its score is 7 and the stored
        // one is 0.
        for (size_t i = 0; i < c.moves.size(); ++i) EXPECT_EQ(order.Contains(c.moves[i]), i < c.members) << i;
    }
}

TEST(MoveTextMap, InsertKeepsTheFirstTextOfAMoveKind) {
    TMoveTextMap texts;
    EXPECT_TRUE(texts.insert({M(12, 28, 0, 5), "e4"}).second);
    // The score byte and the flags above the kind take no part in the key.
    const auto again = texts.insert({M(12, 28, 0x20, -3), "other"});
    EXPECT_FALSE(again.second);
    EXPECT_EQ(again.first->second, "e4");
    EXPECT_TRUE(texts.insert({M(52, 60, PK_KNIGHT), "e8=N"}).second);
    EXPECT_TRUE(texts.insert({M(52, 60, PK_QUEEN), "e8=Q"}).second);
    EXPECT_TRUE(texts.insert({M(11, 27), "d4"}).second);
    std::vector<std::string> order;
    for (const auto& [move, text] : texts) order.push_back(text);
    // Key order, not insertion order: d4 went in last but starts from square 11, and e8=N went in
    // before e8=Q.
    EXPECT_EQ(order, (std::vector<std::string>{"d4", "e4", "e8=Q", "e8=N"}));
}
