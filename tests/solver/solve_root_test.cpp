// The root driver, the solve start and the quick proof of a root move.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "heuristics/forced_find_forced_mate.h"
#include "platform/settings.h"
#include "precalc/data_checksum.h"
#include "precalc/global_register.h"
#include "precalc/packed_buffer.h"
#include "precalc/search_observer.h"
#include "problem/chess_exception.h"
#include "solver/processor_count.h"
#include "solver/quick_proof.h"
#include "solver/solve_preparation.h"
#include "solver/solve_root.h"
#include "support/brute_force_solver.h"
#include "support/sanitized_build.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::TestPosition;

namespace {

std::set<std::string> Texts(const std::vector<TChessMove>& moves) {
    std::set<std::string> out;
    for (const TChessMove& m : moves) out.insert(MoveText(m));
    return out;
}

// All solutions sought, the register cleared as a fresh solve does.
uint8_t SolveAll(TestPosition& tp, int plies, std::vector<TChessMove>& keys) {
    tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    tp->PrepareSolvingStart(uint16_t(plies), true);
    return SolveRoot<0>(&tp.m_board, plies, &keys, false, false, true, false, false, 1);
}

} // namespace

TEST(PrepareSolvingStart, RejectsPositionsThatCannotStartTheTask) {
    struct Case {
        const char* fen;
        int plies;
        const char* message;
    };
    const Case cases[] = {
        {"4k3/8/8/8/8/8/8/4RK2", 3, "Black king cannot be checked in the mate task starting postition."},
        {"4k3/8/8/8/8/8/8/4K2r", 2, "White king cannot be checked in the mate-defence task starting postition."},
        {"8/8/8/8/8/8/8/4K3", 3, "Illegal number of kings."},
    };
    for (const Case& c : cases) {
        TestPosition tp("4k3/8/8/8/8/8/8/4K3", 3);
        testing_support::FillSquares(*tp, c.fen);
        tp.m_problem.m_nNodeCount = 77;
        try {
            tp->PrepareSolvingStart(uint16_t(c.plies), true);
            ADD_FAILURE() << c.fen << ": no exception";
        } catch (const ChessException& e) {
            EXPECT_STREQ(e.what(), c.message) << c.fen;
        }
        // The counters are left alone when the position is refused.
        EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), 77u) << c.fen;
    }
}

TEST(PrepareSolvingStart, AcceptsALegalPositionAndCountsItsMaterial) {
    TestPosition tp("6k1/5ppp/8/8/8/8/5PPP/R3R1K1", 7);
    tp.m_problem.m_nNodeCount = 5;
    tp.m_problem.m_nProofNodeCount = 6;
    tp.m_problem.m_fProgressPercent = 40.0f;
    ASSERT_NO_THROW(tp->PrepareSolvingStart(1, true));
    EXPECT_EQ(tp->m_shPliesLeft, 1);
    EXPECT_EQ(tp->m_shPliesAtRoot, 1);
    EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), 0u);
    EXPECT_EQ(tp.m_problem.m_nProofNodeCount.load(), 0u);
    EXPECT_EQ(tp.m_problem.m_fProgressPercent.load(), 0.0f);
    const uint8_t expected[10] = {4, 6, 3, 3, 1, 3, 10, 6, 4, 0};
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tp.m_problem.m_startMaterial[i], expected[i]) << i;
    EXPECT_EQ(tp.m_problem.m_nStartWhitePieces, 3) << "king and two rooks";
}

#ifndef NDEBUG
// The board's selection mark stays in the GUI: a marked piece never starts a solve.
TEST(PrepareSolvingStartDeathTest, SelectionMarkNeverReachesTheSearch) {
    TestPosition tp("6k1/8/8/8/8/8/8/R5K1", 1);
    tp->m_aSquares[Sq("a1")] |= 0x20;
    EXPECT_DEATH(tp->PrepareSolvingStart(1, true), "");
}
#endif

