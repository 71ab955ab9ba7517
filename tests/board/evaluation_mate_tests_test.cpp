#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

// The trial search answers as a brute-force search does, and as the
// register-backed two-move test, but neither asks nor fills the register.
TEST(HasMateInTwoByTrial, AgreesWithBruteForceAndLeavesTheRegisterAlone) {
    const char* const fens[] = {
        "7k/1p6/6K1/8/8/8/8/1R6",  // 1.Rc1 and 2.Rc8 mate
        "7k/1p6/5K2/8/8/8/8/1R6",  // 1.Kf7 and 2.Rh1 mate
        "k7/8/1K6/8/8/8/8/7R",     // mate at once
        "7k/5K2/8/6P1/8/8/8/8",    // 1.g6 stalemates: no mate
        "7k/8/8/8/8/8/8/K5N1",     // no mate
        "7k/1Q6/8/8/2N5/8/2K5/8",  // 1.Qf7 stalemates; no mate in two
        "7k/5K1p/8/8/8/8/3B4/7r",  // bishop and king against rook and pawn
        "6rk/6pp/8/8/8/8/8/K1N5",  // smothered king, the knight too far
        "6rk/6pp/8/4N3/8/8/8/K7",  // 1.Nf7 mate
    };
    for (const char* fen : fens) {
        const bool expected = brute_force::MatesWithin(fen, 2);
        RegisteredPosition trial(fen, 3);
        const TChessboard before = *trial;
        EXPECT_EQ(trial->HasMateInTwoByTrial(), expected) << fen;
        EXPECT_TRUE(SameBoard(before, *trial)) << fen;
        EXPECT_EQ(trial.Lookup(3), 254) << fen;

        RegisteredPosition registered(fen, 3);
        EXPECT_EQ(registered->IsMateInTwo(), expected) << fen;
    }
}

// The evaluation by material asks the trial search in its four-man classes.
TEST(HasMateInTwoByTrial, EvaluationByMaterialUsesIt) {
    const struct {
        const char* fen;
        int plies;
        int moves; // the mate length that the verdict stands for
    } cases[] = {
        {"7k/5K1p/8/8/8/8/3B4/7r", 3, 2},
        {"7k/5K1p/8/8/8/8/3B4/7r", 7, 2}, // more plies: judged on a three-ply copy
        {"7k/5K1p/8/8/8/8/3B4/7r", 1, 1},
        {"7k/5Kp1/8/8/8/8/3B4/7q", 3, 2},
    };
    for (const auto& c : cases) {
        RegisteredPosition p(c.fen, c.plies);
        const uint8_t verdict = p->EvaluateByMaterial();
        EXPECT_EQ(verdict, brute_force::MatesWithin(c.fen, c.moves) ? 1 : 0) << c.fen << " " << c.plies;
        EXPECT_EQ(p.Lookup(uint16_t(c.plies)), 254) << c.fen << " " << c.plies;
    }
}

TEST(FindBlackPiecePinnedBy, PinsAlongTheLinesOfTheWhitePiece) {
    const struct {
        const char* fen;
        const char* square;
        const char* pinned; // null: none
    } cases[] = {
        {"4k3/8/8/4n3/8/8/8/K3R3", "e1", "e5"},  // knight pinned by the rook
        {"4k3/8/8/4r3/8/8/8/K3R3", "e1", nullptr}, // a rook moves along the file
        {"4k3/8/4p3/4n3/8/8/8/K3R3", "e1", nullptr}, // two pieces between
        {"4k3/4p3/8/8/8/8/8/K3R3", "e1", "e7"},  // a pawn on the king's file counts
        {"4k3/8/8/4N3/8/8/8/K3R3", "e1", nullptr}, // a white piece between
        {"4k3/8/2n5/8/B7/8/8/K7", "a4", "c6"},   // bishop pin on the diagonal
        {"4k3/8/2b5/8/B7/8/8/K7", "a4", nullptr}, // a bishop moves along the diagonal
        {"4k3/8/2r5/8/Q7/8/8/K7", "a4", "c6"},   // the queen pins the rook diagonally
        {"4k3/8/2q5/8/Q7/8/8/K7", "a4", nullptr}, // but not a queen
        {"4k3/8/8/8/8/8/8/K2B4", "d1", nullptr},  // the bishop does not see the king
        {"4k3/8/8/4n3/8/8/8/K3B3", "e1", nullptr}, // a bishop does not pin on a file
        {"k7/1n6/8/8/8/8/8/4K2R", "h1", nullptr}, // rook not on a line with the king
        {"r3k3/8/8/8/8/8/8/4K3", "a8", nullptr},  // a black piece pins nothing
        {"1n2k2R/8/8/8/8/8/8/4K3", "h8", nullptr}, // nothing between: no pin
        {"4k1nR/8/8/8/8/8/8/4K3", "h8", "g8"},  // along the rank
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 2); // Black to move: a check by the piece is allowed
        EXPECT_EQ(tp->FindBlackPiecePinnedBy(Sq(c.square)), c.pinned ? Sq(c.pinned) : 0) << c.fen;
    }
}
