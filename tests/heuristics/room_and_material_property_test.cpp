// Random legal low-material positions (fixed seed): the room-to-move,
// trapped-piece, blocked-piece, sound-move and material predicates leave the
// position as they found it, and every mate the tracked-piece search or the
// mate-in-four threat reports is a real mate of its length.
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

// The answers are thrown away; what counts is that a predicate which plays and takes back moves
// leaves each byte of the board as it was. The generator comes in by reference, so a changed
// number of draws here also changes the boards the caller builds in later rounds.
void RunPredicates(TChessboard& b, std::mt19937& rng) {
    // One snapshot serves all the calls, so damage done by one makes the later comparisons fail
    // too; look at the first failure.
    const TChessboard before = b;
// The do-while makes the call and its check one statement, which the unbraced ifs further down
// rely on. Calls joined by + are all evaluated, unlike with ||, and share one comparison, so a
// failure names the group.
#define CALL(expr)                                                                                                     \
    do {                                                                                                               \
        (void)(expr);                                                                                                  \
        EXPECT_EQ(0, std::memcmp(&before, &b, sizeof(TChessboard))) << #expr;                                         \
    } while (0)
    // Four entries are enough for the queen promotions of one pawn: at most one straight ahead and
    // two captures.
    TChessMove moves[4];
    TSquareList scratch{};
    TSquareList64 list{};
    for (uint8_t s = 0; s < 64; ++s) {
        const uint8_t code = b.m_aSquares[s];
        const int8_t f = int8_t(FileOf(s)), r = int8_t(RankOf(s));
        CALL(b.IsSquarePawnBlocked(f, r) + b.AreAllNeighbourSquaresPawnBlocked(s) + b.HasNonBlackNeighbourSquare(f, r));
        CALL(b.GetPathCostFromBlackKingZone(f, r) + b.IsSquareNearBlackKingReachable(f, r));
        if (IsBlackPiece(code)) {
            CALL(b.CanBlackPieceOnSquareMove(f, r) + b.CanBlackKnightMove(f, r));
            CALL(b.HasBlackRookRoom(f, r) + b.HasBlackBishopRoom(f, r) + b.HasBlackQueenRoom(f, r));
            const bool flag = (rng() & 1) != 0;
            CALL(b.HasBlackPieceSoundMove(s, flag) + b.HasBlackPieceSoundMoveKeepingPiece(s, flag));
            CALL(b.HasBlackPieceSoundMovePawnSafe(s, flag) + b.HasBlackPieceSoundMoveOrCounterplay(s, flag));
            CALL(b.HasBlackPieceSoundMoveLenient(s) + b.CanBlackPieceMoveSoundly(s));
        }
        // The comparison wants the exact code, so a pawn stored as BP | MARK is passed over.
        if (code == BP) CALL(b.CanBlackPawnRunFree(f, r) + b.IsBlackPawnPathBlocked(f, r));
        if (code == WQ) CALL(b.IsWhiteQueenTrappedByPawns(s));
        if (code == WR) CALL(b.IsWhiteRookTrappedByPawns(s));
        if (code == WP && r == 6) CALL(b.GenerateWhitePawnQueenPromotions(moves, s));
        if (IsWhitePiece(code) && code != WK) CALL(b.CanBlackCaptureAfterWhiteMove(s, TChessMove{s, s, 0, 0}));
    }
    CALL(b.AreBlackPiecesBlocked(scratch) + b.AreBlackPiecesBlockedStrict(scratch));
    CALL(b.AreBlackOfficersBlocked(b.m_aSquares, scratch) + b.IsBlackBlockedWithoutWhiteQueen(rng() & 1));
    CALL(b.IsBlackBlockedWithoutWhiteQueenOrPromotion(rng() & 1));
    CALL(b.CountBlockedBlackQueens() + b.CountBlockedBlackRooks() + b.CountBlockedBlackBishops() +
         b.CountBlockedBlackKnights());
    CALL(b.HasBlackLegalMove() + b.CountBlackPiecesWithSoundMove());
    // The inner parentheses keep the comma from splitting the macro argument.
    CALL((b.CollectInnerSquaresOfPiece(list, uint8_t(rng() & 1 ? WP : BN)), 0));
    if (b.IsWhiteToMove()) {
        CALL(b.CanWhiteTakeBlackOfficerSafely());
        CALL(b.CanWhiteWinMaterialNearEdge(1, 3, 0, 3) + b.CanWhiteWinMaterialNearEdge(3, 2, 0, 2));
        CALL(b.CanWhiteGainMaterial(1, 1, 0, 2));
    } else {
        CALL(b.CanWhiteWinMaterialLeaf());
        CALL(b.CanWhiteWinMaterialNearEdge(2, 3, 0, 3));
    }
#undef CALL
}

