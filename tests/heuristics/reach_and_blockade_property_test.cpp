// Random legal positions (fixed seed): the reach, capture-list, pawn-path,
// blockade and pawn-count predicates leave the 144-byte position as they
// found it, and Black's moves onto a square cover every legal one.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "board/brute_force_oracle.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Each CALL evaluates its expression once and then compares the whole position with the copy taken
// at entry. ASSERT_EQ returns from this function only, so the first difference ends the calls for
// this position, and the HasFailure test in the round loop ends the run. The results themselves
// are thrown away.
void CallEveryPredicate(TChessboard& b, std::mt19937& rng) {
    const TChessboard before = b;
#define CALL(expr)                                                                                                     \
    do {                                                                                                               \
        (void)(expr);                                                                                                  \
        ASSERT_EQ(0, std::memcmp(&before, &b, sizeof(TChessboard))) << #expr;                                          \
    } while (0)
    TChessMove moves[kMaxMoves];
    uint8_t out[2];
    CALL(b.CountWhiteMovesToForcedPromotion(true) + b.CountWhiteMovesToForcedPromotion(false));
    // The bool and count results are joined with + because || would skip the later calls once one
    // returned true. The bytes are compared once per sum, so a failure names the sum and not the
    // single call.
    CALL(b.HasWhiteQueenSafeContactCheck() + b.IsWhiteQueenNearBlackKing() + b.CountWhiteQueensReachingBlackKingZone() +
         b.CountWhiteBishopsReachingBlackKingZone() + b.IsLoneQueenMatePlausible() + b.IsMatingSetupFeasible());
    CALL(b.HasBlackOfficersWithoutFreshPromotion() + b.IsLastMovedPieceBlackPromotedPiece() +
         b.IsMoveBackToPreviousSquare() + b.DoesMoveTouchRootBlackKingSquare());
    if (b.m_aPieceCounts[PC_BR]) CALL(b.TestBlackRookPlacement());
    CALL(b.CanWhiteTakeBlackQueenOnVacatedDiagonal());
    CALL(b.IsWhiteOfficerStoppingGuardedBlackPawn());
    if (!b.IsWhiteToMove()) CALL(b.ShouldExtendKeySquareSearch());
    CALL(b.MinWhitePawnPromotionDistance() + b.CountBlackPawnsNearBlackKing(uint8_t(rng() % 3)) +
         b.CountWhitePawnsNearBlackKing(uint8_t(rng() % 3)));
    for (uint8_t s = 0; s < 64; ++s) {
        // File and rank are zero-based: rank index 5 below is the sixth rank and 6 the seventh.
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        CALL(b.CanBlackKnightReachSquare(f, r) + b.CanBlackBishopReachSquare(f, r) + b.CanBlackRookReachSquare(f, r) +
             b.CanBlackQueenReachSquare(f, r) + b.CanWhiteKnightReachSquare(f, r));
        CALL(b.FindWhiteOfficerAttackingSquare(f, r, out));
        CALL(b.IsSquareOnWhiteRookOrQueenLine(f, r) + b.IsSquareBackedByBlackOfficer(f, r));
        CALL(b.CanBlackPawnAttackSquareNextMove(s));
        if (b.m_aSquares[s] == BR && !b.IsWhiteToMove()) CALL(b.DoesBlackRookStayCapturable(s));
        if (IsWhitePiece(b.m_aSquares[s]))
            CALL(b.IsWhitePieceBlockedByOwnPieces(s) + b.IsWhitePieceBlockedByOwnPiecesOrKing(s));
        TSquareList list;
        // The list and `single` lie outside the position, so writing to them does not count as a
        // change. The list is cleared once per square, and the second call gets it as the first
        // one left it.
        list.Clear();
        uint8_t single = 0;
        // The origin is any of the 64 squares, so it may be empty or equal to s.
        const uint8_t origin = uint8_t(rng() % 64);
        CALL(b.CheckWhiteAttackerOfSquare(f, r, int8_t(FileOf(origin)), int8_t(RankOf(origin)), single, list));
        CALL(b.HasSafeSquareOnRankOrFile(f, r, int8_t(FileOf(origin)), int8_t(RankOf(origin)), rng() % 2 == 0, list));
        if (b.m_aSquares[s] == WN) CALL(b.CanWhiteKnightMove(f, r));
        if (!IsBlackPiece(b.m_aSquares[s])) CALL(b.GenerateBlackMovesToSquare(s, moves));
        // Kings are left out of the capture calls, since a king can't be taken.
        if (b.IsWhiteToMove() && IsBlackPiece(b.m_aSquares[s]) && b.m_aSquares[s] != BK)
            CALL(b.CountWhiteMovesToPromotionAfterKingCapture(s));
        if (IsBlackPiece(b.m_aSquares[s]) && b.m_aSquares[s] != BK) CALL(b.ListWhiteCapturesOnSquare(s, moves));
        if (IsWhitePiece(b.m_aSquares[s]) && b.m_aSquares[s] != WK) CALL(b.ListBlackCapturesOnSquare(s, moves));
        if (b.m_aSquares[s] == WP) {
            CALL(b.IsWhitePawnPathFreeWithoutPiece(s, uint8_t(rng() % 64)) + b.HasBlackPawnsForWhitePawnBreak(s));
            CALL(b.CountBlackPawnsAhead(f, r) + b.IsWhitePawnObstructedByBlackPawns(f, r));
            if (r == 5 && b.IsWhiteToMove()) CALL(b.CanBlackStopSixthRankPawn(s));
            if (r == 6 && !b.IsWhiteToMove()) CALL(b.CanBlackStopSeventhRankPawn(s));
            // Only the straight push is tried here, from rank index 6 to 7 on the same file,
            // whatever stands on the last square.
            if (r == 6 && b.IsWhiteToMove())
                CALL(b.IsWhitePromotionSafe(f, 6, f, 7) + b.IsWhitePromotionCheckSafe(f, 6, f, 7));
        }
        if (b.m_aSquares[s] == BP) {
            // The target may lie above the pawn or be its own square; the walk must leave the
            // position alone then too.
            const uint8_t t = uint8_t(rng() % 64);
            CALL(b.CanBlackPawnPathReachSquare(int8_t(FileOf(t)), int8_t(RankOf(t)), s));
        }
    }
#undef CALL
}

