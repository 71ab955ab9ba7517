// Predicates of the start-position analysis in the position core.
#include <gtest/gtest.h>

#include <cstring>

#include "board/set_up_predicates.h"
#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

// In the corner all three neighbours must hold own pieces: with b2 empty the same king on a1 no
// longer counts as surrounded. In the centre four own neighbours of the eight around e5 are not
// enough.
TEST(AnalysisPredicates, BlackKingCover) {
    const struct {
        const char* fen;
        bool surrounded;
    } cases[] = {
        {"7k/6p1/8/8/8/8/8/K7", false},
        {"8/8/3ppp2/3pk3/8/8/8/K7", false},
        {"8/8/8/8/8/8/pp6/kb5K", true}, // a1 with a2, b1, b2
        {"8/8/8/8/8/8/p7/kb5K", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->IsBlackKingSurroundedByOwnPieces(), c.surrounded) << c.fen;
    }
}

// Squares are passed as file and rank counted from 0, so (4, 3) is e4. The result is the capturing
// pawn's square or one of two values outside the board: 64 when both d3 and f3 can take, 255 when
// no pawn can.
TEST(AnalysisPredicates, PawnAndBishopCapturers) {
    TestPosition both("4k3/8/8/8/8/3P1P2/8/4K3", 1);
    EXPECT_EQ(both->FindWhitePawnCapturerOfSquare(4, 3), 64);
    EXPECT_EQ(both->FindWhitePawnCapturerOfSquare(4, 1), 255) << "a square on the 2nd rank";
    TestPosition one("4k3/8/8/8/8/3P4/8/4K3", 1);
    EXPECT_EQ(one->FindWhitePawnCapturerOfSquare(4, 3), Sq("d3"));
    TestPosition pinned("4k3/8/8/8/8/K2P3r/8/8", 1);
    EXPECT_EQ(pinned->FindWhitePawnCapturerOfSquare(4, 3), 255) << "the pawn is pinned on its rank";

    // From b2 the bishop runs over c3 and d4 to e5, which is (4, 4), while e4 is off its
    // diagonals. On a2-b2-h2 the rook pins it against its king, so the same diagonal no longer
    // counts.
    TestPosition bishop("4k3/8/8/8/8/8/1B6/4K3", 1);
    EXPECT_TRUE(bishop->IsSquareAttackedByFreeWhiteBishop(4, 4));
    EXPECT_FALSE(bishop->IsSquareAttackedByFreeWhiteBishop(4, 3));
    TestPosition pinnedBishop("4k3/8/8/8/8/8/KB5r/8", 1);
    EXPECT_FALSE(pinnedBishop->IsSquareAttackedByFreeWhiteBishop(4, 4));
}

TEST(AnalysisPredicates, LinesAndQueen) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 1);
    // The question is about a piece that is not on the board, so the byte comparison below checks
    // that asking it leaves the position as it was.
    const TChessboard before = *tp;
    EXPECT_FALSE(tp->IsLineFreeWithPieceOnSquare(0, 0, 0, 7, BP, Sq("a4")));
    EXPECT_TRUE(tp->IsLineFreeWithPieceOnSquare(0, 0, 0, 7, BP, Sq("b4")));
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));

    TestPosition boxed("qn6/pp6/8/8/8/8/8/4K2k", 1);
    EXPECT_TRUE(boxed->IsBlackQueenNearlyImmobile(Sq("a8")));
    EXPECT_FALSE(boxed->IsBlackQueenNearlyImmobile(Sq("b8"))) << "not a queen";
    TestPosition free("q7/8/8/8/8/8/8/4K2k", 1);
    EXPECT_FALSE(free->IsBlackQueenNearlyImmobile(Sq("a8")));

    // The target (3, 4) is d5. The a1 rook gets there over a5 or d1 and the h1 rook over h5, so
    // one turn at a corner counts as reaching. In the third position the queen on h1 is the second
    // heavy piece and sees d5 along the diagonal.
    TestPosition two("4k3/8/8/8/8/8/8/R3K2R", 1);
    EXPECT_TRUE(two->CanTwoWhiteHeavyPiecesReachSquare(3, 4)) << "both rooks by a corner";
    TestPosition single("4k3/8/8/8/8/8/8/R3K3", 1);
    EXPECT_FALSE(single->CanTwoWhiteHeavyPiecesReachSquare(3, 4));
    TestPosition queen("4k3/8/8/8/8/8/8/R3K2Q", 1);
    EXPECT_TRUE(queen->CanTwoWhiteHeavyPiecesReachSquare(3, 4));

    TestPosition guarded("8/8/4k3/3P4/2P5/8/8/K7", 2);
    EXPECT_TRUE(guarded->IsGuardedWhitePawnNextToBlackKing());
    TestPosition lone("8/8/4k3/3P4/8/8/8/K7", 2);
    EXPECT_FALSE(lone->IsGuardedWhitePawnNextToBlackKing());
}