TEST(SolveRoot, RecordsExactlyTheKeysOfKnownProblems) {
    struct Case {
        const char* fen;
        int plies;
        std::set<std::string> keys;
    };
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R3R1K1", 1, {"a1a8", "e1e8"}},
        {"4rkr1/4p1p1/8/8/8/8/8/4K2R", 1, {"h1f1", "e1g1"}},
        {"k7/8/2K5/8/8/8/8/7R", 3, {"c6c7", "c6b6"}},
        {"7k/8/8/6K1/8/8/8/R7", 5, {"g5h6", "g5g6", "g5f6"}},
        {"4k3/8/8/8/8/8/8/R3K2R", 5, {"a1a7", "h1h7"}},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.plies);
        std::vector<TChessMove> keys;
        EXPECT_EQ(SolveAll(tp, c.plies, keys), 1) << c.fen;
        EXPECT_EQ(Texts(keys), c.keys) << c.fen;
        EXPECT_EQ(keys.size(), c.keys.size()) << c.fen << ": a key recorded twice";

        // The log-on instance finds the same keys.
        const testing_support::TScopedTempDir dir;
        TestPosition logged(c.fen, c.plies);
        logged.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
        logged->PrepareSolvingStart(uint16_t(c.plies), true);
        std::vector<TChessMove> loggedKeys;
        EXPECT_EQ(SolveRoot<1>(&logged.m_board, c.plies, &loggedKeys, false, false, true, false, false, 1), 1);
        EXPECT_EQ(Texts(loggedKeys), c.keys) << c.fen << " (log on)";
    }
}

TEST(SolveRoot, NoMateInNGivesZeroAndNoKeys) {
    struct Case {
        const char* fen;
        int plies;
    };
    const Case cases[] = {
        {"7k/8/7K/8/8/8/8/6R1", 3},   // every try stalemates or lets the king out
        {"7k/8/6K1/8/8/8/8/6B1", 5},  // king and bishop cannot mate
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.plies);
        std::vector<TChessMove> keys;
        EXPECT_EQ(SolveAll(tp, c.plies, keys), 0) << c.fen;
        EXPECT_TRUE(keys.empty()) << c.fen;
    }
}

TEST(SolveRoot, StopOnDualEndsAtTheSecondKey) {
    TestPosition tp("k7/8/2K5/8/8/8/8/7R", 5); // twelve keys in three moves
    tp.m_problem.m_nOptionFlags |= OF_STOPONDUAL;
    std::vector<TChessMove> keys;
    EXPECT_EQ(SolveAll(tp, 5, keys), 1);
    EXPECT_EQ(keys.size(), 2u);
}

TEST(SolveRoot, FirstSolutionModeEndsAtTheFirstKey) {
    TestPosition tp("k7/8/2K5/8/8/8/8/7R", 5);
    std::vector<TChessMove> keys;
    tp->PrepareSolvingStart(5, true);
    tp.m_problem.m_nSolveMode = SM_FIRST_SOLUTION;
    EXPECT_EQ(SolveRoot<0>(&tp.m_board, 5, &keys, false, false, true, false, false, 1), 1);
    EXPECT_EQ(keys.size(), 1u);
}

TEST(SolveRoot, ReportsKeysAndTheEndThroughTheResultCallback) {
    static std::vector<std::string> s_lines;
    s_lines.clear();
    TestPosition tp("6k1/5ppp/8/8/8/8/5PPP/R3R1K1", 1);
    tp.m_problem.m_pfnResultCallback = [](uint32_t, const char* text, uint32_t, const wchar_t*) {
        s_lines.push_back(text ? text : "<end>");
    };
    std::vector<TChessMove> keys;
    tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    tp->PrepareSolvingStart(1, true);
    EXPECT_EQ(SolveRoot<0>(&tp.m_board, 1, &keys, false, false, true, false, true, 1), 1);
    std::sort(s_lines.begin(), s_lines.end());
    EXPECT_EQ(s_lines, (std::vector<std::string>{"<end>", "Ra1-a8", "Re1-e8"}));
}

namespace {

// Root kinds the driver reported a searched move under.
std::atomic<uint32_t> g_observedKinds{0};
void RecordRootKind(TChessboard* pPosition, std::string*) {
    if (pPosition && pPosition->m_nRootKind < 32) g_observedKinds |= 1u << pPosition->m_nRootKind;
}

} // namespace

