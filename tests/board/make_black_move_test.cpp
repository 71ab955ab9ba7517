/*
 * Checks what the search's black make-move returns, what it writes into the child position and
 * what it leaves in the shared search context. A helper copies the parent into the board-stack
 * slot indexed by the parent's plies left, links the copy back and makes the move there in place,
 * so a second call on the same parent overwrites the first child. Heuristics, marks and counters
 * are set on the parent before the move because the child inherits them by copy. A later test
 * compares refusals and the checker byte with a separate attack oracle on random positions.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "board/chessboard.h"
#include "brute_force_oracle.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Copies `parent` into its child slot and makes the black move there.
uint8_t PlayBlack(const TChessboard& parent, TChessMove& move, TChessboard*& child, bool bKnownLegal = false) {
    // A made move leaves the child one ply less, so its own children go one slot lower and leave
    // their ancestors untouched: a parent with 4 plies left has its child in slot 4, and that
    // child has 3 left.
    child = &parent.m_pContext->m_aBoardStack[parent.m_shPliesLeft];
    *child = parent;
    // Has to follow the copy, which brings along the parent's own parent link.
    child->m_pParent = &parent;
    return child->MakeBlackMove(move, bKnownLegal);
}

// Takes the move by value, so whatever the make-move writes into it is lost to the caller; meant
// for cases where the return code alone matters.
uint8_t PlayBlack(const TChessboard& parent, TChessMove move) {
    TChessboard* child;
    return PlayBlack(parent, move, child);
}

// The count starts at bit 2 of the byte: one loss reads as 4 under the mask, and 4 >> 2 gives 1.
int WhiteLosses(const TChessboard& b) { return (b.m_nMoveRestriction & MR_WHITE_LOSSES) >> 2; }

} // namespace

// A pass is the black king moving onto its own square through the ordinary make-move, while the
// null move has its own entry point. Both use up a ply and clear the stop-ply entry, but the pass
// records the caller's move and resets the white checker, whereas the null move keeps the
// inherited checker and score.
TEST(MakeBlackMove, PassAndNullMoveDifferInCheckersAndScoreByte) {
    TestPosition tp("4k3/8/8/8/8/8/8/K6R", 4);
    tp->m_nWhiteChecker = 20; // only to tell "copied" from "reset"
    tp->m_move = TChessMove{1, 2, 0, 5};
    tp.m_pContext->m_aStopPly[3] = 7;

    TChessMove pass = Mv("e8", "e8");
    pass.m_nScore = 42;
    TChessboard* child;
    ASSERT_EQ(PlayBlack(*tp, pass, child), 1);
    EXPECT_EQ(child->m_shPliesLeft, 3);
    EXPECT_EQ(child->m_move.m_nScore, 42);
    EXPECT_EQ(pass.m_nScore, 42);
    EXPECT_EQ(child->m_nWhiteChecker, 255);
    EXPECT_EQ(child->m_nBlackChecker, 255);
    EXPECT_EQ(tp.m_pContext->m_aStopPly[3], 0);

    TChessboard& null = tp.m_pContext->m_aBoardStack[4];
    null = *tp;
    null.m_pParent = &*tp;
    null.m_move.m_nPromotion = 0x20;
    // The pass has already cleared this entry in the shared context, so it is armed again for the
    // null move.
    tp.m_pContext->m_aStopPly[3] = 7;
    ASSERT_TRUE(null.MakeBlackNullMoveIfNotInCheck());
    EXPECT_EQ(null.m_move.m_nFrom, Sq("e8"));
    EXPECT_EQ(null.m_move.m_nTo, Sq("e8"));
    EXPECT_EQ(null.m_move.m_nPromotion, 0);
    // The 5 comes from the parent's recorded move through the copy: the null move rewrites the
    // squares and the promotion byte but not the score.
    EXPECT_EQ(null.m_move.m_nScore, 5);
    EXPECT_EQ(null.m_nWhiteChecker, 20);
    EXPECT_EQ(null.m_shPliesLeft, 3);
    EXPECT_EQ(tp.m_pContext->m_aStopPly[3], 0);
}

TEST(MakeBlackMove, PassInCheckKeepsCheckerButNullMoveIsRefused) {
    TestPosition tp("4k3/8/8/8/8/8/8/K3R3", 4);
    ASSERT_EQ(tp->m_nBlackChecker, Sq("e1"));
    TChessboard* child;
    TChessMove pass = Mv("e8", "e8");
    ASSERT_EQ(PlayBlack(*tp, pass, child), 1);
    EXPECT_EQ(child->m_nBlackChecker, Sq("e1"));

    TChessboard& null = tp.m_pContext->m_aBoardStack[4];
    null = *tp;
    null.m_pParent = &*tp;
    // Taken after the parent link is set, so the comparison can span the whole object and catch a
    // ply or checker changed before the refusal.
    TChessboard before = null;
    EXPECT_FALSE(null.MakeBlackNullMoveIfNotInCheck());
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&null), sizeof(null)));
}

TEST(MakeBlackMove, EnPassantWritesScoreByteAndRecordsTakenPawnSquare) {
    TestPosition tp("4k3/8/8/8/3pP3/8/8/4K2R", 4);
    // En passant depends on the previous move, which the placement string does not carry. The pawn
    // already stands on e4; this only supplies the move that brought it there.
    tp.SetLastMove("e2", "e4");
    TChessMove ep = Mv("d4", "e3");
    // 99 is neither of the values written here, 1 for the en passant and 0 for the push, so a
    // score byte left alone would show.
    ep.m_nScore = 99;
    TChessboard* child;
    ASSERT_EQ(PlayBlack(*tp, ep, child), 1);
    EXPECT_EQ(ep.m_nScore, 1);
    EXPECT_EQ(child->m_move.m_nScore, 1);
    EXPECT_EQ(child->m_aSquares[Sq("e4")], 0);
    EXPECT_EQ(child->m_aSquares[Sq("d4")], 0);
    EXPECT_EQ(child->m_aSquares[Sq("e3")], BP);
    EXPECT_EQ(child->m_aPieceCounts[PC_WP], 0);
    EXPECT_EQ(WhiteLosses(*child), 1);
    EXPECT_EQ(tp.m_pContext->m_aBlackCapturedPieces[0], WP);
    EXPECT_EQ(tp.m_pContext->m_aBlackCaptureSquares[0], Sq("e4"));

    TChessMove push = Mv("d4", "d3");
    push.m_nScore = 99;
    ASSERT_EQ(PlayBlack(*tp, push, child), 1);
    EXPECT_EQ(push.m_nScore, 0);
    EXPECT_EQ(child->m_move.m_nScore, 0);
}

// En passant empties two squares, so it can open lines that an ordinary capture cannot. Without e4
// the bishop sees c6-d5-e4-f3-g2-h1, and without d4 and e4 together nothing stands between the
// king a4 and the rook h4.
TEST(MakeBlackMove, EnPassantLinesThroughTheTakenPawn) {
    // The taken pawn's square opens a diagonal onto the white king.
    TestPosition check("4k3/8/2b5/8/3pP3/8/8/R6K", 4);
    check.SetLastMove("e2", "e4");
    TChessboard* child;
    TChessMove ep = Mv("d4", "e3");
    ASSERT_EQ(PlayBlack(*check, ep, child), 1);
    EXPECT_EQ(child->m_nWhiteChecker, Sq("c6"));

    // Both pawns leave the rank between the black king and a white rook.
    TestPosition pinned("8/8/8/8/k2pP2R/8/8/4K3", 4);
    pinned.SetLastMove("e2", "e4");
    EXPECT_EQ(PlayBlack(*pinned, Mv("d4", "e3")), 0);
    // The plain push leaves the pawn e4 as a blocker, so the king a4 stays covered.
    EXPECT_EQ(PlayBlack(*pinned, Mv("d4", "d3")), 1);
}

TEST(MakeBlackMove, CastlingMovesRookAndTestsOnlyTheCornerHistory) {
    TestPosition tp("r3k2r/8/8/8/8/8/8/5K2", 6);
    TChessboard* child;
    TChessMove shortCastle = Mv("e8", "g8");
    ASSERT_EQ(PlayBlack(*tp, shortCastle, child), 1);
    EXPECT_EQ(child->m_aSquares[Sq("g8")], BK);
    EXPECT_EQ(child->m_aSquares[Sq("f8")], BR);
    EXPECT_EQ(child->m_aSquares[Sq("h8")], 0);
    EXPECT_EQ(child->m_aSquares[Sq("e8")], 0);
    EXPECT_EQ(child->m_nBlackKingFile, 6);
    EXPECT_EQ(child->m_nWhiteChecker, Sq("f8")) << "the rook checks along the f-file";

    // Rh8-h7, White, Rh7-h8, White: the rook stands on h8 again.
    TChessboard line[4];
    const char* moves[4][2] = {{"h8", "h7"}, {"f1", "f2"}, {"h7", "h8"}, {"f2", "f1"}};
    const TChessboard* parent = &*tp;
    for (int i = 0; i < 4; ++i) {
        // Each entry repeats the same squares, with the rook on h8, so only the recorded moves
        // reached through the parent links can tell that it has been away.
        line[i] = *tp;
        line[i].m_pParent = parent;
        line[i].m_move = Mv(moves[i][0], moves[i][1]);
        line[i].m_shPliesLeft = uint16_t(5 - i);
        parent = &line[i];
    }
    EXPECT_EQ(PlayBlack(line[3], Mv("e8", "g8")), 0);
    // None of the four moves touches a8, so the same history still allows castling on that side.
    TChessMove longCastle = Mv("e8", "c8");
    ASSERT_EQ(PlayBlack(line[3], longCastle, child), 1);
    EXPECT_EQ(child->m_aSquares[Sq("d8")], BR);
    EXPECT_EQ(child->m_aSquares[Sq("a8")], 0);
}

TEST(MakeBlackMove, LossRecordsStopAtThree) {
    TestPosition tp("3rk3/8/8/8/8/8/8/3NK2R", 4);
    TChessboard* child;
    TChessMove take = Mv("d8", "d1");
    ASSERT_EQ(PlayBlack(*tp, take, child), 1);
    EXPECT_EQ(WhiteLosses(*child), 1);
    EXPECT_EQ(tp.m_pContext->m_aBlackCapturedPieces[0], WN);
    EXPECT_EQ(tp.m_pContext->m_aBlackCaptureSquares[0], Sq("d1"));
    EXPECT_EQ(child->m_aPieceCounts[PC_WN], 0);

    // With the count already at three the capture must still be made, but neither the count nor
    // the two arrays may change. The extra bit 0x10 would be disturbed by a carry out of the
    // count.
    tp->m_nMoveRestriction = MR_WHITE_LOSSES | 0x10;
    std::memset(tp.m_pContext->m_aBlackCapturedPieces, 0xEE, 3);
    std::memset(tp.m_pContext->m_aBlackCaptureSquares, 0xEE, 3);
    take = Mv("d8", "d1");
    ASSERT_EQ(PlayBlack(*tp, take, child), 1);
    EXPECT_EQ(child->m_nMoveRestriction, MR_WHITE_LOSSES | 0x10);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(tp.m_pContext->m_aBlackCapturedPieces[i], 0xEE);
        EXPECT_EQ(tp.m_pContext->m_aBlackCaptureSquares[i], 0xEE);
    }
}

// The promotion count sits in the lowest bits of the flags, which is why the start value is ORed
// in unshifted. It stops at 3 instead of wrapping to 0 or spilling into the next flag. Each case
// starts from the same parent, so the queen count is 1 every time.
TEST(MakeBlackMove, PromotionCountsAndSaturates) {
    TestPosition tp("4k3/8/8/8/8/8/3p4/K7", 4);
    tp.m_pContext->m_bPromotionRecaptured = 1;
    const struct {
        uint16_t before, after;
    } cases[] = {{0, 1}, {1, 2}, {2, 3}, {3, 3}};
    for (const auto& c : cases) {
        tp->m_shStateFlags = uint16_t((tp->m_shStateFlags & ~STF_BLACK_PROMOTIONS) | c.before);
        TChessboard* child;
        TChessMove promote = Mv("d2", "d1", PK_QUEEN);
        ASSERT_EQ(PlayBlack(*tp, promote, child), 1);
        EXPECT_EQ(child->m_shStateFlags & STF_BLACK_PROMOTIONS, c.after);
        EXPECT_EQ(child->m_aSquares[Sq("d1")], BQ);
        EXPECT_EQ(child->m_aPieceCounts[PC_BQ], 1);
        EXPECT_EQ(child->m_aPieceCounts[PC_BP], 0);
        EXPECT_EQ(child->m_nWhiteChecker, Sq("d1"));
    }
    EXPECT_EQ(tp.m_pContext->m_bPromotionRecaptured, 0);
}

TEST(MakeBlackMove, MarkedPawnMayCaptureAndPromoteButNotPush) {
    TestPosition tp("4k3/8/8/8/2P5/7N/8/K1N5", 4);
    // Marked pawns are written straight into the squares, so the piece counts know nothing of
    // them. Promoting one must therefore leave the black pawn count at 0 rather than take it
    // below.
    tp->m_aSquares[Sq("d5")] = BP | MARK;
    tp->m_aSquares[Sq("d2")] = BP | MARK;
    EXPECT_EQ(PlayBlack(*tp, Mv("d5", "d4")), 0);
    EXPECT_EQ(PlayBlack(*tp, Mv("d2", "d1", PK_QUEEN)), 0);

    TChessboard* child;
    TChessMove take = Mv("d5", "c4");
    ASSERT_EQ(PlayBlack(*tp, take, child), 1);
    EXPECT_EQ(child->m_aSquares[Sq("c4")], BP | MARK);

    TChessMove promote = Mv("d2", "c1", PK_QUEEN);
    ASSERT_EQ(PlayBlack(*tp, promote, child), 1);
    // The mark travels with a capturing pawn but ends at promotion: the new queen is a plain one.
    EXPECT_EQ(child->m_aSquares[Sq("c1")], BQ);
    EXPECT_EQ(child->m_aPieceCounts[PC_BQ], 1);
    EXPECT_EQ(child->m_aPieceCounts[PC_BP], 0) << "a marked pawn was never counted";
    EXPECT_EQ(child->m_aPieceCounts[PC_WN], 1);
}

TEST(MakeBlackMove, BlockPawnsLevelRefusesEveryPawnMoveAtThatPly) {
    TestPosition tp("4k3/8/8/3p4/2P5/8/8/K5nR", 4);
    tp->m_nSpecialHeuristics = SH_USEBLOCKBLACKPAWNSLEVEL;
    // The level is compared with the plies left before the move. 4 against 4 refuses the push and
    // the capture alike, while 6 against 4 lets the capture through; the knight is not affected.
    tp.m_pContext->m_shBlockBlackPawnsPly = 4;
    EXPECT_EQ(PlayBlack(*tp, Mv("d5", "c4")), 0);
    EXPECT_EQ(PlayBlack(*tp, Mv("d5", "d4")), 0);
    EXPECT_EQ(PlayBlack(*tp, Mv("g1", "f3")), 1);
    tp.m_pContext->m_shBlockBlackPawnsPly = 6;
    EXPECT_EQ(PlayBlack(*tp, Mv("d5", "c4")), 1);
}

TEST(MakeBlackMove, KingCaptureIsTestedOnTheBoardAfterTheMove) {
    // In check from a4: taking on e4 stays on the rook's rank.
    TestPosition checked("8/8/8/8/R2kP3/8/8/K7", 4);
    // Before the move the king itself shields e4 from the rook a4, so a test on the old board
    // would miss the attack.
    EXPECT_EQ(PlayBlack(*checked, Mv("d4", "e4")), 0);
    EXPECT_EQ(PlayBlack(*checked, Mv("d4", "d5")), 0) << "the pawn guards d5";
    EXPECT_EQ(PlayBlack(*checked, Mv("d4", "c3")), 1);
    // bKnownLegal skips the test.
    TChessboard* child;
    // The capture refused above is made once the flag is set, so the caller answers for legality.
    TChessMove known = Mv("d4", "e4");
    EXPECT_EQ(PlayBlack(*checked, known, child, true), 1);

    TestPosition free("8/8/8/8/3kP3/8/8/K7", 4);
    TChessMove take = Mv("d4", "e4");
    // Accepts any nonzero result, because taking the last pawn leaves White a bare king and may
    // bring the ending verdict 255.
    ASSERT_NE(PlayBlack(*free, take, child), 0);
    EXPECT_EQ(child->m_aPieceCounts[PC_WP], 0);
    EXPECT_EQ(child->m_nBlackKingFile, 4);
    EXPECT_EQ(child->m_nBlackKingRank, 3);
    // On e4 the distances to the four edges are 4, 3, 3 and 4, and the smallest counts.
    EXPECT_EQ(child->BlackKingEdgeDistance(), 3);
}

TEST(MakeBlackMove, KingCaptureOfAnOfficerJudgesTheNeighboursOfTheNewSquare) {
    // Kb7xa8: in the corner nothing stands next to the king any more, while
    // around the square it left the pawns c6 and c7 would have counted.
    TestPosition tp("N7/1kp5/2p5/8/8/8/7P/7K", 20);
    TChessboard* child;
    TChessMove take = Mv("b7", "a8");
    ASSERT_EQ(PlayBlack(*tp, take, child), 1);
    EXPECT_NE(child->m_shSearchFlags & SF_FEW_NEIGHBOURS, 0);
}

TEST(MakeBlackMove, WhiteCheckerDirectDiscoveredAndDouble) {
    // The expected byte is the checker's square, 64 for two at once or 255 for none. With a queen
    // on e8 behind a rook on e5, Re5-a5 clears the file and gives e8, while Re5-e3 gives e3 alone,
    // since the rook still blocks the queen.
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t expected;
    } cases[] = {
        {"4r1k1/8/8/8/8/4n3/8/4K3", "e3", "c2", 64}, // knight check plus the rook behind it
        {"4r1k1/8/8/8/8/4n3/8/4K3", "e3", "g2", 64},
        {"4r1k1/8/8/8/8/4n3/8/4K3", "e3", "d5", Sq("e8")},
        {"4q1k1/8/8/4r3/8/8/8/4K3", "e5", "e3", Sq("e3")}, // along the file: direct only
        {"4q1k1/8/8/4r3/8/8/8/4K3", "e5", "e6", Sq("e6")},
        {"4q1k1/8/8/4r3/8/8/8/4K3", "e5", "a5", Sq("e8")},
        {"4k3/8/8/8/8/4p3/8/3K4", "e3", "e2", Sq("e2")},
        {"4k3/8/8/1b6/2p5/8/8/5K2", "c4", "c3", Sq("b5")},
        {"4k3/8/8/1b6/2p5/8/8/5K2", "b5", "a4", 255},
        {"8/8/8/8/8/8/8/K1k4r", "c1", "c2", Sq("h1")}, // the black king uncovers its rook
        {"8/8/8/8/8/8/8/K1k4r", "c1", "d1", 255},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        TChessboard* child;
        TChessMove move = Mv(c.from, c.to);
        ASSERT_EQ(PlayBlack(*tp, move, child), 1) << c.fen << " " << c.from << c.to;
        EXPECT_EQ(child->m_nWhiteChecker, c.expected) << c.fen << " " << c.from << c.to;
        EXPECT_EQ(child->m_nBlackChecker, 255);
        EXPECT_EQ(child->m_shPliesLeft, 3);
    }
}

// Every pseudo-legal black move of random positions: refused (0) exactly when
// it leaves the black king attacked, and once made (1, or 255 for an ending
// verdict) the checker byte names the one black man that attacks the white
// king (64 for two, 255 for none).
TEST(MakeBlackMove, LegalityAndWhiteCheckerAgreeWithPlainGeometry) {
    std::mt19937 rng(20261230);
    int checks = 0, doubles = 0, refused = 0;
    for (int round = 0; round < 1500; ++round) {
        const oracle::Board b = oracle::RandomBoard(rng, 3 + round % 20);
        // Black is to move, so a position with White already in check could not arise in play.
        if (oracle::InCheck(b, true)) continue;
        TestPosition tp(oracle::ToFen(b), 4);
        const int wk = oracle::KingSquare(b, true);
        for (const oracle::Move& m : oracle::PseudoMoves(b, false, -1)) {
            // The move built below has no promotion byte, so pawn moves onto the last rank are
            // left out.
            if ((b[m.from] & 0x1F) == PK_PAWN && RankOf(m.to) == 0) continue;
            const oracle::Board after = oracle::Apply(b, m);
            SCOPED_TRACE(oracle::ToFen(b) + " " + oracle::SquareName(m.from) +
                         oracle::SquareName(m.to));
            TChessboard* child;
            TChessMove move = {uint8_t(m.from), uint8_t(m.to), 0, 0};
            const bool legal = !oracle::InCheck(after, false);
            // Compares with 0 rather than 1, because a legal move may also return 255.
            ASSERT_EQ(PlayBlack(*tp, move, child) != 0, legal);
            if (!legal) {
                ++refused;
                continue;
            }
            int count = 0;
            uint8_t expected = 255;
            for (int s = 0; s < 64; ++s)
                if (oracle::IsBlack(after[s]) && oracle::Attacks(after, s, wk)) {
                    ++count;
                    expected = uint8_t(s);
                }
            if (count > 1) expected = 64;
            checks += count == 1;
            doubles += count > 1;
            ASSERT_EQ(child->m_nWhiteChecker, expected);
        }
    }
    // Lower bounds on the tallies keep the test from passing on positions that hardly ever produce
    // checks or refusals.
    EXPECT_GT(checks, 200);
    EXPECT_GT(doubles, 5);
    EXPECT_GT(refused, 200);
}

TEST(MakeBlackMove, OfficerTableAfterCaptures) {
    // The queen entry keeps its stale square; the count says it is gone.
    TestPosition queen("3rk3/8/8/8/3Q4/8/8/4K2R", 4);
    TChessboard* child;
    TChessMove take = Mv("d8", "d4");
    ASSERT_EQ(PlayBlack(*queen, take, child), 1);
    EXPECT_EQ(child->m_aPieceCounts[PC_WQ], 0);
    // Readers of the table have to look at the count first, because a taken queen leaves her last
    // square behind.
    EXPECT_EQ(child->m_aWhitePieceSquares[WPS_QUEEN], Sq("d4"));

    TestPosition bishops("4k3/8/8/8/8/1n6/8/2B1KB1R", 4);
    ASSERT_TRUE(bishops->m_bPieceSquaresValid);
    take = Mv("b3", "c1");
    ASSERT_EQ(PlayBlack(*bishops, take, child), 1);
    EXPECT_EQ(child->m_aPieceCounts[PC_WB], 1);
    EXPECT_EQ(child->m_aWhitePieceSquares[WPS_BISHOP1], Sq("f1"));

    // Three rooks leave the table invalid; taking one rebuilds it.
    TestPosition rooks("4k3/8/8/8/8/8/r7/R3K1RR", 4);
    // The table has two rook entries, so a1, g1 and h1 do not fit. Once a1 is taken, the two rooks
    // left fill it again.
    ASSERT_FALSE(rooks->m_bPieceSquaresValid);
    take = Mv("a2", "a1");
    ASSERT_EQ(PlayBlack(*rooks, take, child), 1);
    EXPECT_TRUE(child->m_bPieceSquaresValid);
    EXPECT_EQ(child->m_aWhitePieceSquares[WPS_ROOK1], Sq("g1"));
    EXPECT_EQ(child->m_aWhitePieceSquares[WPS_ROOK2], Sq("h1"));
}

TEST(MakeBlackMove, MarkedCaptureOfHeavyPieceUnderSaveQueenRook) {
    for (uint16_t marker : {0, 1}) {
        TestPosition tp("3rk3/8/8/8/3R4/8/8/Q3K3", 4);
        tp->m_nSpecialHeuristics = SH_SAVEQUEEN_ROOK;
        tp.m_pContext->m_shSaveQueenRookMarker = marker;
        TChessboard* child;
        TChessMove take = Mv("d8", "d4");
        ASSERT_EQ(PlayBlack(*tp, take, child), 1);
        EXPECT_EQ(child->m_shStateFlags & (STF_SAVE_QUEEN_ROOK_A | STF_SAVE_QUEEN_ROOK_B), 0) << "unmarked";
        // The mark goes in where a promotion piece otherwise would. With it, a zero marker gives
        // flag B and a nonzero one flag A; without it, neither flag is set.
        take = Mv("d8", "d4", kCutOffMark);
        ASSERT_EQ(PlayBlack(*tp, take, child), 1);
        EXPECT_EQ(child->m_shStateFlags & (STF_SAVE_QUEEN_ROOK_A | STF_SAVE_QUEEN_ROOK_B),
                  marker ? STF_SAVE_QUEEN_ROOK_A : STF_SAVE_QUEEN_ROOK_B);
    }
}

TEST(MakeBlackMove, MarkedKingMovesBreakTheEdgeRules) {
    // Strict mode breaks the rule even for a7, which is still on the edge, and the wider rule
    // tolerates b7, one step inside.
    const struct {
        uint32_t rule;
        uint8_t strict;
        const char* to;
        bool broken;
    } cases[] = {
        {SH_KEEPKINGONTHEEDGE, 0, "b7", true},  {SH_KEEPKINGONTHEEDGE, 0, "a7", false},
        {SH_KEEPKINGONTHEEDGE, 1, "a7", true},  {SH_KEEPKINGWITHINEXTEDGE, 0, "b7", false},
    };
    for (const auto& c : cases) {
        TestPosition tp("k7/8/8/8/8/8/8/4K3", 6);
        tp->m_nSpecialHeuristics = c.rule;
        tp.m_pContext->m_bStrictKingOnEdge = c.strict;
        tp.m_pContext->m_shEdgeRelaxDeferMoves = 1;
        // 77 is a filler that survives when no rule is broken. A broken rule replaces it with 4,
        // given 6 plies and one deferred move.
        tp.m_pContext->m_shEdgeRelaxCheckPly = 77;
        TChessboard* child;
        TChessMove plain = Mv("a8", c.to);
        ASSERT_EQ(PlayBlack(*tp, plain, child), 1);
        EXPECT_EQ(child->m_shStateFlags & STF_KING_EDGE_BROKEN, 0) << "unmarked";
        TChessMove marked = Mv("a8", c.to, kCutOffMark);
        ASSERT_EQ(PlayBlack(*tp, marked, child), 1);
        EXPECT_EQ((child->m_shStateFlags & STF_KING_EDGE_BROKEN) != 0, c.broken) << c.to;
        EXPECT_EQ(tp.m_pContext->m_shEdgeRelaxCheckPly, c.broken ? 4 : 77) << c.to;
    }
}

TEST(MakeBlackMove, WatchedFiguresFollowTheirMoves) {
    TestPosition tp("r3k3/8/8/8/3pP3/8/8/4K2R", 6);
    tp.SetLastMove("e2", "e4");
    tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK | SH_KEYSQUARE;
    tp.m_pContext->m_nKeySquare = Sq("b7");
    std::memset(tp->m_aWatchedFigures, 255, 8);
    tp->m_aWatchedFigures[0] = Sq("e4"); // a square that the en passant capture empties
    tp->m_aWatchedFigures[1] = Sq("a8");
    tp->m_shStateFlags |= STF_KEY_SQUARE;

    TChessboard* child;
    TChessMove ep = Mv("d4", "e3");
    ASSERT_EQ(PlayBlack(*tp, ep, child), 1);
    EXPECT_EQ(child->m_aWatchedFigures[0], 255);

    // Castling also takes the rook from a8, beside the key square b7, yet the key square stays;
    // only the plain rook move further down drops it.
    TChessMove castle = Mv("e8", "c8");
    ASSERT_EQ(PlayBlack(*tp, castle, child), 1);
    EXPECT_EQ(child->m_aWatchedFigures[1], Sq("d8"));
    EXPECT_TRUE(child->HasSpecialHeuristic(SH_KEYSQUARE));

    // A watched rook leaving a square next to the key square drops the key square.
    TChessMove rook = Mv("a8", "a5");
    ASSERT_EQ(PlayBlack(*tp, rook, child), 1);
    EXPECT_EQ(child->m_aWatchedFigures[1], Sq("a5"));
    EXPECT_FALSE(child->HasSpecialHeuristic(SH_KEYSQUARE));
    EXPECT_EQ(child->m_shStateFlags & STF_KEY_SQUARE, 0);
}

TEST(MakeBlackMove, KeyFigureTrialDropsHeuristicOffTheFigureLines) {
    // A white bishop on c5 behind the black pawn d6.
    const struct {
        const char* to;
        uint8_t onLines;
        int plies;
        bool kept;
    } cases[] = {
        {"e7", 0, 2, true},  // on the bishop's diagonal: no trial
        {"d8", 0, 2, false}, // fewer than three plies left: dropped without a search
        {"d7", 0, 2, false},
        {"d8", 0, 6, false}, // no white move with repetition replies
        {"d8", 1, 6, true},  // a rook on d5: d8 shares its file
        {"e7", 1, 2, false},
    };
    for (const auto& c : cases) {
        TestPosition tp("4k3/8/3p4/2B5/8/8/8/4K3", c.plies);
        tp->m_nSpecialHeuristics = SH_KEYWHITEFIGURE;
        // The lines are judged from this square and the rook flag alone. No piece stands on d5,
        // and the pawn d6 does not interrupt either the file to d8 or the diagonal from c5 to e7.
        tp.m_pContext->m_nKeyWhiteFigureSquare = c.onLines ? Sq("d5") : Sq("c5");
        tp.m_pContext->m_bKeyWhiteFigureIsRook = c.onLines;
        TChessboard* child;
        TChessMove move = Mv("e8", c.to);
        ASSERT_EQ(PlayBlack(*tp, move, child), 1) << c.to;
        EXPECT_EQ(child->HasSpecialHeuristic(SH_KEYWHITEFIGURE), c.kept) << c.to << " plies " << c.plies;
        EXPECT_EQ(tp.m_pContext->m_bKeyFigureTrialRunning, 0);
        EXPECT_EQ(child->m_shPliesLeft, c.plies - 1);
    }

    // Black moves made inside a running trial start none of their own.
    TestPosition tp("4k3/8/3p4/2B5/8/8/8/4K3", 2);
    tp->m_nSpecialHeuristics = SH_KEYWHITEFIGURE;
    tp.m_pContext->m_nKeyWhiteFigureSquare = Sq("c5");
    // The same king move with the same 2 plies lost the heuristic in the table above; the running
    // flag is what keeps it here.
    tp.m_pContext->m_bKeyFigureTrialRunning = 1;
    TChessboard* child;
    TChessMove move = Mv("e8", "d8");
    ASSERT_EQ(PlayBlack(*tp, move, child), 1);
    EXPECT_TRUE(child->HasSpecialHeuristic(SH_KEYWHITEFIGURE));
}

TEST(MakeBlackMove, NothingIsMadeWithNoPliesLeft) {
    TestPosition tp("4k3/8/8/8/8/8/8/K6R", 4);
    TChessboard& child = tp.m_pContext->m_aBoardStack[0];
    child = *tp;
    child.m_pParent = &*tp;
    // With no ply left, a further decrement would go below zero, so the move, the pass and the
    // null move all have to be refused before they count down.
    child.m_shPliesLeft = 0;
    TChessMove move = Mv("e8", "d7");
    EXPECT_EQ(child.MakeBlackMove(move, false), 0);
    TChessMove pass = Mv("e8", "e8");
    EXPECT_EQ(child.MakeBlackMove(pass, false), 0);
    EXPECT_FALSE(child.MakeBlackNullMoveIfNotInCheck());
    EXPECT_EQ(child.m_shPliesLeft, 0);
}
