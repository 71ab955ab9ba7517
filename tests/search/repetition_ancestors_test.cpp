// The earlier positions a node's replies can repeat, collected once per node,
// answer every reply as the walk up the line does.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "board/trial_moves.h"
#include "search/reply_ordering_common.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

int LegalMoves(TChessboard& b, TChessMove* moves) {
    if (b.IsWhiteToMove()) {
        const int n = trial_moves::GenerateWhiteMoves(b, moves);
        return n < 0 ? n : b.RemoveIllegalWhiteMoves(moves, uint8_t(n));
    }
    const int n = trial_moves::GenerateBlackMoves(b, moves);
    return n < 0 ? n : b.RemoveIllegalBlackMoves(moves, uint8_t(n));
}

// Random lines of 15 plies, each move the undoing of the move two plies back
// about half of the time (so that positions repeat), with pawn moves and
// captures now and then (so that lines break); at the last node, Black to
// move, every reply is asked both ways.
TEST(RepetitionAncestors, AnswerAsTheWalkUpTheLineForEveryReply) {
    const char* kStarts[] = {
        "r3k2r/8/8/3n4/8/2N5/4P3/R3K2R", // castling rights on both sides
        "4k3/2n5/8/8/3p4/8/1N2P3/4K3",
        "7k/8/5n2/8/8/2B5/8/K3R3",
    };
    constexpr int kRootPlies = 21, kLinePlies = 15;
    std::mt19937 rng(20261228);
    int repeated = 0, replies = 0;
    for (int round = 0; round < 300; ++round) {
        TestPosition root(kStarts[round % 3], kRootPlies);
        root.m_problem.m_shSearchPlies = kRootPlies;
        const TChessboard* node = &*root;
        TChessMove moves[kMaxMoves];
        bool complete = true;
        for (int ply = 0; ply < kLinePlies && complete; ++ply) {
            TChessboard& from = const_cast<TChessboard&>(*node);
            const int n = LegalMoves(from, moves);
            if (n <= 0) break;
            // The move two plies back, played the other way, when it is legal here.
            int pick = int(rng() % unsigned(n));
            if (from.m_pParent && rng() % 2 == 0) {
                const TChessMove back = from.m_pParent->m_move;
                for (int i = 0; i < n; ++i)
                    if (moves[i].m_nFrom == back.m_nTo && moves[i].m_nTo == back.m_nFrom) pick = i;
            }
            node = root.Play(from, moves[pick]);
            complete = node != nullptr;
        }
        if (!complete || node->m_shPliesLeft != kRootPlies - kLinePlies) continue;
        TChessboard& last = const_cast<TChessboard&>(*node);
        reply_ordering::TRepetitionAncestors ancestors(last);
        const int n = LegalMoves(last, moves);
        for (int i = 0; i < n; ++i) {
            TChessboard* child = root.Play(last, moves[i]);
            if (!child) continue;
            ++replies;
            const TChessboard* walked = reply_ordering::FindEarlierRepetition(*child);
            EXPECT_EQ(ancestors.FindEarlierRepetition(*child), walked)
                << "round " << round << ", reply " << MoveText(moves[i]);
            if (walked) ++repeated;
        }
    }
    // The lines did repeat, and often enough to test the answers that count.
    EXPECT_GT(replies, 1000);
    EXPECT_GT(repeated, 50);
}

} // namespace
