// The king-edge rules of the cut-off test, called directly on the position
// after a black reply, and the board tests only they use.
#include <gtest/gtest.h>

#include <cstring>

#include "heuristics/cut_off_rules.h"
#include "heuristics/king_edge_predicates.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

const char* VerdictName(ECutOffVerdict v) {
    switch (v) {
    case ECutOffVerdict::Pass: return "pass";
    case ECutOffVerdict::Refutes: return "refutes";
    case ECutOffVerdict::Proven: return "proven";
    case ECutOffVerdict::Harmless: return "harmless";
    }
    return "?";
}

// Sets the position up as after the black reply from -> to (White to move),
// with the edge rule in its edge form.
void AfterReply(TestPosition& p, const char* from, const char* to) {
    p.SetLastMove(from, to);
    p.m_pContext->m_bStrictKingOnEdge = 0;
    p.m_pContext->m_bDontLetKingMoveExceptions = 0;
}

TEST(KeepKingNearCorner, DistanceBoundsInSquaresAndMoves) {
    const struct {
        int8_t bound;
        const char* fen;
        ECutOffVerdict expected;
    } rows[] = {
        {3, "8/8/8/8/8/8/2k5/K7", ECutOffVerdict::Pass},     // c2: 2 + 1
        {3, "8/8/8/8/8/2k5/8/K7", ECutOffVerdict::Refutes},  // c3: 2 + 2
        {-2, "8/8/8/8/8/2k5/8/K7", ECutOffVerdict::Pass},    // c3: max 2
        {-2, "8/8/8/8/8/3k4/8/K7", ECutOffVerdict::Refutes}, // d3: max 3
        {0, "7k/8/8/8/8/8/8/K7", ECutOffVerdict::Pass},      // a corner
        {0, "6k1/8/8/8/8/8/8/K7", ECutOffVerdict::Refutes},  // g8
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        p.m_pContext->m_nKingNearCornerLimit = row.bound;
        TCutOffCall call;
        EXPECT_EQ(cut_off_rule::KeepKingNearCorner(*p, call), row.expected) << row.fen << " " << int(row.bound);
    }
}

TEST(KeepKingNearCorner, MateInOneNeverFires) {
    // Kh6 is no corner, but Qh1 mates.
    TestPosition p("8/8/5K1k/8/8/8/8/6Q1", 3);
    p.m_pContext->m_nKingNearCornerLimit = 0;
    ASSERT_TRUE(p->HasMateInOne());
    TCutOffCall call;
    EXPECT_EQ(cut_off_rule::KeepKingNearCorner(*p, call), ECutOffVerdict::Pass);
}

TEST(KeepKingOnTheEdge, StrictFormJudgesOnlyKingMoves) {
    // King g8 -> h8 leaves its square; White has no mate in one or two.
    TestPosition p("7k/8/8/8/8/8/8/KR6", 3);
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    AfterReply(p, "g8", "h8");
    p.m_pContext->m_bStrictKingOnEdge = 1;
    TCutOffCall call;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*p, call), ECutOffVerdict::Refutes);

    // A pawn move without exceptions: next rule.
    TestPosition q("6k1/8/7p/8/8/8/8/KR6", 3);
    q->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    q.m_pContext->m_bStrictKingOnEdge = 1;
    q.SetLastMove("h7", "h6");
    q.m_pContext->m_bDontLetKingMoveExceptions = 0;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*q, call), ECutOffVerdict::Pass);
}

TEST(KeepKingOnTheEdge, StrictFormKingMoveIntoMateIsHarmless) {
    // Kg8-h8 walks into Ra8 mate.
    TestPosition p("7k/8/6K1/8/8/8/8/R7", 3);
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    AfterReply(p, "g8", "h8");
    p.m_pContext->m_bStrictKingOnEdge = 1;
    ASSERT_TRUE(p->HasMateInOne());
    TCutOffCall call;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*p, call), ECutOffVerdict::Harmless);
}

