// The split of a FindForcedMate node: every worker runs the node's own
// variant, the work item's six values lead back to exactly that variant (or
// to the dispatcher's error), a failing worker reports no mate and ends its
// item, and the verdict of a split is the verdict of a full search.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "precalc/search_observer.h"
#include "search/ffm_search.h"
#include "search/ffm_variant_table.h"
#include "search/search_results.h"
#include "solver/level_spawner.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

// The search node's test hook: told of every entry with the variant and the
// move cap, before the node reads its worker mode.

using testing_support::Mv;
using testing_support::MoveText;
using testing_support::TestPosition;

namespace {

std::string VariantText(const TFFMVariant& v) {
    return "<" + std::to_string(v.m_nKind) + "," + std::to_string(v.m_nVerify) + "," +
           std::to_string(v.m_bLogMoves) + "," + std::to_string(v.m_bRegister) + "," +
           std::to_string(v.m_bQueenCap) + "," + std::to_string(v.m_shBound) + ">";
}

// The entries of the search node while the log exists.
class EntryLog {
public:
    struct Entry {
        TFFMVariant variant;
        uint16_t moveCap;
        uint8_t workerMode;
        const TSearchContext* context;
        int16_t threadId;
        bool onOwnStackSlot; // the node lies in its slot of its context's stack
    };

    EntryLog() {
        s_pLog = this;
        g_pfnFFMNodeEntryHook = &Record;
    }
    ~EntryLog() {
        g_pfnFFMNodeEntryHook = nullptr;
        s_pLog = nullptr;
    }
    // Every entry, in order; the search may enter itself below the first.
    std::vector<Entry> Take() {
        std::lock_guard<std::mutex> lock(m_mutex);
        return std::exchange(m_entries, {});
    }
    // The first node of each worker: the first entry on each cloned context.
    std::vector<Entry> TakeWorkers() {
        std::vector<Entry> workers;
        std::set<const TSearchContext*> seen;
        for (const Entry& e : Take())
            if (seen.insert(e.context).second) workers.push_back(e);
        return workers;
    }

private:
    static void Record(const TChessboard& node, const TFFMVariant& variant, uint16_t moveCap) {
        EntryLog& log = *s_pLog;
        std::lock_guard<std::mutex> lock(log.m_mutex);
        const TSearchContext& c = *node.m_pContext;
        log.m_entries.push_back({variant, moveCap, c.m_nWorkerMode, &c, int16_t(c.m_nThreadId),
                                 &node == &c.m_aBoardStack[node.m_shPliesLeft + 1]});
    }

    static inline EntryLog* s_pLog = nullptr;
    std::mutex m_mutex;
    std::vector<Entry> m_entries;
};

// A white node one full move below a root of five plies, split with
// `threads` threads per split.
struct FFMSplit : TestPosition {
    TChessboard* node = nullptr;
    TChessMove moves[kMaxMoves];
    uint8_t count = 0;
    EntryLog log;

