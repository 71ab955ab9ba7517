#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "register/register_keys.h"
#include "search/ffm_candidates.h"
#include "search/ffm_root.h"
#include "heuristics/forced_find_forced_mate.h"
#include "search/ffm_search.h"
#include "search/ffm_search_node.h"
#include "search/ffm_variant_table.h"
#include "search/mini_search_memo.h"
#include "support/knight_check_cycle.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/problem_solving.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// A root position under SH_FINDFORCEDMATE of the given kind.
void PrepareRoot(TestPosition& tp, uint8_t kind, int plies) {
    tp->m_nSpecialHeuristics = SH_FINDFORCEDMATE;
    tp.m_pContext->m_nFFMKind = kind;
    tp.m_pContext->m_nThreadId = 5;
    tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
    tp.m_problem.m_shSearchPlies = uint16_t(plies);
}

uint8_t RunRoot(TestPosition& tp, const TChessMove& rootMove, uint8_t kind, int8_t verify = 1,
                uint8_t quicker = 0) {
    tp.m_pContext->m_rootMove = rootMove;
    return FindMateFFMRoot(*tp, TFFMRootVariant{kind, verify, 0, quicker});
}

TChessMove ToMove(const brute_force::Move& m) {
    return TChessMove{m.from, m.to, m.promotion, 0};
}

const char* const kMateIn1 = "k7/8/1K6/8/8/8/8/7R"; // Rh8#
const TChessMove kRh8 = Mv("h1", "h8");

} // namespace

// For every root move of small problems, the root's verdict is the brute
// force's: kind 0 proves only checking keys, every other kind every key; no
// root proves a move that does not mate.
TEST(FFMRoot, VerdictAgreesWithBruteForce) {
    const struct {
        const char* fen;
        int moves;
    } problems[] = {
        {"7k/1p6/6K1/8/8/8/8/1R6", 2}, {"2k5/8/1K6/8/8/8/8/7R", 2},
        {"7k/5K2/8/6P1/8/8/8/8", 2}, // g6 stalemates
        {"7k/5K2/6P1/8/8/8/8/8", 3},   {"k7/8/1K6/8/8/8/8/7R", 2},
    };
    int quietKeys = 0, proven = 0;
    for (const auto& pr : problems) {
        const brute_force::Position start = brute_force::ParsePlacement(pr.fen);
        brute_force::Solver solver;
        for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
            const brute_force::Position after = brute_force::MakeMove(start, m);
            const bool key = solver.BlackLoses(after, pr.moves);
            const bool check = brute_force::InCheck(after, false);
            if (key && !check) ++quietKeys;
            for (uint8_t kind : {0, 1, 2, 3, 5, 7, 9}) {
                for (int8_t verify : {int8_t(1), int8_t(0), int8_t(-1)}) {
                    TestPosition tp(pr.fen, 2 * pr.moves - 1);
                    PrepareRoot(tp, kind, 2 * pr.moves - 1);
                    // The candidate lists narrow White's choice: a key may be
                    // missed, but a proven move is a key (kind 0: a check).
                    const uint8_t r = RunRoot(tp, ToMove(m), kind, verify);
                    EXPECT_TRUE(r == 0 || (key && (kind != 0 || check)))
                        << pr.fen << " " << brute_force::MoveText(m) << " kind " << int(kind)
                        << " verify " << int(verify);
                    proven += r;
                    EXPECT_EQ(tp.m_pContext->m_nFFMKind, kind);
                }
            }
        }
    }
    EXPECT_GT(quietKeys, 0); // the kind-0 check rule is exercised
    EXPECT_GT(proven, 0); // the roots prove keys, not only refuse
}

// The root plays only the candidate equal to the stored root move, from
// whatever list it is given; the worker mode is 0 afterwards.
TEST(FFMRoot, PlaysOnlyTheStoredRootMoveOfItsList) {
    TChessMove withKey[] = {Mv("b6", "c6"), Mv("h1", "h2"),
                            TChessMove{7, 63, 0x20, 99}}; // marks and score ignored
    TChessMove withoutKey[] = {Mv("b6", "c6"), Mv("h1", "h2"), Mv("h1", "h7")};
    const struct {
        uint8_t mode;
        TChessMove* list;
        uint8_t count;
        bool shared;
        uint8_t nextIndex;
        uint8_t expected;
    } cases[] = {
        {1, withKey, 3, false, 0, 1},
        {2, withKey, 3, false, 0, 1},
        {1, withoutKey, 3, false, 0, 0},
        {1, withKey, 2, false, 0, 0},
        {3, withKey, 3, true, 0, 1},
        {3, withKey, 3, true, 3, 0},
        {3, withoutKey, 3, true, 0, 0},
        {4, withKey, 3, true, 2, 1},
        {3, nullptr, 0, false, 0, 1},
        {0, withoutKey, 3, false, 0, 1}, // own list: the kind-3 list holds the mate
    };
    for (const auto& c : cases) {
        TestPosition tp(kMateIn1, 3);
        PrepareRoot(tp, 3, 3);
        TSharedMoveList shared;
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nWorkerMode = c.mode;
        ctx.m_pSharedMoveList = nullptr;
        if (c.shared) {
            for (uint8_t i = 0; i < c.count; ++i) shared.m_aMoves[i] = c.list[i];
            shared.m_nCount = c.count;
            shared.m_nNext = c.nextIndex;
            ctx.m_pSharedMoveList = &shared;
        } else {
            ctx.m_pWorkerList = c.list;
            ctx.m_nWorkerListCount = c.count;
        }
        EXPECT_EQ(RunRoot(tp, kRh8, 3), c.expected)
            << "mode " << int(c.mode) << " count " << int(c.count);
        EXPECT_EQ(ctx.m_nWorkerMode, 0);
        if (c.shared) {
            EXPECT_EQ(shared.m_nNext, c.count); // every index was taken by this thread
        }
    }
}

// A reply's index is in the ply table before its move line is written.
namespace {
const TChessboard* g_pLoggedRoot = nullptr;
std::vector<int> g_replyIndexAtLine;
void RecordReplyIndexAtLine(const TChessboard& position, int code) {
    if (code != -1 || !position.m_pParent || position.m_pParent->m_pParent != g_pLoggedRoot) return;
    g_replyIndexAtLine.push_back(position.m_pContext->m_aMoveIndexByPly[position.m_pParent->m_shPliesLeft]);
}
} // namespace