TEST(KeepKingOnTheEdge, EdgeFormOffTheEdge) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        ECutOffVerdict expected;
    } rows[] = {
        // On the edge: nothing to judge.
        {"stays on the edge", "7k/8/8/8/8/8/8/KR6", "g8", "h8", ECutOffVerdict::Pass},
        // Off the edge with a lone rook: too little to mate, the reply refutes.
        {"steps inside", "8/5k2/8/8/8/8/8/KR6", "g8", "f7", ECutOffVerdict::Refutes},
        // Black's lone queen hangs to the rook: the step is not held against Black.
        {"lone black queen hangs", "8/5k2/8/1q6/8/8/8/KR6", "g8", "f7", ECutOffVerdict::Pass},
        {"lone black queen safe", "8/5k2/8/3q4/8/8/8/KR6", "g8", "f7", ECutOffVerdict::Refutes},
        // The hanging queen excuses the step beside one more black officer,
        // not beside two.
        {"hanging queen and a knight", "8/5k2/8/1q6/8/8/7n/KR6", "g8", "f7", ECutOffVerdict::Pass},
        {"hanging queen and two knights", "8/5k2/8/1q6/8/8/6nn/KR6", "g8", "f7", ECutOffVerdict::Refutes},
        // A bare king on the second ring whose inner neighbours f6, g6, f7
        // are all covered cannot go deeper; with f6 free it can.
        {"bare king, inner squares covered", "8/6k1/4Q3/8/8/8/8/K7", "h8", "g7", ECutOffVerdict::Pass},
        {"bare king, f6 free", "8/6k1/8/3Q4/8/8/8/K7", "h8", "g7", ECutOffVerdict::Refutes},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 5);
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        AfterReply(p, row.from, row.to);
        TCutOffCall call;
        const ECutOffVerdict v = cut_off_rule::KeepKingOnTheEdge(*p, call);
        EXPECT_EQ(v, row.expected) << row.name << ": " << VerdictName(v);
    }
}

// The captures relaxation measures material won since the problem's start
// (the counts stored when the solve was prepared), not against the line's
// first position. Now White has king and rook, Black its king alone.
TEST(KeepKingOnTheEdge, CapturesRelaxationCountsFromTheProblemsStart) {
    const struct {
        const char* name;
        uint8_t start[4]; // white pieces, white pawns, black pieces, black pawns
        bool countPawns;
        uint8_t relaxAt;
        ECutOffVerdict expected;
    } rows[] = {
        {"nothing won since the start", {2, 0, 1, 0}, false, 1, ECutOffVerdict::Refutes},
        {"a black officer won", {2, 0, 2, 0}, false, 1, ECutOffVerdict::Pass},
        {"one won, two asked", {2, 0, 2, 0}, false, 2, ECutOffVerdict::Refutes},
        {"a white officer lost as well", {3, 0, 2, 0}, false, 1, ECutOffVerdict::Refutes},
        {"a pawn won, pawns not counted", {2, 0, 1, 1}, false, 1, ECutOffVerdict::Refutes},
        {"a pawn won, pawns counted", {2, 0, 1, 1}, true, 1, ECutOffVerdict::Pass},
        {"a white pawn lost, pawns counted", {2, 1, 2, 0}, true, 1, ECutOffVerdict::Refutes},
    };
    for (const auto& row : rows) {
        TestPosition p("8/5k2/8/8/8/8/8/KR6", 5);
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        AfterReply(p, "g8", "f7");
        uint8_t* m = p->m_pProblem->m_startMaterial;
        m[2] = row.start[0], m[3] = row.start[1], m[4] = row.start[2], m[5] = row.start[3];
        p.m_pContext->m_nEdgeRelaxCaptureCount = row.relaxAt;
        p.m_pContext->m_bEdgeRelaxCountPawns = row.countPawns;
        TCutOffCall call;
        const ECutOffVerdict v = cut_off_rule::KeepKingOnTheEdge(*p, call);
        EXPECT_EQ(v, row.expected) << row.name << ": " << VerdictName(v);
    }
}

