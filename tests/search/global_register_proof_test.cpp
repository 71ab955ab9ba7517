// The global-register proof: what it proves is a mate (brute-force solver),
// the knight-capture shortcut, the register probes off the root and the
// verdicts it leaves in the temporary register.
#include <algorithm>

#include <gtest/gtest.h>

#include "platform/settings.h"
#include "problem/solution_tree.h"
#include "register/register_keys.h"
#include "register/temporary_register.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/plain_cut_off_scope.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct ProofCase {
    const char* fen; // White to move
    int plies;
    uint16_t depth;
};

constexpr ProofCase kCases[] = {
    {"7k/8/6K1/8/8/8/8/R7", 3, 1},   // mate in one
    {"7k/8/6K1/8/8/8/8/R7", 3, 3},
    {"k7/8/2K5/8/8/8/8/1R6", 3, 3},  // mate in two
    {"k7/8/2K5/8/8/8/8/1R6", 5, 3},
    {"k7/8/2K5/8/8/8/8/1R6", 3, 1},  // depth too short
    {"7k/8/8/8/8/8/8/K5R1", 3, 3},   // no mate
    {"k7/p7/8/8/8/8/8/KR6", 5, 5},
    {"k7/2K5/8/8/8/8/8/1Q6", 3, 3},
    {"8/8/8/8/8/2k5/8/KQ6", 5, 5},
    {"7k/8/5K2/8/8/8/p7/6R1", 5, 5}, // mate in three
    {"7k/8/5K2/8/8/8/p7/6R1", 5, 3},
};

TEST(GlobalRegisterProof, ProvesExactlyTheRealMates) {
    TPlainCutOffScope plain;
    for (const ProofCase& c : kCases) {
        SCOPED_TRACE(std::string(c.fen) + " depth " + std::to_string(c.depth));
        const int moves = (c.depth + 1) / 2;
        const std::vector<std::string> keys = brute_force::FindKeys(c.fen, moves);
        TestPosition pos(c.fen, c.plies);
        TChessMove move{};
        TSolutionNode tree;
        const uint8_t r = pos->ProveMateByGlobalRegisterWhite(c.depth, &move, true, &tree);
        EXPECT_EQ(r, keys.empty() ? 0 : 1);
        if (r != 1) {
            EXPECT_TRUE(tree.m_children.empty());
            continue;
        }
        EXPECT_NE(std::find(keys.begin(), keys.end(), MoveText(move)), keys.end()) << MoveText(move);
        // A mate in one adds no node to the proof.
        if (c.depth == 1) {
            EXPECT_TRUE(tree.m_children.empty());
            continue;
        }
        // The tree holds the proven move and nothing else at its top.
        ASSERT_EQ(tree.m_children.size(), 1u);
        EXPECT_EQ(MoveText(tree.m_children[0]->m_move), MoveText(move));
    }
}

TEST(GlobalRegisterProof, PublishesNoMoveListWithoutAHandOver) {
    // The progress view reads the ply tables; the proof writes them only when
    // a hand-over puts a move back, so an ordinary proof leaves them alone.
    TPlainCutOffScope plain;
    TestPosition pos("k7/8/2K5/8/8/8/8/1R6", 5);
    TSearchContext& ctx = *pos->m_pContext;
    TChessMove earlier[1] = {Mv("a1", "a2")};
    for (int ply = 1; ply <= 5; ++ply) {
        ctx.m_aMoveCountByPly[ply] = 1;
        ctx.m_apMoveListByPly[ply] = earlier;
    }
    TChessMove move{};
    ASSERT_EQ(pos->ProveMateByGlobalRegisterWhite(3, &move, true, nullptr), 1);
    for (int ply = 1; ply <= 5; ++ply) {
        SCOPED_TRACE(ply);
        EXPECT_EQ(ctx.m_aMoveCountByPly[ply], 1);
        EXPECT_EQ(ctx.m_apMoveListByPly[ply], earlier);
    }
}

TEST(GlobalRegisterProof, BlackNodeWithoutReplies) {
    TPlainCutOffScope plain;
    TestPosition mated("k7/1Q6/1K6/8/8/8/8/8", 2);
    EXPECT_TRUE(mated->ProveMateByGlobalRegisterBlack(2, true, nullptr));
    TestPosition stalemate("k7/2Q5/1K6/8/8/8/8/8", 2);
    EXPECT_FALSE(stalemate->ProveMateByGlobalRegisterBlack(2, true, nullptr));
}

TEST(GlobalRegisterProof, FailedBlackNodeLeavesNoReplies) {
    TPlainCutOffScope plain;
    // Black to move after Rb1: no mate follows in two plies.
    TestPosition pos("k7/8/2K5/8/8/8/8/1R6", 2);
    TSolutionNode node;
    EXPECT_FALSE(pos->ProveMateByGlobalRegisterBlack(2, true, &node));
    EXPECT_TRUE(node.m_children.empty());
}

