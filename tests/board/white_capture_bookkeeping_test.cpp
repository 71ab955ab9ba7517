// White's captures and promotions: mating material, capture log, promotion
// counts, the wrong-bishop flag, the precalculated-data flag and the
// heuristics that captures and promotions relax.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "precalc/global_register.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// One row serves both make-move variants: the move is played on a fresh position, and a null child
// means that it was refused.
struct CaptureCase {
    const char* name;
    const char* fen;
    const char* from;
    const char* to;
    bool made;
    // Read only when a child exists, so the rows with made false just carry false here. In
    // BlackKeepsAPawn the capture is made, but the pawn on h7 survives and the bit stays clear.
    bool bareKingBit;
};

// Black's last piece taken: only material that can still mate may do it.
const CaptureCase kBareKingCases[] = {
    {"TwoLightBishops", "7k/8/n7/8/2B5/3B4/8/K7", "c4", "a6", false, false},
    {"BishopsOfBothColours", "7k/8/n7/8/2B5/2B5/8/K7", "c4", "a6", true, true},
    {"SingleBishop", "7k/8/n7/8/2B5/8/8/K7", "c4", "a6", false, false},
    {"BareWhiteKing", "7k/8/8/8/8/8/1n6/K7", "a1", "b2", false, false},
    {"LightBishopsAndKnight", "7k/8/n7/8/2B5/3B4/8/K5N1", "c4", "a6", true, true},
    {"LightBishopsAndPawn", "7k/8/n7/8/2B5/3B4/7P/K7", "c4", "a6", true, true},
    {"RookLeft", "7k/8/n7/8/8/8/8/R6K", "a1", "a6", true, true},
    {"BlackKeepsAPawn", "7k/7p/n7/8/2B5/8/8/K7", "c4", "a6", true, false},
};

} // namespace

class BareKingCapture : public ::testing::TestWithParam<CaptureCase> {};

// Taking on a6 from c4 with the other bishop on d3 leaves two bishops on light squares, which
// cannot mate, so both variants must return null. With the second bishop on c3, a dark square, the
// same capture is made and SF_BARE_BLACK_KING is set. A light pair with a knight or a pawn beside
// it passes as well.
TEST_P(BareKingCapture, RefusedUnlessWhiteCanStillMate) {
    const CaptureCase& c = GetParam();
    TestPosition tp(c.fen, 7);
    TChessboard* full = tp.Play(*tp, Mv(c.from, c.to));
    // This covers refusal as well as success. After it, full is null exactly in the rows that
    // expect a refusal, so the test below skips the flag there instead of reading through a null
    // pointer.
    ASSERT_EQ(full != nullptr, c.made);
    if (full) {
        EXPECT_EQ((full->m_shSearchFlags & SF_BARE_BLACK_KING) != 0, c.bareKingBit);
    }
    TChessboard* lean = tp.PlayRestricted(*tp, Mv(c.from, c.to));
    ASSERT_EQ(lean != nullptr, c.made);
    if (lean) {
        EXPECT_EQ((lean->m_shSearchFlags & SF_BARE_BLACK_KING) != 0, c.bareKingBit);
    }
}

// The row's name becomes part of the test's name. googletest wants such names unique and made of
// letters and digits, so a new row must not use spaces or punctuation.
INSTANTIATE_TEST_SUITE_P(Material, BareKingCapture, ::testing::ValuesIn(kBareKingCases),
                         [](const ::testing::TestParamInfo<CaptureCase>& info) { return info.param.name; });