// After a white capture the strict rule goes on judging a king step only
// when the capture was a recapture, far enough from the root, of a piece
// Black had just taken (with the sea snake on: an officer). The line: Black
// reaches c3 (or stays), White Rh3xc3, Black Kg8-f7; White's Ka1 and Rc3
// cannot mate the king in time, so a judged step refutes.
TEST(KeepKingOnTheEdge, StrictFormAfterAWhiteCaptureJudgesOnlyRecaptures) {
    const struct {
        const char* name;
        const char* beforeBlack; // before Black's move that reached c3
        const char* blackFrom;
        const char* blackTo;
        const char* earlier; // two plies before that (nullptr: none)
        int pliesFromRoot;
        uint32_t extra;
        ECutOffVerdict expected;
    } rows[] = {
        {"recapture of a knight", "2r3k1/8/8/8/8/2N4R/8/K7", "c8", "c3", nullptr, 3, 0, ECutOffVerdict::Refutes},
        {"recapture too near the root", "2r3k1/8/8/8/8/2N4R/8/K7", "c8", "c3", nullptr, 2, 0,
         ECutOffVerdict::Pass},
        {"capture after a quiet black move", "2r3k1/8/8/8/8/7R/8/K7", "c8", "c3", nullptr, 3, 0,
         ECutOffVerdict::Pass},
        {"capture after a black pass", "6k1/8/8/8/8/2r4R/8/K7", "g8", "g8", nullptr, 3, 0, ECutOffVerdict::Pass},
        {"sea snake, recapture of a pawn", "2r3k1/8/8/8/8/2P4R/8/K7", "c8", "c3", nullptr, 3, SH_SEASNAKE,
         ECutOffVerdict::Pass},
        {"sea snake, recapture of a knight", "2r3k1/8/8/8/8/2N4R/8/K7", "c8", "c3", nullptr, 3, SH_SEASNAKE,
         ECutOffVerdict::Refutes},
        {"white took nothing", "2r3k1/8/8/8/8/7R/8/K7", "c8", "c7", nullptr, 3, 0, ECutOffVerdict::Refutes},
        // A pawn counts only when it had just arrived on the square.
        {"pawn that had just arrived", "6k1/8/8/8/2p5/7R/8/K7", "c4", "c3", "6k1/8/8/8/2p5/7R/8/K7", 3, 0,
         ECutOffVerdict::Pass},
        {"pawn that stood there", "7k/8/8/8/8/2p4R/8/K7", "h8", "g8", "7k/8/8/8/8/2p4R/8/K7", 3, 0,
         ECutOffVerdict::Refutes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition p("8/5k2/8/8/8/2R5/8/K7", 3);
        p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | row.extra;
        p.m_pContext->m_bStrictKingOnEdge = 1;
        p.m_pContext->m_bDontLetKingMoveExceptions = 0;
        p->m_shPliesAtRoot = uint16_t(3 + row.pliesFromRoot);
        p->m_move = Mv("g8", "f7");

        TChessboard earlier{}, beforeBlack{}, beforeWhite{}, afterWhite{};
        if (row.earlier) FillSquares(earlier, row.earlier);
        FillSquares(beforeBlack, row.beforeBlack);
        beforeBlack.m_pParent = row.earlier ? &earlier : nullptr;
        beforeWhite = beforeBlack;
        beforeWhite.m_aSquares[Sq(row.blackTo)] = beforeBlack.m_aSquares[Sq(row.blackFrom)];
        if (Sq(row.blackFrom) != Sq(row.blackTo)) beforeWhite.m_aSquares[Sq(row.blackFrom)] = 0;
        beforeWhite.m_move = Mv(row.blackFrom, row.blackTo);
        beforeWhite.m_pParent = &beforeBlack;
        afterWhite = beforeWhite;
        afterWhite.m_aSquares[Sq("c3")] = WR;
        afterWhite.m_aSquares[Sq("h3")] = 0;
        afterWhite.m_move = Mv("h3", "c3");
        afterWhite.m_pParent = &beforeWhite;
        ASSERT_EQ(afterWhite.m_aSquares[Sq("g8")], BK);
        p->m_pParent = &afterWhite;
        p.m_pContext->m_pRootBoard = row.earlier ? &earlier : &beforeBlack;

        TCutOffCall call;
        const ECutOffVerdict v = cut_off_rule::KeepKingOnTheEdge(*p, call);
        EXPECT_EQ(v, row.expected) << VerdictName(v);
    }
}

TEST(KeepKingOnTheEdge, DeferredViolationFiresOnlyPastTheDeadline) {
    TestPosition p("8/5k2/8/8/8/8/8/KR6", 5);
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    AfterReply(p, "g8", "f7");
    p->m_shStateFlags |= STF_KING_EDGE_BROKEN;
    TCutOffCall call;
    p.m_pContext->m_shEdgeRelaxCheckPly = 5;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*p, call), ECutOffVerdict::Pass);
    p.m_pContext->m_shEdgeRelaxCheckPly = 6;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*p, call), ECutOffVerdict::Refutes);
}

