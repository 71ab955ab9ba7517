// Can White force a pawn through within one or two moves: hand positions
// for each stage, both sides to move; the asked position comes back byte
// for byte.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "heuristics/forced_promotion.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

} // namespace

TEST(ForcedPromotion, HandPositions) {
    const struct {
        const char* fen;
        int plies; // odd: White to move
        bool expected;
    } cases[] = {
        // No white pawn, either side to move.
        {"4k3/8/8/8/8/8/8/4K2R", 3, false},
        {"4k3/8/8/8/8/8/8/4K2R", 4, false},
        // c8 next to the black king: covered by the a6 bishop, or not.
        {"8/2Pk4/B7/8/8/8/8/4K3", 3, true},
        {"8/2Pk4/8/8/8/8/8/4K3", 3, false},
        // In check from a8: b7xa8 answers it and promotes.
        {"r7/1P6/8/7k/8/8/8/K7", 3, true},
        // In check from a7: no capture-promotion; the rook holds b7.
        {"8/rP6/8/7k/8/8/8/K7", 3, false},
        // Black king beside the f6 pawn, f7 and f8 held by the rook behind it.
        {"6k1/8/5P2/8/8/8/8/4KR2", 3, true},
        // One ply left: a 6th-rank pawn never goes through.
        {"6k1/8/5P2/8/8/8/8/4KR2", 1, false},
        // King beside, White covering f7 and f8 (the rook through the lifted
        // pawn, the knight), but the pawn cannot walk: f7 blocked by a black
        // pawn, or f8 taken by a black bishop that guards neither square.
        {"6k1/5p2/5PN1/8/8/8/8/4KR2", 3, false},
        {"5bk1/8/5P2/8/8/8/8/4KR2", 3, false},
        // The a8 rook guards f8, the king guards f7.
        {"r5k1/8/5P2/8/8/8/8/4KR2", 3, false},
        // b7 leaves b8 free, but the lone black king still has a move.
        {"7k/8/1P6/8/8/8/8/K7", 3, false},
        // The same with the black king stalemated once b7 is played.
        {"7k/5K2/1P4P1/8/8/8/8/8", 3, true},
        // Black to move: every king step leaves a8 safe.
        {"8/P7/8/7k/8/8/8/2K5", 4, true},
        {"8/P7/8/7k/8/8/8/2K5", 2, true},
        // No slot below for the replies' own test.
        {"8/P7/8/7k/8/8/8/2K5", 0, false},
        // Kxa7 (or Kb7) stops the pawn.
        {"8/P7/1k6/8/8/8/8/2K5", 4, false},
        // Stalemate: no reply is played.
        {"k7/2K5/1P6/8/8/8/8/8", 4, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteForcePromotion(), c.expected) << c.fen << " plies " << c.plies;
        EXPECT_TRUE(SameBytes(before, *tp)) << c.fen << " plies " << c.plies;
    }
}

// The second form leaves out Black's lack of a move after the sixth-rank step.
TEST(ForcedPromotion, SecondFormDoesNotAskForBlackWithoutMove) {
    TestPosition tp("7k/8/1P6/8/8/8/8/K7", 3);
    EXPECT_FALSE(tp->CanWhiteForcePromotion());
    EXPECT_TRUE(tp->CanWhiteForcePromotion(2));
}

