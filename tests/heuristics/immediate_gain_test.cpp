// What the side to move wins at once, a black figure's activity after its
// move, and the material without pawns.
#include <gtest/gtest.h>

#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

namespace {

// Packs a move into one word: the from-square in the low byte, the to-square in bits 8 to 15. This
// needs square numbers below 256, or the two would overlap.
uint32_t MoveWord(const char* from, const char* to) { return uint32_t(Sq(from)) | uint32_t(Sq(to)) << 8; }

} // namespace

TEST(ImmediateGain, WhiteToMove) {
    // Gains are in pawn units: queen 9, rook 5, minor piece 3, pawn 1. The rows come in
    // contrasting pairs. With the black king on b7, a8=Q scores 9 when the knight on b6 guards a8
    // and 0 without it. Against the check from d3, Kxd2 also leaves the check and scores 9, while
    // Rxa6 would leave the king attacked and scores 0.
    const struct {
        const char* what;
        const char* fen;
        int gain;
    } cases[] = {
        {"promotion square next to the king, guarded by White", "8/Pk6/1N6/8/8/8/8/6K1", 9},
        {"promotion square held by the king", "8/Pk6/8/8/8/8/8/6K1", 0},
        {"in check by a knight, the king takes the queen", "7k/8/8/8/8/3n4/3q4/4K3", 9},
        {"in check by a knight, the rook may not take the queen", "7k/8/q7/8/8/3n4/8/R3K3", 0},
        {"rook before knight", "7k/8/8/r2R1n2/8/8/8/6K1", 5},
        {"in check, taking the checker on the 8th rank backed by a second pawn", "1r5k/P1Pn4/8/8/8/8/8/1K6", 9},
    };
    for (const auto& c : cases) {
        // The second argument is the number of plies left, and its parity sets the side to move:
        // odd for White, even for Black.
        TestPosition p(c.fen, 9);
        EXPECT_EQ(p->BestImmediateGainValue(), c.gain) << c.what;
    }
}

TEST(ImmediateGain, BlackToMoveMirrorsTheWhiteSide) {
    const struct {
        const char* what;
        const char* fen;
        int gain;
        // Rows that leave this out get nullptr and keep the pawn exactly as the FEN placed it.
        const char* marked = nullptr; // a pawn given the set-up's blocked mark
    } cases[] = {
        {"free promotion", "4k3/8/8/8/8/8/p7/6K1", 9},
        {"a marked pawn does not push", "4k3/8/8/8/8/8/p7/6K1", 0, "a2"},
        {"... but promotes by capture", "4k3/8/8/8/8/8/1p6/2R3K1", 9, "b2"},
        {"promotion square next to the white king", "4k3/8/8/8/8/8/Kp6/8", 0},
        {"... guarded by a black bishop", "4k3/8/8/8/8/3b4/Kp6/8", 9},
        {"promotion by capture", "4k3/8/8/8/8/8/1p6/2R3K1", 9},
        {"a pinned second pawn backs no capture", "8/8/8/8/1B1k4/8/1N1p1p1K/4N1B1", 3},
        {"knight takes a rook", "4k3/8/8/8/8/2n5/8/3RK3", 5},
        {"queen before rook", "7k/8/8/8/8/2n5/4Q3/3RK3", 9},
        {"an unattacked queen does not count", "4k3/8/8/8/8/2n5/8/3RKQ2", 5},
        {"the king takes an unguarded checking queen", "4k3/4Q3/8/8/8/8/8/6K1", 9},
        {"... but not a guarded one", "4k3/4Q3/4K3/8/8/8/8/8", 0},
        {"in check by a rook, the black rook may not take the queen", "r3k3/8/8/8/8/Q7/8/4R2K", 0},
        {"nothing to win", "4k3/8/8/8/8/8/8/3RK3", 0},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 8);
        if (c.marked) {
            // A FEN cannot express the mark, so it is put on after the position is built. The pawn
            // also leaves the PC_BP count, so that board and count agree. On a2 this turns the
            // gain of 9 into 0.
            p->m_aSquares[Sq(c.marked)] = uint8_t(BP | MARK);
            --p->m_aPieceCounts[PC_BP];
        }
        EXPECT_EQ(p->BestImmediateGainValue(), c.gain) << c.what;
    }
}

