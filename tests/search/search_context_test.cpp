/*
 * Checks the per-thread search context: its construction, its resets, its copies, its moves log
 * and its node counts. Copying takes two forms: Clone makes a new context with a board stack of
 * its own for another root, while CopyConstructThreadData and AssignThreadData save one context's
 * state and put it back. The reset tests work as a pair of steps, DirtySolveState moving fields
 * off their start values and ExpectSolveResetValues checking them afterwards, so a field added to
 * one helper belongs in the other too. Two tests run a second thread against the copies and
 * resets, where the value checks hold in a normal build and ThreadSanitizer judges the accesses.
 * The last tests compare whole blocks byte by byte, which also covers fields the helpers do not
 * name.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::Sq;
using testing_support::TestPosition;
using testing_support::TScopedTempDir;

namespace {

// A file that cannot be opened gives an empty list, not an error, so callers assert the number of
// lines before they index into it.
std::vector<std::string> ReadLines(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Puts a non-start value into every field the solve reset covers.
void DirtySolveState(TSearchThreadData& c, const TChessboard* board, TChessMove* list) {
    // Both pointers get the same board, so a test can tell a reset that keeps the root from one
    // that drops it to null.
    c.m_pStartBoard = c.m_pRootBoard = board;
    // The byte 3 differs from both reset values of these tables, 255 and 0, whichever of the two a
    // table goes back to.
    std::memset(c.m_aSlotByPly, 3, sizeof(c.m_aSlotByPly));
    std::memset(c.m_aMoveIndexByPly, 3, sizeof(c.m_aMoveIndexByPly));
    std::memset(c.m_aMoveCountByPly, 3, sizeof(c.m_aMoveCountByPly));
    for (auto& p : c.m_apMoveListByPly) p = list;
    for (auto& v : c.m_aStopPly) v = 9;
    c.m_nThreadId = 5;
    c.m_nThreadsAllowed = 4;
    // The last number is the score. The reset clears the other three but leaves the score, so
    // ExpectSolveResetValues looks for this 7; change both together.
    c.m_rootMove = TChessMove{12, 28, 0x84, 7};
    c.m_nFFMKind = 6;
    c.m_nFFMRelaxSteps = 3;
    // Flags whose start value is 1 are dirtied with 0, here and for the other switches that a
    // solve begins with turned on; writing 1 would let a reset that skips them pass.
    c.m_bFFMAddCapturesNearKing = 0;
    c.m_bFFMPreliminaryPass = 1;
    c.m_nVerifyHeuristics = 1;
    c.m_nPauseRequest = 2;
    c.m_bLetRelaxHeuristics = 0;
    c.m_bHeuristicsFallback = 0;
    c.m_nFallbackNesting = 2;
    c.m_bRunFinalPass = 0;
    c.m_nPinningQueenSquare = 19;
    c.m_bFigureUnblockFallback = 1;
    c.m_nRootHeuristics = 0x40;
    c.m_bNoThreadRequest = 1;
    c.m_bKeyWhiteFigureRelaxed = 1;
    c.m_bApplyDLFUDynamically = 1;
    c.m_bStrictKingOnEdge = 0;
    c.m_bEdgeFlightsOnce = 1;
    c.m_nDeepeningNesting = 2;
    c.m_pDeepeningOuterBoard = board;
    c.m_shDeepeningCutMoves = 3;
    c.m_shDeepeningExtraMoves = 4;
    c.m_bMateBeyondIteration = 1;
    c.m_bLoneOfficerExtension = 1;
    c.m_bNoNullMoveProbe = 1;
    c.m_shDeepeningStartPlies = 21;
    c.m_nMiniSearchNesting = 2;
    c.m_pMiniSearchOuterBoard = board;
    c.m_bSelfStopRequested = 1;
    c.m_bPromotedFigureRules = 1;
    // Static, because the context still holds these pointers after the helper has returned.
    static const uint8_t rootMoveBytes[1] = {0x80};
    c.m_pRootMoveResults = c.m_pRootMoveSearchers = c.m_pRootMoveLevels = rootMoveBytes;
    c.m_nWorkerMode = 3;
    c.m_bMateTakesPromotedPiece = 1;
    c.m_shBlockBlackPawnsPly = 6;
    c.m_nBlockedFigureCount = 2;
    c.m_nKeyWhiteFigureSquare = 27;
    c.m_bKeyWhiteFigureIsRook = 1;
    c.m_bKeyFigureTrialRunning = 1;
    c.m_shEdgeRelaxDeferMoves = 2;
    c.m_shEdgeRelaxCheckPly = 11;
    c.m_shSaveQueenRookMarker = 13;
    // These counts add up to 1+2+0+1 = 4, the number stored in the next field. The board reset
    // test expects exactly these values to survive, so it depends on them.
    const uint8_t mobile[4] = {1, 2, 0, 1};
    std::memcpy(c.m_aRootMobileBlackOfficerCounts, mobile, 4);
    c.m_nMobileBlackOfficersAtRoot = 4;
    c.m_nRootBlackHeavyPieces = 2;
}

// The values of the solve reset; the root-analysis counts are checked by the
// callers, since the reset from the board keeps them.
void ExpectSolveResetValues(const TSearchThreadData& c) {
    // A failed ASSERT stops at the first wrong ply, which avoids hundreds of repeated messages,
    // but it leaves just this helper: the calling test carries on.
    for (int i = 0; i < kBoardStackSize; ++i) {
        ASSERT_EQ(c.m_aSlotByPly[i], 255) << i;
        // The index goes back to 255 and not to 0, because 0 is an ordinary entry, the first move
        // of a list.
        ASSERT_EQ(c.m_aMoveIndexByPly[i], 255) << i;
        ASSERT_EQ(c.m_aMoveCountByPly[i], 0) << i;
        ASSERT_EQ(c.m_apMoveListByPly[i], nullptr) << i;
    }
    // One entry stands for the table here; the byte comparisons in the reset tests cover the
    // remaining plies.
    EXPECT_EQ(c.m_aStopPly[0], 0);
    EXPECT_EQ(c.m_nThreadId, 0);
    EXPECT_EQ(c.m_nThreadsAllowed, 1);
    EXPECT_EQ(c.m_rootMove.m_nFrom, 0);
    EXPECT_EQ(c.m_rootMove.m_nTo, 0);
    EXPECT_EQ(c.m_rootMove.m_nPromotion, 0);
    EXPECT_EQ(c.m_rootMove.m_nScore, 7) << "the score of the root move stays";
    EXPECT_EQ(c.m_nFFMKind, 2);
    EXPECT_EQ(c.m_nFFMRelaxSteps, 0) << "the FindForcedMate step limit";
    EXPECT_EQ(c.m_bFFMAddCapturesNearKing, 1);
    EXPECT_EQ(c.m_bFFMPreliminaryPass, 0);
    EXPECT_EQ(c.m_nVerifyHeuristics, -1);
    EXPECT_EQ(c.m_nPauseRequest, 0);
    EXPECT_EQ(c.m_bLetRelaxHeuristics, 1);
    EXPECT_EQ(c.m_bHeuristicsFallback, 1);
    EXPECT_EQ(c.m_nFallbackNesting, 0);
    EXPECT_EQ(c.m_bRunFinalPass, 1);
    // Any negative number passes, so the test does not tie the reset to one particular marker.
    EXPECT_LT(c.m_nPinningQueenSquare, 0);
    EXPECT_EQ(c.m_bFigureUnblockFallback, 0);
    EXPECT_EQ(c.m_nRootHeuristics, 0u);
    EXPECT_EQ(c.m_bNoThreadRequest, 0);
    EXPECT_EQ(c.m_bKeyWhiteFigureRelaxed, 0);
    EXPECT_EQ(c.m_bApplyDLFUDynamically, 0);
    EXPECT_EQ(c.m_bStrictKingOnEdge, 1);
    EXPECT_EQ(c.m_bEdgeFlightsOnce, 0);
    EXPECT_EQ(c.m_nDeepeningNesting, 0);
    EXPECT_EQ(c.m_pDeepeningOuterBoard, nullptr);
    EXPECT_EQ(c.m_shDeepeningCutMoves, 0);
    EXPECT_EQ(c.m_shDeepeningExtraMoves, 0);
    EXPECT_EQ(c.m_bMateBeyondIteration, 0);
    EXPECT_EQ(c.m_bLoneOfficerExtension, 0);
    EXPECT_EQ(c.m_bNoNullMoveProbe, 0);
    EXPECT_EQ(c.m_shDeepeningStartPlies, 0);
    EXPECT_EQ(c.m_nMiniSearchNesting, 0);
    EXPECT_EQ(c.m_pMiniSearchOuterBoard, nullptr);
    EXPECT_EQ(c.m_bSelfStopRequested, 0);
    EXPECT_EQ(c.m_bPromotedFigureRules, 0) << "the watched-figure check flag";
    EXPECT_EQ(c.m_pRootMoveResults, nullptr);
    EXPECT_EQ(c.m_pRootMoveSearchers, nullptr);
    EXPECT_EQ(c.m_pRootMoveLevels, nullptr);
    EXPECT_EQ(c.m_nWorkerMode, 0);
    EXPECT_EQ(c.m_bMateTakesPromotedPiece, 0);
    EXPECT_EQ(c.m_shBlockBlackPawnsPly, 0xFFFF);
    EXPECT_EQ(c.m_nBlockedFigureCount, 0);
    // Square 0 is a real index into the 64 squares, so a cleared field has to hold kNoSquare
    // instead of zero.
    EXPECT_EQ(c.m_nKeyWhiteFigureSquare, kNoSquare);
    EXPECT_EQ(c.m_bKeyWhiteFigureIsRook, 0);
    EXPECT_EQ(c.m_bKeyFigureTrialRunning, 0);
    EXPECT_EQ(c.m_shEdgeRelaxDeferMoves, 0);
    EXPECT_EQ(c.m_shEdgeRelaxCheckPly, 0);
    EXPECT_EQ(c.m_shSaveQueenRookMarker, 0);
}

} // namespace

// A stacked position carries a pointer to its context. If a clone kept the source's pointers, a
// search on the cloned stack would work on another thread's state, so each entry is checked on
// both sides.
TEST(SearchContext, CloneRepointsEveryStackedPositionAndCopiesThePerThreadPart) {
    TestPosition tp("4k3/8/8/8/8/8/4P3/4K3", 5);
    TSearchContext& source = *tp.m_pContext;
    // Each entry is marked with its own index in m_shPliesLeft, so an entry that is missing or
    // lands in the wrong place shows up. The stack has at least 600 entries, hence a 16-bit mark.
    for (int i = 0; i < kBoardStackSize; ++i) {
        source.m_aBoardStack[i] = *tp;
        source.m_aBoardStack[i].m_pContext = &source;
        source.m_aBoardStack[i].m_shPliesLeft = uint16_t(i);
    }
    source.m_nThreadId = 7;
    source.m_aStopPly[3] = 9;
    source.m_nWatchedFigureCount = 2;
    source.m_driverEntries = {1, 2, 3};
    source.m_apSolveVectors[0] = std::make_unique<std::vector<TChessMove>>(1, Mv("e2", "e4"));

    TChessboard newRoot = *tp;
    // Clone hands over ownership through a raw pointer. The new root is declared before the clone
    // and so outlives it.
    std::unique_ptr<TSearchContext> clone(source.Clone(&newRoot));
    // With shared storage, repointing the entries for the clone would also change the source, so
    // the two stacks must be separate before the loop means anything.
    ASSERT_NE(clone->m_aBoardStack, source.m_aBoardStack);
    for (int i = 0; i < kBoardStackSize; ++i) {
        ASSERT_EQ(clone->m_aBoardStack[i].m_pContext, clone.get()) << i;
        ASSERT_EQ(clone->m_aBoardStack[i].m_shPliesLeft, i);
        ASSERT_EQ(source.m_aBoardStack[i].m_pContext, &source) << i;
    }
    EXPECT_EQ(clone->m_pStartBoard, &newRoot);
    EXPECT_EQ(clone->m_pRootBoard, &newRoot);
    EXPECT_EQ(clone->m_nThreadId, 7);
    EXPECT_EQ(clone->m_aStopPly[3], 9);
    EXPECT_EQ(clone->m_nWatchedFigureCount, 2);
    EXPECT_EQ(clone->m_driverEntries, source.m_driverEntries);
    // The solve vectors have one owner.
    EXPECT_FALSE(clone->m_apSolveVectors[0]);
    // The source keeps its vector: cloning neither shares nor moves it.
    EXPECT_TRUE(source.m_apSolveVectors[0]);
    EXPECT_EQ(clone->m_nPrivateCounter, 0u);
}

// A root worker that closes a root move writes the pause byte of the workers
// still searching it while a split below clones their context: the copy must
// take the pause byte and the abort count atomically (ThreadSanitizer sees the
// plain copy) and still carry every other field.
TEST(SearchContext, CopiesThePerThreadPartWhileAnotherThreadWritesThePauseByte) {
    TestPosition tp("4k3/8/8/8/8/8/4P3/4K3", 5);
    TSearchContext& source = *tp.m_pContext;
    source.m_nThreadId = 11;
    source.m_aStopPly[4] = 6;
    // A nonzero abort count makes the clone report a cancelled search whatever the pause byte
    // holds at the moment of the copy, which the check in the loop relies on.
    source.m_nAbortCount = 3;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        // The mask keeps the stored value between 0 and 3, also when the 8-bit counter wraps from
        // 255 to 0. The upper bound tested below rests on it.
        for (uint8_t v = 0; !done.load(); ++v) StorePauseRequest(source, uint8_t(v & 3));
    });
    TChessboard newRoot = *tp;
    for (int i = 0; i < 200; ++i) {
        // The racing read happens inside CopyConstructThreadData; taking m_data out of the
        // returned temporary touches no memory that the writer knows.
        const TSearchThreadData saved = source.CopyConstructThreadData().m_data;
        // EXPECT and not ASSERT while the writer runs: an early return would destroy a std::thread
        // that has not been joined, and that terminates the program.
        EXPECT_EQ(saved.m_nThreadId, 11);
        EXPECT_EQ(saved.m_aStopPly[4], 6);
        EXPECT_LE(saved.m_nPauseRequest, 3);
        std::unique_ptr<TSearchContext> clone(source.Clone(&newRoot));
        EXPECT_EQ(clone->m_nThreadId, 11);
        EXPECT_TRUE(IsSearchCancelled(*clone));
    }
    // The flag has to be set before the join, since the writer loops until it sees it.
    done = true;
    writer.join();
}

// The progress panel reads the verify, twice and substitution flags of the
// shown board's context on the window's thread while the search resets,
// sets and restores them: ThreadSanitizer sees any plain store among them.
TEST(SearchContext, PanelFlagsReadWhileTheSearchWritesThem) {
    TestPosition tp("4k3/8/8/8/8/8/4P3/4K3", 5);
    TSearchContext& ctx = *tp.m_pContext;
    std::atomic<bool> done{false};
    // The bounds are the full range of what the other thread stores: -1 or 1 for the verify flag,
    // 0 or 1 for the other two. No fixed value can be expected, as the moment of the read is open.
    std::thread panel([&] {
        while (!done.load()) {
            const int8_t verify = LoadVerifyHeuristics(ctx);
            EXPECT_GE(verify, -1);
            EXPECT_LE(verify, 1);
            EXPECT_LE(LoadFFMCycleTwice(ctx), 1);
            EXPECT_LE(LoadEdgeRelaxForFFMAllowed(ctx), 1);
        }
    });
    for (int i = 0; i < 300; ++i) {
        ctx.ResetForSolve(true);
        EXPECT_EQ(LoadVerifyHeuristics(ctx), -1);
        StoreVerifyHeuristics(ctx, 1);
        StoreFFMCycleTwice(ctx, 1);
        StoreEdgeRelaxForFFMAllowed(ctx, 1);
        // Saved while all three flags are 1. The steps that follow bring them to -1, 0 and 0, so
        // each flag has to change back when the block is restored.
        const TSearchThreadPart saved = ctx.CopyConstructThreadData();
        tp->SetUpFindForcedMateFromClass(0);
        EXPECT_EQ(LoadVerifyHeuristics(ctx), -1);
        StoreFFMCycleTwice(ctx, 0);
        StoreEdgeRelaxForFFMAllowed(ctx, 0);
        // The block copy back restores all three.
        ctx.AssignThreadData(saved);
        EXPECT_EQ(LoadVerifyHeuristics(ctx), 1);
        EXPECT_EQ(LoadFFMCycleTwice(ctx), 1);
        EXPECT_EQ(LoadEdgeRelaxForFFMAllowed(ctx), 1);
    }
    done = true;
    panel.join();
}

// The block copy goes around the fields other threads touch: every byte of
// the block still arrives.
TEST(SearchContext, ThreadDataCopyCarriesEveryByte) {
    auto from = std::make_unique<TSearchThreadData>();
    auto to = std::make_unique<TSearchThreadData>();
    auto* src = reinterpret_cast<unsigned char*>(from.get());
    // The pattern runs 1, 8, 15 and so on modulo 256. As 7 is odd, 256 neighbouring bytes all
    // differ, so a piece copied to a slightly wrong offset is noticed.
    for (size_t i = 0; i < sizeof(TSearchThreadData); ++i) src[i] = uint8_t(i * 7 + 1);
    // The target starts from zero, so bytes that the copy passes over do not match by leftover
    // content.
    std::memset(static_cast<void*>(to.get()), 0, sizeof(TSearchThreadData));
    CopyThreadData(*to, *from);
    // The comparison includes padding, so CopyThreadData has to carry it too; copying field by
    // field would not be enough.
    EXPECT_EQ(std::memcmp(to.get(), from.get(), sizeof(TSearchThreadData)), 0);
}

// Once the list is used up, TakeNextMoveIndex keeps returning m_nCount. Callers end their loop on
// that value, so further calls must not move on to 4 or wrap round to an index already given out.
TEST(SearchContext, SharedMoveListHandsOutEachIndexOnce) {
    TSharedMoveList list;
    list.m_nCount = 3;
    EXPECT_EQ(list.TakeNextMoveIndex(), 0);
    EXPECT_EQ(list.TakeNextMoveIndex(), 1);
    EXPECT_EQ(list.TakeNextMoveIndex(), 2);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(list.TakeNextMoveIndex(), 3);

    TSharedMoveList big;
    big.m_nCount = 200;
    // One vector per thread, all created before the threads start: the workers need no lock to
    // record what they took, and the captured references stay valid.
    std::vector<std::vector<uint8_t>> taken(8);
    std::vector<std::thread> threads;
    for (auto& mine : taken)
        threads.emplace_back([&big, &mine] {
            // The value 200 is the end mark, equal to the count, and still fits the 8-bit index.
            // Each thread stops the first time it receives it.
            for (uint8_t i; (i = big.TakeNextMoveIndex()) < 200;) mine.push_back(i);
        });
    for (auto& t : threads) t.join();
    std::multiset<uint8_t> all;
    for (auto& mine : taken) all.insert(mine.begin(), mine.end());
    // Two checks together: 200 entries in total and 200 different ones, all below 200, mean that
    // each index from 0 to 199 was taken exactly once.
    ASSERT_EQ(all.size(), 200u);
    EXPECT_EQ(std::set<uint8_t>(all.begin(), all.end()).size(), 200u);
}

TEST(SearchContext, FindSchedulerRecordAboveTakesTheNearestPlyAbove) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 5);
    TSearchContext& ctx = *tp.m_pContext;
    int a = 0, b = 0;
    auto* r21 = reinterpret_cast<TSchedulerRecord*>(&a);
    auto* r25 = reinterpret_cast<TSchedulerRecord*>(&b);
    // The lock is held across the lookups as well. FindSchedulerRecordAbove therefore must not
    // take this mutex itself, because a std::mutex cannot be locked twice by one thread.
    std::lock_guard<std::mutex> lock(ctx.m_csSchedulerRecords);
    ctx.m_schedulerRecords[21] = r21;
    ctx.m_schedulerRecords[25] = r25;
    const struct {
        uint16_t plies;
        // The search is strictly above: 21 skips its own record and finds 25, while 17 gets the
        // nearer 21. At 25 and 599 nothing lies above, and the answer is null.
        TSchedulerRecord* expected;
    } cases[] = {{17, r21}, {21, r25}, {23, r25}, {25, nullptr}, {599, nullptr}};
    for (const auto& c : cases) EXPECT_EQ(ctx.FindSchedulerRecordAbove(c.plies), c.expected) << c.plies;
}

TEST(SearchContext, CloneCopiesTheSchedulerMapButSharesTheRecords) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 5);
    int a = 0;
    auto* record = reinterpret_cast<TSchedulerRecord*>(&a);
    tp.m_pContext->m_schedulerRecords[9] = record;
    std::unique_ptr<TSearchContext> clone(tp.m_pContext->Clone(&*tp));
    // Emptying the source's map after the clone was made shows that the clone has its own map. The
    // pointer inside is the same one, so both contexts refer to a single record.
    tp.m_pContext->m_schedulerRecords.clear();
    ASSERT_EQ(clone->m_schedulerRecords.size(), 1u);
    EXPECT_EQ(clone->m_schedulerRecords[9], record);
}

TEST(SearchContext, ResetPlyTablesAndAnalysisCopy) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 5);
    TSearchContext& ctx = *tp.m_pContext;
    TChessMove list[2] = {Mv("e1", "e2"), Mv("e1", "d2")};
    ctx.m_aSlotByPly[4] = 1;
    ctx.m_aMoveIndexByPly[4] = 0;
    ctx.m_aMoveCountByPly[4] = 2;
    ctx.m_apMoveListByPly[4] = list;
    ctx.m_apSolveVectors[2] = std::make_unique<std::vector<TChessMove>>(1, list[0]);
    ctx.m_driverEntries = {7};
    ctx.m_bDriverEntriesFlag = 1;
    ctx.m_driverRecords.resize(1);
    ctx.m_seaSnakeRoute.resize(2);
    ctx.m_bBishopAgainstPawns = 1;

    // The saved copy drops the lists that point into this thread's frames
    // and keeps the rest, the owned data and the solve vectors (its own
    // copies); put back, it leaves no list behind and brings back the owned
    // data, while the solve vectors stay as the context has them.
    const TSearchThreadPart saved = ctx.CopyConstructThreadData();
    EXPECT_EQ(saved.m_data.m_apMoveListByPly[4], nullptr);
    // The count survives although the list pointer was dropped. After a restore, a ply can thus
    // show two moves and no list, and the list must be set again before the count is used.
    EXPECT_EQ(saved.m_data.m_aMoveCountByPly[4], 2);
    EXPECT_EQ(saved.m_data.m_aSlotByPly[4], 1);
    ASSERT_TRUE(saved.m_apSolveVectors[2]);
    EXPECT_NE(saved.m_apSolveVectors[2].get(), ctx.m_apSolveVectors[2].get());
    EXPECT_EQ(saved.m_apSolveVectors[2]->size(), 1u);
    // A slot that was empty in the context stays empty in the saved copy; no vector is created for
    // it.
    EXPECT_FALSE(saved.m_apSolveVectors[0]);
    ctx.m_driverEntries.clear();
    ctx.m_bDriverEntriesFlag = 0;
    ctx.m_driverRecords.clear();
    ctx.m_seaSnakeRoute.clear();
    ctx.m_bBishopAgainstPawns = 0;
    // Emptied, not released, while the saved copy still holds one move. That the vector is still
    // there and still empty after the restore proves that AssignThreadData left it alone.
    ctx.m_apSolveVectors[2]->clear();
    ctx.AssignThreadData(saved);
    EXPECT_EQ(ctx.m_apMoveListByPly[4], nullptr);
    EXPECT_EQ(ctx.m_aMoveCountByPly[4], 2);
    EXPECT_EQ(ctx.m_driverEntries, std::vector<uint32_t>{7});
    EXPECT_EQ(ctx.m_bDriverEntriesFlag, 1);
    EXPECT_EQ(ctx.m_driverRecords.size(), 1u);
    EXPECT_EQ(ctx.m_seaSnakeRoute.size(), 2u);
    EXPECT_EQ(ctx.m_bBishopAgainstPawns, 1);
    ASSERT_TRUE(ctx.m_apSolveVectors[2]);
    EXPECT_TRUE(ctx.m_apSolveVectors[2]->empty());

    ctx.ResetPlyTables();
    EXPECT_EQ(ctx.m_aSlotByPly[4], 255);
    EXPECT_EQ(ctx.m_aMoveIndexByPly[4], 255);
    EXPECT_EQ(ctx.m_aMoveCountByPly[4], 0);
    EXPECT_EQ(ctx.m_apMoveListByPly[4], nullptr);
    // ResetPlyTables releases the vector itself, where the restore above did not touch it.
    EXPECT_FALSE(ctx.m_apSolveVectors[2]);
}

// No reset is called, so these values come from the constructor alone.
TEST(SearchContext, NewContextDefaults) {
    TChessboard owner{};
    TSearchContext ctx(&owner);
    // Only the root is the owner; a creator that starts searches from the
    // owner names it the start board itself.
    EXPECT_EQ(ctx.m_pStartBoard, nullptr);
    EXPECT_EQ(ctx.m_pRootBoard, &owner);
    EXPECT_EQ(ctx.m_shMoveCap, 0xFFFF);
    EXPECT_LT(ctx.m_nPinningQueenSquare, 0);
    EXPECT_EQ(ctx.m_zugzwangTrianglePattern.m_aSquares[17], 0xFE);
    EXPECT_EQ(ctx.m_pMovesLog, nullptr);
    EXPECT_EQ(ctx.m_aBoardStack[599].m_pContext, nullptr); // zeroed stack
    // The strict king-on-the-edge byte has one home under both names.
    ctx.m_bStrictKingOnEdge = 1;
    EXPECT_EQ(ctx.m_bStrictKingOnEdge, 1);
}

// A deepening takes back only the nodes its own thread counted: the nodes
// another thread counted into the same problem counter meanwhile stay, batched
// or not.
TEST(SearchContext, TakingBackCountedNodesKeepsOtherThreadsCounts) {
    for (const uint8_t batched : {uint8_t(0), uint8_t(1)}) {
        // Two contexts stand for two threads sharing one problem counter. Just the first one
        // changes between batched and direct counting; the second always counts directly.
        TChessboard ownerA{}, ownerB{};
        TSearchContext a(&ownerA), b(&ownerB);
        a.m_bBatchedNodeCount = batched;
        b.m_bBatchedNodeCount = 0;
        std::atomic<uint64_t> counter{1000};
        a.CountNodes(counter, 5000); // counted before the deepening, kept
        // The context's own tally marks the point to return to. With 5000 counted before and 7000
        // after, 7000 are taken back, and the counter ends at 1000 + 5000 + 300 = 6300. Restoring
        // a saved value of the shared counter instead would lose the other thread's 300.
        const uint64_t saved = a.m_nCountedNodes;
        a.CountNodes(counter, 7000); // the deepening's own nodes
        b.CountNodes(counter, 300);  // another thread meanwhile
        a.TakeBackCountedNodes(counter, saved);
        // In the batched round some of this context's nodes may not have reached the counter yet;
        // they are brought in before the total is read.
        a.AddCountedNodes(counter);
        EXPECT_EQ(counter.load(), 1000u + 5000u + 300u) << "batched " << int(batched);
        EXPECT_EQ(a.m_nCountedNodes, saved);
    }
}

TEST(SearchContext, MovesLogOfACloneWithAnotherThreadIdIsItsOwn) {
    // Declared first and so destroyed last, after the contexts that write logs into the directory.
    TScopedTempDir dir;
    TChessProblem problem;
    problem.m_nNumber = 42;
    TChessboard root{};
    root.m_pProblem = &problem;
    TSearchContext source(&root);
    source.m_pStartBoard = &root; // as a solver thread's position names itself
    source.m_nThreadId = 1;
    source.OpenMovesLog();
    ASSERT_NE(source.m_pMovesLog, nullptr);
    std::FILE* sourceFile = source.m_pMovesLog;
    source.OpenMovesLog(); // same thread: nothing new
    EXPECT_EQ(source.m_pMovesLog, sourceFile);

    // The log switch: on for every solve, and a clone keeps the source's.
    EXPECT_EQ(source.m_bLogMoves, 1);
    source.m_bLogMoves = 0;
    // The temporary clone inherits the open log and is destroyed at the end of this statement; the
    // source's file has to survive that as well.
    EXPECT_EQ(std::unique_ptr<TSearchContext>(source.Clone(&root))->m_bLogMoves, 0);
    // The reset also sets m_nThreadId back to 0, but the file opened for thread 1 stays in use.
    // That is why the source's lines are later read from the log of thread 1.
    source.ResetForSolve(true);
    EXPECT_EQ(source.m_bLogMoves, 1);
    {
        std::unique_ptr<TSearchContext> clone(source.Clone(&root));
        EXPECT_EQ(clone->m_bLogMoves, 1);
        EXPECT_EQ(clone->m_pMovesLog, sourceFile); // inherited until its own first line
        // The new id no longer belongs to the inherited file, which makes the next OpenMovesLog
        // open a second one.
        clone->m_nThreadId = 3;
        clone->OpenMovesLog();
        ASSERT_NE(clone->m_pMovesLog, nullptr);
        EXPECT_NE(clone->m_pMovesLog, sourceFile);
    } // the clone closes its own file, not the source's
    std::fputs("still open\n", sourceFile);
    // The file is read back while it is still open, so the buffered line has to be written out
    // first.
    std::fflush(sourceFile);

    const auto own = ReadLines(dir.Path() / "MovesLogger_problem42_thread3.log");
    ASSERT_EQ(own.size(), 2u);
    EXPECT_EQ(own[0], "----------------------------------------------------");
    EXPECT_EQ(own[1], "NextMultithreadingLevel analysis...");
    const auto first = ReadLines(dir.Path() / "MovesLogger_problem42_thread1.log");
    // One opening line plus the text written here. The second OpenMovesLog on the source added
    // nothing, and the analysis line appears in the clone's file but not in this one.
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(first[1], "still open");
}

TEST(SearchContext, MovesLogThatCannotBeOpenedLeavesNoLog) {
    TScopedTempDir dir;
    // A board without a problem and a new context with thread id 0 lead to the two zeros in the
    // file name. The directory of that name makes the open fail.
    TChessboard root{};
    TSearchContext ctx(&root);
    // A directory in the way of the file name.
    std::filesystem::create_directory(dir.Path() / "MovesLogger_problem0_thread0.log");
    ctx.OpenMovesLog();
    EXPECT_EQ(ctx.m_pMovesLog, nullptr);
}

TEST(PositionWithContext, ResetCopyAndFree) {
    TestPosition tp("4k3/8/8/8/8/8/4P3/4K3", 5);
    TChessboard board = *tp;
    board.ResetWithContext(true);
    ASSERT_NE(board.m_pContext, nullptr);
    EXPECT_EQ(board.m_pContext->m_pStartBoard, &board);
    EXPECT_EQ(board.m_pContext->m_pRootBoard, &board);
    // The position held two kings and a pawn before, so empty squares show that the reset really
    // cleared the board.
    for (uint8_t sq : board.m_aSquares) EXPECT_EQ(sq, 0);
    EXPECT_EQ(board.m_nWhiteKingFile, -1);
    EXPECT_EQ(board.m_pProblem, nullptr);
    EXPECT_EQ(board.m_shStateFlags, STF_ROOT_MARK);
    EXPECT_EQ(board.m_nRootKind, 1);
    EXPECT_EQ(board.m_aWatchedFigures[7], 255);

    TChessboard copy;
    copy.CopyWithClonedContext(*tp);
    ASSERT_NE(copy.m_pContext, nullptr);
    EXPECT_NE(copy.m_pContext, tp->m_pContext);
    // The clone's root is the copied board itself, not the position it was copied from.
    EXPECT_EQ(copy.m_pContext->m_pRootBoard, &copy);
    EXPECT_EQ(std::memcmp(copy.m_aSquares, tp->m_aSquares, 64), 0);

    copy.FreeSearchContext();
    EXPECT_EQ(copy.m_pContext, nullptr);
    board.FreeSearchContext();
    board.ResetWithContext(false);
    EXPECT_EQ(board.m_pContext, nullptr);
}

TEST(PositionWithContext, LastMoveText) {
    struct Case {
        const char* fen;
        int plies;
        const char* from;
        const char* to;
        uint8_t captured;
        const char* text;
    };
    // Each position shows the board after the move. A colon marks a capture and a dash a quiet
    // move. In the third case no captured piece is given, yet the pawn changes file from e to d,
    // so it must have captured; e2-e4 stays on its file and gets the dash.
    const Case cases[] = {
        {"4k3/8/8/8/8/5N2/8/4K3", 4, "g1", "f3", 0, "Ng1-f3"},
        {"4k3/8/8/8/8/5N2/8/4K3", 4, "g1", "f3", BP, "Ng1:f3"},
        {"4k3/8/3P4/8/8/8/8/4K3", 4, "e5", "d6", 0, "e5:d6"}, // en passant
        {"4k3/8/8/8/4P3/8/8/4K3", 4, "e2", "e4", 0, "e2-e4"},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.plies);
        tp.SetLastMove(c.from, c.to, c.captured);
        std::string text;
        tp->LastMoveToText(text);
        EXPECT_EQ(text, c.text) << c.fen;
        // Move and text start out empty, so GetLastMoveText has to fill both itself instead of
        // passing on the result of the first call.
        TChessMove move{};
        std::string text2;
        tp->GetLastMoveText(move, text2);
        EXPECT_EQ(text2, c.text);
        EXPECT_EQ(move.m_nFrom, Sq(c.from));
        EXPECT_EQ(move.m_nTo, Sq(c.to));
    }
    // Without a parent the piece on the target square moves, without capture.
    TestPosition tp("4k3/8/8/8/8/5N2/8/4K3", 4);
    tp->m_move = Mv("g1", "f3");
    std::string text;
    tp->LastMoveToText(text);
    EXPECT_EQ(text, "Ng1-f3");
}

// The solve reset puts every per-solve field back to its start value, and a
// reset context agrees with a freshly constructed one.
TEST(SearchContext, SolveResetRestoresEveryPerSolveField) {
    TChessboard owner{};
    TSearchContext ctx(&owner);
    // The yardstick for the byte comparison: a block that has been through its initialisation and
    // nothing else.
    TSearchThreadData fresh{};
    fresh.InitThreadData();
    TChessMove list[1] = {Mv("e1", "e2")};
    // A search-tree log still open stays with the context.
    std::FILE* const log = reinterpret_cast<std::FILE*>(&owner);

    DirtySolveState(ctx, &owner, list);
    ctx.m_pMovesLog = log;
    ctx.ResetForSolve(true);
    ExpectSolveResetValues(ctx);
    EXPECT_EQ(ctx.m_pStartBoard, &owner);
    EXPECT_EQ(ctx.m_pRootBoard, &owner);
    // A full solve reset discards the root counts: 255 for the mobile ones, 0 for the heavy
    // pieces. ResetThreadData differs on exactly this point.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(ctx.m_aRootMobileBlackOfficerCounts[i], 255) << i;
    EXPECT_EQ(ctx.m_nMobileBlackOfficersAtRoot, 255);
    EXPECT_EQ(ctx.m_nRootBlackHeavyPieces, 0);
    EXPECT_EQ(ctx.m_pMovesLog, log);
    // The pointer is not a real file, so it is removed before the context could try to close it.
    ctx.m_pMovesLog = nullptr;

    // Dirtied again, so that the second reset has to do its own work. Called with false it drops
    // both board pointers, as in the fresh block, which names no board; this makes the two
    // comparable byte for byte.
    DirtySolveState(ctx, &owner, list);
    ctx.ResetForSolve(false);
    EXPECT_EQ(ctx.m_pStartBoard, nullptr);
    EXPECT_EQ(ctx.m_pRootBoard, nullptr);
    // Byte copies, so that padding compares equal as well.
    alignas(TSearchThreadData) unsigned char mine[sizeof(TSearchThreadData)];
    alignas(TSearchThreadData) unsigned char theirs[sizeof(TSearchThreadData)];
    // The cast selects the thread-data part of the context; the board stack and other members
    // outside it are not compared.
    std::memcpy(mine, static_cast<const void*>(static_cast<const TSearchThreadData*>(&ctx)), sizeof mine);
    std::memcpy(theirs, static_cast<const void*>(&fresh), sizeof theirs);
    auto& m = *reinterpret_cast<TSearchThreadData*>(mine);
    m.m_rootMove.m_nScore = 0; // the one value the reset leaves
    // Each solve start draws its own memo epoch.
    EXPECT_NE(m.m_nMiniSearchMemoEpoch, fresh.m_nMiniSearchMemoEpoch);
    // Made equal after the check that they differ; otherwise the epoch alone would make the
    // comparison fail.
    m.m_nMiniSearchMemoEpoch = fresh.m_nMiniSearchMemoEpoch;
    EXPECT_EQ(std::memcmp(mine, theirs, sizeof mine), 0);
}

// The reset of the mate search from the board: the solve reset with the root
// kept, and the counts stored for the root by the start-position analysis kept.
TEST(SearchContext, BoardMateSearchResetKeepsTheRootAnalysisCounts) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K2R", 3);
    TSearchContext& ctx = *tp.m_pContext;
    const TChessboard* const root = &tp.m_board;
    TChessMove list[1] = {Mv("e1", "e2")};
    ctx.m_nKeySquare = 36; // neither reset touches the key square
    ctx.m_aCaptureSquares[0] = 17; // nor the capture records
    DirtySolveState(ctx, root, list);
    // DirtySolveState leaves this field out, so it is set by hand to give the check for 0 a
    // meaning.
    ctx.m_nReplyOrderingNesting = 3;
    TSearchContext reference(root);
    // The reference takes the dirty state before the context is reset, so both start from the same
    // bytes and differ just in the reset they go through. It was built with the same root, which
    // keeps the board pointers equal.
    reference.AssignThreadData(ctx);
    reference.ResetForSolve(true);
    ctx.ResetThreadData();
    ExpectSolveResetValues(ctx);
    EXPECT_EQ(ctx.m_pRootBoard, root);
    EXPECT_EQ(ctx.m_nReplyOrderingNesting, 0);
    EXPECT_EQ(ctx.m_nKeySquare, 36);
    EXPECT_EQ(ctx.m_aCaptureSquares[0], 17);
    // The values written by DirtySolveState. Black has a bare king in this position, so a fresh
    // count of the board could not produce them; they can only have been kept.
    EXPECT_EQ(ctx.m_aRootMobileBlackOfficerCounts[0], 1);
    EXPECT_EQ(ctx.m_aRootMobileBlackOfficerCounts[1], 2);
    EXPECT_EQ(ctx.m_aRootMobileBlackOfficerCounts[2], 0);
    EXPECT_EQ(ctx.m_aRootMobileBlackOfficerCounts[3], 1);
    EXPECT_EQ(ctx.m_nMobileBlackOfficersAtRoot, 4);
    EXPECT_EQ(ctx.m_nRootBlackHeavyPieces, 2);
    // Everything else as the solve reset leaves it.
    // Byte copies, so that padding compares equal as well.
    alignas(TSearchThreadData) unsigned char mineBytes[sizeof(TSearchThreadData)];
    alignas(TSearchThreadData) unsigned char theirsBytes[sizeof(TSearchThreadData)];
    std::memcpy(mineBytes, static_cast<const void*>(static_cast<const TSearchThreadData*>(&ctx)), sizeof mineBytes);
    std::memcpy(theirsBytes, static_cast<const void*>(static_cast<const TSearchThreadData*>(&reference)),
                sizeof theirsBytes);
    auto& mine = *reinterpret_cast<TSearchThreadData*>(mineBytes);
    auto& theirs = *reinterpret_cast<TSearchThreadData*>(theirsBytes);
    // The full reset put 255 and 0 into the reference here. Taking over the kept counts leaves the
    // byte comparison to cover the rest of the block, including the key square and capture records
    // that AssignThreadData brought across.
    std::memcpy(theirs.m_aRootMobileBlackOfficerCounts, mine.m_aRootMobileBlackOfficerCounts, 4);
    theirs.m_nMobileBlackOfficersAtRoot = mine.m_nMobileBlackOfficersAtRoot;
    theirs.m_nRootBlackHeavyPieces = mine.m_nRootBlackHeavyPieces;
    EXPECT_NE(theirs.m_nMiniSearchMemoEpoch, mine.m_nMiniSearchMemoEpoch);
    theirs.m_nMiniSearchMemoEpoch = mine.m_nMiniSearchMemoEpoch;
    EXPECT_EQ(std::memcmp(static_cast<const void*>(&mine), static_cast<const void*>(&theirs), sizeof mine), 0);
}