TEST(SolveRoot, EveryHeuristicOffSearchesTheFinalPassAlone) {
    // A caller that may ask for threads runs the heuristic pass even with an
    // empty heuristic set; with every heuristic switched off only the final
    // pass runs after the quick proofs, and it still finds every key.
    const uint8_t savedOff = SpecialHeuristicsOff.exchange(1);
    SetSearchObserverCallback(&RecordRootKind);
    g_observedKinds = 0;
    TestPosition tp("7k/8/8/6K1/8/8/8/R7", 5);
    tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    tp->PrepareSolvingStart(5, true);
    std::vector<TChessMove> keys;
    EXPECT_EQ(SolveRoot<0>(&tp.m_board, 5, &keys, false, true, true, false, false, 1), 1);
    SetSearchObserverCallback(nullptr);
    SpecialHeuristicsOff = savedOff;
    EXPECT_EQ(Texts(keys), (std::set<std::string>{"g5h6", "g5g6", "g5f6"}));
    EXPECT_EQ(g_observedKinds & ~1u, 1u << 2);
}

TEST(SolveRoot, ABruteForcePassRunsTheHeuristicPassWithItsEmptySet) {
    // A brute-force pass switches every heuristic off, but the driver's
    // passes stay: a caller that may ask for threads runs the heuristic pass.
    TPassRecord plain;
    plain.m_nPlainSearchPasses = 1;
    SetSearchObserverCallback(&RecordRootKind);
    g_observedKinds = 0;
    TestPosition tp("7k/8/8/6K1/8/8/8/R7", 5);
    tp.m_problem.m_pPassRecord = &plain;
    tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    tp->PrepareSolvingStart(5, true);
    std::vector<TChessMove> keys;
    EXPECT_EQ(SolveRoot<0>(&tp.m_board, 5, &keys, false, true, true, false, false, 1), 1);
    SetSearchObserverCallback(nullptr);
    tp.m_problem.m_pPassRecord = nullptr;
    EXPECT_EQ(tp->m_nSpecialHeuristics, 0u);
    EXPECT_EQ(Texts(keys), (std::set<std::string>{"g5h6", "g5g6", "g5f6"}));
    EXPECT_NE(g_observedKinds & (1u << 1), 0u);
}

namespace {

// Progress-display calls on the root while the heuristic pass runs.
std::atomic<int> g_rootProgressCalls{0};
const TChessboard* g_pProgressRoot = nullptr;
void CountRootProgress(TChessboard* pPosition, std::string* text) {
    if (pPosition == g_pProgressRoot && !text && pPosition->m_nRootKind == 1) ++g_rootProgressCalls;
}

} // namespace

TEST(SolveRoot, AKeyProvedByTheFindForcedMateRootRefreshesTheProgressDisplay) {
    // FindForcedMate forced on, its own pass only: every key of the heuristic
    // pass comes from the FindForcedMate root, and each one is shown; the
    // moves it leaves open are not.
    TForcedFindForcedMate forced;
    forced.m_nKind = 3;
    forced.m_nVerify = 0;
    forced.m_bOnlyFFMPass = 1;
    SetForcedFindForcedMate(forced);
    SetSearchObserverCallback(&CountRootProgress);
    g_rootProgressCalls = 0;
    TestPosition tp("k7/8/2K5/8/8/8/8/7R", 5); // twelve keys in three moves
    g_pProgressRoot = &tp.m_board;
    std::vector<TChessMove> keys;
    EXPECT_EQ(SolveAll(tp, 5, keys), 1);
    SetSearchObserverCallback(nullptr);
    SetForcedFindForcedMate(TForcedFindForcedMate{});
    g_pProgressRoot = nullptr;
    EXPECT_EQ(keys.size(), 12u);
    EXPECT_GE(g_rootProgressCalls.load(), 1);
    EXPECT_LE(g_rootProgressCalls.load(), int(keys.size()));
}