TEST(KeepKingOnTheEdge, DeferralMarksTheReplyAndKeepsTheDeadlineAboveZero) {
    TestPosition p("8/5k2/8/8/8/8/8/KR6", 5);
    p->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    p.m_pContext->m_shEdgeRelaxDeferMoves = 4;
    p.m_pContext->m_nEdgeRelaxCaptureCount = 3;
    AfterReply(p, "g8", "f7");
    TChessMove reply = Mv("g8", "f7");
    TCutOffCall call;
    call.m_pReply = &reply;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*p, call), ECutOffVerdict::Pass);
    EXPECT_TRUE(reply.m_nPromotion & kCutOffMark);
    EXPECT_EQ(p.m_pContext->m_shEdgeRelaxCheckPly, 1);

    // Without the reply nothing is marked, and the rule still passes.
    p.m_pContext->m_shEdgeRelaxCheckPly = 77;
    TCutOffCall nullCall;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*p, nullCall), ECutOffVerdict::Pass);
    EXPECT_EQ(p.m_pContext->m_shEdgeRelaxCheckPly, 77);

    // Black has nothing left to win and White no pawn: fires at once.
    p.m_pContext->m_bSkipDeferCheck = 1;
    EXPECT_EQ(cut_off_rule::KeepKingOnTheEdge(*p, nullCall), ECutOffVerdict::Refutes);
}

TEST(KeepKingWithinExtEdge, OutOfExtEdgeForm) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        ECutOffVerdict expected;
    } rows[] = {
        {"second ring never fires", "8/6k1/8/8/8/8/8/KR6", "h8", "g7", ECutOffVerdict::Pass},
        {"third ring with a lone rook", "8/8/5k2/8/8/8/8/KR6", "g7", "f6", ECutOffVerdict::Pass}, // third-ring corner, no black officer
        {"centre with a lone rook", "8/8/8/4k3/8/8/8/KR6", "f6", "e5", ECutOffVerdict::Refutes},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 5);
        p->m_nSpecialHeuristics = SH_KEEPKINGWITHINEXTEDGE;
        AfterReply(p, row.from, row.to);
        TCutOffCall call;
        const ECutOffVerdict v = cut_off_rule::KeepKingWithinExtEdge(*p, call);
        EXPECT_EQ(v, row.expected) << row.name << ": " << VerdictName(v);
    }
}

