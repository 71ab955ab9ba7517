// Set-up and filter predicates of the position.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

// Puts set-up predicates of the position to small hand-made boards, mostly through tables that
// pair a FEN with the expected answer. Table rows build their own TestPosition, and a failed row
// prints its FEN while the loop goes on to the next. Where a FEN cannot express a state, such as a
// marked pawn, a stale piece table or a watched figure, the test writes the fields after
// construction and before the call. Fields that describe the same fact then have to be changed
// together.
TEST(SetupPredicates, HasBlackPawnMove) {
    const struct {
        const char* fen;
        bool expected;
        const char* marked = nullptr; // a pawn given the set-up's blocked mark (not in the piece counts)
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K3", false},
        {"4k3/4p3/8/8/8/8/8/4K3", true},
        {"4k3/4p3/4P3/8/8/8/8/4K3", false}, // blocked, nothing to take
        {"4k3/4p3/3NP3/8/8/8/8/4K3", true}, // blocked, but it takes the knight
        {"4k3/8/8/8/8/8/p7/4K3", true},     // the second rank is looked at
        {"4k3/4p3/8/8/8/8/8/4K3", false, "e7"}, // a marked pawn does not push
        {"4k3/4p3/3N4/8/8/8/8/4K3", true, "e7"}, // but it takes
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        if (c.marked) {
            tp->m_aSquares[Sq(c.marked)] = uint8_t(BP | MARK);
            // Keeps the count in step with the mark: the one pawn on e7 leaves a count of 0. The
            // last row still expects true for e7 taking d6, so a zero count alone cannot answer
            // the question.
            --tp->m_aPieceCounts[PC_BP];
        }
        EXPECT_EQ(tp->HasBlackPawnMove(), c.expected) << c.fen;
    }
}

TEST(SetupPredicates, IsStrictlyBetweenCorners) {
    EXPECT_TRUE(IsStrictlyBetweenCorners(3, 3, 5, 5, 1, 1));
    // The corners may come in any orientation: (1,5) and (5,1) span the same square as (5,5) and
    // (1,1), so each axis needs its own lower and upper bound.
    EXPECT_TRUE(IsStrictlyBetweenCorners(3, 3, 1, 5, 5, 1));
    // The border does not count as between: here the first coordinate equals 5, in the next call
    // the second equals 1.
    EXPECT_FALSE(IsStrictlyBetweenCorners(5, 3, 5, 5, 1, 1));
    EXPECT_FALSE(IsStrictlyBetweenCorners(3, 1, 5, 5, 1, 1));
}

TEST(SetupPredicates, AreWhiteKnightsSoleGuardsNearBlackKing) {
    const struct {
        const char* fen;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/K7", true, "no knight"},
        {"4k3/8/8/8/8/8/8/K3N3", false, "a knight more than three squares away"},
        {"4k3/8/4N3/8/8/8/8/K7", true, "on the king's file: d8 is the knight's alone"},
        {"4k3/8/4N3/8/8/8/8/K2R4", true, "d8 shared with the rook, f8 the knight's alone"},
        {"4k3/8/4N3/8/8/8/8/K2R1R2", false, "both guard squares shared"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->AreWhiteKnightsSoleGuardsNearBlackKing(), c.expected) << c.fen << ": " << c.why;
    }
    // Without a valid piece table its knight slot may be stale (here h1):
    // the knight on the board is judged.
    TestPosition stale("4k3/8/4N3/8/8/8/8/K7", 1);
    stale->m_bPieceSquaresValid = 0;
    // h1 lies seven ranks from e8, so judging this slot would give false, as for the distant
    // knight on e1 above. Only the knight really standing on e6 gives true.
    stale->m_aWhitePieceSquares[WPS_KNIGHT1] = Sq("h1");
    EXPECT_TRUE(stale->AreWhiteKnightsSoleGuardsNearBlackKing());
}