// Prepare-only returns 255 where the root preparations run (the true root,
// more than 3 plies); at 3 plies or fewer the passes run as without it.
TEST(SolveRoot, PrepareOnlyReturns255AfterTheRootPreparations) {
    for (const uint16_t plies : {uint16_t(5), uint16_t(3)}) {
        SCOPED_TRACE(plies);
        TestPosition tp("k7/8/2K5/8/8/8/8/7R", plies);
        std::vector<TChessMove> keys;
        tp->PrepareSolvingStart(plies, true);
        const uint8_t result = SolveRoot<0>(&tp.m_board, plies, &keys, false, false, true, true, false, 1);
        if (plies > 3) {
            EXPECT_EQ(result, 255);
            EXPECT_TRUE(keys.empty());
            EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), 0u) << "nothing searched";
        } else {
            EXPECT_EQ(result, 1);
            EXPECT_FALSE(keys.empty()) << "the passes ran and found the mate in two";
        }
    }
}

// The early thread request: four known keys at 13 plies or more with the
// classification's flag 0x20 ask for four threads, whether or not a request
// was made earlier in the pass; a first key the filter put in front, fewer
// plies or a forbidden request ask nothing.
TEST(SolveRoot, EarlyThreadRequestNeedsFourKeysAndThirteenPlies) {
    const struct {
        int plies;
        bool may, frontMark, asked;
        uint8_t expected;
    } cases[] = {{13, true, false, false, 252}, {13, true, false, true, 252}, {13, true, true, false, 255},
                 {11, true, false, false, 255}, {13, false, false, false, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.plies << " plies, may " << c.may << ", front " << c.frontMark);
        TestPosition tp("k7/8/2K5/8/8/8/8/7R", c.plies);
        tp->PrepareSolvingStart(uint16_t(c.plies), true);
        tp->m_shSearchFlags |= 0x20;
        tp.m_problem.m_bThreadCountRenegotiated = c.asked;
        std::vector<TChessMove> keys = {Mv("h1", "h8"), Mv("h1", "h7"), Mv("h1", "h6"), Mv("h1", "h5")};
        if (c.frontMark) keys[0].m_nPromotion |= 0x40;
        EXPECT_EQ(SolveRoot<0>(&tp.m_board, c.plies, &keys, false, c.may, true, true, false, 1), c.expected);
    }
}

TEST(SolveRoot, StopFromAnotherThreadEndsTheSolveQuickly) {
    // The full opening position as a mate in eight: far beyond a quick search.
    // With the clear-on-start option the passes begin at the final pass,
    // without it at the quick-proof pass.
    const uint8_t savedOption = ClearRegisterOnStartSolving.load();
    for (uint8_t option : {0, 1}) {
        ClearRegisterOnStartSolving = option;
        TestPosition tp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 15);
        tp->PrepareSolvingStart(15, true);
        tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
        std::vector<TChessMove> keys;
        auto solve = std::async(std::launch::async, [&] {
            return SolveRoot<0>(&tp.m_board, 15, &keys, false, false, true, false, false, 1);
        });
        EXPECT_EQ(solve.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout) << int(option);
        const auto stopAt = std::chrono::steady_clock::now();
        tp.m_problem.RequestStop();
        const bool ended = solve.wait_for(std::chrono::seconds(2)) == std::future_status::ready;
        EXPECT_TRUE(ended) << "the stop did not end the solve, option " << int(option);
        if (!ended) solve.wait();
        EXPECT_LT(std::chrono::steady_clock::now() - stopAt, std::chrono::milliseconds(100 * TimingScale())) << int(option);
        EXPECT_EQ(solve.get(), 0) << int(option);
        EXPECT_TRUE(keys.empty()) << int(option);
    }
    ClearRegisterOnStartSolving = savedOption;
}

