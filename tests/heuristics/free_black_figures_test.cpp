// The free black figures, heaviest kind first, and the boxed-in knight test.
#include <gtest/gtest.h>

#include <string>

#include "support/test_position.h"

using namespace testing_support;

namespace {

std::string Listed(const TSquareList64& list) {
    std::string out;
    for (int i = 0; i < list.m_nCount; ++i) {
        const uint8_t s = list.m_aSquares[i];
        out += char('a' + s % 8);
        out += char('1' + s / 8);
        out += ' ';
    }
    return out;
}

TEST(FreeBlackFigures, HeaviestFreeKindFirst) {
    const struct {
        const char* fen;
        const char* expected;
    } cases[] = {
        {"k7/8/8/3q4/8/8/6r1/K7", "d5 "},                // a free queen hides the rook
        {"k7/8/8/8/8/8/5r1r/K7", "f2 h2 "},              // no queen: every free rook
        {"k7/8/8/3b4/8/8/6n1/K7", "d5 g2 "},             // bishops and knights together
        {"k6n/5p2/6p1/8/8/8/8/K7", ""},                   // a knight walled in by its own pawns
        {"k7/8/8/8/8/8/8/K7", ""},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 5);
        const TChessboard before = *tp;
        TSquareList64 list;
        tp->ListFreeBlackFigures(list);
        EXPECT_EQ(Listed(list), c.expected) << c.fen;
        EXPECT_EQ(0, memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

TEST(FreeBlackFigures, KnightBoxedInOnlyByOwnMenOtherThanTheKing) {
    const struct {
        const char* fen;
        const char* square;
        bool boxed;
    } cases[] = {
        {"n7/2p5/1p6/8/8/8/8/K6k", "a8", true},   // both jumps held by pawns
        {"n7/2k5/1p6/8/8/8/8/K7", "a8", false},   // the king does not count
        {"n7/2P5/1p6/8/8/8/8/K6k", "a8", false},  // a white piece does not box it in
        {"n7/8/1p6/8/8/8/8/K6k", "a8", false},    // an empty jump square
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 5);
        const int s = Sq(c.square);
        EXPECT_EQ(tp->IsBlackKnightBoxedIn(int8_t(s % 8), int8_t(s / 8)), c.boxed) << c.fen;
    }
}

} // namespace