    FFMSplit(const std::string& rootFen, int threads) : TestPosition(rootFen, 5) {
        m_problem.m_shSearchPlies = 5;
        m_problem.m_tempRegister.Resize(1u << 12, false);
        m_pContext->m_nThreadsAllowed = uint8_t(threads);
        TChessboard* child = Play(m_board, Mv("h1", "g1"));
        node = child ? Play(*child, Mv("h8", "g8")) : nullptr;
        if (!node) throw std::logic_error("the root moves were refused");
        count = node->GenerateAllLegalWhiteMoves(moves);
    }
    // The node's own move cap is not the workers': they search with 32767.
    uint8_t Split(const TFFMVariant& variant) { return FindMateMultithreadingLevelFFM(*node, variant, count, moves, 16384); }
    // Whether White mates in two from the node, by the independent solver.
    bool BruteForceMate() const {
        brute_force::Position p;
        std::copy(node->m_aSquares, node->m_aSquares + 64, p.squares.begin());
        return brute_force::Solver().WhiteMates(p, 2);
    }
};

// Rd8+ Rxd8 Rxd8#, with either rook first; with one rook no mate in two.
const char* const kMateRoot = "2r4k/5ppp/8/8/8/8/3R4/3R3K";
const char* const kNoMateRoot = "2r4k/5ppp/8/8/8/8/8/3R3K";

constexpr TFFMVariant kVariant{0, 1, 0, 1, 0, 9};

// ---- Runner ----

// Every row of the variant table, and the runner copies whose search no
// dispatcher names: a split's workers run the row's own variant, found again
// from the work item's six values; the copies outside the table end with the
// dispatcher's error.
TEST(FFMRunner, EveryWorkerRunsTheVariantOfTheSplit) {
    struct Case {
        TFFMVariant variant;
        const TFFMVariantRow* row;
    };
    std::vector<Case> cases;
    for (const TFFMVariantRow& r : FFMVariantRows()) cases.push_back({r.m_variant, &r});
    for (const TFFMRunnerOnlyRow& r : FFMRunnerOnlyRows()) cases.push_back({r.m_variant, nullptr});
    ASSERT_EQ(cases.size(), 726u + 3u);
    FFMSplit s(kNoMateRoot, 2);
    for (const Case& c : cases) {
        const TFFMVariant& v = c.variant;
        EXPECT_EQ(s.Split(v), MR_NO_MATE) << VariantText(v);
        const std::vector<EntryLog::Entry> entries = s.log.TakeWorkers();
        if (!c.row) {
            EXPECT_EQ(FindFFMVariant(v), nullptr) << VariantText(v);
            EXPECT_TRUE(entries.empty()) << VariantText(v);
            continue;
        }
        ASSERT_EQ(entries.size(), 2u) << VariantText(v);
        for (const EntryLog::Entry& e : entries) {
            EXPECT_EQ(e.variant, v) << VariantText(e.variant) << " for " << VariantText(v);
            EXPECT_EQ(FindFFMVariant(e.variant), c.row) << VariantText(v);
            EXPECT_EQ(e.moveCap, 32767);
            EXPECT_EQ(e.workerMode, 3);
            EXPECT_NE(e.context, s.m_pContext.get()); // each on its own clone
        }
    }
    EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
}

TEST(FFMRunner, ASplitGivesTheVerdictOfTheFullSearch) {
    for (const char* root : {kMateRoot, kNoMateRoot}) {
        for (int threads : {1, 2, 4}) {
            for (bool mateLast : {false, true}) {
                FFMSplit s(root, threads);
                const bool mate = s.BruteForceMate();
                ASSERT_EQ(mate, root == kMateRoot);
                if (mateLast) {
                    // The rook check on d8 (the key) comes last.
                    std::stable_partition(s.moves, s.moves + s.count,
                                          [](const TChessMove& m) { return MoveText(m).substr(2) != "d8"; });
                }
                EXPECT_EQ(s.Split(kVariant), mate ? MR_MATE : MR_NO_MATE) << root << " " << threads << " " << mateLast;
                EXPECT_EQ(s.log.TakeWorkers().size(), size_t(std::min<int>(threads, s.count)));
                EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
            }
        }
    }
}

TEST(FFMRunner, StopsTheOtherWorkersWithoutTheStopRequestLock) {
    // The white nodes' spawners serialise their stops under this lock; a
    // FindForcedMate split never takes it.
    FFMSplit s(kMateRoot, 8);
    std::atomic<uint8_t> result{MR_NO_VERDICT};
    std::unique_lock<std::mutex> held(g_csLevelStopRequests);
    std::thread spawner([&] { result = s.Split(kVariant); });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (result.load() == MR_NO_VERDICT && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    EXPECT_EQ(result.load(), MR_MATE) << "the split waited for the lock";
    held.unlock(); // a waiting split can end now
    spawner.join();
    EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
}

TEST(FFMRunner, FailingWorkersReportNoMateAndEndTheirItems) {
    // Variants no search carries: every worker's dispatch throws.
    for (const TFFMVariant& v : {TFFMVariant{3, 0, 0, 1, 0, 3}, TFFMVariant{2, 1, 1, 1, 0, -11},
                                 TFFMVariant{10, 1, 0, 1, 0, 9}, TFFMVariant{0, 2, 0, 1, 0, 9}}) {
        FFMSplit s(kMateRoot, 4);
        testing::internal::CaptureStderr();
        EXPECT_EQ(s.Split(v), MR_NO_MATE) << VariantText(v);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << VariantText(v);
        EXPECT_TRUE(s.log.Take().empty());
        EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_RUN);
    }
}

TEST(FFMRunner, NothingStartsForAnEmptyListOrAStopInForce) {
    {
        FFMSplit s(kMateRoot, 4);
        EXPECT_EQ(FindMateMultithreadingLevelFFM(*s.node, kVariant, 0, s.moves, 32767), MR_NO_MATE);
        EXPECT_TRUE(s.log.Take().empty());
    }
    for (int16_t target : {int16_t(-1), int16_t(0)}) {
        FFMSplit s(kMateRoot, 4);
        ASSERT_TRUE(s.m_problem.RequestRunState(RS_STOP, target));
        EXPECT_EQ(s.Split(kVariant), MR_NO_MATE);
        EXPECT_TRUE(s.log.Take().empty());
    }
    // A stop aimed at another thread is not this split's: it goes on.
    FFMSplit s(kNoMateRoot, 4);
    ASSERT_TRUE(s.m_problem.RequestRunState(RS_STOP, 9999));
    EXPECT_EQ(s.Split(kVariant), MR_NO_MATE);
    EXPECT_EQ(s.log.TakeWorkers().size(), 4u);
    EXPECT_EQ(s.m_problem.m_nStopTargetId.load(), 9999);
}

// The stop target read under the run-state lock: a request is written state
// first, so an unlocked look can catch its state with the old target.
int16_t LockedStopTarget(TChessProblem& pr) {
    pr.LockRunState();
    const int16_t target = pr.m_nStopTargetId.load();
    pr.UnlockRunState();
    return target;
}

// Holds each worker's first node until a stop reaches that worker's thread.
std::atomic<int> g_heldWorkers{0};
std::atomic<int> g_wrongStops{0};
void HoldWorkerUntilStopped(const TChessboard& node, const TFFMVariant&, uint16_t) {
    const TSearchContext& c = *node.m_pContext;
    if (c.m_nWorkerMode != 3) return;
    TChessProblem& pr = *node.m_pProblem;
    ++g_heldWorkers;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pr.m_nRunState.load() == RS_STOP) {
            const int16_t target = LockedStopTarget(pr);
            if (target == int16_t(c.m_nThreadId)) return;
            if (target == -1) break;
        }
        std::this_thread::yield();
    }
    ++g_wrongStops; // never stopped on its own id
}

