// Whether a position may consult the precalculated data (no castling right,
// no open en passant capture, no one-colour play) and the small move filters
// of single special heuristics.
#include <gtest/gtest.h>

#include <vector>

#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Plays the moves one after another from the root; the last position.
const TChessboard* PlayLine(TestPosition& tp, const std::vector<TChessMove>& line) {
    const TChessboard* p = &*tp;
    for (const TChessMove& m : line) {
        // Each ply has its own slot, so earlier positions of the chain stay intact.
        p = tp.Play(*p, m);
        if (!p) return nullptr;
    }
    return p;
}

} // namespace

TEST(FreeOfCastling, RootPositionDependsOnHomeSquaresOnly) {
    struct Case {
        const char* fen;
        bool free;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/R3K2R", false},
        {"4k3/8/8/8/8/8/8/4K2R", false},
        {"r3k3/8/8/8/8/8/8/4K3", false},
        {"4k3/8/8/8/8/8/8/4K3", true},     // kings home, no rook
        {"4k3/8/8/8/8/8/8/R4K1R", true},   // king away from e1
        {"7k/8/8/8/8/8/8/1R2K1R1", true},  // rooks away from the corners
        {"r2k3r/8/8/8/8/8/8/3K4", true},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 3);
        EXPECT_EQ(tp->IsFreeOfCastlingAndEnPassant(), c.free) << c.fen;
    }
}

TEST(FreeOfCastling, KingThatLeftAndCameBackHasNoRight) {
    TestPosition tp("7k/8/8/8/8/8/8/R3K2R", 7);
    const TChessboard* p = PlayLine(tp, {Mv("e1", "f1"), Mv("h8", "g8"), Mv("f1", "e1")});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsFreeOfCastlingAndEnPassant());
    // Black then moves too: the chain still holds the king's return.
    const TChessboard* q = tp.Play(*p, Mv("g8", "g7"));
    ASSERT_NE(q, nullptr);
    EXPECT_TRUE(q->IsFreeOfCastlingAndEnPassant());
}

TEST(FreeOfCastling, QuietMovesKeepTheRight) {
    TestPosition tp("7k/8/8/8/8/8/P7/4K2R", 5);
    const TChessboard* p = PlayLine(tp, {Mv("a2", "a3"), Mv("h8", "g8")});
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->IsFreeOfCastlingAndEnPassant());
}

TEST(FreeOfCastling, RookReplacedOnItsCornerGivesNoRight) {
    // Rh1 is taken on h1 and the other rook comes down to h1.
    TestPosition tp("k7/8/8/8/R7/6n1/8/4K2R", 7);
    const TChessboard* p = PlayLine(tp, {Mv("a4", "h4"), Mv("g3", "h1"), Mv("h4", "h1")});
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_aSquares[Sq("h1")], WR);
    EXPECT_EQ(p->m_aSquares[Sq("e1")], WK);
    EXPECT_TRUE(p->IsFreeOfCastlingAndEnPassant());
}

TEST(FreeOfCastling, BlackKingReturnIsSeenToo) {
    TestPosition tp("r3k3/8/8/8/8/8/8/K7", 6);
    const TChessboard* p = PlayLine(tp, {Mv("e8", "d8"), Mv("a1", "b1"), Mv("d8", "e8")});
    ASSERT_NE(p, nullptr);
    EXPECT_TRUE(p->IsFreeOfCastlingAndEnPassant());
}

TEST(FreeOfCastling, OneColourPlayIsNeverEligible) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 3);
    for (uint8_t mode = 1; mode <= 3; ++mode) {
        tp->m_nMoveRestriction = mode;
        EXPECT_FALSE(tp->IsFreeOfCastlingAndEnPassant()) << int(mode);
    }
    tp->m_nMoveRestriction = MR_WHITE_LOSSES; // capture counters alone do not matter
    EXPECT_TRUE(tp->IsFreeOfCastlingAndEnPassant());
}