// Knights alone: the full make-move keeps such a capture only when it mates
// at once (or the king is caught in its corner); the lean one has no such rule.
TEST(WhiteCaptureBookkeeping, KnightsOnlyCaptures) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        // Holds for Play only; PlayRestricted has to return a child in every row.
        bool made;
    } cases[] = {
        {"MateInTheCorner", "7k/4Nr2/6K1/4N3/8/8/8/8", "e5", "f7", true},
        {"CheckWithFlight", "7k/5r2/6K1/4N3/8/8/8/N7", "e5", "f7", false},
        {"SingleKnight", "7k/5r2/6K1/4N3/8/8/8/8", "e5", "f7", false},
        {"KingInTheCentre", "8/8/8/3rk3/8/2N5/8/K1N5", "c3", "d5", false},
        // Black keeps a queen: a check of the cornered king is enough.
        {"QueenLeftCornerCheck", "7k/8/6b1/4N3/2K5/8/8/q7", "e5", "g6", true},
        {"QueenLeftNoCheck", "8/7k/6b1/4N3/2K5/8/8/q7", "e5", "g6", false},
    };
    // In MateInTheCorner the knight on f7 checks h8, the king on g6 covers g7 and h7, and the
    // knight on e7 covers g8. With that second knight on a1 instead, g8 is a flight square and the
    // capture is refused. In the two queen rows the knight landing on g6 checks a king on h8 but
    // not one on h7, and that alone decides.
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 7);
        EXPECT_EQ(tp.Play(*tp, Mv(c.from, c.to)) != nullptr, c.made) << c.name;
        EXPECT_NE(tp.PlayRestricted(*tp, Mv(c.from, c.to)), nullptr) << c.name;
    }
}

TEST(WhiteCaptureBookkeeping, CaptureLogKeepsThreeEntries) {
    for (bool restricted : {false, true}) {
        TestPosition tp("7k/7p/n7/8/8/8/8/R3K3", 7);
        TSearchContext& ctx = *tp.m_pContext;
        // 0xEE marks a slot as unwritten, so the checks below can tell a recorded capture from a
        // slot left alone. The log lies in the context, not in the child, so it has to be refilled
        // before the next capture is tried.
        std::memset(ctx.m_aCapturedPieces, 0xEE, 3);
        std::memset(ctx.m_aCaptureSquares, 0xEE, 3);

        tp->m_nMoveRestriction = 0x10; // one loss recorded already
        TChessboard* child = restricted ? tp.PlayRestricted(*tp, Mv("a1", "a6")) : tp.Play(*tp, Mv("a1", "a6"));
        ASSERT_NE(child, nullptr);
        // The loss count moves in steps of 0x10, and the count before the capture is the index of
        // the new entry: 0x10 becomes 0x20, and the knight goes into slot 1.
        EXPECT_EQ(child->m_nMoveRestriction & MR_BLACK_LOSSES, 0x20);
        EXPECT_EQ(ctx.m_aCapturedPieces[1], BN);
        EXPECT_EQ(ctx.m_aCaptureSquares[1], Sq("a6"));
        EXPECT_EQ(child->m_aPieceCounts[PC_BN], 0);

        // A fourth capture is made but not recorded.
        tp->m_nMoveRestriction = 0x30;
        std::memset(ctx.m_aCapturedPieces, 0xEE, 3);
        child = restricted ? tp.PlayRestricted(*tp, Mv("a1", "a6")) : tp.Play(*tp, Mv("a1", "a6"));
        ASSERT_NE(child, nullptr);
        // With three losses noted no slot is left, so the count stays at 0x30 and the piece log
        // must still hold 0xEE throughout.
        EXPECT_EQ(child->m_nMoveRestriction & MR_BLACK_LOSSES, 0x30);
        for (uint8_t entry : ctx.m_aCapturedPieces) EXPECT_EQ(entry, 0xEE);
    }
}