TEST(SetupPredicates, CanWhitePieceMoveIgnoringCheck) {
    const struct {
        const char* fen;
        const char* square;
        bool expected;
        const char* why;
    } cases[] = {
        {"4r3/8/8/8/8/8/4R3/4K2k", "e2", true, "pinned on the file, it steps along it"},
        {"7k/8/8/8/8/2b5/3R4/4K3", "d2", false, "pinned on a diagonal: no rook step stays on it"},
        {"4r3/8/8/8/8/8/3PRP2/4K2k", "e2", true, "pinned and hemmed in, the step up stays on the file"},
        {"4k3/8/8/8/8/8/1P6/B3K3", "a1", false, "the bishop's one diagonal step is blocked"},
        {"4k3/4r3/8/8/8/8/4N3/4K3", "e2", false, "a pinned knight"},
        {"4k3/8/8/8/8/8/4N3/4K3", "e2", true, "a free knight"},
        {"8/8/8/8/8/1q6/8/K6k", "a1", false, "every king step is watched"},
        {"4k3/8/8/8/8/8/8/K7", "a1", true, "a free king"},
        {"4k3/8/8/8/8/p7/P7/4K3", "a2", false, "a blocked pawn"},
        {"4k3/8/8/8/8/pn6/P7/4K3", "a2", true, "a blocked pawn that takes"},
        {"4k3/8/8/8/8/8/8/Q3K3", "a1", true, "a queen"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        // The predicate may shift pieces while it tries a move, provided it puts them back. The
        // comparison below covers the 64 squares only, so a change to another field would go
        // unnoticed here.
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhitePieceMoveIgnoringCheck(Sq(c.square)), c.expected) << c.fen << ": " << c.why;
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0) << c.fen;
    }
}

TEST(SetupPredicates, AreLinesToOwnKingAndSquareOpen) {
    TestPosition tp("4k3/8/8/8/8/8/4R3/4K3", 1);
    EXPECT_TRUE(tp->AreLinesToOwnKingAndSquareOpen(Sq("e2"), Sq("e6")));
    // From e2 to h4 is three files and two ranks, which is no line at all, so the answer is false
    // although nothing stands between.
    EXPECT_FALSE(tp->AreLinesToOwnKingAndSquareOpen(Sq("e2"), Sq("h4")));
    TestPosition blocked("4k3/8/8/8/4R3/8/4N3/4K3", 1);
    // The way from e4 to e6 is free, but the knight on e2 cuts the rook off from its king on e1;
    // both lines must be open.
    EXPECT_FALSE(blocked->AreLinesToOwnKingAndSquareOpen(Sq("e4"), Sq("e6")));
    TestPosition black("4k3/8/4r3/8/8/8/8/K7", 1);
    // The king is chosen by the colour of the piece on the first square: e6 sees e8 through e7,
    // while the white king on a1 is on no line with e6.
    EXPECT_TRUE(black->AreLinesToOwnKingAndSquareOpen(Sq("e6"), Sq("a6")));
    EXPECT_FALSE(black->AreLinesToOwnKingAndSquareOpen(Sq("e6"), Sq("a3")));
}

TEST(SetupPredicates, IsOnlyUnwatchedBlackOfficerRookNextToKing) {
    const struct {
        const char* fen;
        bool expected;
    } cases[] = {
        {"4k3/3r4/8/8/8/8/8/4K3", true},
        {"4k3/8/8/8/3r4/8/8/4K3", false},
        {"4k3/3b4/8/8/8/8/8/4K3", false},
        {"4k3/3r4/8/8/8/8/n7/4K3", false}, // two officers, none watched
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->IsOnlyUnwatchedBlackOfficerRookNextToKing(), c.expected) << c.fen;
    }
    // The knight is watched: the rook is the one officer left.
    TestPosition tp("4k3/3r4/8/8/8/8/n7/4K3", 1);
    tp->m_aWatchedFigures[0] = Sq("a2");
    // The squares are held by the position but their count by the search context, so both are set;
    // with a count of 1 just slot 0 is in use.
    tp.m_pContext->m_nWatchedFigureCount = 1;
    EXPECT_TRUE(tp->IsOnlyUnwatchedBlackOfficerRookNextToKing());
}
