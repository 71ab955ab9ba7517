// The pawn race (moves to a promotion Black cannot stop) and the pawn counts.
// Every case also checks that the position is left byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TRaceCase {
    const char* label;
    const char* fen;
    int plies;
    bool captures;
    uint8_t expected;
};

TEST(PawnRace, MovesToForcedPromotion) {
    const TRaceCase cases[] = {
        {"no white pawn", "k7/8/8/8/8/8/8/7K", 3, true, 255},
        {"black to move with no plies left", "k7/8/8/4P3/8/8/8/7K", 0, true, 255},
        {"black mated: no evasion", "k7/1Q6/1K6/8/8/8/4P3/8", 2, true, 1},
        {"free file from the 5th rank", "k7/8/8/4P3/8/8/8/7K", 3, true, 3},
        {"free file from the 6th rank", "k7/8/4P3/8/8/8/8/7K", 3, true, 2},
        {"black passes, then the pawn runs", "k7/8/4P3/8/8/8/8/7K", 4, true, 2},
        {"own knight on the path does not stop it", "k7/4N3/8/4P3/8/8/8/7K", 3, true, 3},
        {"a guarded square on the path stops it", "k7/8/8/4P3/8/8/8/5r1K", 3, true, 255},
        {"a black rook in play stops the path test", "k7/8/8/4P3/8/8/r7/7K", 3, true, 255},
        {"7th-rank pawn wins at once after a slower one", "k7/4P3/8/P7/8/8/8/7K", 3, true, 1},
        {"promotion square guarded by a rook", "k3r3/4P3/8/8/8/8/8/7K", 3, true, 255},
        {"capture onto a free file", "k7/8/3r4/4P3/8/8/8/7K", 3, true, 3},
        {"no capture when not allowed", "k7/8/3r4/4P3/8/8/8/7K", 3, false, 255},
        {"capture of a guarded piece", "k7/8/3r4/2b1P3/8/8/8/7K", 3, true, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        const TChessboard before = *p;
        EXPECT_EQ(p->CountWhiteMovesToForcedPromotion(c.captures), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(PawnRace, AfterKingCaptureAndSeventhRankStops) {
    struct TCase {
        const char* label;
        const char* fen; // White to move
        const char* square;
        uint8_t expected;
    } afterKing[] = {
        {"king takes the lone officer, pawn runs", "k7/8/8/4P3/8/8/6n1/7K", "g2", 3},
        {"two black officers", "k7/8/8/4P3/8/8/6n1/b6K", "g2", 255},
        {"the officer stands elsewhere", "k7/8/8/4P3/8/8/8/n6K", "g2", 255},
        {"the square is guarded", "k7/8/8/4P3/8/8/6n1/4r2K", "g2", 255},
    };
    for (const auto& c : afterKing) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        const TChessboard before = *p;
        EXPECT_EQ(p->CountWhiteMovesToPromotionAfterKingCapture(Sq(c.square)), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
    struct TStop {
        const char* label;
        const char* fen; // Black to move, the pawn has just reached the 7th rank
        const char* pawn;
        bool expected;
    } stops[] = {
        {"promotion square occupied", "k3n3/4P3/8/8/8/8/8/7K", "e7", true},
        {"king next to an unguarded pawn", "8/4P3/5k2/8/8/8/8/7K", "e7", true},
        {"nothing reaches the square", "k7/4P3/8/8/8/8/8/7K", "e7", false},
        {"a rook guards the promotion square", "k6r/4P3/8/8/8/8/8/7K", "e7", true},
    };
    for (const auto& c : stops) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 4);
        const TChessboard before = *p;
        EXPECT_EQ(p->CanBlackStopSeventhRankPawn(Sq(c.pawn)), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

TEST(PawnCounts, AheadNearKingAndDistance) {
    {
        TestPosition p("k7/8/8/3p4/4p3/3p4/4P3/7K", 3);
        EXPECT_EQ(p->CountBlackPawnsAhead(4, 1), 2); // e4 and d5; d3 is beside, not ahead
        EXPECT_TRUE(p->IsWhitePawnObstructedByBlackPawns(4, 1));
        EXPECT_FALSE(p->IsWhitePawnObstructedByBlackPawns(0, 1));
        EXPECT_FALSE(p->IsWhitePawnObstructedByBlackPawns(4, 6));
    }
    {
        // King on the 5th rank, radius 1: ranks 2 to 7 (the 3rd-rank bound drops to the 2nd).
        TestPosition p("8/4P3/8/4k3/7P/8/4P3/K7", 2);
        EXPECT_EQ(p->CountWhitePawnsNearBlackKing(1), 2);
        EXPECT_EQ(p->CountWhitePawnsNearBlackKing(2), 3);
    }
    {
        TestPosition p("8/8/3ppp2/4k3/2p5/8/8/K7", 2);
        EXPECT_EQ(p->CountBlackPawnsNearBlackKing(0), 3);
        EXPECT_EQ(p->CountBlackPawnsNearBlackKing(1), 4);
    }
    struct TDistance {
        const char* fen;
        uint16_t expected;
    } distances[] = {
        {"k7/8/8/8/8/8/8/K7", 0xFFFF},
        {"k7/8/4p3/8/4P3/8/8/K7", 6},
        {"k7/8/4p3/3p4/4P3/8/8/K7", 4},
        {"k7/8/4p3/8/4P3/8/P7/K7", 6},
        {"k7/4P3/8/8/8/8/8/K7", 1},
    };
    for (const auto& c : distances) {
        SCOPED_TRACE(c.fen);
        TestPosition p(c.fen, 3);
        EXPECT_EQ(p->MinWhitePawnPromotionDistance(), c.expected);
    }
}

// Every pawn count sees a pawn the set-up marked as blocked as a black pawn,
// also when the piece counts, which leave a marked pawn out, show none.
TEST(PawnCounts, CountAPawnMarkedAsBlocked) {
    auto markAll = [](TestPosition& p) {
        for (int s = 0; s < 64; ++s)
            if (p->m_aSquares[s] == BP) p->m_aSquares[s] = uint8_t(BP | MARK);
        p->m_aPieceCounts[PC_BP] = 0;
    };
    {
        TestPosition p("8/8/3ppp2/4k3/2p5/8/8/K7", 2);
        markAll(p);
        EXPECT_EQ(p->CountBlackPawnsNearBlackKing(0), 3);
        EXPECT_EQ(p->CountBlackPawnsNearBlackKing(1), 4);
    }
    {
        TestPosition p("k7/8/8/8/8/p7/1pp5/7K", 1);
        markAll(p);
        EXPECT_EQ(p->CountBlackPawnsNearPromotion(false), 2);
        EXPECT_EQ(p->CountBlackPawnsNearPromotion(true), 3);
    }
    {
        TestPosition p("k7/8/8/3p4/4p3/8/4P3/7K", 3);
        markAll(p);
        EXPECT_EQ(p->CountBlackPawnsAhead(4, 1), 2); // e4 ahead, d5 beside
        EXPECT_TRUE(p->IsWhitePawnObstructedByBlackPawns(3, 1));
    }
    {
        TestPosition p("k7/8/4p3/3p4/4P3/8/8/K7", 3);
        markAll(p);
        EXPECT_EQ(p->MinWhitePawnPromotionDistance(), 4);
    }
}

} // namespace
// Under the figure watch a black kind whose pieces are all blocked is out of
// play as if Black had none: the rook walled in on h8 leaves the b-pawn's
// path test to run, the same rook with h7 open does not.
TEST(PawnRace, BlockedRookUnderTheFigureWatchIsOutOfPlay) {
    const struct {
        const char* label;
        const char* fen;
        int plies; // 4: Black passes first and the counts are taken below the root
        bool watch;
        uint8_t expected;
    } cases[] = {
        {"walled-in rook, no watch", "6nr/7p/8/1P6/8/8/8/k6K", 3, false, 255},
        {"walled-in rook, watched, at the root", "6nr/7p/8/1P6/8/8/8/k6K", 3, true, 3},
        {"walled-in rook, watched, below the root", "6nr/7p/8/1P6/8/8/8/k6K", 4, true, 3},
        {"rook free on the h-file, watched", "6nr/8/8/1P6/8/8/8/k6K", 3, true, 255},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, c.plies);
        if (c.watch) {
            TSquareList blocked{};
            const uint8_t n = p->FindBlockedBlackFigures(blocked, 0);
            p->SetDontLetFigureUnblockList(n, blocked.m_aSquares);
        }
        const TChessboard before = *p;
        EXPECT_EQ(p->CountWhiteMovesToForcedPromotion(true), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}