TEST(FFMRunner, AStopAimedAtTheRunnerReachesEachWorkerAndStaysAimedAtIt) {
    // With a white node's own stop request copied into the clones, each
    // worker's epilogue lowers the stop aimed at it: the stop must still end
    // in force, aimed at the runner.
    for (const uint8_t selfStop : {uint8_t(0), uint8_t(1)}) {
        // The workers would find the mate; the stop makes the split answer 0.
        FFMSplit s(kMateRoot, 3);
        s.m_pContext->m_bSelfStopRequested = selfStop;
        g_heldWorkers = 0;
        g_wrongStops = 0;
        g_pfnFFMNodeEntryHook = &HoldWorkerUntilStopped;
        const int16_t own = int16_t(s.m_pContext->m_nThreadId);
        std::thread stopper([&] {
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (g_heldWorkers.load() < 3 && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            s.m_problem.RequestRunState(RS_STOP, own);
        });
        EXPECT_EQ(s.Split(kVariant), MR_NO_MATE) << int(selfStop);
        stopper.join();
        g_pfnFFMNodeEntryHook = nullptr;
        s.m_pContext->m_bSelfStopRequested = 0;
        EXPECT_EQ(g_heldWorkers.load(), 3) << int(selfStop);
        EXPECT_EQ(g_wrongStops.load(), 0) << int(selfStop);
        EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_STOP) << int(selfStop);
        EXPECT_EQ(s.m_problem.m_nStopTargetId.load(), own) << int(selfStop);
    }
}