TEST(RoomAndMaterialProperty, RandomLowMaterialPositions) {
    std::mt19937 rng(2026);
    int tried = 0, mates = 0, threats = 0;
    // The loop ends after the first round that fails, so the report stays with one position.
    for (int round = 0; round < 3000 && !HasFailure(); ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 5);
        const bool whiteToMove = round % 3 != 0;
        // The side that is not to move must not stand in check; no legal game reaches such a
        // board.
        if (oracle::InCheck(board, !whiteToMove)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        // White to move needs an odd number of plies, Black an even one. Round 1 gives White 5 and
        // round 2 gives 3; round 12 gives Black 6 and round 3 gives 4.
        const int plies = whiteToMove ? (round % 4 == 1 ? 5 : 3) : (round % 4 == 0 ? 6 : 4);
        std::unique_ptr<TestPosition> tp;
        try {
            tp = std::make_unique<TestPosition>(fen, plies);
        } catch (...) {
            continue; // a placement the set-up refuses
        }
        ++tried;
        RunPredicates(**tp, rng);
        const TChessboard before = **tp;
        if (whiteToMove) {
            // With no target every success is a mate within the depth.
            if ((*tp)->FindMateWithTrackedPiece(uint16_t(plies), kNoSquare, kNoSquare)) {
                // White makes 3 of 5 plies and 2 of 3, which is the (plies + 1) / 2 handed to the
                // solver.
                ++mates;
                EXPECT_TRUE(brute_force::MatesWithin(fen, (plies + 1) / 2)) << "false mate in " << plies << " plies";
            }
            // A tracked piece with a target proves nothing, but leaves the position alone.
            (void)(*tp)->FindMateWithTrackedPiece(3, uint8_t(rng() % 64), uint8_t(rng() % 64));
        } else if ((*tp)->m_nBlackChecker == kNoSquare && (*tp)->DoesWhiteThreatenMateInFour()) {
            // A side in check cannot pass, hence the checker test first. From 6 plies the pass
            // leaves 5, in which White moves 3 times: 6 / 2.
            ++threats;
            // The pass hands White the move with the same men and plies - 1 left.
            EXPECT_TRUE(brute_force::MatesWithin(fen, plies / 2)) << "false mate threat";
        }
        EXPECT_EQ(0, std::memcmp(&before, &**tp, sizeof(TChessboard))) << "mate searches";
        if (round % 5 == 0) {
            // The blockade tests look at long problems only.
            TestPosition deep(fen, whiteToMove ? 9 : 8);
            const TChessboard start = *deep;
            (void)(deep->IsBlackBlockedWithoutWhiteQueenOrPromotion(true) +
                   deep->IsBlackBlockedWithoutWhiteQueenOrPromotion(false) + deep->IsBlackBlockedWithoutWhiteQueen(true));
            EXPECT_EQ(0, std::memcmp(&start, &*deep, sizeof(TChessboard))) << "blockade tests";
        }
    }
    // Without these lower bounds the test would also pass if the set-up refused each board or the
    // searches never found a mate.
    EXPECT_GT(tried, 1500);
    EXPECT_GT(mates, 0);
    EXPECT_GT(threats, 0);
    RecordProperty("mates", mates);
    RecordProperty("threats", threats);
}

} // namespace