TEST(FFMRoot, ReplyIndexIsStoredBeforeItsLine) {
    const char* fen = "7k/1p6/6K1/8/8/8/8/1R6"; // after Rf1 Black has Kg8, b6 and b5
    TScopedTempDir dir;
    TestPosition tp(fen, 3);
    PrepareRoot(tp, 3, 3);
    tp.m_problem.m_nNumber = 9;
    TSearchContext& ctx = *tp.m_pContext;
    TChessMove list[] = {Mv("b1", "f1")};
    ctx.m_nWorkerMode = 1;
    ctx.m_pWorkerList = list;
    ctx.m_nWorkerListCount = 1;
    ctx.m_aMoveIndexByPly[2] = 0xFF;
    g_pLoggedRoot = &*tp;
    g_replyIndexAtLine.clear();
    g_pfnSearchTreeLineHook = &RecordReplyIndexAtLine;
    ctx.m_rootMove = list[0];
    FindMateFFMRoot(*tp, TFFMRootVariant{3, 1, 1, 0});
    g_pfnSearchTreeLineHook = nullptr;
    g_pLoggedRoot = nullptr;
    // Three replies made (the refused king moves get no line), each line
    // seeing its own index, not the one of the reply before.
    ASSERT_EQ(g_replyIndexAtLine.size(), 3u);
    EXPECT_NE(g_replyIndexAtLine[0], 0xFF);
    EXPECT_TRUE(std::is_sorted(g_replyIndexAtLine.begin(), g_replyIndexAtLine.end(), std::less_equal<int>()));
}

// A root whose own list is empty names the forced-mate rule as its reason
// only with the log on; a log-off root leaves the reason as it was.
TEST(FFMRoot, EmptyOwnListNamesTheForcedMateRuleOnlyWithTheLog) {
    constexpr int32_t kEarlier = 7;
    for (const uint8_t log : {uint8_t(1), uint8_t(0)}) {
        TScopedTempDir dir;
        TestPosition tp("8/8/8/2k5/8/8/8/K7", 7); // bare kings: no candidate
        PrepareRoot(tp, 0, 7);
        tp.m_pContext->m_rootMove = Mv("a1", "a2");
        tp.m_pContext->m_nCutOffHeuristicBit = kEarlier;
        EXPECT_EQ(FindMateFFMRoot(*tp, TFFMRootVariant{0, 1, log, 0}), 0);
        EXPECT_EQ(tp.m_pContext->m_nCutOffHeuristicBit, log ? int32_t(SH_FINDFORCEDMATE) : kEarlier) << int(log);
    }
}

// Run control before the stored root move.
TEST(FFMRoot, StopPauseAndAbandonBeforeTheRootMove) {
    const struct {
        uint8_t state;
        int16_t target;
        uint8_t pause;
        uint8_t expected;
    } cases[] = {
        {RS_STOP, -1, 0, 0}, {RS_STOP, 5, 0, 0}, {RS_STOP, 7, 0, 1},      {RS_PAUSE, 7, 0, 1},
        {RS_RUN, -1, 2, 0},  {RS_RUN, -1, 3, 0}, {RS_HAND_OVER, 7, 0, 1},
    };
    for (const auto& c : cases) {
        TestPosition tp(kMateIn1, 3);
        PrepareRoot(tp, 0, 3);
        tp.m_problem.m_nRunState = c.state;
        tp.m_problem.m_nStopTargetId = c.target;
        tp.m_pContext->m_nPauseRequest = c.pause;
        EXPECT_EQ(RunRoot(tp, kRh8, 0), c.expected)
            << int(c.state) << " " << c.target << " " << int(c.pause);
        EXPECT_EQ(tp.m_problem.m_nRunState.load(),
                  c.state); // nothing of this is undone by the root
    }
}

// A pause aimed at this thread, or of the thread itself, holds the root until
// it is lifted.
TEST(FFMRoot, PausedRootWaitsUntilResumed) {
    for (bool threadPause : {false, true}) {
        TestPosition tp(kMateIn1, 3);
        PrepareRoot(tp, 0, 3);
        if (threadPause) {
            tp.m_pContext->m_nPauseRequest = 1;
        } else {
            tp.m_problem.m_nRunState = RS_PAUSE;
            tp.m_problem.m_nStopTargetId = 5;
        }
        const auto start = std::chrono::steady_clock::now();
        std::thread resume([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            if (threadPause)
                StorePauseRequest(*tp.m_pContext, 0);
            else
                tp.m_problem.SetRunState(RS_RUN, -1);
        });
        const uint8_t r = RunRoot(tp, kRh8, 0);
        resume.join();
        EXPECT_EQ(r, 1);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    }
}

// A hand-over meant for a node above the root answers at once (1 when that
// node is the root's parent); one meant for the root puts the resume values
// back and plays the move.
TEST(FFMRoot, HandOverAtTheRoot) {
    const struct {
        int bound;
        uint8_t expected;
        bool taken; // the resume values are back
    } cases[] = {{10, 1, false}, {11, 0, false}, {9, 1, true}, {3, 1, true}};
    for (const auto& c : cases) {
        TestPosition tp(kMateIn1, 9);
        PrepareRoot(tp, 3, 9);
        TChessProblem& pr = tp.m_problem;
        pr.m_nRunState = RS_HAND_OVER;
        pr.m_nStopTargetId = 5;
        pr.m_shHandOverMoveNumber = int16_t(c.bound);
        pr.m_nSavedRunState = RS_RUN;
        pr.m_nSavedStopTargetId = -1;
        pr.m_nHandOverMode = 1;
        EXPECT_EQ(RunRoot(tp, kRh8, 3), c.expected) << c.bound;
        EXPECT_EQ(pr.m_nRunState.load(), c.taken ? RS_RUN : RS_HAND_OVER) << c.bound;
        EXPECT_EQ(pr.m_nStopTargetId.load(), c.taken ? -1 : 5) << c.bound;
    }
}

namespace {

// What arrives between the withdrawal's first look and its lock.
enum class TInWindow { Nothing, Stop, HandOverForAnotherThread };
TInWindow g_inWindow = TInWindow::Nothing;
constexpr int16_t kOtherThread = 77;
int g_windows = 0;

// The first node below the root posts a hand-over meant for a level between
// it and the root, which no node takes.
void PostHandOverBelowTheRoot(const TChessboard& b, const TFFMVariant&, uint16_t) {
    TChessProblem& pr = *b.m_pProblem;
    if (pr.m_nRunState.load() != RS_RUN) return;
    pr.m_nSavedRunState = RS_RUN;
    pr.m_nSavedStopTargetId = -1;
    pr.m_shHandOverMoveNumber = int16_t(b.m_shPliesLeft + 1);
    pr.SetRunState(RS_HAND_OVER, b.m_pContext->m_nThreadId);
}

void PostInTheWindow(const TChessboard& b) {
    ++g_windows;
    if (g_inWindow == TInWindow::Stop) b.m_pProblem->RequestRunState(RS_STOP, -1);
    if (g_inWindow == TInWindow::HandOverForAnotherThread) b.m_pProblem->SetRunState(RS_HAND_OVER, kOtherThread);
}

} // namespace