// The first worker searches at once; the others wait until a stop aimed at
// their own thread (or at every thread) comes. The first held worker to be
// stopped hands the stop on to the runner's own thread before it goes on, as
// the runner one level up would aim its own stop there.
std::atomic<int> g_enteredWorkers{0};
std::atomic<bool> g_stopHandedUp{false};
int16_t g_runnerId = -1;
void HoldAllButTheFirstWorker(const TChessboard& node, const TFFMVariant&, uint16_t) {
    const TSearchContext& c = *node.m_pContext;
    if (c.m_nWorkerMode != 3 || g_enteredWorkers.fetch_add(1) == 0) return;
    TChessProblem& pr = *node.m_pProblem;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        if (pr.m_nRunState.load() == RS_STOP) {
            const int16_t target = LockedStopTarget(pr);
            if (target == -1) return;
            if (target == int16_t(c.m_nThreadId)) {
                if (!g_stopHandedUp.exchange(true)) {
                    pr.LockRunState();
                    pr.m_nStopTargetId = g_runnerId;
                    pr.UnlockRunState();
                }
                return;
            }
        }
        std::this_thread::yield();
    }
}

TEST(FFMRunner, AStopAimedAtTheRunnerWhileItStopsTheMatesSiblingsKeepsTheMate) {
    // One worker proves the mate; while the runner stops the others, a stop
    // aimed at the runner's own thread takes the slot. The remaining workers
    // receive it, the mate stays the answer, and the stop ends aimed at the
    // runner.
    FFMSplit s(kMateRoot, 4);
    g_enteredWorkers = 0;
    g_stopHandedUp = false;
    g_runnerId = int16_t(s.m_pContext->m_nThreadId);
    g_pfnFFMNodeEntryHook = &HoldAllButTheFirstWorker;
    EXPECT_EQ(s.Split(kVariant), MR_MATE);
    g_pfnFFMNodeEntryHook = nullptr;
    EXPECT_TRUE(s.BruteForceMate());
    EXPECT_EQ(g_enteredWorkers.load(), 4);
    EXPECT_TRUE(g_stopHandedUp.load());
    EXPECT_EQ(s.m_problem.m_nRunState.load(), RS_STOP);
    EXPECT_EQ(s.m_problem.m_nStopTargetId.load(), g_runnerId);
}

std::atomic<int> g_endedWorkerReports{0};
void ThrowOnEndedWorker(TChessboard* position, std::string*) {
    if (position) return; // the searches' own progress calls
    ++g_endedWorkerReports;
    throw std::runtime_error("observer");
}

TEST(FFMRunner, AnObserversExceptionReachesTheCallerOnceEveryWorkerHasEnded) {
    FFMSplit s(kNoMateRoot, 3);
    g_endedWorkerReports = 0;
    SetSearchObserverCallback(&ThrowOnEndedWorker);
    EXPECT_THROW(s.Split(kVariant), std::runtime_error);
    SetSearchObserverCallback(nullptr);
    EXPECT_EQ(g_endedWorkerReports.load(), 1);
    EXPECT_EQ(s.log.TakeWorkers().size(), 3u);
    EXPECT_EQ(s.Split(kVariant), MR_NO_MATE); // nothing of the first split is left in the way
    EXPECT_EQ(s.log.TakeWorkers().size(), 3u);
}

