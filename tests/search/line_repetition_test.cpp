#include <gtest/gtest.h>

#include "search/line_repetition.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Ra1-a2 Kh8-g8 Ra2-a1 Kg8-h8 brings the squares back, but White's a1 rook
// has moved: the white node's rule counts both sides' castling, so the line
// does not repeat; Black's rights alone still see a repetition.
TEST(LineRepetition, WhiteNodeComparesBothSidesCastling) {
    TestPosition p("7k/8/8/8/8/8/8/R3K3", 6);
    const TChessboard* b = &*p;
    const struct {
        const char* from;
        const char* to;
    } line[] = {{"a1", "a2"}, {"h8", "g8"}, {"a2", "a1"}, {"g8", "h8"}};
    for (const auto& m : line) {
        b = p.Play(*b, TChessMove{Sq(m.from), Sq(m.to), 0, 0});
        ASSERT_NE(b, nullptr) << m.from;
    }
    EXPECT_EQ(line_repetition::FindLineRepetition<false>(*b), &*p);
    EXPECT_EQ(line_repetition::FindLineRepetition<true>(*b), nullptr);

    // Without castling rights to lose the same walk repeats.
    TestPosition r("7k/8/8/8/8/8/8/R4K2", 6);
    const TChessboard* d = &*r;
    const struct {
        const char* from;
        const char* to;
    } noRights[] = {{"a1", "a2"}, {"h8", "g8"}, {"a2", "a1"}, {"g8", "h8"}};
    for (const auto& m : noRights) d = r.Play(*d, TChessMove{Sq(m.from), Sq(m.to), 0, 0});
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(line_repetition::FindLineRepetition<true>(*d), &*r);
}

} // namespace