// After a reply's search the root withdraws the hand-over nobody took; a stop
// or a new request for another thread, posted while it reaches for the lock,
// survives the withdrawal.
TEST(FFMRoot, WithdrawalOfAnUntakenHandOverKeepsALateRequest) {
    const char* const kMateIn2 = "k7/8/1K6/8/8/8/8/6R1"; // Rg7 Kb8 Rg8#
    ASSERT_TRUE(brute_force::MatesWithin(kMateIn2, 2));
    const struct {
        TInWindow arrives;
        uint8_t state;
        int16_t target;
    } cases[] = {
        {TInWindow::Nothing, RS_RUN, -1},
        {TInWindow::Stop, RS_STOP, -1},
        {TInWindow::HandOverForAnotherThread, RS_HAND_OVER, kOtherThread},
    };
    for (const auto& c : cases) {
        TestPosition tp(kMateIn2, 3);
        PrepareRoot(tp, 3, 3);
        g_inWindow = c.arrives;
        g_windows = 0;
        g_pfnFFMNodeEntryHook = &PostHandOverBelowTheRoot;
        g_pfnFFMWithdrawalHook = &PostInTheWindow;
        const uint8_t r = RunRoot(tp, Mv("g1", "g7"), 3);
        g_pfnFFMNodeEntryHook = nullptr;
        g_pfnFFMWithdrawalHook = nullptr;
        EXPECT_EQ(r, 1) << int(c.arrives);
        EXPECT_GE(g_windows, 1) << int(c.arrives);
        EXPECT_EQ(tp.m_problem.m_nRunState.load(), c.state) << int(c.arrives);
        EXPECT_EQ(tp.m_problem.m_nStopTargetId.load(), c.target) << int(c.arrives);
    }
}

// The root that tested its stored move alone builds the whole list for a
// hand-over taken before a move that is not first: the re-queue and the
// per-ply tables see every move.
TEST(FFMRoot, HandOverHandsTheWholeListOn) {
    TestPosition tp(kMateIn1, 9);
    PrepareRoot(tp, 3, 9);
    TChessMove full[kMaxMoves];
    const uint8_t count = tp->GenerateFFMRootCandidates(3, true, full, kRh8, 0);
    ASSERT_GT(count, 1);
    const TChessMove last = full[count - 1];
    TChessProblem& pr = tp.m_problem;
    pr.m_nRunState = RS_HAND_OVER;
    pr.m_nStopTargetId = 5;
    pr.m_shHandOverMoveNumber = 3;
    pr.m_nSavedRunState = RS_RUN;
    pr.m_nSavedStopTargetId = -1;
    pr.m_nHandOverMode = 1;
    tp.m_pContext->m_aMoveCountByPly[9] = 0;
    RunRoot(tp, last, 3);
    EXPECT_EQ(pr.m_nRunState.load(), RS_RUN);
    EXPECT_EQ(tp.m_pContext->m_aMoveCountByPly[9], count);
}

TEST(FFMRoot, RequeueBeforeHandOver) {
    auto list = [] {
        std::vector<TChessMove> v;
        for (uint8_t k = 0; k < 6; ++k) v.push_back(TChessMove{k, uint8_t(k + 8), 0, 0});
        return v;
    };
    const struct {
        uint8_t mode;
        int index;
        bool moved;
        int after;
        std::vector<int> order; // from squares after the re-queue
    } cases[] = {
        {1, 3, true, 2, {0, 1, 3, 2, 4, 5}},  {2, 3, true, 2, {0, 1, 3, 4, 5, 2}},
        {7, 5, true, 4, {0, 1, 2, 3, 5, 4}},  {1, 0, false, 0, {0, 1, 2, 3, 4, 5}},
        {0, 3, false, 3, {0, 1, 2, 3, 4, 5}},
    };
    for (const auto& c : cases) {
        std::vector<TChessMove> v = list();
        int i = c.index;
        EXPECT_EQ(RequeueBeforeHandOver(v.data(), 6, i, c.mode), c.moved);
        EXPECT_EQ(i, c.after);
        for (int k = 0; k < 6; ++k)
            EXPECT_EQ(v[k].m_nFrom, c.order[k]) << "mode " << int(c.mode) << " at " << k;
    }
}

// The verdict stores the root as a mate only for long problems, outside any
// request to leave and abandon, and only where the squares identify the
// position (no en passant capture hangs on Black's last move). The stored
// length counts the quicker-mate deepening's extra moves; under one-colour
// play the key carries the marker.
TEST(FFMRoot, VerdictStoresOnlyWhenAllowed) {
    const struct {
        const char* fen;
        uint16_t pliesAtRoot;
        uint32_t abandons;
        const char* lastFrom; // Black's last move, or null for none
        const char* lastTo;
        uint16_t extraMoves; // quicker-mate deepening shortfall, 0: none
        uint8_t restriction;
        bool stored;
    } cases[] = {
        {kMateIn1, 11, 0, nullptr, nullptr, 0, 0, true},
        {kMateIn1, 9, 0, nullptr, nullptr, 0, 0, false},
        {kMateIn1, 11, 1, nullptr, nullptr, 0, 0, false},
        {"k7/8/1K6/3pP3/8/8/8/7R", 11, 0, "d7", "d5", 0, 0, false}, // exd6 e.p. possible
        {"k7/8/1K6/3pP3/8/8/8/7R", 11, 0, "d6", "d5", 0, 0, true},  // a single step: no e.p.
        {"k7/8/1K6/P2p4/8/8/8/7R", 11, 0, "d7", "d5", 0, 0, true},  // no white pawn beside it
        {kMateIn1, 11, 0, nullptr, nullptr, 2, 0, true},
        {kMateIn1, 11, 0, nullptr, nullptr, 0, 2, true}, // dark squares: Rh8 stays
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        PrepareRoot(tp, 0, 3);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        tp->m_shPliesAtRoot = c.pliesAtRoot;
        tp->m_nMoveRestriction = c.restriction;
        tp.m_pContext->m_nAbortCount = c.abandons;
        tp.m_pContext->m_bMateBeyondIteration = c.extraMoves != 0;
        tp.m_pContext->m_shDeepeningExtraMoves = c.extraMoves;
        tp.m_problem.m_tempRegister.Resize(1u << 12, false);
        const TChessboard before = *tp;
        EXPECT_EQ(RunRoot(tp, kRh8, 0), 1) << c.fen;
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
        auto lookup = [&](uint16_t plies) {
            return tp.m_problem.m_tempRegister.Lookup(plies, *tp, tp->m_nSpecialHeuristics,
                                                      tp->m_nHeuristicStateWord);
        };
        const uint16_t length = uint16_t(3 + 2 * c.extraMoves);
        if (c.restriction != 0) {
            EXPECT_NE(lookup(length), 1) << "the bare squares are not the key";
            TMoveRestrictionKeyMarker marker(*tp);
            ASSERT_NE(marker.Square(), kNoSquare);
            EXPECT_EQ(lookup(length) == 1, c.stored) << "restriction " << int(c.restriction);
            continue;
        }
        EXPECT_EQ(lookup(length) == 1, c.stored)
            << c.fen << " at root " << c.pliesAtRoot << " extra " << c.extraMoves;
        if (c.extraMoves != 0) {
            EXPECT_NE(lookup(3), 1) << "stored as the longer mate";
            EXPECT_NE(lookup(length - 1), 1) << "the allowance counts twice, once per move";
        }
    }
}