TEST(FFMRunner, WorkersAreNumberedFromTheFirstChildIdEachOnItsOwnCopy) {
    FFMSplit s(kNoMateRoot, 6);
    const int16_t first = s.node->GetFirstChildThreadId();
    EXPECT_EQ(s.Split(kVariant), MR_NO_MATE);
    std::set<int16_t> ids;
    for (const EntryLog::Entry& e : s.log.TakeWorkers()) {
        EXPECT_TRUE(e.onOwnStackSlot) << e.threadId;
        ids.insert(e.threadId);
    }
    std::set<int16_t> expected;
    for (int i = 0; i < 6; ++i) expected.insert(int16_t(first + i));
    EXPECT_EQ(ids, expected);
}

TEST(FFMRunner, ARefusedThreadLeavesTheNodeUnsplit) {
    FFMSplit s(kMateRoot, 5);
    TLevelThread::s_nStartsBeforeRefusal = 2; // the third creation fails
    EXPECT_EQ(s.Split(kVariant), MR_NOT_SPLIT);
    TLevelThread::s_nStartsBeforeRefusal = -1;
    EXPECT_TRUE(s.log.Take().empty()); // the two started were cancelled unstarted
    EXPECT_EQ(s.Split(kVariant), MR_MATE);
    EXPECT_EQ(s.log.TakeWorkers().size(), 5u);
}

TEST(FFMRunner, WorkerCountFollowsTheThreadSettingsButNotBruteForce) {
    struct Case {
        const char* what;
        int threads;
        bool bruteForce;
        bool reached;
        uint64_t perLevel;
        uint32_t limit;
        int moves;
        size_t workers;
    } cases[] = {
        {"fewer moves than threads", 255, false, false, 0, 0, 3, 3},
        {"brute force keeps the threads", 8, true, false, 0, 0, 12, 8},
        {"reached position", 2, false, true, 8, 0, 3, 8},
        {"more than 64 per level", 2, false, true, 100, 0, 12, 64},
        {"forced root thread count", 4, false, false, 0, 3, 10, 3},
        {"a forced count of one is ignored", 4, false, false, 0, 1, 10, 4},
        {"a forced count as large as the threads", 4, false, false, 0, 4, 10, 4},
        {"one thread allowed", 1, false, false, 0, 0, 10, 1},
    };
    const uint64_t savedPerLevel = g_nThreadsPerLevel.load();
    for (const Case& c : cases) {
        FFMSplit s(kNoMateRoot, c.threads);
        if (c.limit) {
            s.m_problem.m_nThreads = 4;
            s.m_problem.SetThreadCount(4);
            static_cast<TThreadedPosition*>(s.m_problem.m_pStartPosition)->m_nSplitThreadLimit = c.limit;
        }
        s.m_problem.m_bHybridSecondPass = c.bruteForce;
        s.m_problem.m_bReachedPositionSearch = c.reached;
        if (c.perLevel) g_nThreadsPerLevel = c.perLevel;
        ASSERT_GE(s.count, c.moves);
        s.count = uint8_t(c.moves);
        EXPECT_EQ(s.Split(kVariant), MR_NO_MATE) << c.what;
        g_nThreadsPerLevel = savedPerLevel;
        EXPECT_EQ(s.log.TakeWorkers().size(), c.workers) << c.what;
    }
}

// ---- Thread procedure and dispatch ----

// A work item on a node of the test's own context, released at once.
struct DirectItem {
    TestPosition pos{"k7/8/1K6/8/8/8/8/6R1", 1};
    TSharedMoveList list;
    TLevelWorkItem item;
    EntryLog log;

    explicit DirectItem(const TFFMVariant& v) {
        pos.m_problem.m_shSearchPlies = 1;
        pos.m_problem.m_tempRegister.Resize(1u << 12, false);
        item.m_pNode = &*pos;
        item.m_pSharedMoveList = &list;
        item.m_nFFMKind = v.m_nKind;
        item.m_nVerifyHeuristics = v.m_nVerify;
        item.m_bLogMoves = v.m_bLogMoves;
        item.m_bUseRegister = v.m_bRegister;
        item.m_bQueenCap = v.m_bQueenCap;
        item.m_shLookForQuickerMateDepth = v.m_shBound;
        list.m_nCount = pos->GenerateAllLegalWhiteMoves(list.m_aMoves);
    }
    ~DirectItem() { pos.m_pContext->m_pSharedMoveList = nullptr; }
};

