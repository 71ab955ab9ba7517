// Capture analyses of the node move filter: movers, x-ray attacker lists and
// the black pawns White can take.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(CaptureAnalyses, MoverAlongThePinLineOnly) {
    // The b2 bishop is pinned by e5 against a1: c3 stays on the line.
    const struct {
        const char* target;
        const char* mover; // "" none
    } cases[] = {{"c3", "b2"}, {"a3", ""}, {"c1", ""}};
    for (const auto& c : cases) {
        TestPosition pos("7k/8/8/4b3/8/8/1B6/K7", 3);
        uint8_t mover = kNoSquare;
        const bool found = pos->FindLegalWhiteMoverToSquare(int8_t(c.target[0] - 'a'), int8_t(c.target[1] - '1'), &mover);
        EXPECT_EQ(found ? SquareName(mover) : std::string(), c.mover) << c.target;
    }
}

std::vector<std::string> AttackerEntries(const char* fen, const char* target) {
    TestPosition pos(fen, 3);
    uint8_t list[48];
    const uint8_t t = Sq(target);
    const uint8_t n = pos->ListUnpinnedWhiteAttackersWithXRaysExceptKing(int8_t(FileOf(t)), int8_t(RankOf(t)), list);
    std::vector<std::string> out;
    for (uint8_t i = 0; i < n; ++i) out.push_back(SquareName(list[i] & 63) + (list[i] & 128 ? "+x" : ""));
    return out;
}

TEST(CaptureAnalyses, XRayEntriesBehindTheFrontPiece) {
    EXPECT_EQ(AttackerEntries("7k/8/8/8/8/8/3Q4/K2R4", "d5"), (std::vector<std::string>{"d2", "d1+x"}));
    EXPECT_EQ(AttackerEntries("7k/8/8/8/2P5/8/B7/K7", "d5"), (std::vector<std::string>{"c4", "a2+x"}));
    // The king is never listed, a pinned piece is left out.
    EXPECT_EQ(AttackerEntries("7k/8/8/8/4K3/8/8/8", "d5"), (std::vector<std::string>{}));
    EXPECT_EQ(AttackerEntries("7k/8/8/8/8/2N5/8/K7", "d5"), (std::vector<std::string>{"c3"}));
    EXPECT_EQ(AttackerEntries("7k/8/8/4b3/8/8/1N6/K7", "d3"), (std::vector<std::string>{}));
}

TEST(CaptureAnalyses, DoubleStepPawnTakenEnPassant) {
    // e5xd6 takes the pawn, but e7 takes back: takeable, not a safe capture.
    TestPosition pos("7k/4p3/8/3pP3/8/8/8/K7", 5);
    pos.SetLastMove("d7", "d5");
    TSquareList takeable{}, flagged{};
    uint8_t marks[23] = {};
    pos->ClassifyBlackPawns(takeable, marks, flagged);
    ASSERT_EQ(takeable.m_nCount, 1);
    EXPECT_EQ(takeable.m_aSquares[0], Sq("d5"));
    EXPECT_EQ(marks[0], 1);
    // Without the double step the pawn cannot be taken.
    TestPosition plain("7k/4p3/8/3pP3/8/8/8/K7", 5);
    plain.SetLastMove("d6", "d5");
    TSquareList a{}, b{};
    plain->ClassifyBlackPawns(a, marks, b);
    ASSERT_EQ(a.m_nCount, 1);
    EXPECT_EQ(marks[0], 0);
}

} // namespace