// A black pawn promoted on g1 and taken at once: the promotion count goes
// back down; a saturated count stays.
TEST(WhiteCaptureBookkeeping, CapturingAPromotedPieceLowersThePromotionCount) {
    // Both starts stay below the saturated value after the promotion: 0 goes to 1 and back, 1 goes
    // to 2 and back.
    for (uint16_t start : {0, 1}) {
        TestPosition tp("7k/7p/8/8/8/K7/6p1/5R2", 7);
        // The king move only hands the turn to Black. The promotion is then played as a real move,
        // which raises the count that the capture has to lower again.
        TChessboard* p1 = tp.Play(*tp, Mv("a3", "a4"));
        ASSERT_NE(p1, nullptr);
        // The count sits in the lowest bits of the flags, so the start value can be ORed in
        // unshifted once the old count is masked out. It is set on p1, before Black's move, so
        // that p2 builds on it.
        p1->m_shStateFlags = uint16_t((p1->m_shStateFlags & ~STF_BLACK_PROMOTIONS) | start);
        TChessboard* p2 = tp.Play(*p1, Mv("g2", "g1", PK_QUEEN));
        ASSERT_NE(p2, nullptr);
        ASSERT_EQ(p2->m_shStateFlags & STF_BLACK_PROMOTIONS, start + 1);
        for (bool restricted : {false, true}) {
            TChessboard* p3 = restricted ? tp.PlayRestricted(*p2, Mv("f1", "g1")) : tp.Play(*p2, Mv("f1", "g1"));
            ASSERT_NE(p3, nullptr);
            EXPECT_EQ(p3->m_shStateFlags & STF_BLACK_PROMOTIONS, start) << restricted;
            EXPECT_EQ(p3->m_aPieceCounts[PC_BQ], 0);
        }
        // A count of 3 is saturated.
        TChessboard p2Saturated = *p2;
        // Setting the whole mask gives 3, and doing so on a copy leaves the count in p2 as it was.
        // A full counter may stand for more promotions than it can hold, so the capture must not
        // take one off.
        p2Saturated.m_shStateFlags |= STF_BLACK_PROMOTIONS;
        TChessboard* p3 = tp.Play(p2Saturated, Mv("f1", "g1"));
        ASSERT_NE(p3, nullptr);
        EXPECT_EQ(p3->m_shStateFlags & STF_BLACK_PROMOTIONS, 3);
    }
    // A queen that stood there at the root does not lower it.
    TestPosition tp("7k/7p/8/8/8/K7/8/5Rq1", 7);
    // This count of 1 is set by hand and does not belong to the queen on g1, who was there from
    // the start. Taking her must therefore leave it at 1.
    tp->m_shStateFlags |= 1;
    TChessboard* child = tp.Play(*tp, Mv("f1", "g1"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_shStateFlags & STF_BLACK_PROMOTIONS, 1);
}

// The capture b4xa5 puts White's only pawn on the a-file with a dark bishop on c1, and the flag is
// set. It stays clear with the bishop on d1, a light square, with a rook still on the board, or
// with a second pawn on h2. The bishop's own capture on d2 sets it too, although the pawn on a4
// has not moved. Black's pawn on h7 survives in every row, so the refusal of captures that bare
// the king plays no part.
TEST(WhiteCaptureBookkeeping, WrongBishopFlag) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        bool flagBefore;
        bool flagAfter;
    } cases[] = {
        // a8 is light: a dark bishop cannot cover it.
        {"PawnTakesOntoRookFileDarkBishop", "7k/7p/8/n7/1P6/8/8/2B1K3", "b4", "a5", false, true},
        {"PawnTakesOntoRookFileLightBishop", "7k/7p/8/n7/1P6/8/8/3BK3", "b4", "a5", false, false},
        {"PawnsOnTwoFiles", "7k/7p/8/n7/1P6/8/7P/2B1K3", "b4", "a5", false, false},
        {"RookStillThere", "7k/7p/8/n7/1P6/8/8/R1B1K3", "b4", "a5", false, false},
        {"PawnTakesOffTheRookFile", "7k/7p/8/1n6/P7/8/8/2B1K3", "a4", "b5", true, false},
        {"PawnTakesOntoTheRookFileKeepsIt", "7k/7p/8/8/8/n7/1P6/2B1K3", "b2", "a3", true, true},
        {"BishopTakes", "7k/7p/8/8/P7/8/3n4/2B1K3", "c1", "d2", false, true},
        {"BishopTakesLightBishopLeft", "7k/7p/8/8/P7/8/4n3/3BK3", "d1", "e2", false, false},
    };
    for (const auto& c : cases) {
        for (bool restricted : {false, true}) {
            TestPosition tp(c.fen, 7);
            // The parent's flag is given, not worked out: PawnTakesOffTheRookFile needs it set to
            // show that a4xb5 clears it.
            if (c.flagBefore) tp->m_shStateFlags |= STF_WRONG_BISHOP;
            TChessboard* child = restricted ? tp.PlayRestricted(*tp, Mv(c.from, c.to)) : tp.Play(*tp, Mv(c.from, c.to));
            ASSERT_NE(child, nullptr) << c.name;
            EXPECT_EQ((child->m_shStateFlags & STF_WRONG_BISHOP) != 0, c.flagAfter) << c.name << restricted;
        }
    }
}