// The store of a proved root: a stop or hand-over aimed at this thread or
// every thread, or an abandon, holds it back; a pause or a request for
// another thread does not; nor do castling rights the squares show, while a
// rook that left its corner and came back hides them.
TEST(FFMRoot, StoreOfTheProvedRootPosition) {
    const struct {
        const char* fen;
        const char* line; // moves played from the start, "" for none
        uint8_t runState;
        int16_t target;
        uint8_t pause;
        bool stored;
    } cases[] = {
        {kMateIn1, "", RS_RUN, -1, 0, true},
        {kMateIn1, "", RS_PAUSE, -1, 1, true},
        {kMateIn1, "", RS_STOP, 7, 0, true}, // a stop for another thread
        {kMateIn1, "", RS_STOP, -1, 0, false},
        {kMateIn1, "", RS_STOP, 5, 0, false}, // this thread
        {kMateIn1, "", RS_HAND_OVER, -1, 0, false},
        {kMateIn1, "", RS_RUN, -1, 2, false},
        {"r3k3/7Q/4K3/8/8/8/8/1n6", "h7h6 b1c3 h6h7 c3b1", RS_RUN, -1, 0, true}, // Qe7#
        {"r3k3/7Q/4K3/8/8/8/8/1n6", "h7h6 a8a7 h6h7 a7a8", RS_RUN, -1, 0, false},
        // White's castling likewise (Rh8#).
        {"k7/pp6/8/8/8/8/P7/1n2K2R", "a2a3 b1c3 a3a4 c3b1", RS_RUN, -1, 0, true},
        {"k7/pp6/8/8/8/8/P7/1n2K2R", "h1h2 b1c3 h2h1 c3b1", RS_RUN, -1, 0, false},
    };
    for (const auto& c : cases) {
        // What the register learns is a real mate.
        ASSERT_TRUE(brute_force::MatesWithin(c.fen, 1)) << c.fen;
        TestPosition tp(c.fen, 15);
        PrepareRoot(tp, 0, 15);
        tp.m_problem.m_tempRegister.Resize(1u << 12, false);
        TChessboard* root = &*tp;
        const std::string line(c.line);
        for (size_t i = 0; i + 4 <= line.size(); i += 5) {
            root = tp.Play(*root, Mv(line.substr(i, 2).c_str(), line.substr(i + 2, 2).c_str()));
            ASSERT_NE(root, nullptr) << c.line;
        }
        tp.m_problem.m_nRunState = c.runState;
        tp.m_problem.m_nStopTargetId = c.target;
        StorePauseRequest(*tp.m_pContext, c.pause);
        root->StoreProvedRootPosition();
        tp.m_problem.m_nRunState = RS_RUN;
        StorePauseRequest(*tp.m_pContext, 0);
        const uint8_t found = tp.m_problem.m_tempRegister.Lookup(root->m_shPliesLeft, *root, root->m_nSpecialHeuristics,
                                                                 root->m_nHeuristicStateWord);
        EXPECT_EQ(found == 1, c.stored) << c.fen << " " << c.line << " state " << int(c.runState) << " target "
                                        << c.target << " pause " << int(c.pause);
    }
}

// Quiet roots: a root move after which Black, not in check, has no reply that
// can be played is a stalemate and fails; a check without a reply mates.
// Under one-colour play Black's pass is a reply, so the search after the pass
// judges the quiet move instead.
TEST(FFMRoot, StalemateIsNoMateForTheQuietKinds) {
    const char* const fen = "7k/5K2/8/8/8/8/8/6Q1";
    const TChessMove moves[] = {Mv("g1", "g6"), Mv("g1", "g7")}; // stalemate, mate
    const brute_force::Position start = brute_force::ParsePlacement(fen);
    brute_force::Solver solver;
    for (const TChessMove& move : moves) {
        const brute_force::Position after =
            brute_force::MakeMove(start, brute_force::Move{move.m_nFrom, move.m_nTo, 0});
        ASSERT_TRUE(brute_force::LegalMoves(after).empty());
        const bool check = brute_force::InCheck(after, false);
        ASSERT_EQ(solver.BlackLoses(after, 2), check);
        brute_force::Position passed = after;
        passed.whiteToMove = true;
        const bool matesAfterPass = !check && solver.WhiteMates(passed, 1);
        ASSERT_EQ(matesAfterPass, !check); // Qg7# after the pass
        // Restriction 3 (the caged bishop, no cage here) limits no move of White.
        for (uint8_t restriction : {0, 3}) {
            for (uint8_t kind : {0, 1, 2, 3, 6, 7, 9}) {
                TestPosition tp(fen, 3);
                PrepareRoot(tp, kind, 3);
                tp->m_nMoveRestriction = restriction;
                TChessMove list[1] = {move};
                tp.m_pContext->m_nWorkerMode = 1;
                tp.m_pContext->m_nWorkerListCount = 1;
                tp.m_pContext->m_pWorkerList = list;
                const bool expected = check || (restriction != 0 && kind != 0 && matesAfterPass);
                EXPECT_EQ(RunRoot(tp, move, kind), expected ? 1 : 0)
                    << MoveText(move) << " kind " << int(kind) << " restriction " << int(restriction);
            }
        }
    }
}

// A root move that returns to the position 4 plies above it (only king moves
// between), or whose reply does, is passed over, unless that position lies
// above the search's start: Kf7 repeats the position at 6 plies left, its only
// reply Kh7 the one at 5.
TEST(FFMRoot, RootMoveRepeatingAnEarlierPositionFails) {
    for (uint16_t searchPlies : {7, 5, 4}) {
        TestPosition tp("7k/8/5K2/8/8/8/8/R7", 7);
        PrepareRoot(tp, 3, 7);
        tp.m_problem.m_shSearchPlies = searchPlies;
        const TChessboard* p = &*tp;
        for (const TChessMove& m :
             {Mv("f6", "f7"), Mv("h8", "h7"), Mv("f7", "f6"), Mv("h7", "h8")}) {
            p = tp.Play(*p, m);
            ASSERT_NE(p, nullptr);
        }
        TChessboard& root = const_cast<TChessboard&>(*p); // Kf7 mates in two from here
        ASSERT_EQ(root.m_shPliesLeft, 3);
        tp.m_pContext->m_rootMove = Mv("f6", "f7");
        EXPECT_EQ(FindMateFFMRoot(root, TFFMRootVariant{3, 1, 0, 0}), searchPlies == 4 ? 1 : 0)
            << searchPlies;
    }
}

