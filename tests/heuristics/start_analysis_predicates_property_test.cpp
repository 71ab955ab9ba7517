// Random legal positions (fixed seed): the predicates of the start-position
// analysis leave the 144-byte position as they found it, and a mate in three
// they report is a real one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Calls the predicates on randomly chosen squares and compares the position after each group with
// a single snapshot. The draws come from the generator that also produces the boards, so adding,
// removing or reordering one changes every later position of the run.
void RunAnalysisPredicates(TChessboard& b, std::mt19937& rng) {
    const TChessboard before = b;
// ASSERT_EQ returns from the function at the first difference, which is why the enclosing function
// must be void. Later groups would otherwise be blamed for the same change, as the snapshot is
// never renewed. The do-while makes the macro one statement, usable after an if.
#define CALL(expr)                                                                                                     \
    do {                                                                                                               \
        (void)(expr);                                                                                                  \
        ASSERT_EQ(0, std::memcmp(&before, &b, sizeof(TChessboard))) << #expr;                                          \
    } while (0)
    // The two squares are drawn independently and may be the same.
    const uint8_t s = uint8_t(rng() % 64), t = uint8_t(rng() % 64);
    const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
    TSquareList record{};
    uint8_t out = 0, reach[16];
    // Joining the results with + makes sure that every predicate runs; a logical or would stop at
    // the first true one. On failure the message shows the text of the whole group.
    CALL(b.HasBlackKingFewOwnNeighbours() + b.IsBlackKingSurroundedByOwnPieces() +
         b.IsGuardedWhitePawnNextToBlackKing() + b.HasActiveOfficerGuardedBlackPawn());
    CALL(b.CanTwoWhiteHeavyPiecesReachSquare(f, r) + b.FindWhitePawnCapturerOfSquare(f, r) +
         b.IsSquareAttackedByFreeWhiteBishop(f, r));
    CALL(b.IsLineFreeWithPieceOnSquare(0, 0, 7, 7, 0, t) + b.IsBlackQueenNearlyImmobile(s));
    CALL(b.CanBlackPieceStepSafely(s, t) + b.CanBlackWinLastMovedPiece() + b.DoesMoveKeepPromotionGuard(s, t));
    // The random flag is drawn only when a black bishop stands on s, so the number of draws
    // depends on the position.
    if (b.m_aSquares[s] == BB) CALL(b.IsBlackBishopWithoutDiagonalStep(f, r, out, record, 0, rng() & 1, 0, 0));
    CALL(b.IsQueenAgainstRookPawnsPosition() + b.ComputeKingNearCornerLimit() + b.IsBlackKingHemmedNearEdge());
    CALL(b.HasWhiteQueenOrBishopOnBlackKingDiagonal() + b.IsPinningBlackPieceAgainstKing(s) +
         b.IsWhiteRookReleasingBackRank() + b.CountWhiteAttackedSquaresAround(f, r));
    CALL(b.IsBlackOfficerEnPrise(0) + b.IsBlackOfficerEnPrise(1) + b.DoesWhiteMajorCutOffBlackKing());
    CALL(b.IsFixedBlackSquare(s) + b.IsBlackKingBoxedByFixedSquares() + b.HasBlackHeavyPieceBehindBlockedPawn());
    CALL(b.IsWhiteAttackLight() + b.IsInnerCornerSquareOpen() + b.IsBlackKingShelteredByOwnMen());
    CALL(b.IsFileAttackedByBlackAbove(f, r) + b.FindUnattackedSquareNear(s, t) + b.HasBlackPawnAheadNearFile(f, r));
    CALL(b.WouldExposeBlackKingWithSquareEmptied(f, r, int8_t(FileOf(t)), int8_t(RankOf(t)), uint8_t(rng() % 64)));
    CALL(b.ListWhiteMenInReachOf(s, reach));
    CALL(b.AreAllWhiteKnightsNeededAtBlackKing() + b.ArePawnsFitForOneColorPlay(int(rng() & 1)));
    if (b.m_aSquares[s] == BB) CALL(b.IsBlackBishopOutOfPlay(s));
    if (b.IsWhiteToMove()) {
        CALL(b.HasWhiteSafeCheckOrThreat() + b.IsSweepingRookPosition() + b.CanWhiteKingMarchToBlackKing(0));
        CALL(b.CanReachWhiteKingMarchWithin(1, 0) + b.HasWhitePawnPromotionThreat(s));
        CALL(b.IsBlockedPawnWallPattern() + b.AreBlackPawnPushesCoveredByBishop());
        // These two write the context (and the key figure's heuristic bit) only.
        CALL(b.MarkBlackKingConfinement());
        // Called outside the macro because a positive answer sets a heuristic bit in the position,
        // which the byte comparison would report.
        const bool chosen = b.ChooseKeyWhiteFigure();
        if (chosen) {
            EXPECT_TRUE(b.HasSpecialHeuristic(SH_KEYWHITEFIGURE));
            // Puts back the heuristics alone. Any other byte that was changed still shows up in
            // the comparison below.
            b.m_nSpecialHeuristics = before.m_nSpecialHeuristics;
        }
        // Calls no predicate, only compares. When no figure was chosen nothing has been restored,
        // so the heuristics must be untouched as well.
        CALL(chosen);
    }
#undef CALL
}