TEST(QuickProveRootMove, ProvesOnlyMovesWhoseEveryReplyIsAnswered) {
    struct Case {
        const char* fen;
        int plies;
        TChessMove move;
        bool proved;
    };
    const Case cases[] = {
        {"7k/8/6K1/8/8/8/8/R7", 3, Mv("a1", "a8"), true},    // checkmate at once
        {"7k/8/5K2/8/8/8/8/6Q1", 3, Mv("g1", "g6"), false},  // stalemate
        {"k7/8/2K5/8/8/8/8/7R", 3, Mv("c6", "c7"), true},    // every reply mated next move
        {"k7/8/2K5/8/8/8/8/7R", 3, Mv("h1", "h2"), false},   // Kb8 escapes
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.plies);
        tp->PrepareSolvingStart(uint16_t(c.plies), true);
        TChessboard* child = tp.Play(*tp, c.move);
        ASSERT_NE(child, nullptr) << c.fen;
        EXPECT_EQ(QuickProveRootMove(*child), c.proved) << c.fen << " " << MoveText(c.move);
    }
}

TEST(SmallRootOperations, MoveLookupIgnoresScoreAndFlagBitsAboveThePromotionKind) {
    const std::vector<TChessMove> v{TChessMove{8, 16, 0, 5}, TChessMove{52, 60, PK_QUEEN | 0x80, 0}};
    EXPECT_TRUE(IsMoveInVector(v, 8, 16, 0));
    EXPECT_TRUE(IsMoveInVector(v, 52, 60, PK_QUEEN));
    EXPECT_FALSE(IsMoveInVector(v, 52, 60, PK_ROOK));
    EXPECT_FALSE(IsMoveInVector(v, 16, 8, 0));
    EXPECT_EQ(GetLastMove(v).m_nTo, 60);

    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 3);
    const TChessMove moves[] = {TChessMove{1, 2, 0x80, 3}, TChessMove{1, 3, 0x80, 0}, TChessMove{1, 4, 0, 9},
                                TChessMove{1, 5, 0x80 | PK_ROOK, -1}};
    EXPECT_EQ(CountMarkedScoredMoves(*tp, 4, moves), 2);
    EXPECT_EQ(CountMarkedScoredMoves(*tp, 1, moves), 1);
}

TEST(GetLowestActiveRootMoveLevel, TakesTheLowestOpenLevelLessItsSearchers) {
    struct Table {
        std::vector<TChessMove> m_aRootMoves;
        std::vector<uint8_t> m_aRootMoveResult, m_aRootMoveSearchers, m_aRootMoveLevel;
        std::mutex m_rootMoveLock;
    };
    Table none;
    EXPECT_EQ(GetLowestActiveRootMoveLevel(none), 255);

    Table t;
    t.m_aRootMoves.resize(3);
    t.m_aRootMoveResult = {0, 255, 253};
    t.m_aRootMoveSearchers = {0, 1, 0};
    t.m_aRootMoveLevel = {0, 2, 3};
    EXPECT_EQ(GetLowestActiveRootMoveLevel(t), 1); // taken twice, one worker on it
    t.m_aRootMoveResult = {1, 0, 254};
    EXPECT_EQ(GetLowestActiveRootMoveLevel(t), 3);
    t.m_aRootMoveResult = {1, 0, 0};
    EXPECT_EQ(GetLowestActiveRootMoveLevel(t), 255);
}

// ---- The single-queen target search at the root ----

namespace {

// Lone queens' mates in three. In the first the staged search finds Qh1-a1
// alone among the brute force's many keys; in the second it finds keys in
// every worker's share of the queen's moves, but none of the king's.
constexpr const char* kSingleQueenMate = "1k6/8/2K5/8/8/8/8/7Q";
constexpr const char* kSingleQueenManyKeys = "k7/p7/P7/8/3K4/8/7Q/8";

void PrepareSingleQueen(TestPosition& tp, uint8_t mode) {
    tp.m_problem.m_nSolveMode = mode;
    tp->PrepareSolvingStart(5, true);
    tp->m_nSpecialHeuristics = TSpecialHeuristics(SH_SINGLEQUEENMATE);
    tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
}

void ExpectRealKeys(const char* fen, const std::set<std::string>& keys) {
    const std::vector<std::string> brute = brute_force::FindKeys(fen, 3);
    for (const std::string& k : keys) EXPECT_NE(std::find(brute.begin(), brute.end(), k), brute.end()) << fen << " " << k;
}

} // namespace