// Kinds 7 to 9: after White's last move took a black queen, the kind-2
// search decides the stored root move before any list is looked at.
TEST(FFMRoot, QueenCaptureFallbackOfKindsSevenToNine) {
    const struct {
        const char* fen; // White to move, two plies before the root
        uint8_t kind;
        uint8_t fallback;
        TChessMove rootMove;
        uint8_t expected;
        uint8_t queenCode = BQ; // the piece White's last move took on h7
    } cases[] = {
        {"k7/7q/1K6/8/8/8/7R/8", 7, 1, Mv("h7", "h8"),
         1}, // the root move mates: 1 with an empty list
        {"k7/7q/1K6/8/8/8/7R/8", 8, 1, Mv("h7", "h8"), 1},
        {"k7/7q/1K6/8/8/8/7R/8", 9, 1, Mv("h7", "h8"), 1},
        {"k7/7q/1K6/8/8/8/7R/8", 7, 1, Mv("b6", "c6"),
         0}, // a mate exists, but not by the root move
        {"k7/7q/1K6/8/8/8/7R/8", 7, 0, Mv("h7", "h8"), 0}, // fallback off: the empty list decides
        {"k7/7r/1K6/8/8/8/7R/8", 7, 1, Mv("h7", "h8"), 0}, // a rook taken: no fallback
        {"k7/7q/1K6/8/8/8/7R/8", 6, 1, Mv("h7", "h8"), 0}, // kind 6 has none
        {"k7/7q/1K6/8/8/8/7R/8", 7, 1, Mv("h7", "h8"), 0, uint8_t(BQ | 0x20)}, // a marked queen: none
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        if (c.queenCode != BQ) {
            tp->m_aSquares[Sq("h7")] = c.queenCode;
            ASSERT_TRUE(tp->TrySetUpFromSquares(true));
        }
        PrepareRoot(tp, c.kind, 3);
        TChessboard* afterCapture = tp.Play(*tp, Mv("h2", "h7"));
        ASSERT_NE(afterCapture, nullptr);
        TChessboard root = *tp.Play(*afterCapture, Mv("a8", "b8"));
        // The root lives outside the stack slots its own moves use.
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_bHeuristicsFallback = c.fallback;
        ctx.m_rootMove = c.rootMove;
        ctx.m_nWorkerMode = 1; // an empty node list: no candidate of the root's own
        ctx.m_nWorkerListCount = 0;
        ctx.m_pWorkerList = nullptr;
        EXPECT_EQ(FindMateFFMRoot(root, TFFMRootVariant{c.kind, 1, 0, 0}), c.expected)
            << c.fen << " kind " << int(c.kind) << " fallback " << int(c.fallback);
        EXPECT_EQ(ctx.m_nWorkerMode, 0);
    }
}

// A reply that the FindForcedMate search cannot mate gets a second try with
// the plain search when White has taken Black's last queen and keeps enough
// to mate; the hook stands for a search that proves nothing.
namespace {
int g_replySearches = 0;
uint8_t ProveNothing(TChessboard&) {
    ++g_replySearches;
    return 0;
}
} // namespace

TEST(FFMRoot, SecondTryAfterTheLastQueenIsTaken) {
    const struct {
        const char* fen;
        const char* capture;
        uint8_t expected;
    } cases[] = {
        {"8/4R3/8/4q3/8/5K2/6N1/6k1", "e7e5", 1}, // two officers, kings two squares apart
        {"6k1/3Q4/7B/8/3K4/8/3q4/8", "h6d2", 0},  // two officers, kings four apart: no second try
        {"n7/4R3/8/4q3/8/5K2/6N1/6k1", "e7e5", 0}, // a black knight that can move: none either
    };
    for (const auto& c : cases) {
        const std::string capture(c.capture);
        const TChessMove take = Mv(capture.substr(0, 2).c_str(), capture.substr(2, 2).c_str());
        // A mate claimed is a real one.
        const brute_force::Position start = brute_force::ParsePlacement(c.fen);
        brute_force::Solver solver;
        if (c.expected == 1) {
            ASSERT_TRUE(solver.BlackLoses(brute_force::MakeMove(start, {take.m_nFrom, take.m_nTo, 0}), 3))
                << c.fen;
        }

        TestPosition tp(c.fen, 5);
        PrepareRoot(tp, 3, 5);
        g_replySearches = 0;
        g_pfnFFMRootReplySearchHook = &ProveNothing;
        const uint8_t r = RunRoot(tp, take, 3);
        g_pfnFFMRootReplySearchHook = nullptr;
        EXPECT_EQ(r, c.expected) << c.fen;
        EXPECT_GT(g_replySearches, 0) << c.fen;
    }
}

// Kinds 0 to 2: after a knight check cycle with a capture in it, a reply
// that the kind's own search does not mate is searched again by the kind-3
// partner, with the context's kind 3 for that search and back afterwards.

namespace {
// The root with every reply search answering "no mate", recording the nodes
// entered (the kind-3 re-checks among them).
void RunRootRecordingNodes(TChessboard& root, const TFFMRootVariant& variant) {
    const TKindEntryRecorder recorder;
    g_pfnFFMRootReplySearchHook = [](TChessboard&) -> uint8_t { return 0; };
    FindMateFFMRoot(root, variant);
    g_pfnFFMRootReplySearchHook = nullptr;
}
} // namespace

TEST(FFMRoot, KindThreeRecheckAfterAKnightCheckCycle) {
    const struct {
        const char* fen; // White to move, 21 plies at the start
        uint8_t kind;
        int8_t verify;
        bool recheck;
    } cases[] = {
        {"7k/5ppp/7N/8/8/p7/P7/K7", 0, 1, true}, // the first check takes the pawn on f7
        {"7k/5ppp/7N/8/8/p7/P7/K7", 1, 1, true},
        {"7k/5ppp/7N/8/8/p7/P7/K7", 2, 0, true},
        {"7k/5ppp/7N/8/8/p7/P7/K7", 2, -1, true},
        {"7k/6pp/7N/8/8/p7/P7/K7", 1, 1, false}, // no capture in the cycle: no flag
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 21);
        tp.m_problem.m_shLFQMDepth = -1;
        TChessboard* x = PlayKnightCheckCycle(tp);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->m_shPliesLeft, 5);
        TChessboard root = *x; // outside the stack slots the root's moves use
        // The earlier positions of the cycle lie outside the search's plies.
        PrepareRoot(tp, c.kind, 5);
        root.m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        root.m_nHeuristicStateWord = root.ComputeHeuristicStateWord();
        tp.m_pContext->m_rootMove = Mv("h6", "f7");
        RunRootRecordingNodes(root, TFFMRootVariant{c.kind, c.verify, 0, 0});
        EXPECT_EQ(tp.m_pContext->m_nFFMKind, c.kind);
        ASSERT_EQ(KindEntries().empty(), !c.recheck) << c.fen << " kind " << int(c.kind);
        if (!c.recheck) continue;
        // The first node entered is the partner's, at the reply's position.
        EXPECT_EQ(KindEntries().front().variant.m_nKind, 3);
        EXPECT_EQ(KindEntries().front().variant.m_nVerify, c.verify);
        EXPECT_EQ(KindEntries().front().variant.m_shBound, 9);
        EXPECT_EQ(KindEntries().front().contextKind, 3);
    }
}

