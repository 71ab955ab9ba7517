#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Mates in one to four moves and positions without (a stalemate trap, a lone
// bishop, kings only); the brute force decides what is expected.
const char* const kPositions[] = {
    "k7/8/1K6/8/8/8/8/7R",    // #1
    "7k/1p6/6K1/8/8/8/8/1R6", // #2
    "7k/5K2/8/6P1/8/8/8/8",   // g6 stalemates
    "7k/5K2/6P1/8/8/8/8/8",   // #3 by g7
    "2k5/8/1K6/8/8/8/8/7R",   // #2
    "8/8/8/8/8/8/8/k3K2Q",    // #4
    "7k/8/6K1/8/8/8/8/6B1",   // no mate
    "7k/8/6K1/8/8/8/8/8",     // kings only
};

using TEntryFn = uint8_t (TChessboard::*)(uint16_t);
const struct {
    const char* name;
    TEntryFn entry;
} kEntries[] = {
    {"FindMateInMoves", &TChessboard::FindMateInMoves},
    {"FindMateInMovesByThreats", &TChessboard::FindMateInMovesByThreats},
    {"FindMateInMovesByThreatsCapped", &TChessboard::FindMateInMovesByThreatsCapped},
    {"FindMateInMovesByChecksCapped", &TChessboard::FindMateInMovesByChecksCapped},
};

} // namespace

// Each entry answers within the smaller of n moves and the plies left, and
// leaves the position as it found it.
TEST(FindMateInN, EntriesAgreeWithBruteForce) {
    const struct {
        int n;
        int plies;
    } bounds[] = {{1, 1}, {2, 3}, {3, 5}, {4, 7}, {2, 9}, {4, 3}};
    for (const char* fen : kPositions) {
        bool within[5];
        for (int k = 1; k <= 4; ++k) within[k] = brute_force::MatesWithin(fen, k);
        for (const auto& e : kEntries) {
            for (const auto& b : bounds) {
                TestPosition tp(fen, b.plies);
                const TChessboard before = *tp;
                const bool expected = within[std::min(b.n, (b.plies + 1) / 2)];
                // The candidate generators narrow White's moves: a mate found
                // is a real one, and a mate by one check is never missed.
                const uint8_t answer = ((*tp).*e.entry)(uint16_t(b.n));
                if (answer) {
                    EXPECT_TRUE(expected)
                        << e.name << " " << fen << " n " << b.n << " plies " << b.plies;
                }
                if (within[1]) {
                    EXPECT_EQ(answer, 1)
                        << e.name << " " << fen << " n " << b.n << " plies " << b.plies;
                }
                EXPECT_TRUE(SameBoard(before, *tp)) << e.name << " " << fen;
            }
        }
    }
}

TEST(FindMateInN, ZeroMovesNeverMate) {
    TestPosition tp("k7/8/1K6/8/8/8/8/7R", 3);
    for (const auto& e : kEntries) EXPECT_EQ(((*tp).*e.entry)(0), 0) << e.name;
}

// A refutation stored for the position decides only the capped entries, which
// probe the register; the other two search the position anyway.
TEST(FindMateInN, OnlyTheCappedEntriesProbeTheRegister) {
    const char* const fen = "k7/8/1K6/8/8/8/8/7R"; // #1, found by every generator
    ASSERT_TRUE(brute_force::MatesWithin(fen, 1));
    const bool probes[] = {false, false, true, true}; // in the order of kEntries
    for (std::size_t i = 0; i < std::size(kEntries); ++i) {
        for (bool planted : {false, true}) {
            RegisteredPosition rp(fen, 7);
            if (planted) rp.Plant(7, false);
            const uint8_t answer = ((*rp).*kEntries[i].entry)(3);
            EXPECT_EQ(answer, planted && probes[i] ? 0 : 1) << kEntries[i].name << (planted ? " planted" : "");
        }
    }
}

