// Legal-move existence for either side and White's lasting captures: named
// positions, each asked once with the position checked unchanged afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Passed as the second argument of TestPosition. SideToMoveHasALegalMove also compares a row's
// plies with this exact value, so a row holding any other number is handled as Black's move.
constexpr int kWhiteToMove = 3;
constexpr int kBlackToMove = 2;

// One row type serves all three tables, which is why the trailing pointers default to null.
// RunSquareCases hands square to Sq without a null check, so its rows must name one, while
// side-to-move rows put nullptr there to reach lastFrom. Only lastFrom is tested before use, so
// lastFrom and lastTo must be given together.
struct Case {
    const char* label;
    const char* fen;
    bool expected;
    const char* square = nullptr;   // the square White takes on
    const char* lastFrom = nullptr; // the last move, when it matters
    const char* lastTo = nullptr;
};

// White to move: each case's answer for its square, the position left as it was.
template <size_t N> void RunSquareCases(const Case (&cases)[N], bool (TChessboard::*test)(int8_t, int8_t)) {
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        // The last move decides whether en passant exists: for the same placement, taking on d5 is
        // expected to succeed after d7-d5 and to fail when no last move is given.
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        // Copied only after SetLastMove, so that the set-up itself does not count as a change.
        const TChessboard before = *tp;
        const uint8_t s = Sq(c.square);
        // The square is split into zero-based file and rank, so "e5" is asked as (4, 4).
        EXPECT_EQ(c.expected, ((*tp).*test)(int8_t(FileOf(s)), int8_t(RankOf(s))));
        // The whole object is compared, not just the squares, so a method that tries moves on the
        // board must restore all the other fields too.
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << "position changed";
    }
}

// Both sides: positions with moves but no check, stalemates, mates, pins
// along and across the pin line, answers to a check and en passant. Every
// expectation is checked against the brute-force move generator as well.
TEST(BlackMobility, SideToMoveHasALegalMove) {
    struct SideCase {
        Case c;
        int plies;
    };
    const SideCase cases[] = {
        {{"black: king moves, none of them checks", "k7/p7/8/8/8/8/8/7K", true}, kBlackToMove},
        {{"black: stalemate", "k7/8/1Q6/8/8/8/8/7K", false}, kBlackToMove},
        {{"black: mate", "k7/1Q6/1K6/8/8/8/8/8", false}, kBlackToMove},
        {{"black: the pinned rook moves along the pin", "k7/r1K5/8/8/8/8/8/Q7", true}, kBlackToMove},
        {{"black: the pinned knight cannot move", "k7/n1K5/8/8/8/8/8/Q7", false}, kBlackToMove},
        {{"black: only en passant", "k1N5/2K5/8/8/2pP4/2P5/8/8", true, nullptr, "d2", "d4"}, kBlackToMove},
        {{"black: no double step, no en passant", "k1N5/2K5/8/8/2pP4/2P5/8/8", false}, kBlackToMove},
        {{"black in check: the knight interposes", "k6R/pp6/4n3/8/8/8/8/7K", true}, kBlackToMove},
        {{"black in check: back-rank mate", "k6R/pp6/8/8/8/8/8/7K", false}, kBlackToMove},
        {{"white: king and pawn moves, none of them checks", "k7/8/8/8/8/8/P7/7K", true}, kWhiteToMove},
        {{"white: stalemate", "8/8/8/8/8/1q6/8/K6k", false}, kWhiteToMove},
        {{"white: mate", "8/8/8/8/8/2k5/1q6/K7", false}, kWhiteToMove},
        {{"white: the pinned rook moves along the pin", "q7/8/8/8/8/8/R1k5/K7", true}, kWhiteToMove},
        {{"white: the pinned knight cannot move", "q7/8/8/8/8/8/N1k5/K7", false}, kWhiteToMove},
        {{"white in check: the knight interposes", "7k/8/8/8/8/4N3/PP6/K6r", true}, kWhiteToMove},
        {{"white in check: back-rank mate", "7k/8/8/8/8/8/PP6/K6r", false}, kWhiteToMove},
    };
    for (const SideCase& sc : cases) {
        const Case& c = sc.c;
        SCOPED_TRACE(c.label);
        brute_force::Position bf = brute_force::ParsePlacement(c.fen);
        bf.whiteToMove = sc.plies == kWhiteToMove;
        // The generator wants the square the pawn passed over, which is the midpoint of its double
        // step: d2 is 11 and d4 is 27, giving 19, d3. This holds only for a two-rank step on one
        // file.
        if (c.lastFrom) bf.epTarget = uint8_t((Sq(c.lastFrom) + Sq(c.lastTo)) / 2);
        // A wrong expectation stops the test here, before the board is asked, so a bad row is not
        // mistaken for a failure of CanWhiteMove or CanBlackMove.
        ASSERT_EQ(c.expected, !brute_force::LegalMoves(bf).empty()) << "the table is wrong";

        TestPosition tp(c.fen, sc.plies);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        const TChessboard before = *tp;
        EXPECT_EQ(c.expected, sc.plies == kWhiteToMove ? tp->CanWhiteMove() : tp->CanBlackMove());
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << "position changed";
    }
}