TEST(KeepKingWithinExtEdge, MoveUnlessOnEdgeForm) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        ECutOffVerdict expected;
    } rows[] = {
        {"c3 to d4 is judged", "8/8/8/8/3k4/8/8/KR6", "c3", "d4", ECutOffVerdict::Refutes},
        {"b3 to a4 onto the edge", "8/8/8/8/k7/8/8/KR6", "b3", "a4", ECutOffVerdict::Pass},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 5);
        p->m_nSpecialHeuristics = SH_KEEPKINGWITHINEXTEDGE;
        p.m_pContext->m_bExtEdgeStrict = 1;
        AfterReply(p, row.from, row.to);
        p.m_pContext->m_pRootBoard = nullptr; // the king came from elsewhere at the root
        TCutOffCall call;
        const ECutOffVerdict v = cut_off_rule::KeepKingWithinExtEdge(*p, call);
        EXPECT_EQ(v, row.expected) << row.name << ": " << VerdictName(v);
    }
}

TEST(KingEdgePredicates, TwoStepEscapes) {
    // The queen on b6 covers a7, b7 and b8.
    TestPosition boxed("k7/8/1Q6/8/8/8/8/K7", 3);
    EXPECT_EQ(boxed->CountBlackKingTwoStepEscapes(2), 0);
    TestPosition open("k7/8/8/8/8/8/8/K7", 3);
    EXPECT_EQ(open->CountBlackKingTwoStepEscapes(2), 5); // a6 b6 c6 c7 c8
}

TEST(KingEdgePredicates, SafePromotionTest) {
    const struct {
        const char* name;
        const char* fen;
        const char* pawn;
        bool expected;
    } rows[] = {
        {"free square", "4k3/P7/8/8/8/8/8/4K3", "a7", true},
        {"guarded rook on b8, no second pawn, bishop guards a8", "1r2k3/P2n4/8/8/4b3/8/8/4K3", "a7", false},
        {"the rook on b8 can be taken", "1r2k3/P7/8/8/8/8/8/4K3", "a7", true},
        {"king next to the square", "1k6/P7/8/8/8/8/8/4K3", "a7", false},
        // a8 blocked; the rook b8 is guarded by the knight c6, and the pawn c7
        // takes back: one black guard is not enough, two are.
        {"second pawn against one guard", "nr2k3/P1P5/2n5/8/8/8/8/4K3", "a7", true},
        {"second pawn against two guards", "nr2k3/P1Pn4/2n5/8/8/8/8/4K3", "a7", false},
        // White in check from b8: the pawn takes the checker.
        {"takes the checker on the last rank", "1r2k3/P7/8/8/8/8/8/1K6", "a7", true},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        const TChessboard before = *p;
        EXPECT_EQ(king_edge::PassesSafePromotionTest(*p, Sq(row.pawn)), row.expected) << row.name;
        EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0) << row.name;
    }
}

TEST(KingEdgePredicates, AdvancedPawnCount) {
    const struct {
        const char* name;
        const char* fen;
        uint16_t plies; // odd: White to move
        uint8_t expected;
    } rows[] = {
        {"a seventh-rank pawn promotes safely", "k7/4P3/8/8/8/8/8/4K3", 3, 1},
        {"the rook guards the promotion square", "k6r/4P3/8/8/8/8/8/4K3", 3, 0},
        {"b6-b7 beside the king on a8, both squares covered", "k7/2K5/1P6/8/8/8/8/8", 3, 1},
        {"e6-e7 leaves Black without a move", "kB6/2K5/4P3/8/8/8/8/8", 3, 1},
        {"e6-e7 while the king can still step to a7", "k7/2K5/4P3/8/8/8/8/8", 3, 0},
        {"no sixth-rank step with one ply left", "kB6/2K5/4P3/8/8/8/8/8", 1, 0},
        {"Black to move cannot stop the e-pawn", "k7/4P3/8/8/8/8/8/4K3", 2, 1},
        {"Black to move: Rh8 stops it", "k7/4P3/8/8/8/8/8/4K2r", 2, 0},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, row.plies);
        const TChessboard before = *p;
        EXPECT_EQ(king_edge::CountAdvancedPawn(*p), row.expected) << row.name;
        EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0) << row.name;
    }
}

