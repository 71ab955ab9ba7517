// The late rules of the cut-off test, called one by one on the position
// after a black reply, and the checking-mate and far-pawn services they ask.
#include <gtest/gtest.h>

#include <string>

#include "heuristics/cut_off_rules.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

using Rule = ECutOffVerdict (*)(TChessboard&, TCutOffCall&);

ECutOffVerdict RunRule(TestPosition& p, Rule rule) {
    TCutOffCall call;
    const TChessboard before = *p;
    const ECutOffVerdict v = rule(*p, call);
    EXPECT_TRUE(SameBoard(before, *p));
    return v;
}

TEST(CutOffLateRules, CaptureKnightLoneForm) {
    const struct {
        const char* name;
        const char* fen;
        ECutOffVerdict expected;
    } rows[] = {
        {"knight far from both kings and the corners", "8/7k/8/8/3n4/8/8/K7", ECutOffVerdict::Refutes},
        {"knight near the black king", "8/7k/5n2/8/8/8/8/K7", ECutOffVerdict::Pass},
        {"knight near a corner", "8/7k/8/8/8/8/1n6/7K", ECutOffVerdict::Pass},
        {"a black pawn on the board", "8/7k/8/8/3n4/8/p7/K7", ECutOffVerdict::Pass},
        {"black king in the corner", "7k/8/8/8/3n4/8/8/K7", ECutOffVerdict::Pass},
        {"the rook's file holds the knight", "8/7k/8/8/3n4/8/8/K2R4", ECutOffVerdict::Pass},
        {"two white officers", "8/7k/8/8/3n4/8/8/KBB5", ECutOffVerdict::Pass},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 5);
        p.m_pContext->m_bCaptureKnightOnly = 0;
        EXPECT_EQ(RunRule(p, cut_off_rule::CaptureKnight), row.expected) << row.name;
    }
}

TEST(CutOffLateRules, CaptureKnightLoneFormFindsTheRookWithoutPieceTable) {
    // A stale piece table must not hide the rook that shares the knight's file.
    TestPosition p("8/7k/8/8/3n4/8/8/K2R4", 5);
    p.m_pContext->m_bCaptureKnightOnly = 0;
    (*p).m_bPieceSquaresValid = 0;
    (*p).m_aWhitePieceSquares[WPS_ROOK1] = Sq("h1");
    EXPECT_EQ(RunRule(p, cut_off_rule::CaptureKnight), ECutOffVerdict::Pass);
}

// Plays black, white and black moves from a root with Black to move; the
// last position is White's, after the reply.
TChessboard* PlayLine(TestPosition& root, const char* b1f, const char* b1t, const char* wf, const char* wt,
                      const char* b2f, const char* b2t) {
    TChessboard* a = root.Play(*root, Mv(b1f, b1t));
    TChessboard* b = a ? root.Play(*a, Mv(wf, wt)) : nullptr;
    return b ? root.Play(*b, Mv(b2f, b2t)) : nullptr;
}

ECutOffVerdict RunOn(TChessboard& b, Rule rule) {
    TCutOffCall call;
    const TChessboard before = b;
    const ECutOffVerdict v = rule(b, call);
    EXPECT_TRUE(SameBoard(before, b));
    return v;
}

TEST(CutOffLateRules, CaptureKnightTracedFormNeedsTheOtherHalf) {
    // The knight has not moved since the root: still on its own half.
    TestPosition p("7k/8/8/8/3n4/8/8/K7", 5);
    p.m_pContext->m_bCaptureKnightOnly = 1;
    EXPECT_EQ(RunRule(p, cut_off_rule::CaptureKnight), ECutOffVerdict::Pass);

    // From a4 over c5 to e6, where White cannot take it.
    TestPosition root("7k/8/8/8/n7/8/8/K7", 6);
    root.m_pContext->m_bCaptureKnightOnly = 1;
    TChessboard* crossed = PlayLine(root, "a4", "c5", "a1", "b1", "c5", "e6");
    ASSERT_NE(crossed, nullptr);
    EXPECT_EQ(RunOn(*crossed, cut_off_rule::CaptureKnight), ECutOffVerdict::Refutes);
    // Only as far as c5: the same half.
    TestPosition near("7k/8/8/8/n7/8/8/K7", 6);
    near.m_pContext->m_bCaptureKnightOnly = 1;
    TChessboard* stays = PlayLine(near, "a4", "b6", "a1", "b1", "b6", "c4");
    ASSERT_NE(stays, nullptr);
    EXPECT_EQ(RunOn(*stays, cut_off_rule::CaptureKnight), ECutOffVerdict::Pass);
}