TEST(BlackMobility, WhiteWinsThePieceOnSquare) {
    // True needs a legal capture that Black cannot legally answer by taking back. With rooks on a5
    // and e1, one takes e5 and the other keeps the king off it. In the discovered check row, Nxe6
    // opens the line from a1 to h8, so the f7 pawn may not recapture. For en passant the square
    // named is the pawn's, d5, but the guard that matters is on the landing square, d6.
    const Case cases[] = {
        {"guarded only by its king, two white attackers", "8/8/4k3/R3n3/8/8/8/4R2K", true, "e5"},
        {"guarded only by its king, one attacker", "8/8/4k3/4n3/8/8/8/4R2K", false, "e5"},
        {"one attacker with a rook behind it", "8/8/4k3/4n3/8/8/4R3/4R2K", true, "e5"},
        {"guarded by a pawn", "k7/8/3p4/4n3/8/8/8/4R2K", false, "e5"},
        {"guarded by a pawn, the capture discovers check", "7k/5p2/4r3/8/3N4/8/8/B6K", true, "e6"},
        {"guarded by a pawn, nothing behind the knight", "7k/5p2/4r3/8/3N4/8/8/7K", false, "e6"},
        {"in check from elsewhere", "4r2k/8/8/8/n7/8/8/R3K3", false, "a4"},
        {"not in check: the loose knight falls", "7k/8/8/8/n7/8/8/R3K3", true, "a4"},
        {"the checker itself is taken", "7k/8/8/8/R3r3/8/8/4K3", true, "e4"},
        {"the king takes a loose piece", "7k/8/8/8/8/8/4n3/4K3", true, "e2"},
        {"the king may not take a guarded piece", "7k/8/8/7b/8/8/4n3/4K3", false, "e2"},
        {"a pinned rook may not take", "k3r3/8/8/8/8/8/n3R3/4K3", false, "a2"},
        {"en passant wins the pawn", "k7/8/8/3pP3/8/8/8/7K", true, "d5", "d7", "d5"},
        {"en passant, the landing square guarded", "k7/2p5/8/3pP3/8/8/8/7K", false, "d5", "d7", "d5"},
        {"no double step, no en passant", "k7/8/8/3pP3/8/8/8/7K", false, "d5"},
        {"en passant, the king takes back", "8/4k3/8/3pP3/8/8/8/7K", false, "d5", "d7", "d5"},
        {"en passant, the landing square still covered", "8/4k3/8/3pP3/2N5/8/8/7K", true, "d5", "d7", "d5"},
        {"en passant would bare the own king", "k7/8/8/K2pP2r/8/8/8/8", false, "d5", "d7", "d5"},
    };
    RunSquareCases(cases, &TChessboard::CanWhiteReachSquareLegally);
}

TEST(BlackMobility, WhiteMovesOntoSquare) {
    // Here a recapture does not matter: the rook taking on e5 with a pawn on d6 counts, though the
    // same placement is false in the table above. En passant is asked by its landing square, d6,
    // not by the pawn's square. Pins and checks still rule moves out.
    const Case cases[] = {
        {"a pawn steps onto the empty square", "k7/8/8/8/8/8/4P3/7K", true, "e3"},
        {"a pawn's capture square is no move onto an empty square", "k7/8/8/8/8/8/4P3/7K", false, "d3"},
        {"a guarded black piece can still be taken", "k7/8/3p4/4n3/8/8/8/4R2K", true, "e5"},
        {"a pinned rook may not leave the pin line", "k3r3/8/8/8/8/8/4R3/4K3", false, "a2"},
        {"a white piece stands there", "k7/8/8/8/8/8/4P3/4K2R", false, "e2"},
        {"in check: the interposition counts", "4r2k/8/8/8/R7/8/8/4K3", true, "e4"},
        {"in check: a move that leaves the check does not", "4r2k/8/8/8/R7/8/8/4K3", false, "a5"},
        {"en passant lands on the empty square", "k7/8/8/3pP3/8/8/8/7K", true, "d6", "d7", "d5"},
    };
    RunSquareCases(cases, &TChessboard::CanWhiteReachSquare);
}

} // namespace