TEST(WhiteCaptureBookkeeping, PromotionKeepsTheWrongBishopFlagOnlyWithOneBishopAndPawns) {
    const struct {
        const char* fen;
        bool flagAfter;
    } cases[] = {
        {"7k/P6p/8/8/8/P7/8/2B1K3", true},  // a bishop and a pawn left
        {"7k/P6p/8/8/8/8/8/2B1K3", false},  // no pawn left
        {"7k/P6p/8/8/8/P7/8/2BBK3", false}, // two bishops
    };
    // The flag is set beforehand in every row, so the promotion can only keep or clear it. In the
    // second row the pawn on a7 is White's last and becomes the queen, so the flag falls. In the
    // third the bishops on c1 and d1 stand on squares of different colours.
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 7);
        tp->m_shStateFlags |= STF_WRONG_BISHOP;
        TChessboard* child = tp.Play(*tp, Mv("a7", "a8", PK_QUEEN));
        ASSERT_NE(child, nullptr) << c.fen;
        EXPECT_EQ((child->m_shStateFlags & STF_WRONG_BISHOP) != 0, c.flagAfter) << c.fen;
        // The mark for a promoted queen does not depend on the bishop flag and has to appear in
        // every row.
        EXPECT_NE(child->m_shStateFlags & STF_WHITE_QUEEN_PROMOTED, 0);
    }
}

TEST(WhiteCaptureBookkeeping, PromotionAndTheFewNeighboursBit) {
    const struct {
        const char* fen;
        uint8_t kind;
        bool bitAfter;
    } cases[] = {
        {"8/P7/8/3k4/8/8/7P/K7", PK_ROOK, false},
        {"8/P7/8/3k4/8/8/7P/K7", PK_QUEEN, false},
        {"8/P7/8/3k4/8/8/7P/K7", PK_KNIGHT, true},  // lone minor piece and a pawn, king alone
        {"8/P7/8/3k4/8/8/7P/KN6", PK_KNIGHT, false}, // two minor pieces
    };
    for (const auto& c : cases)
        for (bool restricted : {false, true}) {
            TestPosition tp(c.fen, 7);
            // Set by hand, so a clear bit in the child shows that the promotion removed it. A new
            // knight as the only minor piece keeps the bit; with another knight on b1 it goes, as
            // it does for a rook or a queen.
            tp->m_shSearchFlags |= SF_FEW_NEIGHBOURS;
            TChessMove move = Mv("a7", "a8", c.kind);
            TChessboard* child = restricted ? tp.PlayRestricted(*tp, move) : tp.Play(*tp, move);
            ASSERT_NE(child, nullptr);
            EXPECT_EQ((child->m_shSearchFlags & SF_FEW_NEIGHBOURS) != 0, c.bitAfter) << c.fen << int(c.kind);
        }
}

TEST(WhiteCaptureBookkeeping, RootMarkSurvivesOnlyMarkedMoves) {
    TestPosition tp("7k/7p/8/8/8/8/8/R3K3", 7);
    tp->m_shStateFlags |= STF_ROOT_MARK;
    // The move is built field by field because the mark travels in the move itself, in its third
    // field. Both children come from the same marked parent, so the second one loses the flag
    // through its own unmarked move.
    TChessboard* child = tp.Play(*tp, TChessMove{Sq("a1"), Sq("a2"), kRootFilterMark, 0});
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->m_shStateFlags & STF_ROOT_MARK, 0);
    child = tp.Play(*tp, Mv("a1", "a2"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_shStateFlags & STF_ROOT_MARK, 0);
}

