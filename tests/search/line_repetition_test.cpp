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

// A side's castling code: its king on the e-file home square and each corner
// rook, all as at the root with no move since arriving there.
TEST(LineRepetition, CastlingRightsNeedTheKingOnItsSquare) {
    const struct {
        const char* fen;
        int white, black;
    } cases[] = {
        {"r3k2r/8/8/8/8/8/8/R3K2R", 3, 3},
        {"r3k3/8/8/8/8/8/8/4K2R", 1, 2},
        {"r6r/4k3/8/8/8/8/4K3/R6R", 0, 0}, // empty e1 and e8: no king, no rights
        {"r3q2r/4k3/8/8/8/8/4K3/R3Q2R", 0, 0}, // queens on the kings' squares
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 4);
        EXPECT_EQ(p->GetWhiteCastlingRights(), c.white) << c.fen;
        EXPECT_EQ(p->GetBlackCastlingRights(), c.black) << c.fen;
    }
    // A rook that went away and came back has lost its side.
    TestPosition r("r3k2r/8/8/8/8/8/8/R3K2R", 6);
    const TChessboard* b = &*r;
    const struct {
        const char* from;
        const char* to;
    } walk[] = {{"a1", "a2"}, {"a8", "b8"}, {"a2", "a1"}};
    for (const auto& m : walk) {
        b = r.Play(*b, TChessMove{Sq(m.from), Sq(m.to), 0, 0});
        ASSERT_NE(b, nullptr) << m.from;
    }
    EXPECT_EQ(b->GetWhiteCastlingRights(), 1);
    EXPECT_EQ(b->GetBlackCastlingRights(), 1);
}

} // namespace