// Kinds 7 to 9 after White's last move took Black's queen: the kind-2 search
// that decides the stored root move keeps its own knight-cycle flag, read on
// the root position, and sends a reply it does not mate to its kind-3
// re-check of the positive bound.
TEST(FFMRoot, QueenCaptureFallbackKeepsTheKindTwoRecheck) {
    const struct {
        uint8_t kind;
        int8_t verify;
        uint8_t fallback;
        bool recheck;
    } cases[] = {
        {7, 1, 1, true},
        {9, -1, 1, true},
        {8, 0, 1, true},
        {8, 0, 0, false}, // fallback off: the root's own kind has no re-check
    };
    for (const auto& c : cases) {
        TestPosition tp("7k/6pp/7N/8/8/p7/P7/K7", 21);
        tp.m_problem.m_shLFQMDepth = -1;
        TChessboard* x = PlayKnightCheckCycle(tp);
        ASSERT_NE(x, nullptr);
        ASSERT_EQ(x->m_shPliesLeft, 5);
        TChessboard root = *x; // outside the stack slots the root's moves use
        // The last check, Nf7-h6+, took a black queen on h6: the cycle's capture.
        const_cast<TChessboard*>(root.m_pParent->m_pParent)->m_aSquares[Sq("h6")] = BQ;
        ASSERT_TRUE(root.IsKnightCheckCycleRepetition(8));
        PrepareRoot(tp, c.kind, 5);
        root.m_nSpecialHeuristics = SH_FINDFORCEDMATE;
        root.m_nHeuristicStateWord = root.ComputeHeuristicStateWord();
        tp.m_pContext->m_bHeuristicsFallback = c.fallback;
        tp.m_pContext->m_rootMove = Mv("h6", "f7");
        RunRootRecordingNodes(root, TFFMRootVariant{c.kind, c.verify, 0, 0});
        EXPECT_EQ(tp.m_pContext->m_nFFMKind, c.kind);
        ASSERT_EQ(KindEntries().empty(), !c.recheck) << "kind " << int(c.kind);
        if (!c.recheck) continue;
        EXPECT_EQ(KindEntries().front().variant, (TFFMVariant{3, c.verify, 0, 1, 0, 11}));
        EXPECT_EQ(KindEntries().front().contextKind, 3);
    }
}

// Which root a dispatcher reaches: the context's kind and the problem's
// quicker-mate depth; kinds above 9 and values no dispatcher has reach none.
TEST(FFMRoot, DispatchTable) {
    TestPosition tp(kMateIn1, 3);
    for (int verify : {-2, -1, 0, 1, 2}) {
        for (int log : {-1, 0, 1, 2}) {
            for (int kind : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 255}) {
                for (int16_t depth : {int16_t(-1), int16_t(-5), int16_t(0), int16_t(7)}) {
                    tp.m_pContext->m_nFFMKind = uint8_t(kind);
                    tp.m_problem.m_shLFQMDepth = depth;
                    TFFMRootVariant v{99, 99, 99, 99};
                    const bool accepted =
                        verify >= -1 && verify <= 1 && log >= 0 && log <= 1 && kind <= 9;
                    ASSERT_EQ(SelectFFMRootVariant(*tp, verify, log, v), accepted)
                        << verify << " " << log << " " << kind;
                    if (!accepted) continue;
                    EXPECT_EQ(v, (TFFMRootVariant{uint8_t(kind), int8_t(verify), uint8_t(log),
                                                  uint8_t(depth >= 0 ? 1 : 0)}));
                }
            }
        }
    }
    // Values that name no root give 0 without a search.
    for (const TFFMRootVariant& bad :
         {TFFMRootVariant{10, 1, 0, 0}, TFFMRootVariant{0, 2, 0, 0}, TFFMRootVariant{0, -2, 0, 0},
          TFFMRootVariant{0, 1, 2, 0}, TFFMRootVariant{0, 1, 0, 2}}) {
        TestPosition t(kMateIn1, 3);
        PrepareRoot(t, 0, 3);
        t.m_pContext->m_rootMove = kRh8;
        EXPECT_FALSE(IsFFMRootVariant(bad));
        EXPECT_EQ(FindMateFFMRoot(*t, bad), 0);
    }
}

// The drivers' choice of dispatcher: verification, the preliminary pass or
// the twice-run cycle give 1; 0 gives 0; 255 and any other value -1.
TEST(FFMRoot, DriversChooseTheDispatcherByVerification) {
    const struct {
        int8_t verify;
        uint8_t preliminary, twice;
        int expected;
    } cases[] = {{1, 0, 0, 1}, {0, 0, 0, 0},  {-1, 0, 0, -1}, {-1, 1, 0, 1},
                 {0, 0, 1, 1}, {2, 0, 0, -1}, {0, 1, 1, 1},   {-1, 0, 1, 1}};
    TestPosition tp(kMateIn1, 3);
    for (const auto& c : cases) {
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nVerifyHeuristics = c.verify;
        ctx.m_bFFMPreliminaryPass = c.preliminary;
        ctx.m_bFFMCycleTwice = c.twice;
        EXPECT_EQ(ChooseFFMRootVerify(ctx), c.expected)
            << int(c.verify) << " " << int(c.preliminary) << " " << int(c.twice);
    }
}

// The six dispatchers on a root move that mates: 1 for kinds 0 to 9 and
// either quicker-mate setting, 0 for kind 10.
TEST(FFMRoot, DispatchersRunTheRoot) {
    TScopedTempDir dir; // the logging roots write their search-tree log here
    using TDispatch = uint8_t (*)(TChessboard*);
    const TDispatch dispatchers[] = {
        &DispatchFindMateFFMRoot<1, 0>,  &DispatchFindMateFFMRoot<0, 0>,
        &DispatchFindMateFFMRoot<-1, 0>, &DispatchFindMateFFMRoot<1, 1>,
        &DispatchFindMateFFMRoot<0, 1>,  &DispatchFindMateFFMRoot<-1, 1>};
    for (TDispatch dispatch : dispatchers) {
        for (uint8_t kind : {0, 4, 9, 10}) {
            for (int16_t depth : {int16_t(-1), int16_t(3)}) {
                TestPosition tp(kMateIn1, 1); // a move that does not mate at once fails
                PrepareRoot(tp, kind, 1);
                tp.m_problem.m_shLFQMDepth = depth;
                tp.m_pContext->m_rootMove = kRh8;
                EXPECT_EQ(dispatch(&*tp), kind <= 9 ? 1 : 0) << int(kind) << " " << depth;
                tp.m_pContext->m_rootMove = Mv("b6", "c6");
                EXPECT_EQ(dispatch(&*tp), 0) << int(kind) << " " << depth;
            }
        }
    }
}