TEST(StartAnalysisPredicatesProperty, LeaveThePositionAsFound) {
    std::mt19937 rng(20261218);
    int tried = 0;
    for (int round = 0; round < 1200 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 3 + round % 12);
        // Two rounds in three have White to move, the side for which more predicates run.
        const bool whiteToMove = round % 3 != 0;
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(fen, whiteToMove ? 17 : 16);
        } catch (...) {
            continue;
        }
        ++tried;
        // A failed assertion in the helper returns only from the helper; the loop then ends
        // through HasFailure.
        RunAnalysisPredicates(**tp, rng);
    }
    // More than half of the 1200 rounds must have given a usable position.
    EXPECT_GT(tried, 600);
}

// The mate in three without the far 2nd-rank pawn is checked on the position
// with that pawn taken off.
TEST(StartAnalysisPredicatesProperty, MateWithoutFarPawnIsReal) {
    // The rows cover both answers: without the a2 pawn the first two are mates, by Rd8 and Qd8,
    // while two bare kings can never mate.
    const char* fens[] = {
        "6k1/5ppp/8/8/8/8/p7/3RK3",  // back-rank mate once a2 is gone
        "7k/8/6K1/6Q1/8/8/p7/8",
        "4k3/8/8/8/8/8/p7/4K3",
    };
    for (const char* fen : fens) {
        TestPosition tp(fen, 15);
        const TChessboard before = *tp;
        const bool mate = tp->IsMateInThreeWithoutFarSecondRankPawn();
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << fen;
        std::string without = fen;
        // Cuts the pawn out of the FEN text: the second-rank field "p7" becomes an empty rank "8".
        // The assertion stops a row without that field before replace would throw on npos.
        const size_t at = without.find("/p7/");
        ASSERT_NE(at, std::string::npos);
        without.replace(at, 4, "/8/");
        // The expected value is not written in the table but computed by the brute-force solver on
        // the board without the pawn.
        EXPECT_EQ(mate, brute_force::MatesWithin(without, 3)) << fen;
    }
}

// The pawn goes back and the position is derived again, so the capture counts
// of the line played so far are cleared while the heuristics stay.
TEST(StartAnalysisPredicatesProperty, MateWithoutFarPawnDerivesThePositionAgain) {
    TestPosition tp("6k1/5ppp/8/8/8/8/p7/3RK3", 15);
    // Sets the loss bits by hand; if they were zero beforehand, finding them zero afterwards would
    // prove nothing.
    tp->m_nMoveRestriction |= uint8_t(MR_WHITE_LOSSES | MR_BLACK_LOSSES);
    const TSpecialHeuristics heuristics = tp->m_nSpecialHeuristics;
    EXPECT_TRUE(tp->IsMateInThreeWithoutFarSecondRankPawn());
    EXPECT_EQ(tp->m_nMoveRestriction & (MR_WHITE_LOSSES | MR_BLACK_LOSSES), 0);
    EXPECT_EQ(tp->m_aSquares[Sq("a2")], BP);
    EXPECT_EQ(tp->m_nSpecialHeuristics, heuristics);
}

} // namespace