// The callers of the sixth-rank stage differ in a few details; each row
// makes one switch decide. White to move, not in check.
TEST(ForcedPromotion, SixthRankRuleSwitches) {
    using namespace forced_promotion;
    const struct {
        const char* fen;
        bool forced, light, full, root, queen, lightFull;
    } cases[] = {
        // f7 blocked by a black pawn, f7 and f8 covered with the pawn lifted:
        // only the forced-promotion test asks for an empty path.
        {"6k1/5p2/5PN1/8/8/8/8/4KR2", false, true, false, true, true, true},
        // The f1 rook covers f7 and f8 only through the lifted pawn.
        {"6k1/8/5P2/8/8/8/8/4KR2", true, true, false, true, true, true},
        // King beside, f8 uncovered, but fxe7 reaches e8 and leaves Black
        // without a move: the root filter does not try the step once the
        // king stands beside.
        {"6k1/4n3/5P2/6N1/8/8/8/B1K5", true, true, true, false, true, true},
        // b8 taken by a black bishop that b7 shuts in with Black's last moves:
        // b7 counts only where the promotion square need not be empty.
        {"1b5k/p1p5/PPP2N1K/8/8/8/8/8", false, false, true, false, false, false},
        // The a6 pawn is stuck, c7 is no 6th-rank pawn; h6 goes through, found
        // by every caller past the pawns before it.
        {"k7/p1P5/P1K4P/8/8/8/8/8", true, true, true, true, true, true},
        // b7 leaves the lone black king its moves but no check: only the
        // light ordering's full cut-off instances count the step.
        {"7k/8/1P6/8/8/8/8/K7", false, false, false, false, false, true},
    };
    const TSixthRankRule* rules[] = {&kForcedPromotionRule,   &kLightOrderingRule,    &kFullOrderingRule,
                                     &kRootFilterRule,        &kQueenCompensationRule, &kLightFullCutOffRule};
    for (const auto& c : cases) {
        const bool expected[] = {c.forced, c.light, c.full, c.root, c.queen, c.lightFull};
        for (int i = 0; i < 6; ++i) {
            TestPosition tp(c.fen, 3);
            const TChessboard before = *tp;
            EXPECT_EQ(HasSixthRankPawnThrough(*tp, *rules[i]), expected[i]) << c.fen << " rule " << i;
            EXPECT_TRUE(SameBytes(before, *tp)) << c.fen << " rule " << i;
        }
    }
    // With a pawn there and a check, only the 7th-rank test answers; a safe
    // promotion found by the caller answers at once.
    TestPosition checked("8/1P6/8/7k/8/8/8/K6r", 3);
    EXPECT_TRUE(CanWhiteToMoveForcePromotion(*checked, false, kLightOrderingRule));
    TestPosition checkedSixth("6k1/8/5P2/8/8/8/8/r3KR2", 3);
    EXPECT_FALSE(CanWhiteToMoveForcePromotion(*checkedSixth, false, kLightOrderingRule));
    TestPosition quiet("6k1/8/8/8/8/8/8/K7", 3);
    EXPECT_TRUE(CanWhiteToMoveForcePromotion(*quiet, true, kLightOrderingRule));
    EXPECT_FALSE(CanWhiteToMoveForcePromotion(*quiet, false, kLightOrderingRule));
}

TEST(ForcedPromotion, SecondFormLetsBlackKeepAMove) {
    // e6-e7 leaves e8 unguarded and out of Black's reach, but Black still has
    // moves: only the second form counts the step.
    TestPosition tp("k7/8/4P3/8/8/4n3/8/K7", 3);
    const TChessboard before = *tp;
    EXPECT_FALSE(tp->CanWhiteForcePromotion());
    EXPECT_TRUE(tp->CanWhiteForcePromotion(2));
    EXPECT_TRUE(SameBytes(before, *tp));
    // Neither form lets the king-beside case count a pawn that cannot walk.
    TestPosition stuck("6k1/5p2/5PN1/8/8/8/8/4KR2", 3);
    EXPECT_FALSE(stuck->CanWhiteForcePromotion(2));
    // With Black left without a move both forms agree.
    TestPosition bare("k7/3N4/1K2P3/8/8/8/8/8", 3);
    EXPECT_TRUE(bare->CanWhiteForcePromotion());
    EXPECT_TRUE(bare->CanWhiteForcePromotion(2));
}

// What a sixth-rank step must leave Black: no move at all, no checking move,
// or anything.
TEST(ForcedPromotion, FormsByWhatTheStepLeavesBlack) {
    const struct {
        const char* fen;
        bool withoutMove, withoutCheck, anyReply;
    } cases[] = {
        // e6-e7: the knight keeps its moves, Nc2 among them checks.
        {"k7/8/4P3/8/8/4n3/8/K7", false, false, true},
        // b6-b7: king and knight keep moves, none of them checks.
        {"7k/8/1P6/8/n7/8/8/7K", false, true, true},
        // e6-e7 leaves Black no move.
        {"k7/3N4/1K2P3/8/8/8/8/8", true, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 3);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteForcePromotion(TChessboard::FP_BLACK_WITHOUT_MOVE), c.withoutMove);
        EXPECT_EQ(tp->CanWhiteForcePromotion(TChessboard::FP_BLACK_WITHOUT_CHECK), c.withoutCheck);
        EXPECT_EQ(tp->CanWhiteForcePromotion(TChessboard::FP_ANY_BLACK_REPLY), c.anyReply);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

// The promotion services count a step after which Black has quiet moves but
// no check; the knight on a4 keeps the bare-king tail out.
TEST(ForcedPromotion, ServicesCountAStepThatLeavesBlackNoCheck) {
    TestPosition tp("7k/8/1P6/8/n7/8/8/7K", 3);
    EXPECT_TRUE(tp->IsWhitePromotionUnpreventable());
    // The a8 bishop guards b7 until it is taken off.
    TestPosition guarded("b6k/8/1P6/8/n7/8/8/7K", 3);
    const TChessboard before = *guarded;
    EXPECT_FALSE(guarded->IsWhitePromotionUnpreventable());
    EXPECT_TRUE(guarded->CanWhiteForcePromotionWithoutPiece(Sq("a8")));
    EXPECT_TRUE(SameBytes(before, *guarded));
}

TEST(BlackPromotionGain, Cases) {
    const struct {
        const char* fen;
        int gain;
        bool marked = false; // the b2 pawn carries the set-up's blocked mark
    } cases[] = {
        // bxa1 wins the rook (8 + 5); bxc1 would be retaken by the rook.
        {"8/8/8/8/8/7k/1p6/R1N4K", 13},
        {"8/8/8/8/8/7k/1p6/R1N4K", 13, true}, // a marked pawn still takes
        // The push alone.
        {"8/8/8/8/8/7k/1p6/7K", 8},
        {"8/8/8/8/8/7k/1p6/7K", 0, true}, // a marked pawn does not push
        // b1 guarded by the rook on the first rank: nothing.
        {"8/8/8/8/8/7k/1p6/4R2K", 0},
        // Taking the queen on c1.
        {"8/8/8/8/8/7k/1p6/2Q4K", 17},
        // The pawn is pinned on the file: no promotion at all.
        {"8/1k6/8/8/8/8/1p6/1R5K", 0},
        // No black pawn on the 2nd rank.
        {"8/8/8/8/8/1p5k/8/7K", 0},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 2);
        if (c.marked) {
            tp->m_aSquares[Sq("b2")] = uint8_t(BP | MARK);
            --tp->m_aPieceCounts[PC_BP];
        }
        const TChessboard before = *tp;
        EXPECT_EQ(tp->GetBestBlackPromotionGain(), c.gain) << c.fen << (c.marked ? " (marked)" : "");
        EXPECT_TRUE(SameBytes(before, *tp)) << c.fen;
    }
}