// The searches a root runs: the kind's own with depth 9 (kinds 0 to 6) or 11
// (7 to 9) with the quicker-mate setting off and 32767 with it on; the kind-3
// re-check at 9 or 32767; the kind-2 relative at -11 or -32767, never logged.
TEST(FFMRoot, SearchVariantsOfARoot) {
    EXPECT_EQ(FFMRootReplySearchVariant({0, 1, 0, 0}), (TFFMVariant{0, 1, 0, 1, 0, 9}));
    EXPECT_EQ(FFMRootReplySearchVariant({6, 0, 1, 0}), (TFFMVariant{6, 0, 1, 1, 0, 9}));
    EXPECT_EQ(FFMRootReplySearchVariant({7, -1, 0, 0}), (TFFMVariant{7, -1, 0, 1, 0, 11}));
    EXPECT_EQ(FFMRootReplySearchVariant({9, 1, 1, 1}), (TFFMVariant{9, 1, 1, 1, 0, 32767}));
    EXPECT_EQ(FFMRootRecheckVariant({1, 1, 0, 0}), (TFFMVariant{3, 1, 0, 1, 0, 9}));
    EXPECT_EQ(FFMRootRecheckVariant({2, 0, 1, 1}), (TFFMVariant{3, 0, 1, 1, 0, 32767}));
    EXPECT_EQ(FFMRootRelativeVariant({7, 1, 0, 0}), (TFFMVariant{2, 1, 0, 1, 0, -11}));
    EXPECT_EQ(FFMRootRelativeVariant({8, 0, 1, 1}), (TFFMVariant{2, 0, 0, 1, 0, -32767}));
}

// The kind-0 list: checks, then the other stages, the stored root move at
// most once and only when it is legal.
TEST(FFMRoot, KindZeroCandidateList) {
    TestPosition tp("2k5/8/1K6/8/8/8/8/7R", 3);
    PrepareRoot(tp, 0, 3);
    TChessMove list[kMaxMoves];
    const uint8_t n = tp->GenerateFFMRootCandidates(0, true, list, Mv("h1", "h8"), 0);
    ASSERT_GT(n, 0);
    std::set<std::string> seen;
    for (uint8_t i = 0; i < n; ++i)
        EXPECT_TRUE(seen.insert(MoveText(list[i])).second) << MoveText(list[i]);
    EXPECT_TRUE(seen.count("h1h8")); // the check comes first
    EXPECT_EQ(MoveText(list[0]).substr(0, 2), "h1");
    const TChessMove illegal = Mv("b6", "b7"); // next to the black king
    const uint8_t m = tp->GenerateFFMRootCandidates(0, true, list, illegal, 0);
    for (uint8_t i = 0; i < m; ++i) EXPECT_NE(MoveText(list[i]), "b6b7");
}

// A whole solve whose root moves all go through the FindForcedMate root finds
// exactly the brute force's keys.
TEST(FFMRoot, WholeSolveThroughTheRoot) {
    const struct {
        const char* fen;
        int moves;
    } problems[] = {
        {"7k/1p6/6K1/8/8/8/8/1R6", 3}, {"2k5/8/1K6/8/8/8/8/7R", 3}, {"7k/5K2/6P1/8/8/8/8/8", 3}};
    for (const auto& pr : problems) {
        const std::vector<std::string> keys = brute_force::FindKeys(pr.fen, pr.moves);
        const std::set<std::string> expected(keys.begin(), keys.end());
        for (uint8_t kind : {0, 3, 7}) {
            auto problem = MakeProblem(pr.fen, pr.moves);
            SetForcedFindForcedMate(TForcedFindForcedMate{int8_t(kind), 1, 0});
            const std::set<std::string> found = UciSet(Solve(*problem));
            SetForcedFindForcedMate(TForcedFindForcedMate{});
            EXPECT_EQ(found, expected) << pr.fen << " kind " << int(kind);
        }
    }
}

// Solving a crafted set through every root variant enters only variants that
// the table marks as reached from a root, and the common ones among them.
TEST(FFMRoot, RootsEnterOnlyTheVariantsTheTableReaches) {
    static std::mutex s_mutex;
    static std::set<std::size_t>* s_pEntered = nullptr;
    static bool s_bUnknown = false;
    std::set<std::size_t> entered;
    s_pEntered = &entered;
    s_bUnknown = false;
    g_pfnFFMNodeEntryHook = [](const TChessboard&, const TFFMVariant& v, uint16_t) {
        std::lock_guard<std::mutex> hold(s_mutex);
        if (const TFFMVariantRow* row = FindFFMVariant(v)) s_pEntered->insert(FFMVariantRowIndex(*row));
        else s_bUnknown = true;
    };
    const char* const problems[] = {"7k/1p6/6K1/8/8/8/8/1R6", "2k5/8/1K6/8/8/8/8/7R", "7k/5K2/6P1/8/8/8/8/8"};
    for (const TFFMRootRow& row : FFMRootRows()) {
        const TFFMRootVariant& v = row.m_variant;
        for (const char* fen : problems) {
            const brute_force::Position start = brute_force::ParsePlacement(fen);
            for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
                TestPosition tp(fen, 5);
                PrepareRoot(tp, v.m_nKind, 5);
                tp.m_problem.m_shLFQMDepth = v.m_bQuickerMate ? 3 : -1;
                tp.m_pContext->m_rootMove = ToMove(m);
                FindMateFFMRoot(*tp, v);
            }
        }
        if (v.m_nKind >= 7) {
            // After White took the black queen the fallback runs the kind-2 search.
            TestPosition tp("k7/7q/1K6/8/8/8/7R/8", 5);
            PrepareRoot(tp, v.m_nKind, 5);
            tp.m_problem.m_shLFQMDepth = v.m_bQuickerMate ? 3 : -1;
            TChessboard* afterCapture = tp.Play(*tp, Mv("h2", "h7"));
            ASSERT_NE(afterCapture, nullptr);
            TChessboard root = *tp.Play(*afterCapture, Mv("a8", "b8"));
            tp.m_pContext->m_bHeuristicsFallback = 1;
            tp.m_pContext->m_rootMove = Mv("b6", "c6");
            FindMateFFMRoot(root, v);
        }
    }
    g_pfnFFMNodeEntryHook = nullptr;
    EXPECT_FALSE(s_bUnknown) << "a root entered a variant outside the table";
    size_t reachable = 0;
    for (const TFFMVariantRow& row : FFMVariantRows()) reachable += row.m_bReachedFromRoot;
    for (std::size_t i : entered) EXPECT_TRUE(FFMVariantRows()[i].m_bReachedFromRoot) << FFMVariantName(FFMVariantRows()[i].m_variant);
    // Every root's own reply search is entered (the re-checks need a knight
    // check cycle, the relatives a captured queen at depth).
    for (const TFFMRootRow& row : FFMRootRows())
        EXPECT_TRUE(entered.count(std::size_t(row.m_nSearch))) << FFMRootVariantName(row.m_variant);
    std::printf("[ reached  ] %zu of %zu variants reachable from a root\n", entered.size(), reachable);
    if (std::getenv("QUORVANE_LIST_UNREACHED"))
        for (std::size_t i = 0; i < FFMVariantRows().size(); ++i)
            if (FFMVariantRows()[i].m_bReachedFromRoot && !entered.count(i))
                std::printf("  not entered: %s\n", FFMVariantName(FFMVariantRows()[i].m_variant).c_str());
}