// Every legal black move onto a square that holds no black piece starts on a
// listed square (castling aside).
void CompareBlackMovesToSquares(TChessboard& b, const oracle::Board& board) {
    const std::vector<oracle::Move> legal = oracle::LegalMoves(board, false, -1);
    TChessMove moves[kMaxMoves];
    for (uint8_t t = 0; t < 64; ++t) {
        // No legal move ends on a square held by its own side, so these targets have nothing to
        // compare.
        if (IsBlackPiece(b.m_aSquares[t])) continue;
        // Sets of from-squares merge the four promotions of one pawn: d2xe1 as queen, rook, bishop
        // or knight is one entry.
        std::set<int> expected, got;
        for (const oracle::Move& m : legal)
            if (m.to == t) expected.insert(m.from);
        const uint8_t n = b.GenerateBlackMovesToSquare(t, moves);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(moves[i].m_nTo, t);
            got.insert(moves[i].m_nFrom);
        }
        // The test runs one way: a missing origin fails, an extra one in `got` does not.
        for (const int from : expected) EXPECT_TRUE(got.count(from)) << oracle::SquareName(from) << "-" << oracle::SquareName(t);
    }
}

TEST(ReachAndBlockadeProperties, RandomLegalPositions) {
    std::mt19937 rng(20261218);
    int tried = 0;
    for (int round = 0; round < 1200 && !HasFailure(); ++round) {
        // The size argument runs from 2 to 14. As 13 is odd, each size meets both sides to move:
        // round 0 gives 2 with Black to move, round 13 gives 2 with White.
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 13);
        const bool whiteToMove = round % 2 != 0;
        // A position whose side not to move stands in check can't arise in play, so it is skipped.
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        std::unique_ptr<TestPosition> tp;
        try {
            // An odd number of plies left means White to move, an even one Black.
            tp = std::make_unique<TestPosition>(fen, whiteToMove ? 3 : 4);
        } catch (...) {
            continue; // a placement the set-up refuses
        }
        ++tried;
        CallEveryPredicate(**tp, rng);
        if (!whiteToMove) CompareBlackMovesToSquares(**tp, board);
    }
    // Skipped rounds don't fail by themselves; this makes sure that more than half of the 1200
    // were really tested.
    EXPECT_GT(tried, 600);
}

} // namespace