// ---- Relaxations ----

TEST(WhiteCaptureHeuristics, QueenPromotionRelaxesTheEdgeRulesOnStraightChecksOnly) {
    const struct {
        const char* name;
        const char* fen;
        uint32_t rules;
        // The strict form holds back the relaxation of SH_KEEPKINGONTHEEDGE only: AssertSurrounded
        // sets it as well and is relaxed all the same.
        bool keepKingStill;
        bool noRelaxOnPromotion;
        bool relaxed;
    } cases[] = {
        {"RankCheck", "7k/P6p/8/8/8/8/8/1R2K3", SH_KEEPKINGONTHEEDGE, false, false, true},
        {"AssertSurrounded", "7k/P6p/8/8/8/8/8/1R2K3", SH_ASSERTBLACKKINGSURROUNDED, true, false, true},
        {"DiagonalCheck", "8/P6p/8/8/8/8/8/1R2K2k", SH_KEEPKINGONTHEEDGE, false, false, false},
        {"QueenAlone", "7k/P6p/8/8/8/8/8/4K3", SH_KEEPKINGONTHEEDGE, false, false, false},
        {"KingKeptStill", "7k/P6p/8/8/8/8/8/1R2K3", SH_KEEPKINGONTHEEDGE, true, false, false},
        {"SwitchedOff", "7k/P6p/8/8/8/8/8/1R2K3", SH_KEEPKINGONTHEEDGE, false, true, false},
        {"QueenCanBeTaken", "7k/P6p/8/8/8/8/8/1R2K2b", SH_KEEPKINGONTHEEDGE, false, false, false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 7);
        // SH_SAVEQUEEN_ROOK rides along in every row as a rule the relaxation must leave alone;
        // only c.rules may disappear. In RankCheck the new queen checks h8 along the eighth rank
        // while the rook on b1 is still there, so just SH_SAVEQUEEN_ROOK remains. In DiagonalCheck
        // the king on h1 is checked along the long diagonal, and both rules stay.
        tp->m_nSpecialHeuristics = c.rules | SH_SAVEQUEEN_ROOK;
        // The state word reads the context's rule variants: set them first.
        tp.m_pContext->m_bStrictKingOnEdge = c.keepKingStill;
        tp.m_pContext->m_bNoEdgeRelaxOnQueenPromotion = c.noRelaxOnPromotion;
        // Computed after the rules and the context settings, so that the parent starts with a word
        // that fits them. The child's word is compared with a fresh computation below, and a stale
        // word in the parent could carry over and fail there.
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        TChessboard* child = tp.Play(*tp, Mv("a7", "a8", PK_QUEEN));
        ASSERT_NE(child, nullptr) << c.name;
        const uint32_t expected = c.relaxed ? SH_SAVEQUEEN_ROOK : (c.rules | SH_SAVEQUEEN_ROOK);
        EXPECT_EQ(child->m_nSpecialHeuristics, expected) << c.name;
        EXPECT_EQ(child->m_nHeuristicStateWord, child->ComputeHeuristicStateWord()) << c.name;
    }
}