// Each root variant is its own compiled instance, reached through a table
// kept in the root rows' order: after a Black reply it runs the search that
// its row names and no other.
TEST(FFMRoot, EveryRootRunsTheReplySearchOfItsRow) {
    static std::vector<TFFMVariant>* s_pEntered = nullptr;
    std::vector<TFFMVariant> entered;
    s_pEntered = &entered;
    g_pfnFFMNodeEntryHook = [](const TChessboard&, const TFFMVariant& v, uint16_t) { s_pEntered->push_back(v); };
    const char* const fen = "7k/1p6/6K1/8/8/8/8/1R6"; // #2 with quiet and checking first moves
    for (const TFFMRootRow& row : FFMRootRows()) {
        const TFFMRootVariant& v = row.m_variant;
        const TFFMVariant search = FFMRootReplySearchVariant(v);
        entered.clear();
        for (const brute_force::Move& m : brute_force::LegalMoves(brute_force::ParsePlacement(fen))) {
            TestPosition tp(fen, 5);
            PrepareRoot(tp, v.m_nKind, 5);
            tp.m_problem.m_shLFQMDepth = v.m_bQuickerMate ? 3 : -1;
            tp.m_pContext->m_rootMove = ToMove(m);
            FindMateFFMRoot(*tp, v);
        }
        EXPECT_FALSE(entered.empty()) << FFMRootVariantName(v);
        for (const TFFMVariant& e : entered) EXPECT_EQ(e, search) << FFMRootVariantName(v) << " entered " << FFMVariantName(e);
    }
    g_pfnFFMNodeEntryHook = nullptr;
}

// The passes of the kind cycle play the same root move again with the next
// kind: the short questions that the earlier pass answered (the threat
// tests of the candidate stages, the short searches at the leaves) are
// answered from the thread's memo, and every verdict is the one a fresh
// thread reaches. The memo's answers are checked against the searches run
// again.
TEST(FFMRoot, KindCycleAsksItsShortQuestionsOnce) {
    const struct {
        const char* fen;
        int moves;
        const char* from;
        const char* to;
    } cases[] = {
        {"7k/5K2/6P1/8/8/8/8/8", 3, "g6", "g7"},    // 1.g7+ Kh7 2.g8=Q+ Kh6 3.Qg6#
        {"7k/6pp/7n/3B4/8/8/R7/2K5", 3, "a2", "a8"}, // 1.Ra8+ Ng8 2.Rxg8#
        {"6k1/5ppp/8/8/8/8/8/R5K1", 3, "g1", "f2"},  // a quiet king move first
    };
    mini_search_memo::SetVerifying(true); // a differing answer stops the program
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        const int plies = 2 * c.moves - 1;
        const brute_force::Position start = brute_force::ParsePlacement(c.fen);
        bool keyMates = false;
        for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
            if (!IsSameMove(ToMove(m), Mv(c.from, c.to))) continue;
            brute_force::Solver solver;
            keyMates = solver.BlackLoses(brute_force::MakeMove(start, m), c.moves);
        }
        TestPosition cycle(c.fen, plies);
        uint64_t laterHits = 0;
        for (uint8_t kind = 2; kind <= 6; ++kind) {
            PrepareRoot(cycle, kind, plies);
            const uint64_t hits = mini_search_memo::CountsOf(*cycle.m_pContext).m_nHits;
            const uint8_t r = RunRoot(cycle, Mv(c.from, c.to), kind, -1);
            if (kind > 2) laterHits += mini_search_memo::CountsOf(*cycle.m_pContext).m_nHits - hits;
            TestPosition fresh(c.fen, plies);
            PrepareRoot(fresh, kind, plies);
            EXPECT_EQ(r, RunRoot(fresh, Mv(c.from, c.to), kind, -1)) << "kind " << int(kind);
            if (r != 0) {
                EXPECT_TRUE(keyMates) << "kind " << int(kind);
            }
        }
        EXPECT_GT(laterHits, 0u);
    }
    mini_search_memo::SetVerifying(false);
}

// The root makes the list's entry of the root move, not the stored copy: a
// stored move the root filter marked keeps the position after it marked only
// when the list's entry carries the mark as well.
TEST(FFMRoot, RootFilterMarkComesFromTheListEntry) {
    const TChessMove marked{kRh8.m_nFrom, kRh8.m_nTo, kRootFilterMark, 0};
    TChessMove plainEntry[] = {kRh8};
    TChessMove markedEntry[] = {marked};
    const struct {
        uint8_t mode;
        TChessMove* list;
        TChessMove stored;
        bool keepsMark;
    } cases[] = {
        {1, plainEntry, marked, false},
        {1, markedEntry, marked, true},
        {1, markedEntry, kRh8, true},
        {0, nullptr, marked, false}, // the kind's own list generates Rh8 afresh
    };
    for (const auto& c : cases) {
        TestPosition tp(kMateIn1, 3);
        PrepareRoot(tp, 3, 3);
        tp->m_shStateFlags |= STF_ROOT_MARK;
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nWorkerMode = c.mode;
        ctx.m_pWorkerList = c.list;
        ctx.m_nWorkerListCount = c.list ? 1 : 0;
        ASSERT_EQ(RunRoot(tp, c.stored, 3), 1) << "mode " << int(c.mode);
        const TChessboard& after = ctx.m_aBoardStack[tp->m_shPliesLeft];
        ASSERT_TRUE(IsSameMove(after.m_move, kRh8));
        EXPECT_EQ((after.m_shStateFlags & STF_ROOT_MARK) != 0, c.keepsMark)
            << "mode " << int(c.mode) << " entry mark " << int(c.list ? c.list[0].m_nPromotion : 0)
            << " stored mark " << int(c.stored.m_nPromotion);
    }
}
