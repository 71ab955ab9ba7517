// White's answers to a black pawn about to promote on e1: which moves are
// listed, with which mark (0 holds, 1 can be undone, 2 only checks), and the
// list sorted by the mark.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

// The listed moves with their marks; checks the order by mark.
std::map<std::string, int> StopsOfE2Pawn(TestPosition& tp) {
    const TChessboard before = *tp;
    TChessMove moves[kMaxMoves];
    const int n = tp->ListWhiteMovesStoppingBlackMove(4, 1, 4, 0, moves);
    EXPECT_TRUE(SameBytes(before, *tp));
    std::map<std::string, int> marks;
    for (int i = 0; i < n; ++i) {
        if (i > 0) {
            EXPECT_LE(moves[i - 1].m_nScore, moves[i].m_nScore);
        }
        marks[MoveText(moves[i])] = moves[i].m_nScore;
    }
    return marks;
}

TEST(WhiteStopLists, PawnAboutToPromote) {
    const struct {
        const char* fen;
        std::map<std::string, int> expected;
    } cases[] = {
        // Two rooks: no careful marks. Blocking on e1, covering it from the
        // e-file or the 1st rank hold; the rook checks only check.
        {"7K/8/8/6k1/R7/2R5/4p3/8",
         {{"a4a1", 0}, {"a4e4", 0}, {"c3c1", 0}, {"c3e3", 0}, {"a4a5", 2}, {"a4g4", 2}, {"c3c5", 2}, {"c3g3", 2}}},
        // One rook, so careful: Rxe2 can be retaken by the king, Ra3+ only
        // checks, Ra1 holds.
        {"7K/8/8/8/8/5k2/R3p3/8", {{"a2a1", 0}, {"a2e2", 1}, {"a2a3", 2}}},
        // The king takes on e2; Kd2, covering e1, steps into the bishop's
        // diagonal and is not listed.
        {"8/8/8/b7/8/3K2k1/4p3/8", {{"d3e2", 0}}},
        // The rook on a1 guards e1 already: only moves that guard it
        // themselves count, not every knight move.
        {"7K/8/2k5/8/7N/8/4p3/R7",
         {{"a1b1", 0}, {"a1c1", 0}, {"a1d1", 0}, {"a1e1", 0}, {"a1f1", 0}, {"a1g1", 0}, {"a1h1", 0}, {"h4f3", 0},
          {"h4g2", 0}, {"a1a6", 2}}},
        // The twin with the knight on c1: each of its moves opens the
        // rook's guard of e1.
        {"7K/8/2k5/8/8/8/4p3/R1N5", {{"c1a2", 0}, {"c1b3", 0}, {"c1d3", 0}, {"c1e2", 0}, {"a1a6", 2}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 5);
        EXPECT_EQ(StopsOfE2Pawn(tp), c.expected);
    }
}

TEST(WhiteStopLists, LegalityClasses) {
    // White: Ke1, Rh1, Bd2 pinned by the a5 bishop, pawn e5 beside a pawn
    // that has just stepped d7-d5.
    TestPosition tp("4k3/8/8/b2pP3/8/8/3B4/4K2R", 3);
    tp.SetLastMove("d7", "d5");
    const struct {
        const char* from;
        const char* to;
        int legality;
    } cases[] = {
        {"d2", "e3", 0},   // leaves the pin line
        {"d2", "c3", 1},   // stays on it
        {"d2", "a5", 1},   // takes the pinner
        {"e1", "f2", 1},   // king step onto a free square
        {"e1", "d1", 1},
        {"e1", "g1", 255}, // castling
        {"e5", "d6", 255}, // en passant
        {"h1", "h7", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(tp->ClassifyWhiteMoveLegality(Mv(c.from, c.to)), c.legality) << c.from << c.to;
    }
    TestPosition attacked("4k3/8/8/8/8/8/6n1/4K3", 3);
    EXPECT_EQ(attacked->ClassifyWhiteMoveLegality(Mv("e1", "e2")), 1);
    EXPECT_EQ(attacked->ClassifyWhiteMoveLegality(Mv("e1", "f1")), 1);
    EXPECT_EQ(attacked->ClassifyWhiteMoveLegality(Mv("e1", "d2")), 1);
    EXPECT_EQ(attacked->ClassifyWhiteMoveLegality(Mv("e1", "f2")), 1);
    TestPosition knight("4k3/8/8/8/8/5n2/8/4K3", 3);
    EXPECT_EQ(knight->ClassifyWhiteMoveLegality(Mv("e1", "d2")), 0);
    EXPECT_EQ(knight->ClassifyWhiteMoveLegality(Mv("e1", "f1")), 1);
}

TEST(WhiteStopLists, CanBlackTakeMovedPiece) {
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        bool takes;
    } cases[] = {
        // The rook lands next to the king with nothing else guarding it.
        {"8/8/8/8/8/5k2/R3p3/7K", "a2", "e2", true},
        // A second rook guards the landing square.
        {"8/8/8/8/8/5k2/R3p3/4R2K", "a2", "e2", false},
        // A black knight takes.
        {"8/8/8/2n5/7k/8/R7/7K", "a2", "a4", true},
        // The rook's move uncovers a check by the bishop behind it: Black
        // must answer the check first.
        {"8/8/1n6/4k3/8/2R5/8/B6K", "c3", "c4", false},
        {"8/8/1n6/4k3/8/2R5/8/7K", "c3", "c4", true},
        // A knight jump off the bishop's diagonal uncovers the check too,
        // though it goes the line's way.
        {"7k/8/6p1/8/3N4/8/8/B3K3", "d4", "f5", false},
        // Nothing reaches the landing square.
        {"8/8/8/8/8/7k/R7/7K", "a2", "a4", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackTakeMovedWhitePiece(Mv(c.from, c.to)), c.takes) << c.fen;
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

} // namespace