// A stop aimed at every thread or at this one ends the search with no mate;
// one aimed at another thread is ignored.
TEST(FindMateInN, StopRequestAnswersNoMate) {
    const char* fen = "k7/8/1K6/8/8/8/8/7R"; // #1, found by every generator
    for (int16_t target : {int16_t(-1), int16_t(0), int16_t(5)}) {
        for (TEntryFn entry : {&TChessboard::FindMateInMovesByThreatsCapped, &TChessboard::FindMateInMovesByChecksCapped}) {
            TestPosition tp(fen, 5);
            tp.m_problem.m_nStopTargetId = target;
            tp.m_problem.m_nRunState = RS_STOP;
            EXPECT_EQ(((*tp).*entry)(3), target == 5 ? 1 : 0) << "target " << target;
        }
    }
}

// Worker mode 1: the candidates come from the handed list (a key of a #2
// proves the mate at once, an empty list none), and the mode is cleared.
TEST(FindMateInN, WorkerListGivesTheCandidates) {
    const char* fen = "2k5/8/1K6/8/8/8/8/7R";
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 2);
    ASSERT_FALSE(keys.empty());
    TChessMove list[1] = {Mv(keys[0].substr(0, 2).c_str(), keys[0].substr(2, 2).c_str())};
    for (uint8_t count : {uint8_t(1), uint8_t(0)}) {
        TestPosition tp(fen, 5);
        tp.m_pContext->m_nWorkerMode = 1;
        tp.m_pContext->m_nWorkerListCount = count;
        tp.m_pContext->m_pWorkerList = list;
        EXPECT_EQ(tp->FindMateInMovesByThreatsCapped(3), count) << "list of " << int(count);
        EXPECT_EQ(tp.m_pContext->m_nWorkerMode, 0);
    }
}

// The uncapped entries search every candidate on the calling thread, also
// where the search node of the same kind would split (13 plies left, one
// move below the root, within the levels, no cap). Every node below the
// tested one stops the search at once.
namespace {
int g_splitCalls = 0;
uint8_t CountSplit(TChessboard&, uint8_t) {
    ++g_splitCalls;
    return MR_NOT_SPLIT;
}
void StopBelowThirteen(const TChessboard& b, const TFFMVariant&, uint16_t) {
    if (b.m_shPliesLeft < 13) b.m_pProblem->RequestRunState(RS_STOP, -1);
}
} // namespace

TEST(FindMateInN, UncappedEntriesNeverSplit) {
    const struct {
        const char* name;
        TEntryFn entry; // null: the search node of kind 2
    } cases[] = {
        {"FindMateInMoves", &TChessboard::FindMateInMoves},
        {"FindMateInMovesByThreats", &TChessboard::FindMateInMovesByThreats},
        {"search node", nullptr},
    };
    for (const auto& c : cases) {
        // No mate within the quicker-mate step's plies: the candidates are reached.
        TestPosition tp("8/8/8/3k4/8/8/8/K6R", 15);
        tp.m_problem.m_shSearchPlies = 15;
        tp.m_problem.m_nMultithreadingLevels = 2;
        tp.m_pContext->m_nThreadsAllowed = 2;
        TChessboard* afterWhite = tp.Play(*tp, Mv("h1", "h4"));
        ASSERT_NE(afterWhite, nullptr);
        TChessboard* node = tp.Play(*afterWhite, Mv("d5", "e5"));
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->m_shPliesLeft, 13);
        g_splitCalls = 0;
        g_pfnFFMSplitHook = &CountSplit;
        g_pfnFFMNodeEntryHook = &StopBelowThirteen;
        if (c.entry)
            (node->*c.entry)(32767);
        else
            FindMateFFM(*node, TFFMVariant{2, 1, 0, 1, 0, 9}, 32767);
        g_pfnFFMNodeEntryHook = nullptr;
        g_pfnFFMSplitHook = nullptr;
        EXPECT_EQ(g_splitCalls, c.entry ? 0 : 1) << c.name;
    }
}

// ---- Single-queen target search ----

