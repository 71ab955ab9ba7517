// Pawn and promotion predicates of the node move filter.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

void ExpectUnchanged(const TChessboard& before, const TChessboard& after) {
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)));
}

uint8_t SquareOrNone(const char* name) { return name ? Sq(name) : kNoSquare; }

TEST(PawnPromotionPredicates, UnguardedPassedBlackPawn) {
    const struct {
        const char* fen;
        const char* expected; // null: none
    } cases[] = {
        {"4k3/8/8/8/8/3p4/3Q4/K7", nullptr},  // a white queen in front
        {"K7/8/8/8/8/3p4/8/7k", "d3"},        // passed and out of the white king's reach
        {"8/8/8/8/8/3p4/8/3K3k", nullptr},    // within the king's reach
        {"K7/8/8/8/8/3p4/4P3/7k", nullptr},   // a white pawn diagonally below
        {"K7/8/8/8/8/3p4/2k5/8", nullptr},    // Black covers the square below it
        {"K7/8/8/8/4p3/3pQ3/8/7k", nullptr},  // a queen in front of a higher pawn outweighs the found one
        {"7K/8/8/8/1p6/p7/2k5/8", "a3"},      // a higher pawn after a found one ends the scan
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        EXPECT_EQ(tp->FindUnguardedPassedBlackPawn(), SquareOrNone(c.expected));
    }
}

TEST(PawnPromotionPredicates, RunawayBlackPawn) {
    const struct {
        const char* fen;
        int plies; // odd: White to move
        const char* expected; // null: none
    } cases[] = {
        {"1K5k/8/8/8/1p6/8/8/2Q5", 5, "b4"},     // the king is far from b1, though near the pawn
        {"k6K/8/8/8/1p6/8/8/1NQ5", 5, nullptr},  // a white knight on the file in front stops it
        {"8/8/8/5K2/1p6/8/8/7k", 5, nullptr},    // White to move: the king reaches the square
        {"8/8/8/5K2/1p6/8/8/7k", 8, "b4"},       // Black to move: a tempo short
        {"7K/8/8/8/1p6/1Q6/8/7k", 5, nullptr},   // a white queen in front
        {"7K/8/8/8/1p6/2P5/8/7k", 5, nullptr},   // a white pawn takes it
        {"7K/8/8/8/1p6/8/k7/8", 5, nullptr},     // Black covers the square in front
        {"7K/8/8/1p6/8/8/8/7k", 5, nullptr},     // above the 4th rank
        {"7K/8/8/8/1p6/8/p7/7k", 5, "a2"},       // the lowest of two
        {"7K/8/8/8/1p6/8/p7/N6k", 5, "b4"},      // a pawn with its square in front taken is passed over
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(tp->FindRunawayBlackPawn(), SquareOrNone(c.expected));
    }
}

TEST(PawnPromotionPredicates, BlackPawnAdvancePath) {
    const struct {
        const char* fen;
        const char* square;
        bool requirePawn;
        bool expected;
    } cases[] = {
        {"4k3/8/8/8/8/8/3p4/K7", "d2", true, false},    // d1 is free: it promotes
        {"4k3/8/8/8/8/3p4/3N4/K7", "d3", true, true},   // stuck
        {"4k3/8/8/8/8/3p4/3BN3/K7", "d3", true, false}, // takes on e2, then e1 is free
        {"4k3/8/8/8/8/3pB3/3BN3/K7", "d3", true, true}, // a white piece beside on e3: that capture is not followed
        {"4k3/8/8/8/8/8/8/K7", "d3", true, false},      // no pawn
        {"4k3/8/8/8/8/8/3N4/K7", "d3", false, true},    // no pawn needed: the way down is shut
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        EXPECT_EQ(tp->TestBlackPawnAdvancePath(Sq(c.square), c.requirePawn), c.expected);
    }
}