// Black's rook takes on a1 or a2 with check. The rule reads where the
// ordering found the key figure in the node, not where it was chosen.
TEST(CutOffLateRules, KeyWhiteFigureTaken) {
    const struct {
        const char* name;
        const char* fen;
        const char* to;
        const char* chosen; // square of the figure when the heuristic was set up
        const char* found;  // its square in the node, "-" none
        ECutOffVerdict expected;
    } rows[] = {
        {"taken on its square, no mate", "6k1/5ppp/8/8/8/8/7R/r3K3", "a1", "a1", "a1", ECutOffVerdict::Refutes},
        {"taken after it moved on", "6k1/5ppp/8/8/8/8/7R/r3K3", "a1", "a2", "a1", ECutOffVerdict::Refutes},
        {"taken where it no longer stands", "6k1/5ppp/8/8/8/8/7R/r3K3", "a1", "a1", "a3", ECutOffVerdict::Pass},
        {"taken, Rd8 mates", "6k1/5ppp/8/8/8/8/r7/3RK3", "a2", "a2", "a2", ECutOffVerdict::Harmless},
        {"taken, h7 is free", "6k1/5pp1/8/8/8/8/r7/3RK3", "a2", "a2", "a2", ECutOffVerdict::Refutes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition p(row.fen, 3);
        p.SetLastMove("a8", row.to, WR);
        p.m_pContext->m_nKeyWhiteFigureSquare = Sq(row.chosen);
        p.m_pContext->m_sqKeyFigureOfNode = row.found[0] == '-' ? kNoSquare : Sq(row.found);
        const ECutOffVerdict v = RunRule(p, cut_off_rule::KeyWhiteFigure);
        EXPECT_EQ(v, row.expected);
        if (v == ECutOffVerdict::Harmless || v == ECutOffVerdict::Refutes)
            EXPECT_EQ(brute_force::MatesWithin(row.fen, 1), v == ECutOffVerdict::Harmless);
    }
}

// The key rook leaves e2 for d2 and a black pawn takes it there, where the
// white king guards d2. The rule fires for a pawn (0x82); a blocked-marked
// pawn (0xA2) counts only when d2 is unguarded.
TEST(CutOffLateRules, KeyWhiteFigureTakenByAPawnOnAGuardedSquare) {
    for (const bool marked : {false, true}) {
        SCOPED_TRACE(marked ? "marked pawn" : "pawn");
        TestPosition root("4k3/7p/4n3/8/8/2p5/4R3/2K5", 6);
        root->m_nSpecialHeuristics |= SH_KEYWHITEFIGURE;
        root.m_pContext->m_nKeyWhiteFigureSquare = Sq("e2");
        root.m_pContext->m_bKeyWhiteFigureIsRook = 1;
        TChessboard* a = root.Play(*root, Mv("h7", "h6"));
        ASSERT_NE(a, nullptr);
        ASSERT_EQ(a->FindKeyWhiteFigureSquare().m_nSquare, Sq("e2"));
        TChessboard* b = root.Play(*a, Mv("e2", "d2"));
        ASSERT_NE(b, nullptr);
        if (marked) b->m_aSquares[Sq("c3")] = BP | MARK;
        TChessboard* c = root.Play(*b, Mv("c3", "d2"));
        ASSERT_NE(c, nullptr);
        root.m_pContext->m_sqKeyFigureOfNode = kNoSquare;
        EXPECT_EQ(RunOn(*c, cut_off_rule::KeyWhiteFigure), marked ? ECutOffVerdict::Pass : ECutOffVerdict::Refutes);
        EXPECT_FALSE(brute_force::MatesWithin("4k3/8/4n2p/8/8/8/3p4/2K5", 1)) << "no mate in one after the capture";
    }
}

// The black bishop steps between the key rook on a1 and the black king on a8.
TEST(CutOffLateRules, KeyWhiteFigureInterposition) {
    const struct {
        const char* name;
        const char* fen;
        const char* line; // square of the black piece recorded on the key line, "-" none
        ECutOffVerdict expected;
    } rows[] = {
        {"two guards, no mate", "k7/pp6/8/1p6/b7/2n5/8/R5K1", "a6", ECutOffVerdict::Refutes},
        {"two guards, Rh8 mates", "k7/pp6/8/1p6/b7/2n5/7R/R5K1", "a6", ECutOffVerdict::Harmless},
        {"no line piece recorded", "k7/pp6/8/1p6/b7/2n5/8/R5K1", "-", ECutOffVerdict::Refutes},
        {"one guard, the exchange holds", "k7/pp6/8/1p6/b7/8/8/R5K1", "a6", ECutOffVerdict::Refutes},
        {"no guard", "k7/pp6/8/8/b7/8/8/R5K1", "a6", ECutOffVerdict::Pass},
        {"the line piece is loose", "k7/p7/n7/1p6/b7/2n5/8/R5K1", "a6", ECutOffVerdict::Pass},
        {"the line piece is guarded", "k7/pp6/n7/1p6/b7/2n5/8/R5K1", "a6", ECutOffVerdict::Refutes},
        {"the same piece as on the line", "k7/pp6/b7/1p6/b7/2n5/8/R5K1", "a6", ECutOffVerdict::Pass},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition p(row.fen, 3);
        p.SetLastMove("b3", "a4");
        p.m_pContext->m_nKeyWhiteFigureSquare = Sq("a1");
        p.m_pContext->m_sqKeyFigureOfNode = Sq("a1");
        p.m_pContext->m_nKeyFigureBlockerSquare = row.line[0] == '-' ? kNoSquare : Sq(row.line);
        const ECutOffVerdict v = RunRule(p, cut_off_rule::KeyWhiteFigure);
        EXPECT_EQ(v, row.expected);
        if (v == ECutOffVerdict::Harmless || v == ECutOffVerdict::Refutes)
            EXPECT_EQ(brute_force::MatesWithin(row.fen, 2), v == ECutOffVerdict::Harmless);
    }
}

// The black bishop kept on the long diagonal a1-h8 started on c3.
TEST(CutOffLateRules, MainDiagonalPiece) {
    const struct {
        const char* name;
        const char* fen;
        const char* from;
        const char* to;
        uint8_t captured;
        ECutOffVerdict expected;
    } rows[] = {
        {"leaves the diagonal to a free square", "7k/8/8/8/1b6/8/8/7K", "c3", "b4", 0, ECutOffVerdict::Refutes},
        {"leaves it, Rh1 mates", "7k/5K2/8/8/1b6/8/8/6R1", "c3", "b4", 0, ECutOffVerdict::Harmless},
        {"leaves it where the rook takes it", "7k/8/8/8/1b6/8/8/1R5K", "c3", "b4", 0, ECutOffVerdict::Pass},
        {"leaves it for a guarded square", "7k/8/8/p7/1b6/8/8/1R5K", "c3", "b4", 0, ECutOffVerdict::Refutes},
        {"moves along the diagonal", "7k/8/8/8/3b4/8/8/7K", "c3", "d4", 0, ECutOffVerdict::Pass},
        {"takes a loose bishop on the diagonal", "7k/8/8/4b3/8/8/8/7K", "c3", "e5", WB, ECutOffVerdict::Refutes},
        {"takes a bishop White recaptures", "7k/8/8/4b3/8/8/8/4R2K", "c3", "e5", WB, ECutOffVerdict::Pass},
        {"another piece takes a guarded bishop", "7k/8/5n2/8/8/2b5/8/5R1K", "d7", "f6", WB,
         ECutOffVerdict::Refutes},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition p(row.fen, 3);
        p.SetLastMove(row.from, row.to, row.captured);
        p->m_nSpecialHeuristics |= SH_KEEPKINGONTHEEDGE | SH_DONTLEAVEMAINDIAGONAL;
        p.m_pContext->m_nMainDiagonalPieceSquare = Sq("c3");
        p.m_pContext->m_bStrictKingOnEdge = 1;
        const ECutOffVerdict v = RunRule(p, cut_off_rule::DontLeaveMainDiagonal);
        EXPECT_EQ(v, row.expected);
        if (v == ECutOffVerdict::Harmless || v == ECutOffVerdict::Refutes)
            EXPECT_EQ(brute_force::MatesWithin(row.fen, 2), v == ECutOffVerdict::Harmless);
        p.m_pContext->m_bStrictKingOnEdge = 0;
        EXPECT_EQ(RunRule(p, cut_off_rule::DontLeaveMainDiagonal), ECutOffVerdict::Pass) << "only the strict form";
    }
}

TEST(CutOffLateRules, SeaSnakeQueen) {
    TestPosition p("7k/8/8/8/3q4/8/8/K7", 5);
    p.SetLastMove("d8", "d4");
    EXPECT_EQ(RunRule(p, cut_off_rule::SeaSnake), ECutOffVerdict::Refutes);
    p.m_pContext->m_nDeepeningNesting = 1;
    EXPECT_EQ(RunRule(p, cut_off_rule::SeaSnake), ECutOffVerdict::Harmless) << "a deepening runs";
    p.m_pContext->m_nDeepeningNesting = 0;

    TestPosition guarded("7k/8/8/8/3q4/8/8/K2R4", 5);
    guarded.SetLastMove("d8", "d4");
    EXPECT_EQ(RunRule(guarded, cut_off_rule::SeaSnake), ECutOffVerdict::Pass) << "White attacks the queen";
}

TEST(CutOffLateRules, SweepingRookAndOneColour) {
    // The bishop stays on the dark squares with its king (h8 is dark): never fires.
    TestPosition same("7k/8/8/8/8/2b5/8/K5R1", 5);
    same.SetLastMove("a5", "c3");
    EXPECT_EQ(RunRule(same, cut_off_rule::SweepingWhiteRook), ECutOffVerdict::Pass);
    // From a2 by c4 to d3, a light square off a2's diagonals that White cannot reach.
    TestPosition root("7k/8/8/8/8/8/b7/K7", 6);
    TChessboard* light = PlayLine(root, "a2", "c4", "a1", "b1", "c4", "d3");
    ASSERT_NE(light, nullptr);
    EXPECT_EQ(RunOn(*light, cut_off_rule::SweepingWhiteRook), ECutOffVerdict::Refutes);
    // Back onto a diagonal of its root square: no.
    TestPosition back("7k/8/8/8/8/8/b7/K7", 6);
    TChessboard* diag = PlayLine(back, "a2", "c4", "a1", "b1", "c4", "b3");
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(RunOn(*diag, cut_off_rule::SweepingWhiteRook), ECutOffVerdict::Pass);

    TestPosition plain("7k/8/8/8/8/8/8/K5q1", 5);
    EXPECT_EQ(RunRule(plain, cut_off_rule::OneColorPlay), ECutOffVerdict::Pass) << "no move restriction";
}

TEST(CutOffLateRules, ReductionLeavesThePosition) {
    TestPosition p("8/p7/8/8/8/8/4k3/K6Q", 19);
    p.SetLastMove("e3", "e2");
    p->m_nSpecialHeuristics = SH_REDUCTIONTOGLOBREGPOS;
    // No precalculated data: never fires, and the position is left as it was.
    EXPECT_EQ(RunRule(p, cut_off_rule::ReductionOrTriangles), ECutOffVerdict::Pass);
}

TEST(FarPawnReduction, RemovesOnlyFarPawnsThatShieldNothing) {
    // a7 is far from the king on e2 and shields nothing: removed for good.
    TestPosition far("8/p7/8/8/8/8/4k3/K6Q", 19);
    far->m_shSearchFlags |= SF_PRECALCULATED_DATA;
    EXPECT_FALSE(far->ProbeGlobalRegisterForNoMate()) << "no data for the reduced set";
    EXPECT_EQ(far->m_aSquares[Sq("a7")], 0);
    EXPECT_EQ(far->m_aPieceCounts[PC_BP], 0);
    EXPECT_EQ(far->m_shSearchFlags & SF_PRECALCULATED_DATA, 0);

    // b5 stands on the king's rank off the edge: kept.
    TestPosition rank("8/8/8/1p2k3/8/8/8/K6Q", 19);
    EXPECT_FALSE(rank->ProbeGlobalRegisterForNoMate());
    EXPECT_EQ(rank->m_aSquares[Sq("b5")], BP);

    // c6 shields the white king on a8 from the bishop on e4.
    TestPosition shield("K7/8/2p5/8/4b3/8/7Q/k7", 19);
    EXPECT_FALSE(shield->ProbeGlobalRegisterForNoMate());
    EXPECT_EQ(shield->m_aSquares[Sq("c6")], BP);
}

// White has a legal move after which Black, not in check, has none.
bool HasStalematingMove(const char* fen) {
    const brute_force::Position p = brute_force::ParsePlacement(fen);
    for (const brute_force::Move& m : brute_force::LegalMoves(p)) {
        const brute_force::Position q = brute_force::MakeMove(p, m);
        if (!brute_force::InCheck(q, false) && brute_force::LegalMoves(q).empty()) return true;
    }
    return false;
}

TEST(FarPawnReduction, WhiteStalematesBlack) {
    const struct {
        const char* name;
        const char* fen;
        bool expected;
    } rows[] = {
        {"Qc7 leaves the lone king no move", "k7/8/1K6/8/8/8/8/2Q5", true},
        {"a lone rook cannot", "k7/8/8/8/8/8/8/K6R", false},
        // Two pinned knights and a pawn that can still step: only the quiet
        // Ka4 blocks the pawn.
        {"a quiet king move blocks the last mobile pawn", "7k/4N1nn/8/p7/3B4/1K6/8/7R", true},
        {"the king cannot reach a4", "7k/4N1nn/8/p7/3B4/8/2K5/7R", false},
        // The lone knight is pinned only when the white knight unmasks the rook.
        {"a knight unmasks the rook's pin", "k1K5/8/1P6/n7/8/N7/8/R7", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        TestPosition p(row.fen, 3);
        const TChessboard before = *p;
        EXPECT_EQ(p->CanWhiteStalemateBlack(), row.expected);
        EXPECT_TRUE(SameBoard(before, *p));
        EXPECT_EQ(HasStalematingMove(row.fen), row.expected);
    }
}

TEST(CutOffLatePredicates, CheckingMateWithOnlyReplies) {
    const struct {
        const char* fen;
        int plies;
    } rows[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1", 3},   // Ra8 mates at once
        {"7k/6pp/8/8/8/8/8/R5K1", 3},
        {"k7/8/1K6/8/8/8/8/7R", 5},
        {"7k/8/8/8/8/8/8/K6R", 5},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, row.plies);
        const TChessboard before = *p;
        const bool mates = p->HasCheckingMateWithOnlyReplies(5);
        EXPECT_TRUE(SameBoard(before, *p)) << row.fen;
        // A "mate" answer must be a real mate within the plies left.
        if (mates) {
            EXPECT_TRUE(brute_force::MatesWithin(row.fen, (row.plies + 1) / 2)) << row.fen;
        }
    }
    TestPosition back("6k1/5ppp/8/8/8/8/8/R5K1", 3);
    EXPECT_TRUE(back->HasCheckingMateWithOnlyReplies(5)) << "Ra8 mates";
    TestPosition oneMove("6k1/5ppp/8/8/8/8/8/R5K1", 1);
    EXPECT_FALSE(oneMove->HasCheckingMateWithOnlyReplies(5)) << "one ply left";
}

TEST(CutOffLatePredicates, PawnNextToKingAndInterposition) {
    TestPosition p("8/8/8/3pk3/8/8/8/K7");
    EXPECT_TRUE(p->IsBlackPawnNextToBlackKing());
    TestPosition q("8/8/3p4/8/4k3/8/8/K7");
    EXPECT_FALSE(q->IsBlackPawnNextToBlackKing());

    // The rook takes the knight on e4; the king retakes and no mate follows: held.
    TestPosition held("8/8/8/8/4n3/3k4/8/K3R3", 3);
    EXPECT_EQ(held->IsInterpositionHeldAfterExchange(Sq("e1"), Sq("e4"), Sq("d3")), 1);
    // The key square holds no white piece.
    EXPECT_EQ(held->IsInterpositionHeldAfterExchange(Sq("e2"), Sq("e4"), Sq("d3")), 1);
}

} // namespace

namespace {

TEST(BlackPawnCaptures, TheWhiteKingCountsOnlyOverTheWholeBoard) {
    // The pawn on e5 has the white king on d4 diagonally in front of it.
    TestPosition p("7k/8/8/4p3/3K4/8/8/8");
    EXPECT_FALSE(p->CanBlackPawnCaptureFromSquare(Sq("e5")));
    EXPECT_TRUE(p->CanBlackPawnCaptureWhitePiece());
    TestPosition none("7k/8/8/4p3/4K3/8/8/8");
    EXPECT_FALSE(none->CanBlackPawnCaptureWhitePiece());
    // Pinned along the file by the rook on e1: the capture on d4 is illegal.
    TestPosition pinned("4k3/8/8/4p3/3N4/8/8/K3R3");
    EXPECT_FALSE(pinned->CanBlackPawnCaptureWhitePiece());
}

} // namespace