TEST(FreeOfEnPassant, DoubleStepNextToAnEnemyPawn) {
    struct Case {
        const char* fen;
        int pliesLeft;
        const char* from;
        const char* to;
        bool free;
    } cases[] = {
        // White to move after a black double step.
        {"4k3/8/8/3pP3/8/8/8/4K3", 1, "d7", "d5", false},
        {"4k3/8/8/3pP3/8/8/8/4K3", 1, "d6", "d5", true},   // single step
        {"4k3/8/8/2Pp4/8/8/8/4K3", 1, "d7", "d5", false},  // capturer on the left
        {"4k3/8/8/3p4/8/4P3/8/4K3", 1, "d7", "d5", true},  // no capturer beside
        {"4k3/8/8/pP6/8/8/8/4K3", 1, "a7", "a5", false},
        {"4k3/8/8/6Pp/8/8/8/4K3", 1, "h7", "h5", false},
        {"4k3/8/P7/7p/8/8/8/4K3", 1, "h7", "h5", true},    // a6 is not beside h5
        {"4k3/8/8/p7/7P/8/8/4K3", 1, "a7", "a5", true},    // h4 is not beside a5
        // The capture would expose the white king: still not eligible.
        {"4k3/8/8/K2pP2r/8/8/8/8", 1, "d7", "d5", false},
        // White in check from a bishop: no en passant possible.
        {"4k3/8/8/3pP3/1b6/8/8/4K3", 1, "d7", "d5", true},
        // White in check from the pawn that just moved.
        {"4k3/8/8/3pP3/4K3/8/8/8", 1, "d7", "d5", false},
        // Black to move after a white double step.
        {"4k3/8/8/8/3pP3/8/8/4K3", 2, "e2", "e4", false},
        {"4k3/8/8/8/4Pp2/8/8/4K3", 2, "e2", "e4", false},
        {"4k3/8/8/8/4P3/8/8/4K3", 2, "e2", "e4", true},
        {"4k3/8/8/8/3pP3/8/8/4K3", 2, "e3", "e4", true},
        {"R6k/8/8/8/3pP3/8/8/4K3", 2, "e2", "e4", true},  // Black in check from the rook
        {"7k/8/8/8/3pP3/8/8/4K2R", 2, "e2", "e4", false}, // a castling right would decide first
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.pliesLeft);
        tp.SetLastMove(c.from, c.to);
        EXPECT_EQ(tp->IsFreeOfCastlingAndEnPassant(), c.free) << c.fen << " " << c.from << c.to;
    }
}

TEST(SeaSnakeFilter, EmptySetAllowsEverythingAndLookupsIgnoreFlags) {
    TestPosition tp("4k3/8/8/8/8/8/4P3/4K3", 1);
    EXPECT_TRUE(tp->IsSeaSnakeMoveAllowed(Mv("e2", "e4")));
    EXPECT_TRUE(tp->IsSeaSnakeMoveAllowed(Mv("e1", "d1")));

    tp.m_problem.m_seaSnakeMoves.insert(Mv("e2", "e4"));
    tp.m_problem.m_seaSnakeMoves.insert(Mv("e7", "e8", PK_KNIGHT));
    TChessMove flagged = Mv("e2", "e4", kCutOffMark | kRootFilterMark);
    flagged.m_nScore = 17;
    EXPECT_TRUE(tp->IsSeaSnakeMoveAllowed(flagged));
    EXPECT_FALSE(tp->IsSeaSnakeMoveAllowed(Mv("e2", "e3")));
    EXPECT_FALSE(tp->IsSeaSnakeMoveAllowed(Mv("e1", "d1")));
    EXPECT_TRUE(tp->IsSeaSnakeMoveAllowed(Mv("e7", "e8", PK_KNIGHT)));
    EXPECT_FALSE(tp->IsSeaSnakeMoveAllowed(Mv("e7", "e8", PK_QUEEN)));
    EXPECT_FALSE(tp->IsSeaSnakeMoveAllowed(Mv("h7", "h8"))); // beyond the last element
}

TEST(SweepingRookFilter, KeepsRookEntriesInOrder) {
    TestPosition tp("4k3/8/8/8/8/8/8/R2QK1NR", 1);
    const uint8_t a1 = Sq("a1"), d1 = Sq("d1"), g1 = Sq("g1"), h1 = Sq("h1");
    uint8_t list[] = {d1, uint8_t(a1 | 64), g1, uint8_t(h1 | 128), uint8_t(d1 | 128)};
    uint8_t count = 5;
    TChessboard::KeepWhiteRookEntries(tp->m_aSquares, list, count);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(list[0], a1 | 64);
    EXPECT_EQ(list[1], h1 | 128);

    uint8_t none[] = {d1, g1, uint8_t(Sq("e1") | 64)};
    count = 3;
    TChessboard::KeepWhiteRookEntries(tp->m_aSquares, none, count);
    EXPECT_EQ(count, 0);
}

TEST(DeepFindForcedMate, NeedsTheHeuristicAndKindFour) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 1);
    tp.m_pContext->m_nFFMKind = 4;
    EXPECT_FALSE(tp->IsDeepFindForcedMateLevel());
    tp->m_nSpecialHeuristics |= SH_FINDFORCEDMATE;
    EXPECT_TRUE(tp->IsDeepFindForcedMateLevel());
    tp.m_pContext->m_nFFMKind = 3;
    EXPECT_FALSE(tp->IsDeepFindForcedMateLevel());
}