// The one-thread driver takes the staged keys before its passes: in
// first-solution mode it ends with them.
TEST(SolveRoot, SingleQueenStagedKeysEndTheSolve) {
    TestPosition tp(kSingleQueenMate, 5);
    PrepareSingleQueen(tp, SM_FIRST_SOLUTION);
    std::vector<TChessMove> keys;
    EXPECT_EQ(SolveRoot<0>(&tp.m_board, 5, &keys, false, false, true, false, false, 1), 1);
    const std::set<std::string> staged = Texts(tp.m_pContext->m_aTargetSearchKeys);
    ASSERT_FALSE(staged.empty());
    EXPECT_EQ(Texts(keys), staged);
    ExpectRealKeys(kSingleQueenMate, staged);
}

// The threaded driver's workers each search their share of the queen's
// moves and end with the keys found, taking no root move: together they
// give what one staged search gives, none of the full search's king moves.
TEST(SolveRootThreaded, WorkersTakeTheStagedKeys) {
    std::set<std::string> staged;
    {
        TestPosition tp(kSingleQueenManyKeys, 5);
        PrepareSingleQueen(tp, SM_ALL_SOLUTIONS);
        std::vector<TChessMove> keys;
        ASSERT_TRUE(tp->CollectSingleQueenMateMoves(keys));
        staged = Texts(keys);
    }
    ExpectRealKeys(kSingleQueenManyKeys, staged);
    for (uint8_t threads : {uint8_t(2), uint8_t(3)}) {
        TestPosition tp(kSingleQueenManyKeys, 5);
        PrepareSingleQueen(tp, SM_ALL_SOLUTIONS);
        tp.m_problem.m_nThreadCount = threads;
        std::vector<TChessMove> keys;
        EXPECT_EQ((SolveRootThreaded<0, 0>(&tp.m_board, 5, &keys, false)), 1) << int(threads);
        EXPECT_EQ(Texts(keys), staged) << int(threads) << " threads";
    }
}

namespace {

std::mutex g_droppedLock;
std::vector<const void*> g_droppedKeys;

// The observer's "forget this line" calls, by the key they carry.
void RecordDroppedLine(TChessboard* position, std::string* key) {
    if (position) return;
    std::lock_guard<std::mutex> hold(g_droppedLock);
    g_droppedKeys.push_back(key);
}

} // namespace

// A long solve stopped before its start: the driver's own steps still run.
// After the pinned-rook probe it drops the display line of its thread, whose
// key is the thread's board stack; and it leaves the time-out flag alone, so
// that a time-out an earlier stage of the solve met is still reported.
TEST(SolveRootThreaded, DropsItsProgressLineByItsKeyAndKeepsAnEarlierTimeOut) {
    TestPosition tp("7k/8/8/6K1/8/8/8/R7", 21);
    tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
    tp.m_problem.m_nThreadCount = 2;
    tp->PrepareSolvingStart(21, true);
    tp.m_problem.m_bTimedOut = 1;
    tp.m_problem.RequestOutsideStop();
    g_droppedKeys.clear();
    SetSearchObserverCallback(RecordDroppedLine);
    std::vector<TChessMove> keys;
    const uint8_t r = SolveRootThreaded<0, 0>(&tp.m_board, 21, &keys, false);
    SetSearchObserverCallback(nullptr);
    EXPECT_EQ(r, 0);
    EXPECT_EQ(tp.m_problem.m_bTimedOut.load(), 1);
    const std::vector<const void*> expected{tp.m_pContext->m_aBoardStack};
    EXPECT_EQ(g_droppedKeys, expected);
}