TEST(AnalysisPredicates, KeyWhiteFigure) {
    TestPosition queen("R1n1k3/8/8/8/8/8/8/4K2Q", 1);
    EXPECT_FALSE(queen->ChooseKeyWhiteFigure()) << "a white queen and no advanced black pawn";
    EXPECT_FALSE(queen->HasSpecialHeuristic(SH_KEYWHITEFIGURE));
    // Two rooks: the squares beside the blocker line can be reached by both.
    TestPosition twoRooks("R1b1k3/8/8/8/8/8/8/4K2R", 1);
    // The first square is the candidate rook, the second the black piece that shuts it off from
    // the king on e8.
    EXPECT_FALSE(twoRooks->TestKeyWhiteFigureCandidate(Sq("a8"), Sq("c8")));
}

// A black queen on the watch list does not count against the key figure:
// the list followed with the position is the position's, else the context's.
TEST(AnalysisPredicates, KeyWhiteFigureSkipsAWatchedQueen) {
    const char* const kFen = "R1b1k2q/8/8/8/8/8/8/4K3";
    for (int follow = 0; follow <= 1; ++follow) {
        for (int onPosition = 0; onPosition <= 1; ++onPosition) {
            TestPosition tp(kFen, 1);
            TSearchContext& ctx = *tp->m_pContext;
            ctx.m_nWatchedFigureCount = 1;
            ctx.m_bFollowWatchedFigures = uint8_t(follow);
            (onPosition ? tp->m_aWatchedFigures : ctx.m_aWatchedFigureSquares)[0] = Sq("h8");
            // Just one of the two lists names h8 in each round. With the flag at 1 the position's
            // list is read, with 0 the context's, so the queen is passed over only in the two
            // rounds where flag and filled list agree.
            const bool watched = follow == onPosition;
            // The same position without the queen gives the answer to expect once she is passed
            // over. If it were false, all four rounds would expect false and prove nothing, hence
            // the check on it below.
            TestPosition bare("R1b1k3/8/8/8/8/8/8/4K3", 1);
            const bool free = bare->ChooseKeyWhiteFigure();
            EXPECT_EQ(tp->ChooseKeyWhiteFigure(), watched && free) << follow << onPosition;
            EXPECT_TRUE(free);
        }
    }
}

// The limit depends on where the king stands: none in the corner, one on the edge, three in the
// centre, each tried at the limit and one above it. This is not the opposite of being surrounded:
// the king on h8 with a pawn on g7 is neither.
TEST(AnalysisPredicates, FewOwnNeighboursOfTheBlackKingBySquare) {
    const struct {
        const char* fen;
        bool few;
    } cases[] = {
        {"7k/6p1/8/8/8/8/8/K7", false},      // corner, one neighbour
        {"7k/8/8/8/8/8/8/K7", true},         // corner, none
        {"4k3/3p4/8/8/8/8/8/K7", true},      // edge, one
        {"3nkn2/8/8/8/8/8/8/K7", false},     // edge, two
        {"8/8/3ppp2/4k3/8/8/8/K7", true},    // centre, three
        {"8/8/3ppp2/3pk3/8/8/8/K7", false},  // centre, four
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(set_up::HasBlackKingFewOwnNeighbours(*tp), c.few) << c.fen;
    }
}