TEST(KingEdgePredicates, ForcedMateAfterTheOnlyReply) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } rows[] = {
        {"Rb8+ Kh7, then Kf6 Kh6 Rh8 mate", "7k/5K2/8/8/8/8/7P/1R6", true},
        {"Rb8+ leaves Black g7 and h7", "7k/8/4K3/8/8/8/7P/1R6", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 5);
        const TChessboard before = *p;
        EXPECT_EQ(p->HasForcedMateAfterOnlyReply(), row.expected) << row.name;
        EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0) << row.name;
    }
    EXPECT_TRUE(brute_force::MatesWithin("7k/5K2/8/8/8/8/7P/1R6", 3)); // a real mate in three
}

TEST(KingEdgePredicates, PromotionWithCheckNotWhileCheckedOffTheLastRank) {
    TestPosition p("6k1/P7/8/8/8/8/8/r3K3", 3); // Ra1 checks along the first rank
    EXPECT_FALSE(p->CanWhitePromoteWithCheckOrThreat());
    TestPosition q("6k1/P7/8/8/8/8/8/4K3", 3); // a8=Q gives check along the rank
    EXPECT_TRUE(q->CanWhitePromoteWithCheckOrThreat());
    // a8=Q gives no check (the bishop e8 blocks) but threatens Qxe8 mate.
    TestPosition threat("4b2k/P7/7K/8/8/8/8/8", 3);
    EXPECT_TRUE(threat->CanWhitePromoteWithCheckOrThreat());
}

TEST(KingEdgePredicates, WonOfficerLeavingBlackBoxed) {
    // White's last move Rxa8 took a pawn: false.
    TestPosition pawn("R6k/8/8/8/8/8/8/K7", 2);
    pawn.SetLastMove("a1", "a8", BP);
    EXPECT_FALSE(pawn->HasWhiteWonOfficerLeavingBlackBoxed());
    TestPosition rook("R6k/8/8/8/8/8/8/K7", 2);
    rook.SetLastMove("a1", "a8", BR);
    EXPECT_TRUE(rook->HasWhiteWonOfficerLeavingBlackBoxed()); // Black has no officer left
}

TEST(QueenBox, QueenOnTheKingsLineLeavesTheCornersAlone) {
    TestPosition p("4k3/8/8/8/4Q3/8/8/4K3", 3);
    uint8_t box[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    p->FindBoxSquaresAroundBlackKing(box, Sq("e4"));
    EXPECT_EQ(box[0], 255);
    EXPECT_EQ(box[3], 255);
    EXPECT_EQ(box[1], 2);
    EXPECT_EQ(box[2], 3);
}

TEST(QueenBox, PinnedRookGivesTheInterposingSquares) {
    // Black king h8, rook g7 pinned by the queen on e5; mirror square c3.
    TestPosition p("7k/6r1/8/4Q3/8/8/8/K7", 3);
    uint8_t box[8] = {};
    const TChessboard before = *p;
    p->FindBoxSquaresAroundBlackKing(box, Sq("e5"));
    EXPECT_EQ(box[3], Sq("e5"));
    EXPECT_EQ(box[4], Sq("g7"));
    EXPECT_EQ(box[5], Sq("h7"));
    EXPECT_EQ(box[6], Sq("g8"));
    EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0);
    EXPECT_EQ(std::memcmp(before.m_aWhitePieceSquares, p->m_aWhitePieceSquares, 7), 0);
}

