// The region walk of a black piece moving along lines: escapes along the
// lines, the cover list, and the breadth-first region test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The four lists the region walk works on, empty.
struct TRegionLists {
    TSquareList region, used, cover;
    TSquareList64 extra;
    TRegionLists() {
        region.Clear();
        used.Clear();
        cover.Clear();
        extra.Clear();
    }
};

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

TEST(BlackPieceRegion, EscapesAlongLines) {
    const struct {
        const char* fen;
        const char* origin;
        bool escapes;
        const char* covered; // square in the cover list afterwards, or null for none
    } cases[] = {
        // c4 next to the rook is passed over; b4 two steps away is safe.
        {"7k/8/8/8/3r4/8/8/K7", "d4", true, nullptr},
        // Walled in by its own knights.
        {"7k/8/8/8/8/n7/8/rn5K", "a1", false, nullptr},
        // A white rook up the file can be taken.
        {"7k/8/8/8/8/R7/8/rn5K", "a1", true, nullptr},
        // b4 is guarded by the a3 pawn (recorded, though the a6 knight defends
        // it); every other line is shut.
        {"7k/8/n2n4/8/n2r1n2/P7/3n4/7K", "d4", false, "a3"},
        // With a4 free the rook escapes there and the pawn's record is undone.
        {"7k/8/n2n4/8/3r1n2/P7/3n4/7K", "d4", true, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        const int8_t f = int8_t(FileOf(Sq(c.origin))), r = int8_t(RankOf(Sq(c.origin)));
        TSquareList cover;
        cover.Clear();
        uint8_t flag = 9;
        EXPECT_EQ(tp->CanBlackRookEscapeAlongLines(f, r, f, r, flag, cover), c.escapes);
        if (c.covered) {
            EXPECT_EQ(cover.m_nCount, 1);
            EXPECT_TRUE(cover.Contains(Sq(c.covered)));
        } else {
            EXPECT_EQ(cover.m_nCount, 0);
        }
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(BlackPieceRegion, PawnGuardRejectsDefendedSquare) {
    TestPosition tp("7k/8/n2n4/8/n2r1n2/P7/3n4/7K", 2);
    TSquareList cover;
    cover.Clear();
    uint8_t flag = 9;
    EXPECT_FALSE(tp->IsEscapeSquareSafeForBlackPiece(1, 3, 3, 3, flag, cover));
    EXPECT_EQ(flag, 0);
    EXPECT_TRUE(cover.Contains(Sq("a3")));
    // Rule of the region: the origin itself is usable, the pawn-guarded square is not.
    TSquareList used;
    used.Clear();
    EXPECT_TRUE(tp->IsRegionSquareSafeForBlackPiece(3, 3, 3, 3, used));
    EXPECT_FALSE(tp->IsRegionSquareSafeForBlackPiece(1, 3, 3, 3, used));
}

TEST(BlackPieceRegion, RegionTests) {
    const struct {
        const char* fen;
        bool coverable;
    } cases[] = {
        // One usable square, a2, beside the a1 rook.
        {"7k/8/8/8/8/n7/1n6/rn5K", true},
        // The a-file is open: more than two usable squares on one line.
        {"7k/8/8/8/8/8/1n6/rn5K", false},
        // Usable squares on the a- and b-files in vertical walks.
        {"7k/8/8/8/1n6/n7/2n5/rn5K", false},
        // a2 and a3 usable: too many beside the origin, which is usable too.
        {"7k/8/8/8/n7/1b6/1n6/rn5K", false},
        // The same with the origin attacked by the c2 knight and unguarded:
        // it is no usable square, so the two fit.
        {"7k/8/8/8/n7/1b6/1nN5/rn5K", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        TSquareList region, used;
        region.Clear();
        used.Clear();
        EXPECT_EQ(tp->IsSquareRegionCoverable(0, 0, region, used), c.coverable);
        EXPECT_TRUE(region.Contains(Sq("a2")));
        EXPECT_TRUE(SameBytes(before, *tp));
    }
    // Growing the region: a1 and a2, nothing escapes.
    TestPosition tp("7k/8/8/8/8/n7/1n6/rn5K", 2);
    TRegionLists lists;
    auto& [region, used, cover, extra] = lists;
    EXPECT_TRUE(tp->ExtendSquareRegion(0, 0, region, used, cover, extra));
    EXPECT_EQ(region.m_nCount, 2);
    EXPECT_TRUE(region.Contains(Sq("a1")) && region.Contains(Sq("a2")));
}

// Growing the region from the origin: its own escape first, then the
// neighbours below, above, left and right, each accepted one joining the
// region and asked for escapes of its own.
TEST(BlackPieceRegion, ExtendRegionByNeighbours) {
    const struct {
        const char* label;
        const char* fen;
        const char* origin;
        bool confined;
        const char* region; // the region list afterwards, in order
    } cases[] = {
        {"the origin escapes along its rank", "7k/8/8/8/3r4/8/8/K7", "d4", false, "d4"},
        {"walled in by its own knights", "7k/8/8/8/8/n7/1n6/rn5K", "a1", true, "a1a2"},
        {"the square above joins before the one to the right", "7k/8/8/8/8/n7/1n6/r1n4K", "a1", true, "a1a2b1"},
        {"the square below joins before the one above", "7k/8/8/8/n7/1n6/rn6/1n5K", "a2", true, "a2a1a3"},
        {"an accepted neighbour escapes two squares away", "7k/8/8/8/8/n7/8/rn5K", "a1", false, "a1a2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        TRegionLists lists;
        auto& [region, used, cover, extra] = lists;
        const uint8_t o = Sq(c.origin);
        EXPECT_EQ(tp->ExtendSquareRegion(int8_t(FileOf(o)), int8_t(RankOf(o)), region, used, cover, extra), c.confined);
        std::string listed;
        for (int i = 0; i < region.m_nCount; ++i) listed += SquareName(region.m_aSquares[i]);
        EXPECT_EQ(listed, c.region);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

// The square joins the set; each open neighbour asks the region walk from
// the square: confined 1, a coverable region 2, an escape 0.
TEST(BlackPieceRegion, TestAroundASquare) {
    const struct {
        const char* label;
        const char* fen;
        const char* square;
        int expected;
        int setSize;
    } cases[] = {
        {"every neighbour holds a black piece", "7k/8/8/3n4/2n1n3/3n4/8/7K", "d4", 1, 1},
        {"the rook stays on a1 and a2", "7k/8/8/8/8/n7/1n6/rn5K", "a1", 1, 2},
        {"the a2 knight can be won, the region is coverable", "7k/8/8/8/8/8/Nn6/rn5K", "a1", 2, 2},
        {"the open a-file", "7k/8/8/8/8/8/1n6/rn5K", "a1", 0, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        TRegionLists lists;
        auto& [set, used, cover, extra] = lists;
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->TestSquareRegionAround(int8_t(FileOf(s)), int8_t(RankOf(s)), set, used, cover, extra),
                  c.expected);
        EXPECT_TRUE(set.Contains(s));
        EXPECT_EQ(set.m_nCount, c.setSize);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(BlackPieceRegion, CheapestUsableAttacker) {
    // Attacker entries: e2 queen, d1 rook pinned (+64), an x-ray (+128).
    TestPosition tp("7k/8/8/8/8/8/4Q3/3R3K", 3);
    const uint8_t list[] = {uint8_t(Sq("e2")), uint8_t(Sq("d1") + 64), uint8_t(Sq("d1") + 128)};
    // The pinned rook stays on the line from its king only along rank 1.
    EXPECT_EQ(tp->PickCheapestUsableWhiteAttacker(3, list, Sq("c1")), Sq("d1"));
    EXPECT_EQ(tp->PickCheapestUsableWhiteAttacker(3, list, Sq("d3")), Sq("e2"));
    EXPECT_EQ(tp->PickCheapestUsableWhiteAttacker(3, list, 255), Sq("e2"));
    EXPECT_EQ(tp->PickCheapestUsableWhiteAttacker(0, list, Sq("c1")), 255);
}

} // namespace