// The move into a known mate asks the register-backed reply test: with an
// empty register and no mate at once its short tests still prove a move
// (such as Kb6 Kb8 Rh8#), and the move it names is a real mate. A
// stalemating move is no mate.
TEST(QuickProveRootMove, MoveIntoKnownMateUsesTheRegisterBackedReplyTest) {
    constexpr const char* kFen = "k7/8/2K5/8/8/8/8/7R";
    TestPosition tp(kFen, 11);
    tp->PrepareSolvingStart(11, true);
    tp.m_problem.m_tempRegister.Resize(0x4000, true);
    TChessMove found{0, 0, 0, 0};
    tp->FindWhiteMoveIntoKnownMate(&found);
    ASSERT_FALSE(found.IsNull()) << "nothing stored, yet the short tests prove a mate";
    const std::vector<std::string> keys = brute_force::FindKeys(kFen, 3);
    EXPECT_NE(std::find(keys.begin(), keys.end(), MoveText(found)), keys.end()) << MoveText(found);

    TestPosition stalemate("7k/8/5K2/8/8/8/8/6Q1", 11);
    stalemate->PrepareSolvingStart(11, true);
    TChessboard* child = stalemate.Play(*stalemate, Mv("g1", "g6"));
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->AreAllBlackRepliesMatedByRegisters(0), 0);
}