TEST(KingFieldControl, PiecesThatReachTheKingsField) {
    const struct {
        const char* name;
        const char* fen;
        const char* piece;
        bool expected;
    } rows[] = {
        {"knight two jumps away", "7k/8/8/8/4N3/8/8/K7", "e4", true},
        {"knight far away", "7k/8/8/8/8/8/8/KN6", "b1", false},
        {"pawn double step", "8/8/4k3/8/8/8/4P3/K7", "e2", true},
        {"pawn double step blocked", "8/8/4k3/8/8/4p3/4P3/K7", "e2", false},
        {"rook pinned on a diagonal", "7k/8/8/8/8/2b5/1R6/K7", "b2", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        EXPECT_EQ(p->CanWhitePieceControlBlackKingField(Sq(row.piece)), row.expected) << row.name;
    }
}

TEST(KingFieldControl, UnmaskingNeedsTheRightSliderBehind) {
    // Knight d4 leaves the diagonal b2-h8 with a bishop behind; a rook there does not count.
    TestPosition bishop("8/8/8/8/3N4/8/1B6/K6k", 3);
    EXPECT_TRUE(bishop->DoesMoveUnmaskWhiteSliderOnSquare(Mv("d4", "f5"), Sq("f6")));
    TestPosition rook("8/8/8/8/3N4/8/1R6/K6k", 3);
    EXPECT_FALSE(rook->DoesMoveUnmaskWhiteSliderOnSquare(Mv("d4", "f5"), Sq("f6")));
    // En passant e5xd6 also lifts the pawn on d5: the rook on h5 then reaches b5.
    TestPosition enPassant("7k/8/8/3pP2R/8/8/8/K7", 3);
    enPassant.SetLastMove("d7", "d5");
    EXPECT_TRUE(enPassant->DoesMoveUnmaskWhiteSliderOnSquare(Mv("e5", "d6"), Sq("b5")));
}

TEST(KingEdgePredicates, PawnAdvanceCaughtByTheWhiteKing) {
    // h5-h4: the white king on d1 catches the pawn unless a black rook
    // closes the f-file it must cross.
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } rows[] = {
        {"the king runs to h1", "k7/8/8/8/7p/8/8/3K4", true},
        {"the f-file is closed", "k4r2/8/8/8/7p/8/8/3K4", false},
        {"the king is too far", "k7/8/8/8/7p/8/8/K7", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 5);
        p.SetLastMove("h5", "h4");
        const TChessboard before = *p;
        EXPECT_EQ(p->IsBlackPawnAdvanceExempt(), row.expected) << row.name;
        EXPECT_EQ(std::memcmp(before.m_aSquares, p->m_aSquares, 64), 0) << row.name;
    }
    TestPosition king("k7/8/8/8/7K/8/8/8", 5);
    king.SetLastMove("b8", "a8");
    EXPECT_FALSE(king->IsBlackPawnAdvanceExempt()) << "not a pawn move";
}

TEST(KingEdgePredicates, TwoStepEscapesFromTheCorner) {
    TestPosition open("7k/8/8/8/8/8/8/K5R1", 3);
    EXPECT_EQ(open->CountBlackKingTwoStepEscapes(2), 1) << "h6 by h7";
    TestPosition shut("7k/8/8/8/8/3B4/8/K5R1", 3);
    EXPECT_EQ(shut->CountBlackKingTwoStepEscapes(2), 0) << "both neighbours attacked";
}

TEST(KingEdgePredicates, QueenWinsAPieceWithCheck) {
    TestPosition free("r6k/8/8/3Q4/8/8/8/2K5", 3);
    EXPECT_TRUE(free->CanWhiteQueenWinPieceWithCheck(0, 7)) << "Qxa8+";
    TestPosition guarded("r6k/2n5/8/3Q4/8/8/8/2K5", 3);
    EXPECT_FALSE(guarded->CanWhiteQueenWinPieceWithCheck(0, 7)) << "the knight guards a8";
    TestPosition twoQueens("r6k/8/8/3Q4/8/8/8/2K3Q1", 3);
    EXPECT_FALSE(twoQueens->CanWhiteQueenWinPieceWithCheck(0, 7)) << "only with a single queen";
}

} // namespace