TEST(PawnPromotionPredicates, SquareScans) {
    TestPosition tp("4k3/5p2/8/1ppP4/2P5/8/8/K7", 8);
    EXPECT_TRUE(tp->IsBlackPawnPathFreeAndUnattacked(Sq("h1")));  // nothing below the 1st rank
    EXPECT_TRUE(tp->IsBlackPawnPathFreeAndUnattacked(Sq("h4")));
    EXPECT_FALSE(tp->IsBlackPawnPathFreeAndUnattacked(Sq("b3"))); // the white king covers b2 and b1
    EXPECT_FALSE(tp->IsBlackPawnPathFreeAndUnattacked(Sq("c6"))); // c5 is taken

    EXPECT_TRUE(tp->IsLoneWhitePawnBelowSquare(3, 5));  // d5 below d6, nothing beside
    EXPECT_FALSE(tp->IsLoneWhitePawnBelowSquare(2, 4)); // c4 below c5, but a black pawn on b5
    EXPECT_FALSE(tp->IsLoneWhitePawnBelowSquare(4, 5)); // no white pawn on e5
    EXPECT_FALSE(tp->IsLoneWhitePawnBelowSquare(0, 0)); // nothing below the 1st rank

    EXPECT_TRUE(tp->IsBlackPawnInFileBand(2, 4, 3));  // c5
    EXPECT_FALSE(tp->IsBlackPawnInFileBand(3, 0, 4)); // no black pawn on the d- and e-files
    EXPECT_TRUE(tp->IsBlackPawnInFileBand(5, 6, 7));  // f7
    EXPECT_FALSE(tp->IsBlackPawnInFileBand(0, 5, 2)); // b5 and c5 lie below the band

    EXPECT_TRUE(tp->IsWhitePawnInRectangle(2, 3, 2, 3));
    EXPECT_TRUE(tp->IsWhitePawnInRectangle(-1, 0, 8, 7)); // clipped to the board
    EXPECT_FALSE(tp->IsWhitePawnInRectangle(4, 0, 7, 7));
    TestPosition none("4k3/8/8/8/8/8/8/K7", 8);
    EXPECT_FALSE(none->IsWhitePawnInRectangle(0, 0, 7, 7));
}

TEST(PawnPromotionPredicates, WeakBlockingBlackPawns) {
    const struct {
        const char* fen;
        int count;
        const char* first;
    } cases[] = {
        {"4k3/8/8/3p4/3P4/8/8/K7", 1, "d5"},
        {"4k3/8/8/3p4/8/3P4/8/K7", 1, "d5"}, // the white pawn two squares below
        {"4k3/8/4p3/3p4/3P4/8/8/K7", 0, nullptr}, // e6 guards d5
        {"4k3/2p5/8/3p4/3P4/8/8/K7", 0, nullptr}, // c7 would stop the white pawn
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        TSquareList list;
        list.m_nCount = 7; // emptied first
        tp->CollectWeakBlockingBlackPawns(list);
        ASSERT_EQ(list.m_nCount, c.count);
        if (c.count) {
            EXPECT_EQ(list.m_aSquares[0], Sq(c.first));
        }
        ExpectUnchanged(before, *tp);
    }
}

TEST(PawnPromotionPredicates, PromotionGuardsAndStoppers) {
    {
        TestPosition tp("r7/3P4/8/8/8/8/8/K6k", 8);
        EXPECT_EQ(tp->FindLoneGuardOfPromotionSquare(), Sq("a8"));
        TestPosition unguarded("8/3P4/8/8/8/8/8/K6k", 8);
        EXPECT_EQ(unguarded->FindLoneGuardOfPromotionSquare(), kNoSquare);
        TestPosition defended("r7/1b1P4/8/8/8/8/8/K6k", 8); // b7 guards the rook
        EXPECT_EQ(defended->FindLoneGuardOfPromotionSquare(), kNoSquare);
    }
    const struct {
        const char* fen;
        const char* piece;
        bool takes;
        bool stops;
    } cases[] = {
        {"8/3Pk3/8/8/8/8/8/K7", "e7", true, false},      // the king takes d7
        {"8/3Pk3/8/8/8/8/8/K2R4", "e7", false, false},   // d7 guarded
        {"8/3P4/8/8/8/8/K7/3r3k", "d1", true, false},    // the rook takes along the file; it already covers d8
        {"7k/2P5/8/8/8/2r5/8/B5K1", "c3", false, false}, // pinned on the long diagonal
        {"7k/3P4/8/8/8/8/6K1/r7", "a1", false, true},    // Ra8 or Rd1 then covers d8
        {"7k/3P4/8/8/8/8/6K1/n7", "a1", false, false},   // the knight is too far
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackPieceTakeSeventhRankPawn(Sq(c.piece)), c.takes);
        EXPECT_EQ(tp->CanBlackPieceStopPromotion(Sq(c.piece)), c.stops);
        ExpectUnchanged(before, *tp);
    }
}

} // namespace