TEST(GlobalRegisterProof, KnightCaptureShortcutAtDepthOne) {
    TPlainCutOffScope plain;
    const struct {
        const char* fen;
        uint8_t expected;
    } cases[] = {
        // The a6 pawn shares its king's file: Qxb5 is tried and the plain
        // search confirms the mate (the rook on a1 pins the pawn).
        {"k7/8/p1K5/1n6/8/3Q4/8/R7", 1},
        // King on c8: the pawn retakes freely, so only a mate in one counts.
        {"2k5/8/p1K5/1n6/8/3Q4/8/R7", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        ASSERT_FALSE(brute_force::MatesWithin(c.fen, 1));
        TestPosition pos(c.fen, 3);
        TChessMove move{};
        const uint8_t r = pos->ProveMateByGlobalRegisterWhite(1, &move, true, nullptr);
        EXPECT_EQ(r, c.expected);
        if (r == 1) {
            EXPECT_EQ(MoveText(move), "d3b5");
            const std::vector<std::string> keys = brute_force::FindKeys(c.fen, 2);
            EXPECT_NE(std::find(keys.begin(), keys.end(), "d3b5"), keys.end());
        }
    }
    // On its king's file with nothing behind it to pin it, the a6 pawn
    // retakes on b5: the shortcut does not apply, even without the check.
    // Unverified, a king without a flight after a safe capture is enough; a
    // pawn whose capture runs along its king's line retakes however it
    // stands, so the knight on b5 is not won.
    const struct {
        const char* fen;
        uint8_t expected;
    } unverified[] = {
        {"k7/8/pK1B4/1n6/B7/8/8/8", 0},
        {"2bqn3/2pkp3/2ppp3/1n6/P7/3Q4/8/7K", 0},
    };
    for (const auto& c : unverified) {
        SCOPED_TRACE(c.fen);
        ASSERT_FALSE(brute_force::MatesWithin(c.fen, 1));
        TestPosition pos(c.fen, 3);
        TChessMove move{};
        EXPECT_EQ(pos->ProveMateByGlobalRegisterWhite(1, &move, false, nullptr), c.expected);
    }
}

TEST(GlobalRegisterProof, RegisterProbedOffTheRootOnly) {
    TPlainCutOffScope plain;
    // Bare kings: only the register can call this a mate.
    TestPosition pos("k7/8/8/8/8/8/8/K7", 12);
    pos.m_problem.m_tempRegister.Resize(0x400, false);
    TChessboard* child = pos.Play(*pos, Mv("a8", "b8"));
    ASSERT_NE(child, nullptr);
    {
        TMoveRestrictionKeyMarker marker(*child);
        pos.m_problem.m_tempRegister.Insert(11, *child, true);
    }
    TSolutionNode node;
    EXPECT_EQ(child->ProveMateByGlobalRegisterWhite(1, nullptr, true, &node), 1);
    ASSERT_EQ(node.m_children.size(), 1u);
    EXPECT_TRUE(node.m_children[0]->IsRegisterLeaf());

    // The same entry for a root position is not read.
    TestPosition root("kb6/8/8/8/8/8/8/K7", 11);
    root.m_problem.m_tempRegister.Resize(0x400, false);
    {
        TMoveRestrictionKeyMarker marker(*root);
        root.m_problem.m_tempRegister.Insert(11, *root, true);
    }
    EXPECT_EQ(root->ProveMateByGlobalRegisterWhite(1, nullptr, true, nullptr), 0);
}

TEST(GlobalRegisterProof, VerdictsStoredForTheDepthSearched) {
    TestPosition pos("k7/8/8/8/8/8/8/K7", 11);
    TAggregatedTemporaryChessboardRegister& reg = pos.m_problem.m_tempRegister;
    reg.Resize(0x400, false);
    // Room for the doubtful verdicts.
    const uint32_t previousLimit = TempRegisterLimitMiB.exchange(16);
    reg.SetMemoryLimit();
    TempRegisterLimitMiB.store(previousLimit);
    auto lookup = [&](uint16_t plies) {
        TMoveRestrictionKeyMarker marker(*pos);
        return reg.Lookup(plies, *pos, pos->m_nSpecialHeuristics, pos->m_nHeuristicStateWord);
    };
    // A shorter quick-mate attempt of 5 plies answers only for 5 plies.
    pos.m_pContext->m_shProofStartPlies = 4;
    pos->StoreProofVerdictInTemporaryRegister(5, 0xFF);
    EXPECT_EQ(lookup(5), 255);
    EXPECT_EQ(lookup(11), 254);
    // A node on the proof's full-depth line answers for all its plies left.
    reg.Clear(-1, false);
    pos.m_pContext->m_shProofStartPlies = 6;
    pos->StoreProofVerdictInTemporaryRegister(5, 0xFF);
    EXPECT_EQ(lookup(11), 255);
    pos->StoreProofVerdictInTemporaryRegister(5, 1);
    EXPECT_EQ(lookup(11), 1);

    // Too short a problem: nothing is kept.
    TestPosition shortOne("k7/8/8/8/8/8/8/K7", 9);
    shortOne.m_problem.m_tempRegister.Resize(0x400, false);
    shortOne->StoreProofVerdictInTemporaryRegister(9, 1);
    TMoveRestrictionKeyMarker marker(*shortOne);
    EXPECT_EQ(shortOne.m_problem.m_tempRegister.Lookup(9, *shortOne, 0, shortOne->m_nHeuristicStateWord), 254);
}

} // namespace
