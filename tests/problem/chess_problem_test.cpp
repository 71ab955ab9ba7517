/*
 * Exercises a TChessProblem and the worker copy of a position by setting public fields to a chosen
 * state, calling the method under test and reading the fields back. Many tests run in steps on one
 * problem, so a step starts from what the earlier steps left and the order of the blocks matters.
 * SetThreadCount can replace the start position object and its context, so board pointers taken
 * before such a call may be stale after it. Solution slots are shared by all problems of the
 * process: the pool test needs them all free at its start and frees them again at its end.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "platform/settings.h"
#include "problem/chess_problem.h"
#include "problem/worker_position.h"
#include "search/search_context.h"
#include "solver/processor_count.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::Sq;

namespace {

// A true result is what permits the static_cast of m_pStartPosition to TThreadedPosition in the
// thread tests below.
bool IsThreaded(const TChessProblem& p) { return p.HasThreadedStartPosition(); }

// Order counts: the same moves in another order are not equal. The size test must come first,
// since the loop indexes b by the length of a.
bool SameMoves(const std::vector<TChessMove>& a, const std::vector<TChessMove>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (!IsSameMove(a[i], b[i])) return false;
    return true;
}

} // namespace

TEST(ChessProblemRunState, RequestsAndRefusals) {
    TChessProblem p;
    // A request never lowers the state, and a second single-thread request
    // of the same state does not overwrite the first.
    ASSERT_TRUE(p.RequestRunState(RS_HAND_OVER, -1));
    // RS_PAUSE ranks below RS_HAND_OVER, so the call returns false and changes neither state nor
    // target.
    EXPECT_FALSE(p.RequestRunState(RS_PAUSE, 5));
    EXPECT_EQ(p.m_nRunState, RS_HAND_OVER);

    // Unlike a request, SetRunState may narrow the target at an unchanged state: it goes from -1
    // (all threads) to thread 5.
    ASSERT_TRUE(p.SetRunState(RS_HAND_OVER, 5));
    // Thread 5 is already asked, so thread 7 is refused. Asking for 5 again succeeds, and -1
    // succeeds too because it widens the request to all threads.
    EXPECT_FALSE(p.RequestRunState(RS_HAND_OVER, 7));
    EXPECT_EQ(p.m_nStopTargetId, 5);
    EXPECT_TRUE(p.RequestRunState(RS_HAND_OVER, 5));
    EXPECT_TRUE(p.RequestRunState(RS_HAND_OVER, -1));
    EXPECT_EQ(p.m_nStopTargetId, -1);

    p.ClearMoveRequest();
    EXPECT_EQ(p.m_nRunState, RS_RUN);
    EXPECT_EQ(p.m_nStopTargetId, -1); // the target stays
    p.ClearMoveRequest();             // only a hand-over is cleared
    // A pause must survive ClearMoveRequest, which resets the state to RS_RUN only from
    // RS_HAND_OVER.
    ASSERT_TRUE(p.SetRunState(RS_PAUSE, 2));
    p.ClearMoveRequest();
    EXPECT_EQ(p.m_nRunState, RS_PAUSE);
    EXPECT_TRUE(p.SetRunState(RS_RUN, -1)); // the nodes may lower a state below stop

    // From here the stop is final: neither SetRunState nor a lower request gets past it.
    p.RequestStop();
    EXPECT_FALSE(p.SetRunState(RS_RUN, -1));
    EXPECT_FALSE(p.RequestRunState(RS_HAND_OVER, -1));
    EXPECT_FALSE(p.RequestRunState(RS_STOP, 4)); // a stop for all is not narrowed
    // Repeating the stop for all returns true although nothing changes, so the result means that
    // the wanted state is in force, not that this call set it.
    EXPECT_TRUE(p.RequestRunState(RS_STOP, -1));
    EXPECT_EQ(p.m_nRunState, RS_STOP);
    EXPECT_EQ(p.m_nStopTargetId, -1);
    EXPECT_EQ(p.m_bRunStateLock, 0); // every path releases the lock
}

TEST(ChessProblemRunState, SpinLockSerialisesWriters) {
    TChessProblem p;
    std::vector<std::thread> threads;
    // A plain long on purpose: only the lock keeps the increments apart. An update lost between
    // the threads would leave the sum below 4 x 20000 = 80000.
    long counter = 0;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                p.LockRunState();
                ++counter;
                p.UnlockRunState();
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
}

TEST(ChessProblemSolutions, StopRulesAndDuplicates) {
    // One set of stop options and the number of distinct keys at which the run state must turn to
    // RS_STOP.
    struct Case {
        uint32_t flags;
        bool stopOn4;
        bool usePredefined;
        size_t stopsAt; // 0: never
    };
    const Case cases[] = {
        {OF_STOPONDUAL, false, false, 2},
        {OF_STOPON3SOL, false, false, 3},
        {0, true, false, 4},
        {0, false, true, 0}, // predefined settings do not stop at the fourth
        {0, false, false, 0},
    };
    // Five keys, one more than the highest threshold, so that each case also shows what happens
    // after its stop.
    const TChessMove keys[] = {Mv("a2", "a3"), Mv("b2", "b3"), Mv("c2", "c3"), Mv("d2", "d3"), Mv("e2", "e3")};
    for (const Case& c : cases) {
        TChessProblem p;
        p.m_nOptionFlags = c.flags;
        p.m_bStopOn4Sol = c.stopOn4;
        p.m_bUsePredefinedSettings = c.usePredefined;
        for (size_t i = 0; i < 5; ++i) {
            p.AddSolution(keys[i]);
            // A key already found changes nothing, not even the stop test.
            p.AddSolution(TChessMove{keys[i].m_nFrom, keys[i].m_nTo, 0x80, 5});
            const bool stopped = p.m_nRunState == RS_STOP;
            // i counts from 0, so i + 1 keys are known here. With OF_STOPONDUAL (stopsAt 2) the
            // problem still runs at i = 0 and is stopped from i = 1 on.
            EXPECT_EQ(stopped, c.stopsAt != 0 && i + 1 >= c.stopsAt) << c.flags << " " << i;
            if (stopped) {
                // The stop is meant for all threads, not just for the one that found the key.
                EXPECT_EQ(p.m_nStopTargetId, -1);
            }
            if (i == 0) {
                // A stop requested before the second key is unaffected by a duplicate.
                EXPECT_EQ(p.m_foundSolutions.m_moves.size(), 1u);
            }
        }
        // Keys that arrive after the stop are still recorded: even the case that stops at the
        // second key ends with five.
        EXPECT_EQ(p.m_foundSolutions.m_moves.size(), 5u);
    }
}

TEST(ChessProblemSolutions, ConcurrentKeysAreRecordedOnce) {
    TChessProblem p;
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t)
        threads.emplace_back([&p] {
            // Every thread offers the same 40 moves (from-squares 8 to 47, each 8 squares up), so
            // 240 calls race and 40 entries may remain. Testing for a duplicate and appending must
            // therefore be one step under a lock.
            for (uint8_t sq = 8; sq < 48; ++sq) p.AddSolution(TChessMove{sq, uint8_t(sq + 8), 0, 0});
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(p.m_foundSolutions.m_moves.size(), 40u);
}

TEST(ChessProblemSolutions, SolutionSlotPool) {
    std::vector<std::unique_ptr<TChessProblem>> problems;
    for (int i = 0; i < 5; ++i) problems.push_back(std::make_unique<TChessProblem>());
    // The pool is shared by the process, so a slot left taken by an earlier test would make the
    // counts below wrong. The assertion stops the test here in that case.
    const uint64_t before = SolutionSlotsInUse();
    ASSERT_EQ(before, 0u);
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(AcquireSolutionSlot(*problems[i]));
    // Four slots are all there are. The fifth problem gets false and keeps a null slot pointer, so
    // callers have to cope with a problem without a slot.
    EXPECT_FALSE(AcquireSolutionSlot(*problems[4]));
    EXPECT_EQ(problems[4]->m_pSolutionSlot, nullptr);

    TChessProblem& p = *problems[0];
    p.AddSolution(Mv("e2", "e4"));
    p.AddSolution(Mv("e7", "e8", PK_QUEEN));
    p.AddSolution(Mv("e2", "e4"));
    // Three calls but two distinct moves: AddSolution also fills the slot, and the repeated e2-e4
    // is not counted again.
    EXPECT_EQ(p.m_pSolutionSlot->m_nCount, 2);
    // The 0x80 bit on the promotion figure is ignored when moves are matched, while another figure
    // makes another move.
    EXPECT_TRUE(IsMoveListed(*p.m_pSolutionSlot, Mv("e7", "e8", PK_QUEEN | 0x80)));
    EXPECT_FALSE(IsMoveListed(*p.m_pSolutionSlot, Mv("e7", "e8", PK_ROOK)));

    // Remembered before the release clears the problem's pointer. The slot itself stays valid,
    // because it belongs to the pool.
    TSolutionSlot* slot = p.m_pSolutionSlot;
    ReleaseSolutionSlot(p);
    EXPECT_EQ(p.m_pSolutionSlot, nullptr);
    ASSERT_TRUE(AcquireSolutionSlot(*problems[4]));
    // The other three slots are still held, so the fifth problem can only receive the one just
    // released.
    EXPECT_EQ(problems[4]->m_pSolutionSlot, slot);
    EXPECT_EQ(slot->m_nCount, 0); // a taken slot starts empty
    EXPECT_FALSE(IsMoveListed(*slot, Mv("e2", "e4")));
    // Starts at 1 because problem 0 gave its slot back above. Problems 1 to 4 hold the four slots
    // now.
    for (int i = 1; i < 5; ++i) ReleaseSolutionSlot(*problems[i]);
    EXPECT_EQ(SolutionSlotsInUse(), 0u);
}

TEST(ChessProblemRefutations, FlagBitsStayBesideTheirEntries) {
    TChessProblem p;
    const TChessMove a = Mv("a7", "a6"), b = Mv("b7", "b6"), c = Mv("c7", "c6");
    p.m_refutations = {a, b};
    p.m_refutationFlags = {false}; // shorter than the list
    // b is already listed, so no entry is added, and its flag is dropped rather than the bits
    // being extended.
    p.AddRefutation(b, true);       // index 1 lies beyond the bits: no change
    EXPECT_EQ(p.m_refutationFlags, std::vector<bool>({false}));
    // An entry without a bit counts as not flagged and is not removed.
    EXPECT_FALSE(p.RemoveFlaggedRefutation(b));

    // c is new: the bits first grow from {false} to {false, false} to match a and b, then c's own
    // true is appended. Without that step c's flag would land on b.
    p.AddRefutation(c, true); // the bits are brought to the list first
    EXPECT_TRUE(SameMoves(p.m_refutations, {a, b, c}));
    EXPECT_EQ(p.m_refutationFlags, std::vector<bool>({false, false, true}));
    // a is listed, so only its bit at index 0 changes.
    p.AddRefutation(a, true);
    EXPECT_EQ(p.m_refutationFlags, std::vector<bool>({true, false, true}));

    const TChessMove d = Mv("d7", "d6");
    // The new front entry brings an unflagged bit of its own and moves the others up: {true,
    // false, true} becomes {false, true, false, true}. Bits that stayed put would flag the wrong
    // moves.
    p.AddRefutationAtFront(d);
    p.AddRefutationAtFront(b); // listed already
    ASSERT_EQ(p.m_refutations.size(), 4u);
    EXPECT_TRUE(IsSameMove(p.m_refutations[0], d));
    EXPECT_EQ(p.m_refutationFlags, std::vector<bool>({false, true, false, true}));
    EXPECT_FALSE(p.RemoveFlaggedRefutation(d));
    // Removal takes entry and bit out together. After c (index 3) and a (index 1) are gone the
    // list is d, b, which puts b at index 1.
    EXPECT_TRUE(p.RemoveFlaggedRefutation(c));
    EXPECT_TRUE(p.RemoveFlaggedRefutation(a));
    ASSERT_EQ(p.m_refutations.size(), 2u);
    EXPECT_TRUE(IsSameMove(p.m_refutations[1], b));
}

TEST(ChessProblemThreads, SetThreadCountBuildsTheFittingStartPosition) {
    TChessProblem p;
    p.m_shPlies = 7;
    p.m_pStartPosition->m_aSquares[Sq("e1")] = WK;
    p.m_pStartPosition->m_aSquares[Sq("e8")] = BK;
    p.m_nSolveMode = 1;

    // With the top bit clear the value is a real THREADS setting and beats the argument 9.
    p.m_nThreads = 1;
    p.SetThreadCount(9); // the file's THREADS wins
    EXPECT_FALSE(IsThreaded(p));
    EXPECT_EQ(p.m_nThreadCount, 1);
    EXPECT_EQ(p.m_nThreadSlots, 1);
    EXPECT_EQ(p.m_nSolveMode, 1);

    p.m_nThreads = 200; // top bit set: not set
    TChessboard* before = p.m_pStartPosition;
    // Points into the board stack of the context that the next call replaces. The pointer must be
    // cleared with it, or it would dangle.
    p.m_pKeyMovePosition = &before->m_pContext->m_aBoardStack[6];
    p.SetThreadCount(3);
    ASSERT_TRUE(IsThreaded(p));
    EXPECT_EQ(static_cast<TThreadedPosition*>(p.m_pStartPosition)->m_shThreadCount, 3);
    EXPECT_EQ(p.m_nThreadCount, 3);
    EXPECT_EQ(p.m_nThreadSlots, 3);
    // The threaded bit is added to the mode and the rest of the mode is kept.
    EXPECT_EQ(p.m_nSolveMode, 1 | SM_THREADED);
    EXPECT_EQ(p.m_pCurrentPosition, p.m_pStartPosition);
    EXPECT_EQ(p.m_pStartPosition->m_pProblem, &p);
    EXPECT_EQ(p.m_pStartPosition->m_shPliesLeft, 7);
    EXPECT_EQ(p.m_pStartPosition->m_shPliesAtRoot, 7);
    EXPECT_EQ(p.m_pStartPosition->m_aSquares[Sq("e1")], WK);
    EXPECT_EQ(p.m_pStartPosition->m_aSquares[Sq("e8")], BK);
    ASSERT_NE(p.m_pStartPosition->m_pContext, nullptr);
    EXPECT_EQ(p.m_pStartPosition->m_pContext->m_pRootBoard, p.m_pStartPosition);
    EXPECT_EQ(p.m_pKeyMovePosition, nullptr); // it pointed into the freed stack

    TChessboard* threaded = p.m_pStartPosition;
    p.SetThreadCount(3); // fits: nothing happens
    // The same address shows that the position was not rebuilt, so pointers into it survive a call
    // that asks for the present count.
    EXPECT_EQ(p.m_pStartPosition, threaded);
    // Changes the count on the position itself, past the problem: the position remembers 3 as the
    // previous count, while the problem's m_nThreadCount stays 3.
    static_cast<TThreadedPosition*>(p.m_pStartPosition)->ChangeThreadCount(5);
    EXPECT_EQ(p.GetPreviousThreadCount(), 3u);
    // The level runners narrow the deeper levels to it, while more than one thread solves.
    EXPECT_EQ(p.GetDeeperLevelThreadCount(), 3u);
    p.m_nThreadCount = 1;
    EXPECT_EQ(p.GetDeeperLevelThreadCount(), 0u);
    p.m_nThreadCount = 3;

    p.SetThreadCount(0); // the physical cores
    // A count of 0 is replaced by the core count, limited to 255. A single core gives a plain
    // position, so the check below compares with cores > 1 instead of expecting threads.
    const uint32_t cores = std::min<uint32_t>(GetProcessorCount(false, true), 255);
    EXPECT_EQ(p.m_nThreadCount, cores);
    EXPECT_EQ(IsThreaded(p), cores > 1);
}

TEST(ChessProblemThreads, ConstructionDefaults) {
    TChessProblem p;
    const uint32_t cores = GetProcessorCount(false, true);
    EXPECT_EQ(IsThreaded(p), cores > 1);
    EXPECT_EQ(p.m_nSolveMode, cores > 1 ? 5 : 1);
    TChessboard& s = *p.m_pStartPosition;
    EXPECT_EQ(s.m_pProblem, &p);
    // A fresh board has 5 plies left although the problem itself counts 3. The two are brought
    // together later, for instance by AddSearchPlies.
    EXPECT_EQ(s.m_shPliesLeft, 5);
    EXPECT_EQ(s.m_shPliesAtRoot, 5);
    EXPECT_EQ(s.m_shStateFlags, 4);
    EXPECT_EQ(s.m_nRootKind, 1);
    EXPECT_EQ(s.m_nBlackKingRank, -1);
    EXPECT_EQ(s.m_aWatchedFigures[0], 255);
    ASSERT_NE(s.m_pContext, nullptr);
    EXPECT_EQ(s.m_pContext->m_pStartBoard, &s);
    EXPECT_EQ(p.m_pCurrentPosition, &s);
    EXPECT_EQ(p.m_shPlies, 3);
    EXPECT_EQ(p.m_shSearchPlies, 3);
    // 255 has its top bit set, so it stands for no THREADS value and leaves SetThreadCount free to
    // use its argument.
    EXPECT_EQ(p.m_nThreads, 255);
    EXPECT_EQ(p.m_shSchedulerLevels, -1);
    EXPECT_EQ(p.m_nGlobRegMB, -1);
    EXPECT_EQ(p.m_bPassIdle, 1);
    EXPECT_EQ(p.m_bSafeMode, QuickMode.load() ? 0 : 1);
    EXPECT_EQ(p.m_tempRegister.m_pProblem, &p);
    ASSERT_TRUE(p.m_pZugzwangMoves);
    EXPECT_FALSE(p.IsZugzwangMoveListed(Mv("e2", "e4")));
    EXPECT_FALSE(p.HasZugzwangPassListed());
    EXPECT_EQ(p.GetPreviousThreadCount(), 0u);
    // The position core's names share the problem's bytes.
    p.m_bSeaSnakeRelaxed = 1;
    // The write above went to the same byte under another name, so this holds even in quick mode,
    // where the byte started as 0.
    EXPECT_EQ(p.m_bSafeMode, 1);
    EXPECT_EQ(p.m_shKeyDiagonal, 0xFFFF);
    EXPECT_EQ(p.m_shHeuristicParamWord, -1);
    p.m_aRelaxationStepTimes[2] = 0x0102030405060708ull;
    uint64_t tick;
    // The 64-bit step time at index 2 occupies the bytes of state row 2. Copying them back in
    // native order makes the check independent of the byte order.
    std::memcpy(&tick, p.m_aRelaxationState[2], 8);
    EXPECT_EQ(tick, 0x0102030405060708ull);
}

TEST(ChessProblemCopy, TakesOverTheFileDataWithAPlainStartPosition) {
    TChessProblem s;
    // Top bit set, so the 4 passed to SetThreadCount is used whatever the machine has.
    s.m_nThreads = 200;
    s.SetThreadCount(4);
    ASSERT_TRUE(IsThreaded(s));
    s.m_nNumber = 77;
    s.m_shPlies = 25;
    s.m_nOptionFlags = OF_STOPONDUAL | OF_NOMIRROR;
    s.m_bStopOn4Sol = 1;
    s.m_pStartPosition->m_aSquares[Sq("a1")] = WK;
    s.m_pStartPosition->m_pContext->m_nThreadId = 9;
    s.m_nSchedulerLevelsInUse = 3;
    s.m_shSchedulerLevels = -1;
    s.m_foundSolutions.m_moves.push_back(Mv("a1", "a2"));
    s.m_nNodeCount = 1000;
    s.m_nProofNodeCount = 12;
    s.m_nProgressDone = 8;
    s.m_bPassIdle = 0;
    s.RequestRunState(RS_PAUSE, 2);
    s.m_pLogFile = nullptr;
    s.m_pKeyMovePosition = s.m_pStartPosition;
    // A move from b1 to b1 goes nowhere and so counts as a pass, which HasZugzwangPassListed finds
    // in the copy.
    s.m_pZugzwangMoves->emplace(Mv("b1", "b1"), TZugzwangMoveEntry{});
    s.m_aRelaxationState[3][1] = 5;
    s.m_shKeyDiagonal = 0x0912;
    s.m_seaSnakeStoredMoves.insert(Mv("c1", "c2"));

    TChessProblem c(s);
    EXPECT_FALSE(IsThreaded(c));
    EXPECT_EQ(c.m_nThreadSlots, 4); // kept, though the position is plain
    EXPECT_EQ(c.GetPreviousThreadCount(), 0u);
    EXPECT_EQ(c.m_nNumber, 77u);
    EXPECT_EQ(c.m_shPlies, 25);
    EXPECT_EQ(c.m_nOptionFlags, s.m_nOptionFlags);
    EXPECT_EQ(c.m_bStopOn4Sol, 1);
    // The source's own setting is -1 with 3 levels in use, and the copy receives the 3 as its
    // setting.
    EXPECT_EQ(c.m_shSchedulerLevels, 3);
    EXPECT_EQ(c.m_foundSolutions.m_moves.size(), 1u);
    // The node counters start again from 0 in the copy, while the progress steps already done are
    // carried over.
    EXPECT_EQ(c.m_nNodeCount, 0u);
    EXPECT_EQ(c.m_nProofNodeCount, 0u);
    EXPECT_EQ(c.m_nProgressDone, 8u);
    EXPECT_EQ(c.m_bPassIdle, 1);
    // State and target are copied, but the lock starts released: a lock copied while held would
    // have no thread to release it.
    EXPECT_EQ(c.m_nRunState, RS_PAUSE);
    EXPECT_EQ(c.m_nStopTargetId, 2);
    EXPECT_EQ(c.m_bRunStateLock, 0);
    // The source's pointer leads to its own position and would dangle in the copy once the source
    // is gone.
    EXPECT_EQ(c.m_pKeyMovePosition, nullptr);
    EXPECT_TRUE(c.HasZugzwangPassListed());
    EXPECT_EQ(c.m_aRelaxationState[3][1], 5);
    EXPECT_EQ(c.m_shKeyDiagonal, 0x0912);
    EXPECT_TRUE(c.m_seaSnakeStoredMoves.empty());
    EXPECT_EQ(c.m_pfnResultCallback, nullptr);
    EXPECT_EQ(c.m_tempRegister.m_pProblem, &c);
    // The copy's register is sized from its 25 plies and the current limit, so the expected count
    // is computed instead of written as a number.
    EXPECT_EQ(c.m_tempRegister.GetBucketCount(),
              TemporaryRegisterBucketCount(25, TempRegisterLimitMiB.load()));

    TChessboard* start = c.m_pStartPosition;
    EXPECT_NE(start, s.m_pStartPosition);
    EXPECT_EQ(start->m_pProblem, &c);
    EXPECT_EQ(start->m_pParent, nullptr);
    EXPECT_EQ(start->m_aSquares[Sq("a1")], WK);
    EXPECT_EQ(c.m_pCurrentPosition, start);
    ASSERT_NE(start->m_pContext, nullptr);
    EXPECT_NE(start->m_pContext, s.m_pStartPosition->m_pContext);
    EXPECT_EQ(start->m_pContext->m_nThreadId, 9);
    EXPECT_EQ(start->m_pContext->m_pRootBoard, start);
    // Each stack board carries a context pointer of its own, and a plain memory copy would leave
    // them at the source's context. Board 100 serves as a sample.
    EXPECT_EQ(start->m_pContext->m_aBoardStack[100].m_pContext, start->m_pContext);

    // The copy's own run state: stopping it leaves the source running.
    c.RequestStop();
    EXPECT_EQ(s.m_nRunState, RS_PAUSE);
}

TEST(ChessProblemCopy, RegisterBucketCounts) {
    // With ample memory the plies decide: 13 plies give 16384 buckets, 15 give 524288.
    EXPECT_EQ(TemporaryRegisterBucketCount(13, 100000), 0x4000u);
    EXPECT_EQ(TemporaryRegisterBucketCount(15, 100000), 0x80000u);
    // At 23 plies the limit decides, and it has to exceed 8192: exactly 8192 stays at 524288
    // buckets, 8193 gives 4194304.
    EXPECT_EQ(TemporaryRegisterBucketCount(23, 8192), 0x80000u);
    EXPECT_EQ(TemporaryRegisterBucketCount(23, 8193), 0x400000u);
}

TEST(ChessProblemProgress, PercentOfRootMovesTimesRounds) {
    TChessProblem p;
    // The factors are still 0 here, so their product cannot serve as a divisor and the percentage
    // stays 0.
    p.IncrementProgress(); // before the factors are set: counted, no percentage
    EXPECT_EQ(p.m_fProgressPercent, 0.0f);
    p.m_nProgressDone = 0;
    p.m_nRootMoveCount = 40;
    p.m_nProgressRounds = 2;
    for (int i = 0; i < 10; ++i) p.IncrementProgress();
    // 40 root moves x 2 rounds make 80 steps, and 10 of 80 are 12.5 percent.
    EXPECT_FLOAT_EQ(p.m_fProgressPercent.load(), 12.5f);

    // During a defence analysis steps are not counted at all, so the count stays at 10.
    p.m_bDefenceAnalysis = 1;
    p.IncrementProgress();
    EXPECT_EQ(p.m_nProgressDone, 10u);
    p.m_bDefenceAnalysis = 0;
    // A mate search from a reached position counts no steps, whatever the
    // board mate search's skip flag; either reached-position flag alone does
    // not stop the count, nor does the skip flag.
    const struct {
        // One combination of the three flags and how much a single call adds. Only the rows with
        // both reached and search set expect 0.
        uint8_t reached, search, skip;
        uint64_t counted;
    } flags[] = {{1, 1, 1, 0}, {1, 1, 0, 0}, {1, 0, 1, 1}, {1, 0, 0, 1}, {0, 1, 1, 1}, {0, 0, 1, 1}};
    for (const auto& f : flags) {
        p.m_nProgressDone = 10;
        p.m_bReachedPosition = f.reached;
        p.m_bReachedPositionSearch = f.search;
        p.m_bSkipProgress = f.skip;
        p.IncrementProgress();
        EXPECT_EQ(p.m_nProgressDone, 10u + f.counted)
            << int(f.reached) << int(f.search) << int(f.skip);
    }
    p.m_bReachedPosition = p.m_bReachedPositionSearch = 0;
    p.m_bSkipProgress = 0;
    // Steps beyond root moves x rounds (a re-run root move) show the whole,
    // never more than 100 percent.
    p.m_nProgressDone = 80;
    p.IncrementProgress();
    EXPECT_EQ(p.m_nProgressDone, 81u);
    // 81 of 80 steps would be 101.25 percent. The count goes on, only the displayed value is
    // capped.
    EXPECT_FLOAT_EQ(p.m_fProgressPercent.load(), 100.0f);
    p.m_nProgressDone = 10;

    p.AddTriedHeuristicCombination(1, 2);
    p.AddTriedHeuristicCombination(1, 2);
    p.AddTriedHeuristicCombination(1, 3);
    // Each new pair adds a round: 2 at first, 3 after (1, 2), unchanged by its repetition, 4 after
    // (1, 3).
    EXPECT_EQ(p.m_nProgressRounds, 4u);
}

TEST(ChessProblemBookkeeping, SearchPliesAndMoveCount) {
    TChessProblem p;
    // The argument counts moves, not plies: 3 + 2 x 2 = 7. Problem and start board must change
    // together, as the four checks show.
    p.AddSearchPlies(2);
    EXPECT_EQ(p.m_shPlies, 7);
    EXPECT_EQ(p.m_shSearchPlies, 7);
    EXPECT_EQ(p.m_pStartPosition->m_shPliesLeft, 7);
    EXPECT_EQ(p.m_pStartPosition->m_shPliesAtRoot, 7);
    p.AddSearchPlies(-100);
    // The lower limit is 1 ply, so the count remains odd and positive however much is taken away.
    EXPECT_EQ(p.m_shPlies, 1);
    p.AddSearchPlies(1000);
    // 1 + 2 x 1000 = 2001 is cut to 599 plies, which is 2 x 300 - 1, a mate in 300.
    EXPECT_EQ(p.m_shPlies, 599);
    p.SetMoveCount(4);
    // n moves are 2n - 1 plies, since the solution ends with White's move: 4 moves give 7.
    EXPECT_EQ(p.m_shPlies, 7);
    EXPECT_EQ(p.m_shSearchPlies, 7);
    p.SetMoveCount(70000);
    EXPECT_EQ(p.m_shPlies, 599);
}

TEST(ChessProblemBookkeeping, KeptHeuristicSettingsPreferTheStartPosition) {
    TChessProblem p;
    // The boards differ by the square of one king, which is enough to tell later whose settings
    // were kept.
    TChessboard a{}, b{};
    a.m_aSquares[0] = WK;
    a.m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
    b.m_aSquares[1] = WK;
    b.m_nSpecialHeuristics = 0;
    TChessboard& target = *p.m_pStartPosition;
    // Nothing has been saved yet, so there is nothing to apply.
    EXPECT_FALSE(p.ApplyKeptHeuristicSettings(target));

    p.m_bReachedPosition = 1;
    p.SaveHeuristicSettings(b); // source 255, below 1 as a signed byte
    EXPECT_EQ(p.m_keptHeuristicSettings.m_nSource, 255);
    p.m_bReachedPosition = 0;
    p.SaveHeuristicSettings(a); // source 1 replaces it
    // 255 read as a signed byte is -1. The start position's source 1 is higher and takes the place
    // of the first record.
    EXPECT_EQ(p.m_keptHeuristicSettings.m_nSource, 1);
    p.m_bReachedPosition = 1;
    p.SaveHeuristicSettings(b); // a lower source never replaces
    EXPECT_EQ(p.m_keptHeuristicSettings.m_aSquares[0], WK);

    // Taken on another start position: refused, and not reported as applied.
    EXPECT_FALSE(p.ApplyKeptHeuristicSettings(target));
    EXPECT_EQ(target.m_nSpecialHeuristics, 0u);
    // The kept settings carry the 64 squares they were taken on, and they are applied only when
    // the target holds the same ones.
    std::memcpy(target.m_aSquares, a.m_aSquares, 64);
    ASSERT_TRUE(p.ApplyKeptHeuristicSettings(target));
    EXPECT_EQ(target.m_nSpecialHeuristics, SH_KEEPKINGONTHEEDGE);
}

TEST(ChessProblemPreparation, SolveModeAndThreads) {
    TChessProblem p;
    p.m_nOptionFlags = OF_ALLSOLUTIONS;
    p.m_nSolveModeRequest = 1;
    p.m_nThreads = 1;
    p.m_pStartPosition->m_pContext->m_bBlockedFiguresAnalysed = 1;
    p.m_seaSnakeMoves.insert(Mv("a1", "a2"));
    p.m_seaSnakeStoredMoves.insert(Mv("a1", "a2"));
    TChessboard* start = p.PrepareForSolving(0);
    EXPECT_EQ(start, p.m_pStartPosition);
    // OF_ALLSOLUTIONS overrides the requested mode 1 and gives 2.
    EXPECT_EQ(p.m_nSolveMode, 2);
    EXPECT_FALSE(IsThreaded(p));
    // The context can outlive one solve, so its mark of a finished analysis has to be cleared, or
    // the next solve would trust old results.
    EXPECT_EQ(start->m_pContext->m_bBlockedFiguresAnalysed, 0);
    // Only the current list is emptied. The stored moves are kept across the preparation.
    EXPECT_TRUE(p.m_seaSnakeMoves.empty());
    EXPECT_FALSE(p.m_seaSnakeStoredMoves.empty());

    // A kept mode survives one preparation.
    p.m_nSolveMode = 6 | SM_KEEP_ONCE;
    p.PrepareForSolving(0);
    // Mode 6 is used as it stands although the options alone would give 2, and the SM_KEEP_ONCE
    // bit is taken off so that the next preparation works the mode out afresh.
    EXPECT_EQ(p.m_nSolveMode, 6);

    // Pass settings: threads from the thread value, levels from the settings.
    TSolveSettings settings;
    settings.m_nThreadValue = 6;
    settings.m_nMultithreadingLevels = 2;
    settings.m_nSchedulerLevels = 0;
    p.m_pSolveSettings = &settings;
    // Back to no THREADS value. The 1 set earlier would override the pass settings.
    p.m_nThreads = 255;
    p.m_nSolveModeRequest = 5;
    p.PrepareForSolving(0);
    // The thread value is not the thread count itself: 6 gives 3 threads here.
    EXPECT_EQ(p.m_nThreadCount, 3);
    EXPECT_TRUE(IsThreaded(p));
    EXPECT_EQ(p.m_nSolveMode, 6 | SM_THREADED);
    EXPECT_EQ(p.m_nMultithreadingLevels, 2);
    EXPECT_EQ(p.m_nSchedulerLevelsInUse, 0);
    EXPECT_EQ(p.m_bCustomScheduler, 0);
    // settings was declared after p and is destroyed before it, so the pointer is cleared to keep
    // p from holding a dead address in its destructor.
    p.m_pSolveSettings = nullptr;
}

TEST(WorkerPosition, CopySharesNothingWithItsSource) {
    testing_support::TestPosition tp("4k3/8/8/8/8/8/4P3/4K3", 5);
    TWorkerPosition holder;
    // The holder is filled with leftovers first, to show that CreateWorkerPosition resets the move
    // list, its unique mark and the counter.
    holder.m_moves.m_moves.push_back(Mv("a1", "a2"));
    holder.m_moves.m_bUnique = 1;
    holder.m_nCounter = 5;
    CreateWorkerPosition(holder, *tp);
    ASSERT_TRUE(holder.m_pBoard);
    EXPECT_TRUE(holder.m_moves.m_moves.empty());
    EXPECT_EQ(holder.m_moves.m_bUnique, 0);
    EXPECT_EQ(holder.m_nCounter, 0u);
    TChessboard& w = *holder.m_pBoard;
    ASSERT_NE(w.m_pContext, tp->m_pContext);
    EXPECT_EQ(w.m_pContext->m_pRootBoard, &w);

    // Child boards live in the stack slot indexed by the plies left, here 5. The check on the
    // source looks at the same slot.
    TChessboard* child = &w.m_pContext->m_aBoardStack[w.m_shPliesLeft];
    *child = w;
    // Must follow the copy, which overwrites the whole board including its parent pointer.
    child->m_pParent = &w;
    TChessMove move = Mv("e2", "e4");
    ASSERT_TRUE(child->MakeWhiteMove(move));
    // Had the two shared a context, the moved pawn would show up in the source's slot 5.
    EXPECT_EQ(tp.m_pContext->m_aBoardStack[5].m_aSquares[Sq("e4")], 0);
    EXPECT_EQ(tp->m_aSquares[Sq("e2")], WP);
    EXPECT_EQ(tp->m_aSquares[Sq("e4")], 0);

    // The board behind w and child is freed here, so neither may be used any more. Only the holder
    // leads to the new copy.
    CreateWorkerPosition(holder, *tp); // refilled: the first copy is freed
    EXPECT_EQ(holder.m_pBoard->m_aSquares[Sq("e2")], WP);
}

TEST(WorkerPosition, SplitBitsIntoSet) {
    // Filled beforehand to show that old elements are dropped, even when there are no bits to add.
    std::set<uint32_t> bits{7, 9};
    SplitBitsIntoSet(0, bits);
    EXPECT_TRUE(bits.empty());
    SplitBitsIntoSet(0x80000001u, bits);
    // The elements are the bit values, not their positions: the top bit appears as 0x80000000 and
    // not as 31.
    EXPECT_EQ(bits, (std::set<uint32_t>{1u, 0x80000000u}));
    SplitBitsIntoSet(0xFFFFFFFFu, bits);
    EXPECT_EQ(bits.size(), 32u);
}