TEST(WhiteCaptureHeuristics, CaptureTimeRelaxation) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        int plies;
        uint32_t rules;
        bool autoRelax;
        // The child's complete rule word, not just the rules that changed, so an extra or a lost
        // bit fails the row.
        uint32_t expected;
    } cases[] = {
        {"EdgeBecomesExtendedEdge", "7k/8/8/r7/8/8/8/R2QK3", "a1", "a5", 11, SH_KEEPKINGONTHEEDGE, true,
         SH_KEEPKINGWITHINEXTEDGE},
        {"SurroundedDropsFirst", "7k/8/8/r7/8/8/8/R2QK3", "a1", "a5", 11,
         SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED, true, SH_KEEPKINGONTHEEDGE},
        {"LastHeavyPieceIsSaved", "7k/8/8/r7/8/8/8/R3K3", "a1", "a5", 11, SH_KEEPKINGONTHEEDGE, true,
         SH_KEEPKINGWITHINEXTEDGE | SH_SAVEQUEEN_ROOK},
        {"AutoRelaxOff", "7k/8/8/r7/8/8/8/R2QK3", "a1", "a5", 11, SH_KEEPKINGONTHEEDGE, false, SH_KEEPKINGONTHEEDGE},
        {"TooFewPlies", "7k/8/8/r7/8/8/8/R2QK3", "a1", "a5", 9, SH_KEEPKINGONTHEEDGE, true, SH_KEEPKINGONTHEEDGE},
        {"PawnCaptured", "7k/8/8/p7/8/8/8/R2QK3", "a1", "a5", 11, SH_KEEPKINGONTHEEDGE, true, SH_KEEPKINGONTHEEDGE},
        {"BlackKeepsARook", "7k/8/8/r7/8/8/7r/R2QK3", "a1", "a5", 11, SH_KEEPKINGONTHEEDGE, true,
         SH_KEEPKINGONTHEEDGE},
        {"BlackPawnAboutToPromote", "7k/8/8/r7/8/8/7p/R2QK3", "a1", "a5", 11, SH_KEEPKINGONTHEEDGE, true,
         SH_KEEPKINGONTHEEDGE},
        {"KnightTakenEndsCaptureKnight", "7k/8/8/n7/8/8/8/R2QK3", "a1", "a5", 11,
         SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE, true, 0},
        {"KnightRuleNeedsAKnight", "7k/8/8/r7/8/8/8/R2QK3", "a1", "a5", 11,
         SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE, true, SH_CAPTUREKNIGHT | SH_KEEPKINGWITHINEXTEDGE},
    };
    // One capture relaxes one step. With both edge rules set, only SH_ASSERTBLACKKINGSURROUNDED
    // goes; SH_KEEPKINGONTHEEDGE alone turns into SH_KEEPKINGWITHINEXTEDGE. In
    // LastHeavyPieceIsSaved the rook is White's only heavy piece, so SH_SAVEQUEEN_ROOK is added on
    // top. The same capture relaxes at 11 plies and not at 9.
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_bStrictKingOnEdge = 0; // the strict form is never relaxed here
        tp->m_nSpecialHeuristics = c.rules;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        ctx.m_bAutoRelaxEdgeHeuristics = c.autoRelax;
        // The root counts are the same for all rows, so the rows differ only in position, plies,
        // rules and the auto-relax switch.
        ctx.m_nMobileBlackOfficersAtRoot = 1;
        ctx.m_nRootBlackHeavyPieces = 1;
        TChessboard* child = tp.Play(*tp, Mv(c.from, c.to));
        ASSERT_NE(child, nullptr) << c.name;
        EXPECT_EQ(child->m_nSpecialHeuristics, c.expected) << c.name;
        EXPECT_EQ(child->m_nHeuristicStateWord, child->ComputeHeuristicStateWord()) << c.name;
    }
}