// Data a root may read: data read from disk, a plain file or packed blocks
// left in their file, serve only searches of 13 plies or more; data held in
// memory, plain or packed, serve every search above 10 plies.
TEST(DecideRootPrecalculatedData, DataOnDiskServesOnlyLongSearches) {
    testing_support::TScopedTempDir dir;
    const uint8_t savedRatio = MaxMemRatioForPrecalculatedData.load();
    const uint8_t savedDisk = GlobalRegisterForceDiskAccess.load();
    const uint8_t savedPacked = UseDataPackedForRandomAccess.load();
    g_globalRegisterSet.ReleaseRegisters(false);
    MaxMemRatioForPrecalculatedData = 20;
    // King and queen against king, every entry unknown: only where the
    // data are kept matters here.
    const std::filesystem::path plain = dir.Path() / "Precalc" / "Q.precalc";
    const std::filesystem::path packed = dir.Path() / "Precalc" / "Q.precalc.packed.lzw";
    std::filesystem::create_directories(plain.parent_path());
    const std::vector<uint8_t> image(10 * 64 * 64, 0);
    {
        std::ofstream out(plain, std::ios::binary);
        out.write(reinterpret_cast<const char*>(image.data()), std::streamsize(image.size()));
    }
    ASSERT_TRUE(WriteDataChecksum(plain, "Q"));
    {
        RandomAccessLZWBuffer::CPackedWriter8 writer;
        ASSERT_TRUE(writer.PackFromData(image.size(), image.data()));
        ASSERT_TRUE(writer.SaveToFile(packed, false, 0));
    }
    ASSERT_TRUE(WriteDataChecksum(packed, "Q"));
    enum TData { PlainInMemory, PlainOnDisk, PackedInMemory, PackedOnDisk };
    const struct {
        const char* why;
        TData data;
        int plies;
        bool on;
    } cases[] = {
        {"plain data in memory", PlainInMemory, 11, true},
        {"plain data read from disk", PlainOnDisk, 11, false},
        {"plain data read from disk, long search", PlainOnDisk, 13, true},
        {"packed data in memory", PackedInMemory, 11, true},
        {"packed blocks left in their file", PackedOnDisk, 11, false},
        {"packed blocks left in their file, long search", PackedOnDisk, 13, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const bool usePacked = c.data == PackedInMemory || c.data == PackedOnDisk;
        UseDataPackedForRandomAccess = usePacked ? 2 : 0;
        // A plain file is read before a packed one: the packed rows come last.
        if (usePacked) std::filesystem::remove(plain);
        GlobalRegisterForceDiskAccess = c.data == PlainOnDisk || c.data == PackedOnDisk;
        TestPosition tp("7k/8/8/8/8/8/8/KQ6", c.plies);
        {
            TGlobalRegisterHolder holder(GetGlobalRegister(&*tp));
            ASSERT_NE(holder.Get(), nullptr);
            ASSERT_EQ(holder.Get()->GetPackedBuffer() != nullptr, usePacked);
            ASSERT_EQ(holder.Get()->UsesDiskAccess(), c.data == PlainOnDisk);
            if (usePacked) {
                ASSERT_EQ(holder.Get()->GetPackedBuffer()->IsOnDisk(), c.data == PackedOnDisk);
            }
        }
        EXPECT_EQ(DecideRootPrecalculatedData(*tp, true), c.on);
        g_globalRegisterSet.ReleaseRegisters(false);
    }
    MaxMemRatioForPrecalculatedData = savedRatio;
    GlobalRegisterForceDiskAccess = savedDisk;
    UseDataPackedForRandomAccess = savedPacked;
}

// The one-colour reduction keeps a black bishop that the watch of
// SH_DONTLETFIGUREUNBLOCK holds in the position; the watch list of the
// context (the squares where figures stood when recorded) and a watch that
// is switched off do not keep it.
TEST(ApplyOneColorReduction, KeepsABishopWatchedInThePositionUnderItsHeuristic) {
    const uint8_t a8 = testing_support::Sq("a8"), d5 = testing_support::Sq("d5");
    const struct {
        const char* m_sWhy;
        bool m_bWatchOn;
        uint8_t m_nInPosition;  // entry of the position's watched figures
        uint8_t m_nInContext;   // entry of the context's recorded squares
        bool m_bReduced;
    } cases[] = {
        {"nothing watched", false, 255, 255, true},
        {"recorded in the context only, the watch off", false, 255, a8, true},
        {"recorded on a8, the figure now on d5", true, d5, a8, true},
        {"in the position, the watch off", false, a8, 255, true},
        {"in the position under the watch", true, a8, 255, false},
    };
    for (const auto& c : cases) {
        TestPosition tp("b6k/8/8/8/8/8/8/2B1K3", 15);
        TChessboard& b = *tp;
        b.m_shPliesAtRoot = 17; // a position inside the search, not the start
        b.m_nSpecialHeuristics |= SH_ONECOLORPLAYPOSSIBLE;
        if (c.m_bWatchOn) b.m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        b.m_aWatchedFigures[0] = c.m_nInPosition;
        tp.m_pContext->m_nWatchedFigureCount = c.m_nInContext == 255 && c.m_nInPosition == 255 ? 0 : 1;
        tp.m_pContext->m_aWatchedFigureSquares[0] = c.m_nInContext;
        EXPECT_EQ(b.ApplyOneColorReduction(), c.m_bReduced) << c.m_sWhy;
        if (c.m_bReduced) {
            EXPECT_EQ(b.m_aSquares[a8], 0) << c.m_sWhy;
            EXPECT_EQ(b.m_nMoveRestriction & MR_MODE, 2) << c.m_sWhy; // play on the dark squares
        } else {
            EXPECT_EQ(b.m_aSquares[a8], BB) << c.m_sWhy;
        }
    }
}

// The thread request of a long solve with a few root moves more than the
// workers: up to twice the workers when officers stand on the board or
// White has two mobile pawns, one and a half times the workers otherwise,
// never more than the moves.
TEST(SolveRootThreaded, AsksForThreadsByRootMovesAndMaterial) {
    const struct {
        const char* fen;
        uint8_t threads;
        int asked;
        const char* why;
    } cases[] = {
        {"k7/8/8/8/8/8/P7/K7", 2, 3, "one pawn, four moves, two workers"},
        {"k7/8/8/8/8/8/8/NK6", 3, 6, "a knight, six moves, three workers"},
        {"k7/8/8/8/8/8/P7/K7", 3, 4, "one pawn, four moves, three workers"},
        {"k7/8/8/8/8/8/PP6/K7", 3, 5, "two pawns, five moves, three workers"},
    };
    // The request is capped at twice the processor cores, and is only made
    // while those outnumber the workers.
    const int cores = int(GetProcessorCount(false, true));
    if (2 * cores <= 3) GTEST_SKIP() << "too few cores for a request";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        TestPosition tp(c.fen, 14);
        tp.m_problem.m_nSolveMode = SM_ALL_SOLUTIONS;
        tp.m_problem.m_nThreadCount = c.threads;
        tp->PrepareSolvingStart(14, true);
        std::vector<TChessMove> keys;
        const uint8_t r = SolveRootThreaded<0, 0>(&tp.m_board, 14, &keys, true);
        EXPECT_EQ(256 - int(r), std::min(c.asked, 2 * cores));
    }
}