TEST(ForcedPromotion, StalemateRowHasNoBlackMove) {
    brute_force::Position p = brute_force::ParsePlacement("k7/2K5/1P6/8/8/8/8/8");
    p.whiteToMove = false;
    EXPECT_TRUE(brute_force::LegalMoves(p).empty());
    EXPECT_FALSE(brute_force::InCheck(p, false));
}

// Static races: no move is played, the plies left give White's moves.
TEST(ForcedPromotion, StaticPawnRaces) {
    const struct {
        const char* fen;
        int plies;
        bool passed;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K6R", 11, false}, // no white pawn
        // a2 outside the king's square: six moves needed.
        {"7k/8/8/8/8/8/P7/K7", 11, true},
        {"7k/8/8/8/8/8/P7/K7", 9, false},
        // The lone bishop covers a8, or it stands on the other colour.
        {"7k/P7/8/8/8/8/8/K6b", 1, false},
        {"7k/P7/8/8/8/8/7b/K7", 1, true},
        // A black knight, a black pawn beside the path, a king on the next file.
        {"7k/8/8/8/P7/8/8/K4n2", 11, false},
        {"7k/8/1p6/8/P7/8/8/K7", 11, false},
        {"8/8/1k6/8/P7/8/8/K7", 11, false},
        // Inside the square, the king walks over b5 onto the a-file.
        {"8/8/2k5/8/P7/8/8/K7", 11, false},
        // Doubled pawns: the rear one is blocked, the front one runs.
        {"7k/8/8/P7/8/P7/8/K7", 7, true},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanPassedWhitePawnPromoteInTime(), c.passed) << c.fen << " plies " << c.plies;
        EXPECT_TRUE(SameBytes(before, *tp)) << c.fen;
    }
    TestPosition doubled("7k/8/8/P7/8/P7/8/K7", 7);
    EXPECT_FALSE(doubled->IsRunningWhitePawn(0, 2));
    EXPECT_TRUE(doubled->IsRunningWhitePawn(0, 4));
}

TEST(ForcedPromotion, PromotablePawnNearTheKing) {
    const struct {
        const char* fen;
        int plies;
        bool promotable;
        uint8_t flag; // 7: not written
    } cases[] = {
        {"7k/8/8/8/8/8/8/K6R", 3, false, 7},
        // Three files or more from the black king.
        {"7k/P7/8/8/8/8/8/K7", 3, true, 0},
        // Two files away with the king above: near.
        {"6k1/4P3/8/8/8/8/8/K7", 3, true, 1},
        // The king below the pawn.
        {"8/8/8/2P5/8/1k6/8/K7", 5, true, 0},
        // Same rank, two files apart, pawn on the seventh.
        {"8/4P1k1/8/8/8/8/8/K7", 3, true, 0},
        // g7 beside the king: it does not get through.
        {"7k/6P1/8/8/8/8/8/K7", 3, false, 1},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        uint8_t flag = 7;
        EXPECT_EQ(tp->HasPromotableWhitePawn(&flag), c.promotable) << c.fen;
        EXPECT_EQ(flag, c.flag) << c.fen;
        EXPECT_EQ(tp->HasPromotableWhitePawn(nullptr), c.promotable) << c.fen;
        EXPECT_TRUE(SameBytes(before, *tp)) << c.fen;
    }
}