namespace {

// Lone queen against the bare king in the corner: Qh8 mates at once.
const char* const kLoneQueen = "k7/8/1K6/8/8/8/7Q/8";

// Hands the search one target (a8) as a set-up would.
void SetTarget(TSearchContext& c, uint8_t target) {
    c.m_nSingleQueenTargets = 0xFFFFFF00u | target;
    c.m_nSingleQueenTargetIndex = 0;
    c.m_nSingleQueenMateKind = 0;
}

std::vector<std::string> Texts(const std::vector<TChessMove>& moves) {
    std::vector<std::string> out;
    for (const TChessMove& m : moves) out.push_back(MoveText(m));
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

// Without a square that only the queen guards the set-up answers 0 at once,
// even where a mate exists, and leaves the targets to be set up again.
TEST(SingleQueenTargets, NoTargetSquareAnswersNoMate) {
    // The bishop and the king leave the queen no square of the mating shape.
    const char* const fen = "k7/8/8/1K6/8/7Q/8/5B2";
    ASSERT_TRUE(brute_force::MatesWithin(fen, 2));
    TestPosition tp(fen, 3);
    ASSERT_EQ(tp->MakeQueenGuardedSquaresKey(), 255u);
    EXPECT_EQ(tp->FindMateToKingTarget(0), 0);
    EXPECT_NE(tp.m_pContext->m_nSingleQueenMateKind, 0);
    EXPECT_EQ(tp.m_pContext->m_nSingleQueenTargetIndex, 0);
    EXPECT_TRUE(tp.m_pContext->m_aTargetSearchKeys.empty());
}

TEST(SingleQueenTargets, BlackOfficerJustMovedAnswersNoMate) {
    TestPosition tp("k7/8/1K6/8/8/8/3r3Q/8", 3);
    tp.SetLastMove("d1", "d2");
    EXPECT_EQ(tp->FindMateToKingTarget(0), 0);
}

// The rule gives the officer by its code (above 0x82): a marked pawn that
// just moved counts as one, where a plain pawn does not.
TEST(SingleQueenTargets, MarkedPawnJustMovedCountsByItsCode) {
    const char* const fen = "k7/8/1K6/8/8/8/3p3Q/8";
    ASSERT_TRUE(brute_force::MatesWithin(fen, 2));
    for (const uint8_t code : {uint8_t(BP), uint8_t(0xA2)}) {
        TestPosition tp(fen, 3);
        tp->m_aSquares[Sq("d2")] = code;
        tp.SetLastMove("d3", "d2");
        tp->FindMateToKingTarget(0);
        // A move of an officer leaves before the targets are set up.
        EXPECT_EQ(tp.m_pContext->m_aTargetSearchKeys.empty(), code != BP) << int(code);
    }
}

// With the target a8 set, the true root collects every key whose lines keep
// the black king on the target: among them the mate at once; the brute
// force confirms; in first-solution mode it stops at the first.
TEST(SingleQueenTargets, TrueRootCollectsKeys) {
    const std::vector<std::string> bruteKeys = brute_force::FindKeys(kLoneQueen, 2);
    for (uint8_t mode : {uint8_t(SM_ALL_SOLUTIONS), uint8_t(SM_FIRST_SOLUTION)}) {
        TestPosition tp(kLoneQueen, 3);
        tp.m_problem.m_nSolveMode = mode;
        tp.m_pContext->m_nThreadsAllowed = 1;
        tp.m_pContext->m_nThreadId = 0;
        SetTarget(*tp.m_pContext, Sq("a8"));
        const TChessboard before = *tp;
        EXPECT_EQ(tp->FindMateToKingTarget(1), 1);
        EXPECT_TRUE(SameBoard(before, *tp));
        const std::vector<std::string> keys = Texts(tp.m_pContext->m_aTargetSearchKeys);
        for (const std::string& k : keys)
            EXPECT_NE(std::find(bruteKeys.begin(), bruteKeys.end(), k), bruteKeys.end()) << k;
        if (mode == SM_ALL_SOLUTIONS) {
            EXPECT_NE(std::find(keys.begin(), keys.end(), "h2h8"), keys.end());
        } else {
            EXPECT_EQ(keys.size(), 1u);
        }
    }
}

// The entry node of worker 2 of 4 tries only the queen moves with list indexes
// 2, 6, 10 ...
TEST(SingleQueenTargets, WorkersShareTheFirstMoves) {
    TChessMove queenMoves[64];
    uint8_t count;
    {
        TestPosition tp(kLoneQueen, 3);
        count = tp->GenerateWhitePieceMoves(Sq("h2"), queenMoves);
    }
    for (int worker = 0; worker < 4; ++worker) {
        TestPosition tp(kLoneQueen, 3);
        tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
        tp.m_pContext->m_nThreadsAllowed = 4;
        tp.m_pContext->m_nThreadId = uint16_t(worker);
        SetTarget(*tp.m_pContext, Sq("a8"));
        tp->FindMateToKingTarget(1);
        for (const TChessMove& k : tp.m_pContext->m_aTargetSearchKeys) {
            const auto* at = std::find_if(queenMoves, queenMoves + count, [&](const TChessMove& m) {
                return m.m_nFrom == k.m_nFrom && m.m_nTo == k.m_nTo;
            });
            ASSERT_NE(at, queenMoves + count);
            EXPECT_EQ((at - queenMoves) % 4, worker) << MoveText(k);
        }
    }
}

// The black node gives up a line in which the king strays from the target:
// with three plies left after the reply it may stand at most one step away.
TEST(SingleQueenTargets, BlackKingStrayingFromTargetIsDoubtful) {
    // After Qh2-h3 Black's only move is Kb8, far from the target h1.
    TestPosition tp(kLoneQueen, 5);
    SetTarget(*tp.m_pContext, Sq("h1"));
    TChessboard* child = tp.Play(*tp, Mv("h2", "h3"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->FindMateBlackNodeToKingTarget(1), MR_DOUBTFUL);
}

TEST(SingleQueenTargets, BlackPawnsBlocked) {
    const struct {
        const char* fen;
        bool blocked;
    } cases[] = {
        {"k7/8/2K5/8/8/8/7Q/8", true},       // no pawns
        {"k7/p7/P1K5/8/8/8/7Q/8", true},     // a7 stands on a6
        {"k7/p7/2K5/8/8/8/7Q/8", false},     // a7 may advance
        {"k7/8/2K5/2p5/2P1P3/8/7Q/8", true},
        {"k7/8/2K5/2p5/1PP5/8/7Q/8", false}, // b4 can be taken
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        EXPECT_EQ(tp->AreAllBlackPawnsBlocked(), c.blocked) << c.fen;
    }
    // A pawn with the set-up mark (0xA2) may not advance but may still take.
    const struct {
        const char* fen;
        const char* pawn;
        bool blocked;
    } marked[] = {
        {"k7/p7/2K5/8/8/8/7Q/8", "a7", true},
        {"k7/8/2K5/2p5/1PP5/8/7Q/8", "c5", false},
    };
    for (const auto& c : marked) {
        TestPosition tp(c.fen, 3);
        tp->m_aSquares[Sq(c.pawn)] = uint8_t(BP | MARK);
        EXPECT_EQ(tp->AreAllBlackPawnsBlocked(), c.blocked) << c.fen;
    }
}

// The set-up entry leaves the state word of its last stage (flag 0) after a
// loop without mate, and recomputes it (flag 1) only after a mate.
TEST(SingleQueenTargets, StateWordAfterTheStageLoop) {
    const struct {
        const char* fen;
        int plies;
        uint8_t result;
    } cases[] = {
        {"k7/8/1K6/8/8/8/7Q/8", 3, 1},
        {"k7/8/2K5/8/8/8/7Q/8", 1, 0},
        {"k7/8/2K5/8/8/8/7Q/8", 3, MR_DOUBTFUL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fen << " plies " << c.plies);
        TestPosition tp(c.fen, c.plies);
        tp->m_nSpecialHeuristics = SH_SINGLEQUEENMATE;
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nSingleQueenMateKind = 1;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        ASSERT_NE(tp->MakeQueenGuardedSquaresKey(), 255u);
        EXPECT_EQ(tp->FindMateToKingTarget(0), c.result);
        EXPECT_EQ(ctx.m_nSingleQueenMateKind, 1);
        const uint32_t flagOne = tp->ComputeHeuristicStateWord();
        ctx.m_nSingleQueenMateKind = 0;
        const uint32_t flagZero = tp->ComputeHeuristicStateWord();
        ASSERT_NE(flagOne, flagZero);
        EXPECT_EQ(tp->m_nHeuristicStateWord, c.result == 1 ? flagOne : flagZero);
    }
}