TEST(AnalysisPredicates, StepsAndLastMovedPiece) {
    TestPosition rook("r3k3/8/8/7R/8/8/8/4K3", 2);
    EXPECT_FALSE(rook->CanBlackPieceStepSafely(Sq("a8"), Sq("a5"))) << "the white rook takes, nothing retakes";
    EXPECT_TRUE(rook->CanBlackPieceStepSafely(Sq("a8"), Sq("a6")));
    TestPosition pinned("4k3/4r3/8/8/8/8/8/4RK2", 2);
    EXPECT_FALSE(pinned->CanBlackPieceStepSafely(Sq("e7"), Sq("d7"))) << "pinned on the file";

    // This position and the next are the same; they differ only in the captured piece noted with
    // the last move, so the refusal here comes from that note and not from the board.
    TestPosition captured("4k3/2n5/8/3R4/8/8/8/4K3", 2);
    captured.SetLastMove("d1", "d5", BP);
    EXPECT_FALSE(captured->CanBlackWinLastMovedPiece()) << "the move took a piece";
    TestPosition hanging("4k3/2n5/8/3R4/8/8/8/4K3", 2);
    hanging.SetLastMove("d1", "d5");
    EXPECT_TRUE(hanging->CanBlackWinLastMovedPiece()) << "the knight takes the undefended rook";
    TestPosition defended("4k3/2n5/8/3R4/8/8/8/3RK3", 2);
    // The move is noted as coming from d2 because d1 holds the rook that defends d5.
    defended.SetLastMove("d2", "d5");
    EXPECT_FALSE(defended->CanBlackWinLastMovedPiece()) << "one attacker against a defended rook";
}

// The rook on h1 guards b1, where the pawn on b2 would promote. From h5 it neither covers b1 nor
// gives check; from e1 it still covers b1 along the rank.
TEST(AnalysisPredicates, PromotionGuard) {
    TestPosition tp("4k3/8/8/8/8/6K1/1p6/7R", 1);
    const TChessboard before = *tp;
    EXPECT_FALSE(tp->DoesMoveKeepPromotionGuard(Sq("h1"), Sq("h5")));
    EXPECT_TRUE(tp->DoesMoveKeepPromotionGuard(Sq("h1"), Sq("e1")));
    EXPECT_TRUE(tp->DoesMoveKeepPromotionGuard(Sq("h1"), Sq("h8"))) << "the rook leaves with check";
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
}

// The bishop on c8 has two first steps, b7 and d7. Own pawns on both shut it in, and without the
// one on d7 it has a step again.
TEST(AnalysisPredicates, BishopWithoutDiagonalStep) {
    TSquareList record{};
    uint8_t out = 0;
    TestPosition walled("2b1k3/1p1p4/8/8/8/8/8/4K3", 2);
    EXPECT_TRUE(walled->IsBlackBishopWithoutDiagonalStep(2, 7, out, record, 0, 0, 0, 0));
    EXPECT_EQ(out, 1);
    TestPosition open("2b1k3/1p6/8/8/8/8/8/4K3", 2);
    EXPECT_FALSE(open->IsBlackBishopWithoutDiagonalStep(2, 7, out, record, 0, 0, 0, 0));
    TestPosition guardedPawn("2b3k1/1p1P4/2P5/8/8/8/8/4K3", 2);
    EXPECT_TRUE(guardedPawn->IsBlackBishopWithoutDiagonalStep(2, 7, out, record, 0, 0, 0, 0))
        << "a white pawn guarded by a pawn is no step";
    EXPECT_FALSE(guardedPawn->IsBlackBishopWithoutDiagonalStep(2, 7, out, record, 0, 1, 0, 0))
        << "with the pawn flag a white pawn is always a step";
}