TEST(ImmediateGain, EnPassantAfterTheDoubleStep) {
    TestPosition white("7k/8/8/3pP3/8/8/8/6K1", 9);
    white.SetLastMove("d7", "d5");
    EXPECT_EQ(white->BestImmediateGainValue(), 1);

    TestPosition black("7k/8/8/8/3Pp3/8/8/6K1", 8);
    // The board alone does not show that the white pawn has just come from d2, so exd3 is not
    // available yet. Once the last move is recorded, the same position yields one pawn.
    EXPECT_EQ(black->BestImmediateGainValue(), 0) << "no double step seen";
    black.SetLastMove("d2", "d4");
    EXPECT_EQ(black->BestImmediateGainValue(), 1);
}

TEST(ImmediateGain, MaterialWithoutPawns) {
    TestPosition start("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 9);
    // 9 for the queen, 2 x 5 for the rooks and 4 x 3 for the minor pieces make 31.
    EXPECT_EQ(start->WhiteMaterialValue(), 31);
    EXPECT_EQ(start->BlackMaterialValue(), 31);
    TestPosition few("4k3/pppp4/8/8/8/8/8/1N2K2R", 9);
    // The rook and the knight give 5 + 3; Black's four pawns below add nothing.
    EXPECT_EQ(few->WhiteMaterialValue(), 8);
    EXPECT_EQ(few->BlackMaterialValue(), 0);
}

TEST(BlackFigureActivity, ByPieceAndCapture) {
    // A rook that took a bishop on d5 may stay on the square a pawn guards
    // and finds the free, unguarded d4.
    constexpr const char* kRook = "7k/8/3p4/2prp3/4P3/8/8/7K";
    TestPosition took(kRook, 9);
    // The third argument names the captured piece. It is the one difference from the next set-up,
    // where the white pawn on e4 guards d5 just the same.
    took.SetLastMove("d1", "d5", WB);
    EXPECT_TRUE(took->TestBlackFigureActivity(MoveWord("d1", "d5")));
    // Without the capture the pawn-guarded square ends the test.
    TestPosition moved(kRook, 9);
    moved.SetLastMove("d1", "d5");
    EXPECT_FALSE(moved->TestBlackFigureActivity(MoveWord("d1", "d5")));
    // The only open line leads back where the rook came from.
    TestPosition back("7k/8/3p4/2prp3/8/8/8/7K", 9);
    back.SetLastMove("d4", "d5");
    EXPECT_FALSE(back->TestBlackFigureActivity(MoveWord("d4", "d5")));
    // Two free lines: already active, not counted.
    TestPosition open("7k/8/8/3r4/8/8/8/7K", 9);
    open.SetLastMove("d8", "d5");
    EXPECT_FALSE(open->TestBlackFigureActivity(MoveWord("d8", "d5")));
    // Knights never count.
    TestPosition knight("7k/8/8/8/4n3/8/8/7K", 9);
    knight.SetLastMove("f6", "e4");
    EXPECT_FALSE(knight->TestBlackFigureActivity(MoveWord("f6", "e4")));
    // The knight in the corner has b6 as its one exit, since its own pawn holds c7. Together with
    // the free knight on e4 this shows that neither high nor low mobility makes a knight count.
    TestPosition boxed("n6k/ppp5/8/8/8/8/8/7K", 9);
    boxed.SetLastMove("b6", "a8");
    EXPECT_FALSE(boxed->TestBlackFigureActivity(MoveWord("b6", "a8")));
}

TEST(BlackFigureActivity, BishopReachesAWhitePieceOfItsValue) {
    // The bishop's one open diagonal from c6 runs over pawn-guarded squares
    // to f3.
    const struct {
        // From c6 the bishop is shut in by its own pawns except towards d5, e4 and f3. The pawn on
        // c4 guards d5 and the one on d3 guards e4, so the piece on f3 decides: a knight matches
        // the bishop's 3 even when guarded, a guarded pawn is worth 1.
        const char* what;
        const char* fen;
        bool active;
    } cases[] = {
        {"an unguarded white knight", "7k/1ppp4/1pb5/1pp5/2P5/3P1N2/8/7K", true},
        {"a white knight the king guards, worth as much as the bishop", "7k/1ppp4/1pb5/1pp5/2P5/3P1N2/6K1/8", true},
        {"a guarded white pawn, worth less", "7k/1ppp4/1pb5/1pp5/2P5/3P1P2/6P1/7K", false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 9);
        p.SetLastMove("a8", "c6");
        EXPECT_EQ(p->TestBlackFigureActivity(MoveWord("a8", "c6")), c.active) << c.what;
    }
}