// The key square b6 touches a5, one file and one rank away, so the capture ends the key-square
// rule, and its rule bit and STF_KEY_SQUARE have to go together. The second watched figure is the
// rook taken on a5: its slot turns to 255, while the pawn on h7 keeps its slot and the watch rule
// lives on.
TEST(WhiteCaptureHeuristics, KeySquareAndWatchedFigures) {
    TestPosition tp("7k/7p/8/r7/8/8/8/R3K3", 7);
    tp->m_nSpecialHeuristics = SH_KEYSQUARE | SH_DONTLETFIGUREUNBLOCK;
    tp->m_shStateFlags |= STF_KEY_SQUARE;
    tp->m_aWatchedFigures[0] = Sq("h7");
    tp->m_aWatchedFigures[1] = Sq("a5");
    tp.m_pContext->m_nKeySquare = Sq("b6");
    TChessboard* child = tp.Play(*tp, Mv("a1", "a5"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->m_nSpecialHeuristics, SH_DONTLETFIGUREUNBLOCK);
    EXPECT_EQ(child->m_shStateFlags & STF_KEY_SQUARE, 0);
    EXPECT_EQ(child->m_aWatchedFigures[0], Sq("h7"));
    EXPECT_EQ(child->m_aWatchedFigures[1], 255);

    // Two squares away the key square stays.
    tp.m_pContext->m_nKeySquare = Sq("c6");
    // Played again from the same parent, which still has the key-square rule; only the context's
    // key square differs.
    child = tp.Play(*tp, Mv("a1", "a5"));
    ASSERT_NE(child, nullptr);
    EXPECT_NE(child->m_nSpecialHeuristics & SH_KEYSQUARE, 0u);
}

// ---- Precalculated-data flag ----

TEST(PrecalculatedDataFlag, QuietMovesInheritItCapturesAndPromotionsDecideAgain) {
    TestPosition tp("7k/P6p/8/r7/8/8/8/R3K3", 21);
    // All three moves start from this one parent with the flag set, so each child shows what its
    // own kind of move does with it.
    tp->m_shSearchFlags |= SF_PRECALCULATED_DATA;
    TChessboard* quiet = tp.Play(*tp, Mv("e1", "d1"));
    ASSERT_NE(quiet, nullptr);
    EXPECT_NE(quiet->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);
    // No data exist for any piece set, so every lookup leads to clearing.
    TChessboard* capture = tp.Play(*tp, Mv("a1", "a5"));
    ASSERT_NE(capture, nullptr);
    EXPECT_EQ(capture->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);
    TChessboard* promotion = tp.Play(*tp, Mv("a7", "a8", PK_QUEEN));
    ASSERT_NE(promotion, nullptr);
    EXPECT_EQ(promotion->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);
}

TEST(PrecalculatedDataFlag, EveryVariantClearsWithoutData) {
    const struct {
        const char* fen;
        int plies;
        bool deepening;
        uint8_t memRatio;
    } cases[] = {
        {"7k/8/8/8/8/8/8/K7", 12, false, 20},         // only the kings
        {"7k/8/8/8/8/8/8/K7", 12, true, 20},          // the same while deepening
        {"7k/7p/8/8/8/8/8/KQ6", 12, false, 20},       // small set, no data
        {"7k/7p/8/8/8/8/8/KQ6", 4, false, 20},        // fallback near the leaves
        {"rnb1kbnr/8/8/8/8/8/8/RNBQK3", 12, false, 20}, // large set
        {"7k/7p/8/8/8/8/8/KQ6", 12, false, 0},        // data switched off
    };
    // The ratio is a global that outlives the test. It is put back after the loop, which holds no
    // fatal assertion that could return early and skip that step.
    const uint8_t savedRatio = g_nMaxMemRatioForPrecalculatedData;
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        tp->m_shSearchFlags |= SF_PRECALCULATED_DATA;
        tp.m_pContext->m_nDeepeningNesting = c.deepening;
        tp.m_pContext->m_shDeepeningCutMoves = c.deepening ? 3 : 0;
        g_nMaxMemRatioForPrecalculatedData = c.memRatio;
        // Called on the position itself, so the move is only an argument and is not played.
        tp->UpdatePrecalculatedDataFlag(Mv("a1", "a2"));
        EXPECT_EQ(tp->m_shSearchFlags & SF_PRECALCULATED_DATA, 0) << c.fen << " " << c.plies;
    }
    g_nMaxMemRatioForPrecalculatedData = savedRatio;
}

