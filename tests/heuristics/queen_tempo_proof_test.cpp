// The queen tempo proof: each row a position, the call and the answer; the
// move tree keeps exactly the moves of a success and nothing after a failure.
#include <gtest/gtest.h>

#include "search/king_march_tree.h"
#include "support/king_edge_deferral.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

struct Proof {
    bool found;
    bool passFirst; // the first node of the proof is White's pass
    size_t nodes;
};

Proof Prove(const char* fen, int plies, bool tryPass, const char* targetFen = nullptr) {
    TestPosition p(fen, plies);
    TChessboard target = *p;
    if (targetFen) FillSquares(target, targetFen);
    const TChessboard before = *p;
    MoveTree tree;
    const bool found = p->ProveQueenTempoManoeuvre(uint16_t(plies), tree, target, false, tryPass);
    EXPECT_TRUE(SameBoard(before, *p)) << fen;
    const bool pass = !tree.m_records.empty() && tree.m_records[0].m_move.m_nFrom == 0 &&
                      tree.m_records[0].m_move.m_nTo == 0;
    return {found, pass, tree.m_records.size()};
}

TEST(QueenTempoProof, Rows) {
    // The target squares at White's turn: true at once, even at depth 1.
    EXPECT_TRUE(Prove("k7/8/8/8/8/8/8/K2Q4", 1, false).found);
    // No white queen.
    EXPECT_FALSE(Prove("k7/8/8/8/8/8/8/K2R4", 3, false, "k7/8/8/8/8/8/8/K1R5").found);
    // The queen takes the black queen, which cannot be taken back.
    EXPECT_TRUE(Prove("k7/8/8/8/3q4/8/8/K2Q4", 3, false, "8/8/8/8/8/8/8/8").found);
    // The same capture against a rook that takes back: nothing proven.
    const Proof guarded = Prove("k2r4/8/8/8/3q4/8/8/K2Q4", 1, false, "8/8/8/8/8/8/8/8");
    EXPECT_FALSE(guarded.found);
    EXPECT_EQ(guarded.nodes, 0u) << "a failed proof leaves no nodes";
    // Black without a legal move at its turn.
    EXPECT_TRUE(Prove("7k/5K2/6P1/8/8/8/8/8", 2, false, "8/8/8/8/8/8/8/8").found);
    // Black's only move is a pawn step far from its king: it needs no answer.
    // The same step within two squares of the king must be answered, and
    // the boxed-in queen has no move.
    EXPECT_TRUE(Prove("7k/5K2/p5P1/8/8/8/6PP/6NQ", 2, false, "8/8/8/8/8/8/8/8").found);
    EXPECT_FALSE(Prove("7k/5K2/5pP1/8/8/8/6PP/6NQ", 2, false, "8/8/8/8/8/8/8/8").found);
}

TEST(QueenTempoProof, PassOnlyWithASafeQueenOutOfCheck) {
    // After a pass Black is stalemated: the pass is the proof.
    const Proof safe = Prove("7k/5K2/6P1/8/8/8/8/Q7", 3, true, "8/8/8/8/8/8/8/8");
    EXPECT_TRUE(safe.found);
    EXPECT_TRUE(safe.passFirst);
    // Without the pass flag the proof starts with a queen move.
    const Proof noPass = Prove("7k/5K2/6P1/8/8/8/8/Q7", 3, false, "8/8/8/8/8/8/8/8");
    EXPECT_FALSE(noPass.passFirst);
    // After the pass the proof starts afresh with every black reply: the
    // king has no move, but ...f5 must be answered, and the boxed-in queen
    // cannot bring the position back.
    EXPECT_FALSE(Prove("7k/5K2/5pP1/8/8/8/6PP/6NQ", 3, true, "8/8/8/8/8/8/8/8").found);
    // A queen Black can take is never left standing by a pass.
    EXPECT_FALSE(Prove("7k/5K2/6P1/8/8/8/8/Qr6", 3, true, "8/8/8/8/8/8/8/8").passFirst);
}

} // namespace

namespace {

// The proof asks the cut-off test without the reply: a king-edge deferral met
// inside it must not arm the context's deadline.
TEST(QueenTempoProof, LeavesTheDeferralDeadline) {
    TestPosition p("6k1/8/8/8/8/8/8/KQ6", 2);
    ArmKingEdgeDeferral(p);
    TChessboard target = *p;
    FillSquares(target, "8/8/8/8/8/8/8/8");
    MoveTree tree;
    (void)p->ProveQueenTempoManoeuvre(2, tree, target, false, false);
    EXPECT_EQ(p.m_pContext->m_shEdgeRelaxCheckPly, 77);
}

} // namespace