const std::string kNoImplementation = "Error: no implementation in FindMateMultithreadingLevelThreadProcFFM for ";

TEST(FFMThreadDispatch, EveryItemReachesItsVariantOrTheExactError) {
    DirectItem d({});
    int reached = 0;
    for (int kind = 0; kind <= 11; ++kind) {
        for (int verify : {-1, 0, 1, 2, -2}) {
            for (int logMoves : {0, 1, 2}) {
                for (int reg : {0, 1, 2}) {
                    for (int queenCap : {0, 1, 2}) {
                        for (int bound : {9, 11, 32767, -11, -32767, 0, 3, 10, -9}) {
                            TLevelWorkItem& item = d.item;
                            item.m_nFFMKind = uint8_t(kind);
                            item.m_nVerifyHeuristics = int8_t(verify);
                            item.m_bLogMoves = uint8_t(logMoves);
                            item.m_bUseRegister = uint8_t(reg);
                            item.m_bQueenCap = uint8_t(queenCap);
                            item.m_shLookForQuickerMateDepth = int16_t(bound);
                            const TFFMVariant expected{uint8_t(kind),          int8_t(verify),
                                                       uint8_t(logMoves != 0), uint8_t(reg != 0),
                                                       uint8_t(queenCap != 0), int16_t(bound)};
                            std::string error;
                            if (kind > 9)
                                error = kNoImplementation + "bAllowExceptions";
                            else if (verify < -1 || verify > 1)
                                error = kNoImplementation + "VerifyHeuristics";
                            else if (bound != 9 && bound != 11 && bound != 32767 &&
                                     !(kind == 2 && !expected.m_bLogMoves && expected.m_bRegister &&
                                       !expected.m_bQueenCap && (bound == -11 || bound == -32767)))
                                error = kNoImplementation + "m_shLookForQuickerMateDepth";
                            std::string thrown;
                            try {
                                ChooseFFMThreadDispatcher(item)(item);
                            } catch (const std::exception& e) {
                                thrown = e.what();
                            }
                            const std::vector<EntryLog::Entry> entries = d.log.Take();
                            const std::string what = VariantText(expected);
                            EXPECT_EQ(thrown, error) << what;
                            if (!error.empty()) {
                                EXPECT_TRUE(entries.empty()) << what;
                                continue;
                            }
                            ++reached;
                            ASSERT_FALSE(entries.empty()) << what;
                            EXPECT_EQ(entries[0].variant, expected)
                                << VariantText(entries[0].variant) << " for " << what;
                            EXPECT_EQ(entries[0].moveCap, 32767) << what;
                        }
                    }
                }
            }
        }
    }
    // 10 kinds x 3 VerifyHeuristics x 27 log, register and queen-cap bytes
    // x 3 bounds, and the kind-2 relatives: 3 VerifyHeuristics x 2 register
    // bytes that count as on x 2 bounds.
    EXPECT_EQ(reached, 10 * 3 * 27 * 3 + 3 * 2 * 2);
}

TEST(FFMThreadProc, AFailingWorkerReportsNoMateQuietlyAndEndsItsItem) {
    for (const TFFMVariant& v : {TFFMVariant{12, 1, 0, 1, 0, 9}, TFFMVariant{0, 3, 0, 1, 0, 9},
                                 TFFMVariant{0, 1, 0, 1, 0, 10}}) {
        DirectItem d(v);
        const uint16_t p = d.pos->m_shPliesLeft;
        d.pos.m_pContext->m_aStopPly[p] = 7;
        d.item.m_nState = 1; // the start signal is already given: runs here
        testing::internal::CaptureStderr();
        FindMateMultithreadingLevelThreadProcFFM(&d.item);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << VariantText(v);
        EXPECT_EQ(d.item.m_nResult.load(), MR_NO_MATE) << VariantText(v);
        EXPECT_EQ(d.item.m_shDepth.load(), 7);
        EXPECT_EQ(d.item.m_nState.load(), 0);
        EXPECT_TRUE(d.log.Take().empty());
    }
}