// Near the leaves only data already in memory are worth the flag: never
// below 3 plies, and without a white queen never below 5.
TEST(PrecalculatedDataFlag, FallbackKeepsDataInMemoryAboveTheLeaves) {
    const struct {
        const char* fen;
        int plies;
        bool held; // a plain register of the piece set is in memory
        bool flag;
    } cases[] = {
        {"7k/7p/8/8/8/8/8/KR6", 3, true, false}, {"7k/7p/8/8/8/8/8/KR6", 4, true, false},
        {"7k/7p/8/8/8/8/8/KR6", 5, true, true},  {"7k/7p/8/8/8/8/8/KR6", 5, false, false},
        {"7k/7p/8/8/8/8/8/KQ6", 2, true, false}, {"7k/7p/8/8/8/8/8/KQ6", 3, true, true},
        {"7k/7p/8/8/8/8/8/KQ6", 4, true, true},  {"7k/7p/8/8/8/8/8/KQ6", 4, false, false},
    };
    // A local register plays the part of loaded data. The global set is handed its address, so the
    // previous entry has to be put back before this object goes out of scope.
    TGlobalRegister plain;
    plain.m_bLoaded = 1;
    // The rook is turned down at 4 plies although its register is held and gets the flag at 5; the
    // queen gets it from 3 on. Without a register in memory even enough plies do not help, as the
    // queen's last row shows.
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const uint64_t code = tp->GetPositionTypeCode();
        TGlobalRegister* const previous = g_globalRegisterSet.PeekGlobalRegister(code);
        g_globalRegisterSet.PutRegister(code, c.held ? &plain : nullptr);
        // The flag starts clear, unlike in the test above, so a set bit afterwards must come from
        // the update itself.
        tp->m_shSearchFlags &= uint16_t(~SF_PRECALCULATED_DATA);
        tp->UpdatePrecalculatedDataFlag(Mv("a1", "a2"));
        EXPECT_EQ((tp->m_shSearchFlags & SF_PRECALCULATED_DATA) != 0, c.flag) << c.fen << " " << c.plies;
        g_globalRegisterSet.PutRegister(code, previous);
    }
}

// ---- Safety of a checking piece ----

TEST(WhiteCheckerSafety, IsWhiteCheckerSafe) {
    const struct {
        const char* name;
        const char* fen;
        const char* checker;
        bool safe;
    } cases[] = {
        {"AdjacentUndefended", "4k3/4Q3/8/8/8/8/8/K7", "e7", false},
        {"AdjacentDefended", "4k3/4Q3/8/8/8/8/8/K3R3", "e7", true},
        {"AttackedByBishop", "4k3/8/8/8/1b6/8/8/K3R3", "e1", false},
        {"AttackerPinned", "k3b2R/8/8/8/R7/8/8/7K", "a4", true},
        {"AttackerFree", "k3b3/8/8/8/R7/8/8/7K", "a4", false},
    };
    // In AttackerPinned the bishop on e8 looks at a4, but the rook on h8 pins it against the king
    // on a8, so it cannot take. In AttackerFree that rook is gone and it can. A queen on e7, next
    // to the king, needs the rook on e1 behind her, or the king takes her.
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 6);
        EXPECT_EQ(tp->IsWhiteCheckerSafe(Sq(c.checker)), c.safe) << c.name;
    }
    TestPosition tp("4k3/8/8/8/8/8/8/K7", 6);
    // 64 is one past the highest square index, 63, so it names no single checker.
    EXPECT_TRUE(tp->IsWhiteCheckerSafe(64)); // two checkers are never both taken
}

TEST(WhiteCheckerSafety, DoubleStepPawnAndEnPassant) {
    const struct {
        const char* fen;
        bool safe;
    } cases[] = {
        {"8/8/8/4k3/4p3/2P5/3P4/K7", false},  // ...exd3 e.p. takes the defended checker
        {"8/8/8/8/R3p2k/8/3P4/K7", true},    // e.p. would open the rank to the rook
        {"8/8/8/8/4p2k/8/3P4/K7", false},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 7);
        // The double step is played rather than set up, since the right to take en passant comes
        // from the last move. In the first row the pawn on c3 keeps the king off d4, yet e4xd3
        // still removes the checker. In the second that capture would clear both d4 and e4 and
        // expose the king on h4 to the rook on a4, so it is illegal.
        TChessboard* child = tp.Play(*tp, Mv("d2", "d4"));
        ASSERT_NE(child, nullptr) << c.fen;
        EXPECT_EQ(child->IsWhiteCheckerSafe(Sq("d4")), c.safe) << c.fen;
    }
}
