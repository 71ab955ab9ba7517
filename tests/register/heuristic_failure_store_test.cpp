// A short mate test that fails only because an active special heuristic
// refused the mating moves must not leave an exact "no mate" behind: the
// plain search that follows the relaxation would read it and miss the mate.
#include <gtest/gtest.h>

#include "board/chessboard.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

struct TCase {
    const char* fen;
    int moves;         // the real mate length
    const char* piece; // the white king, whose step the mate needs
};

// Holds the white king on its square the way the single-queen pattern holds
// its fixed squares: White's make-move refuses every king move from there.
void HoldPiece(TChessboard& b, const char* square) {
    b.m_nSpecialHeuristics = SH_SINGLEQUEENMATE;
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    b.m_pContext->m_aSingleQueenFixedSquares.Clear();
    b.m_pContext->m_aSingleQueenFixedSquares.Insert(Sq(square));
}

void ReleasePiece(TChessboard& b) {
    b.m_nSpecialHeuristics = 0;
    b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
    b.m_pContext->m_aSingleQueenFixedSquares.Clear();
}

bool AskTest(TChessboard& b, int moves) { return moves == 2 ? b.IsMateInTwo() : b.IsMateInThree(); }

} // namespace

TEST(HeuristicFailureStore, HeuristicDefeatIsNotStoredAsExactNoMate) {
    const TCase cases[] = {
        {"7k/1p6/5K2/8/8/8/8/1R6", 2, "f6"}, // 1.Kf7 and 2.Rh1 mate
        {"7k/1p6/5K2/8/8/8/8/1R6", 3, "f6"}, // the same asked as a mate in three
    };
    for (const auto& c : cases) {
        const int plies = 2 * c.moves - 1;
        ASSERT_TRUE(brute_force::MatesWithin(c.fen, c.moves)) << c.fen << ": the mate is real";
        RegisteredPosition p(c.fen, plies, 13);
        HoldPiece(*p, c.piece);
        EXPECT_FALSE(AskTest(*p, c.moves)) << c.fen << ": the held king cannot step";
        EXPECT_EQ(p.Lookup(uint16_t(plies)), 254) << c.fen << ": nothing exact was stored";

        ReleasePiece(*p);
        EXPECT_TRUE(AskTest(*p, c.moves)) << c.fen << ": the plain test finds the mate after the defeat";
        EXPECT_EQ(p.Lookup(uint16_t(plies)), 1) << c.fen;
    }
}

TEST(HeuristicFailureStore, PlainFailureIsStillStoredExact) {
    // Kings and a lone knight: no mate with or without heuristics, and the
    // plain verdict keeps its place in the exact table.
    RegisteredPosition p("7k/8/8/8/8/8/8/K5N1", 3, 13);
    EXPECT_FALSE(p->IsMateInTwo());
    EXPECT_EQ(p.Lookup(3), 0);
}

TEST(HeuristicFailureStore, HeuristicFailureGoesToItsSubRegister) {
    RegisteredPosition p("7k/1p6/5K2/8/8/8/8/1R6", 3, 13);
    HoldPiece(*p, "f6");
    EXPECT_FALSE(p->IsMateInTwo());
    const uint8_t doubtful =
        p.Register().Lookup(3, *p, p->m_nSpecialHeuristics, p->m_nHeuristicStateWord);
    EXPECT_TRUE(doubtful == 255 || doubtful == 254) << int(doubtful) << ": a doubtful no mate or nothing";
    EXPECT_NE(doubtful, 0) << "never an exact no mate";
}

// The other way round: under the pawn-blocking heuristic Black's pawn moves
// are refused at the blocking ply, so Ng6+ looks like mate though hxg6
// holds. The test may say so inside the restricted pass, but no exact mate
// may be stored for the plain search to read; without the heuristic the
// same test fails and stores its exact "no mate".
TEST(HeuristicFailureStore, MateThatRestsOnRefusedPawnMovesIsNotStoredExact) {
    const char* fen = "3n2rk/6pp/8/4N3/8/8/8/K7";
    ASSERT_FALSE(brute_force::MatesWithin(fen, 2)) << "hxg6 holds";
    {
        RegisteredPosition p(fen, 3, 13);
        p->m_nSpecialHeuristics = SH_USEBLOCKBLACKPAWNSLEVEL;
        p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
        p->m_pContext->m_shBlockBlackPawnsPly = 2;
        EXPECT_TRUE(p->IsMateInTwo()) << "the blocked pawn cannot take";
        EXPECT_EQ(p.Lookup(3), 254) << "nothing exact was stored";
        // The plain search that follows on the same register finds no mate.
        p->m_nSpecialHeuristics = 0;
        p->m_nHeuristicStateWord = p->ComputeHeuristicStateWord();
        p->m_pContext->m_shBlockBlackPawnsPly = 0;
        EXPECT_EQ((p->FindMateWhite<0, 0>(true)), 0);
    }
    RegisteredPosition p(fen, 3, 13);
    EXPECT_FALSE(p->IsMateInTwo());
    EXPECT_EQ(p.Lookup(3), 0);
}