TEST(FFMThreadProc, ACancelledWorkerTouchesNothing) {
    DirectItem d(kVariant);
    d.item.m_nState = -2;
    FindMateMultithreadingLevelThreadProcFFM(&d.item);
    EXPECT_EQ(d.item.m_nResult.load(), MR_NO_VERDICT);
    EXPECT_EQ(d.item.m_shDepth.load(), 0);
    EXPECT_EQ(d.item.m_nState.load(), -2);
    EXPECT_EQ(d.pos.m_pContext->m_nWorkerMode, 0);
    EXPECT_TRUE(d.log.Take().empty());
}

TEST(FFMThreadProc, AWorkerSearchesTheSharedListInWorkerMode) {
    DirectItem d(kVariant);
    d.item.m_nState = 1;
    FindMateMultithreadingLevelThreadProcFFM(&d.item);
    const std::vector<EntryLog::Entry> entries = d.log.Take();
    ASSERT_FALSE(entries.empty());
    EXPECT_EQ(entries[0].variant, kVariant);
    EXPECT_EQ(entries[0].workerMode, 3);
    EXPECT_EQ(d.pos.m_pContext->m_pSharedMoveList, &d.list);
    // Rg8 mates: the worker's verdict.
    EXPECT_EQ(d.item.m_nResult.load(), MR_MATE);
    EXPECT_EQ(d.item.m_nState.load(), 0);
}

} // namespace

namespace {

// The observer as a scripted series of reads: the observer itself, or null
// where the script has a 0.
std::vector<std::string*> g_reportedKeys;
void RecordEndedThread(TChessboard*, std::string* key) { g_reportedKeys.push_back(key); }

} // namespace

TEST(FFMRunner, AnObserverFoundOffEndsTheEndedThreadReportsOnlyWhereTheRunnersRuleSaysSo) {
    struct Case {
        bool offEndsReports;
        std::vector<int> reads; // 1 the observer, 0 null
        std::vector<uintptr_t> reported;
    };
    const Case cases[] = {
        {false, {1, 1, 1, 1}, {1, 2, 3, 4}},
        {false, {1, 0, 1, 1}, {1, 3, 4}},
        {true, {1, 1, 1, 1}, {1, 2, 3, 4}},
        {true, {1, 0, 1, 1}, {1}},
        {true, {0, 1, 1, 1}, {}},
    };
    for (const Case& c : cases) {
        g_reportedKeys.clear();
        size_t read = 0;
        ReportEndedThreads(
            4, c.offEndsReports,
            [&]() -> TSearchObserverCallback { return c.reads.at(read++) ? &RecordEndedThread : nullptr; },
            [](uint32_t i) { return reinterpret_cast<std::string*>(uintptr_t(i + 1)); });
        std::vector<uintptr_t> reported;
        for (std::string* key : g_reportedKeys) reported.push_back(reinterpret_cast<uintptr_t>(key));
        EXPECT_EQ(reported, c.reported) << c.offEndsReports << " read " << read;
    }
}

TEST(FFMRunner, OnlyTheRunnerCopiesOfBlockSevenEndTheirReportsAtAnObserverFoundOff) {
    size_t seven = 0, others = 0;
    for (const TFFMVariantRow& row : FFMVariantRows()) {
        const bool ends = FFMSplitRules(row.m_variant).m_bObserverOffEndsReports;
        EXPECT_EQ(ends, row.m_nRunnerBlock == 7) << VariantText(row.m_variant) << " runner block " << int(row.m_nRunnerBlock);
        ++(row.m_nRunnerBlock == 7 ? seven : others);
        EXPECT_TRUE(FFMSplitRules(row.m_variant).m_bDepthAfterObserver);
    }
    EXPECT_GT(seven, 0u);
    EXPECT_GT(others, 0u);
}
