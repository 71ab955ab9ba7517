#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <random>
#include <thread>

#include "register/register_keys.h"
#include "support/test_position.h"

using testing_support::FillSquares;
using testing_support::Sq;
using testing_support::TestPosition;

namespace {

TChessboardRegisterItem KeyOf(const char* fen) {
    TChessboard b{};
    FillSquares(b, fen);
    return TChessboardRegisterItem(b);
}

} // namespace

TEST(RegisterKeys, HashIsTheWeightedSumOfTheSquares) {
    struct Case {
        const char* fen;
        uint32_t hash;
    } cases[] = {
        {"8/8/8/8/8/8/8/8", 0},
        {"7K/8/8/8/8/8/8/8", 65u * 4096u},            // h8: (63 + 1)^2
        {"8/8/8/8/8/8/8/K7", 65u},                    // a1: weight 1
        {"8/8/8/8/8/8/8/1k6", 129u * 4u},             // b1: weight 4
        {"7K/8/8/8/8/8/8/k7", 65u * 4096u + 129u},    // both
    };
    for (const Case& c : cases) {
        TChessboard b{};
        FillSquares(b, c.fen);
        EXPECT_EQ(b.ComputeRegisterHash(), c.hash) << c.fen;
        EXPECT_EQ(ComputeRegisterHash(b.m_aSquares), c.hash) << c.fen;
    }
    // A full board of queens wraps modulo 2^32 without trouble.
    uint8_t squares[64];
    std::memset(squares, 0x90, 64);
    uint64_t sum = 0;
    for (uint64_t i = 1; i <= 64; ++i) sum += 0x90 * i * i;
    EXPECT_EQ(ComputeRegisterHash(squares), uint32_t(sum));
    // Random codes on every square, against the formula.
    std::mt19937 random(7);
    for (int round = 0; round < 200; ++round) {
        uint64_t expected = 0;
        for (int i = 0; i < 64; ++i) {
            squares[i] = uint8_t(random());
            expected += uint64_t(squares[i]) * uint64_t((i + 1) * (i + 1));
        }
        EXPECT_EQ(ComputeRegisterHash(squares), uint32_t(expected)) << "round " << round;
    }
}

TEST(RegisterKeys, OrderComparesSignedWordsFromTheFirst) {
    const auto empty = KeyOf("8/8/8/8/8/8/8/8");
    const auto whiteH8 = KeyOf("7K/8/8/8/8/8/8/8");
    const auto blackH8 = KeyOf("7k/8/8/8/8/8/8/8");
    EXPECT_TRUE(IsChessboardKeyLess(empty, whiteH8));
    EXPECT_FALSE(IsChessboardKeyLess(whiteH8, empty));
    // A black piece on h8 makes word 7 negative.
    EXPECT_TRUE(IsChessboardKeyLess(blackH8, empty));
    EXPECT_TRUE(IsChessboardKeyLess(blackH8, whiteH8));
    EXPECT_FALSE(IsChessboardKeyLess(empty, empty));
    // Word 0 decides before word 7.
    const auto a1 = KeyOf("k7/8/8/8/8/8/8/K7");
    const auto b1 = KeyOf("8/8/8/8/8/8/8/1K6");
    EXPECT_TRUE(IsChessboardKeyLess(a1, b1));
    EXPECT_TRUE(a1 == KeyOf("k7/8/8/8/8/8/8/K7"));
}

TEST(RegisterKeys, HeuristicKeyJoinsStateAndSet) {
    EXPECT_EQ(MakeHeuristicKey(0x80, 3), (int64_t(3) << 32) | 0x80);
    EXPECT_LT(MakeHeuristicKey(1, 0x80000000u), 0); // ordered as signed values
}

TEST(RegisterKeys, OneColourMarkerTakesTheFirstEmptySquareOfItsParity) {
    struct Case {
        uint8_t restriction;
        const char* fen;
        uint8_t square; // 255: no marker
    } cases[] = {
        {1, "4k3/8/8/8/8/8/8/1K6", 3},   // odd squares: b1 taken, d1 next
        {2, "4k3/8/8/8/8/8/8/K7", 2},    // even squares: a1 taken, c1 next
        {0, "4k3/8/8/8/8/8/8/K7", 255},
        {3, "4k3/8/8/8/8/8/8/K7", 255},  // caged bishop: no marker
        {0x06, "4k3/8/8/8/8/8/8/K7", 2}, // only the low two bits count
    };
    for (const Case& c : cases) {
        TChessboard b{};
        FillSquares(b, c.fen);
        b.m_nMoveRestriction = c.restriction;
        const uint32_t plain = b.ComputeRegisterHash();
        {
            TMoveRestrictionKeyMarker marker(b);
            EXPECT_EQ(marker.Square(), c.square) << int(c.restriction);
            if (c.square != 255) {
                EXPECT_EQ(b.m_aSquares[c.square], BB);
                EXPECT_EQ(b.ComputeRegisterHash(), plain + 132u * (c.square + 1u) * (c.square + 1u));
            }
        }
        TChessboard fresh{};
        FillSquares(fresh, c.fen);
        EXPECT_EQ(std::memcmp(b.m_aSquares, fresh.m_aSquares, 64), 0) << "marker removed";
    }
}

// ---- Eligibility ----

TEST(RegisterKeys, EnPassantPossibilityMakesAPositionIneligible) {
    {
        // Black's double step beside a white pawn, White to move.
        TestPosition tp("4k3/8/8/3pP3/8/8/8/4K3", 3);
        EXPECT_TRUE(tp->IsRegisterKeyEligible()) << "root";
        tp.SetLastMove("d7", "d5");
        EXPECT_FALSE(tp->IsRegisterKeyEligible());
        tp->m_nWhiteChecker = Sq("d5"); // the pawn itself gives check
        EXPECT_FALSE(tp->IsRegisterKeyEligible());
        tp->m_nWhiteChecker = Sq("a5"); // another piece gives check
        EXPECT_TRUE(tp->IsRegisterKeyEligible());
    }
    {
        // The same placement reached by a quiet move.
        TestPosition tp("4k3/8/8/3pP3/8/8/8/4K3", 3);
        tp.SetLastMove("e7", "e8");
        EXPECT_TRUE(tp->IsRegisterKeyEligible());
    }
    {
        // A single step is no double step.
        TestPosition tp("4k3/8/8/3pP3/8/8/8/4K3", 3);
        tp.SetLastMove("d6", "d5");
        EXPECT_TRUE(tp->IsRegisterKeyEligible());
    }
    {
        // White's double step beside a black pawn, Black to move; the a-file
        // and h-file edges do not wrap.
        TestPosition tp("4k3/8/8/8/3Pp3/8/8/4K3", 2);
        tp.SetLastMove("d2", "d4");
        EXPECT_FALSE(tp->IsRegisterKeyEligible());
        TestPosition edge("4k3/8/8/8/p6P/8/8/4K3", 2);
        edge.SetLastMove("h2", "h4");
        EXPECT_TRUE(edge->IsRegisterKeyEligible());
    }
}

namespace {

// A line of positions below a root, each made by copying the previous one
// and moving one piece (no legality checks: only the squares and the moves
// matter here).
struct TLine {
    TestPosition m_root;
    TChessboard m_aBoards[8];
    int m_nCount = 0;

    TLine(const char* fen, int plies) : m_root(fen, plies) {}
    TChessboard& Last() { return m_nCount ? m_aBoards[m_nCount - 1] : *m_root; }
    TLine& Move(const char* from, const char* to) {
        TChessboard& prev = Last();
        TChessboard& next = m_aBoards[m_nCount++];
        next = prev;
        next.m_pParent = &prev;
        next.m_aSquares[Sq(to)] = next.m_aSquares[Sq(from)];
        next.m_aSquares[Sq(from)] = 0;
        next.m_move = TChessMove{Sq(from), Sq(to), 0, 0};
        next.m_shPliesLeft = uint16_t(prev.m_shPliesLeft - 1);
        next.m_nWhiteChecker = next.m_nBlackChecker = 255;
        return *this;
    }
};

} // namespace

TEST(RegisterKeys, CastlingRightsMustShowInThePlacement) {
    struct Case {
        const char* name;
        const char* fen;
        const char* moves[8]; // from, to pairs
        bool eligible;
    } cases[] = {
        {"untouched king and rook", "k7/8/8/8/8/8/P7/4K2R", {"a2", "a3", "a8", "b8"}, true},
        {"rook away and back", "k7/8/8/8/8/8/P7/4K2R", {"h1", "h2", "a8", "b8", "h2", "h1"}, false},
        {"king away and back", "k7/8/8/8/8/8/P7/4K2R", {"e1", "f1", "a8", "b8", "f1", "e1"}, false},
        {"rook that arrived later", "k7/8/8/8/8/8/7R/4K3", {"h2", "h1", "a8", "b8"}, false},
        {"both rooks, one moved", "k7/8/8/8/8/8/8/R3K2R", {"a1", "a2", "a8", "b8", "a2", "a1"}, false},
        {"no rook beside the king", "k7/8/8/8/8/8/P7/4K3", {"e1", "f1", "a8", "b8", "f1", "e1"}, true},
        {"black rook away and back", "r3k3/8/8/8/8/8/P7/K7", {"a2", "a3", "a8", "a7", "a3", "a4", "a7", "a8"}, false},
    };
    for (const Case& c : cases) {
        TLine line(c.fen, 9);
        for (int i = 0; i < 8 && c.moves[i]; i += 2) line.Move(c.moves[i], c.moves[i + 1]);
        EXPECT_EQ(line.Last().IsRegisterKeyEligible(), c.eligible) << c.name;
    }
}

// ---- Locks ----

TEST(RegisterLocks, ExclusiveHoldIsReentrantAndAllowsOwnSharedHolds) {
    TReadWriteSpinLock lock;
    {
        TExclusiveLockGuard a(lock);
        TExclusiveLockGuard b(lock);
        EXPECT_EQ(lock.m_nRecursion.load(), 1u);
        TSharedLockGuard s(lock);
        TExclusiveLockGuard c(lock); // also while holding a shared hold
        EXPECT_EQ(lock.m_nRecursion.load(), 2u);
    }
    EXPECT_TRUE(lock.IsFree());
    EXPECT_EQ(lock.m_nOwnerThreadId.load(), 0u);
    {
        TSharedLockGuard s1(lock);
        TSharedLockGuard s2(lock);
        EXPECT_EQ(lock.ReaderCount(), 2);
    }
    EXPECT_TRUE(lock.IsFree());
}

TEST(RegisterLocks, OtherThreadsWaitForTheWriter) {
    TReadWriteSpinLock lock;
    std::atomic<int> stage{0};
    TExclusiveLockGuard* held = new TExclusiveLockGuard(lock);
    std::thread reader([&] {
        TSharedLockGuard s(lock);
        stage.fetch_add(1);
    });
    std::thread writer([&] {
        TExclusiveLockGuard w(lock);
        stage.fetch_add(10);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(stage.load(), 0);
    delete held;
    reader.join();
    writer.join();
    EXPECT_EQ(stage.load(), 11);
    EXPECT_TRUE(lock.IsFree());
}

// Readers on many threads, each counted on its own line, made by whichever
// comes first, and a writer: no shared hold ever overlaps the exclusive one.
TEST(RegisterLocks, WriterNeverOverlapsReadersOfAnyThread) {
    TReadWriteSpinLock lock;
    std::atomic<int> inside{0};
    std::atomic<int> overlaps{0};
    // Written under the exclusive hold and read under the shared ones, so a
    // hold that let both in at once is also a race for ThreadSanitizer.
    long value = 0;
    std::atomic<long> seen{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50000; ++i) {
                TSharedLockGuard s(lock);
                inside.fetch_add(1);
                seen.fetch_add(value, std::memory_order_relaxed);
                inside.fetch_sub(1);
            }
        });
    threads.emplace_back([&] {
        for (int i = 0; i < 5000; ++i) {
            TExclusiveLockGuard w(lock);
            if (inside.load() != 0) overlaps.fetch_add(1);
            ++value;
        }
    });
    for (auto& t : threads) t.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_EQ(value, 5000);
    EXPECT_EQ(lock.ReaderCount(), 0);
    EXPECT_TRUE(lock.IsFree());
}

TEST(RegisterLocks, BucketLockExcludesOtherThreads) {
    TRegisterBucket buckets[4];
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 20000; ++i) {
                TBucketLockGuard g(buckets, 4, 6); // slot 2
                ++counter;
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(counter, 80000);
    EXPECT_EQ(buckets[2].m_nSlot.load(), 0u);
}

// ---- Heuristic state word ----

TEST(HeuristicStateWord, EmptySetGivesZeroWhateverTheParameters) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 5);
    tp.m_pContext->m_bApplyDLFUDynamically = 1;
    tp.m_pContext->m_bCaptureKnightOnly = 1;
    tp.m_pContext->m_nFFMKind = 5;
    tp->m_nMoveRestriction = 2;
    tp->m_nSpecialHeuristics = 0;
    EXPECT_EQ(tp->ComputeHeuristicStateWord(), 0u);
}

TEST(HeuristicStateWord, FoldsTheParametersOfTheActiveRules) {
    TestPosition tp("k7/8/8/8/8/8/1n6/r3K3", 5);
    TSearchContext& c = *tp.m_pContext;
    struct Case {
        const char* name;
        uint32_t set;
        void (*setup)(TSearchContext&, TChessboard&);
        uint32_t word;
    } cases[] = {
        {"one-colour play", SH_ONECOLORPLAYPOSSIBLE, [](TSearchContext&, TChessboard& b) { b.m_nMoveRestriction = 2; },
         2},
        {"capture-knight then skip-worst", SH_CAPTUREKNIGHT | SH_SKIPWORSTWHITEMOVES,
         [](TSearchContext& c, TChessboard&) {
             c.m_bApplyDLFUDynamically = 1;
             c.m_bCaptureKnightOnly = 1;
         },
         7},
        {"FindForcedMate #2", SH_FINDFORCEDMATE,
         [](TSearchContext& c, TChessboard&) {
             c.m_nFFMKind = 5;
             c.m_nVerifyHeuristics = -1;
         },
         (40u - 1u) * 2u - 28u},
        // The preliminary pass (its set saved) keys apart from the later ones.
        {"FindForcedMate cycle twice, preliminary pass", SH_FINDFORCEDMATE,
         [](TSearchContext& c, TChessboard&) {
             c.m_nFFMKind = 5;
             c.m_bFFMCycleTwice = 1;
             c.m_bFFMPreliminaryPass = 1;
         },
         40u * 2u - 18u + 1u},
        // Root has a rook (a1) and a knight (b2): n = 2, activated at the
        // root: 1 << 3; the knight's square has one black piece below it:
        // bit 1; then the dynamic-application flag (0).
        {"watched knight", SH_DONTLETFIGUREUNBLOCK,
         [](TSearchContext& c, TChessboard&) {
             c.m_bWatchedListSetAtRoot = 1;
             c.m_nWatchedFigureCount = 1;
             c.m_aWatchedFigureSquares[0] = 9;
         },
         (8u | 2u) * 2u},
        {"near corner, negative limit", SH_KEEPKINGNEARCORNER,
         [](TSearchContext& c, TChessboard&) {
             c.m_bApplyDLFUDynamically = 1;
             c.m_nKingNearCornerLimit = -2;
         },
         1u * 8u + 0u},
        {"near corner, positive limit", SH_KEEPKINGNEARCORNER,
         [](TSearchContext& c, TChessboard&) {
             c.m_bApplyDLFUDynamically = 1;
             c.m_nKingNearCornerLimit = 3;
         },
         1u * 8u + 4u},
    };
    for (const Case& k : cases) {
        c.InitThreadData();
        c.m_pRootBoard = &*tp;
        tp->m_nMoveRestriction = 0;
        tp->m_nSpecialHeuristics = k.set;
        k.setup(c, *tp);
        EXPECT_EQ(tp->ComputeHeuristicStateWord(), k.word) << k.name;
    }
}

// Watched pawns left out: only the plain pawn (0x82) is left out of the count
// below the watched square; a blocked-marked pawn counts as any black piece,
// and a pawn on the watched square is a black piece there.
TEST(HeuristicStateWord, WatchedSquareCountLeavesOutOnlyThePlainPawn) {
    const struct {
        const char* name;
        uint8_t watched;
        bool marked; // the c2 pawn carries the set-up's blocked mark
        uint32_t word;
    } cases[] = {
        // Rook a1, pawn c2, knight d2: n = 2, activated at the root: 1 << 3.
        {"plain pawn below the knight", 11, false, (8u | 2u) * 2u},
        {"marked pawn below the knight", 11, true, (8u | 4u) * 2u},
        {"plain pawn on the watched square", 10, false, (8u | 2u) * 2u},
    };
    for (const auto& k : cases) {
        TestPosition tp("k7/8/8/8/8/8/2pn4/r3K3", 5);
        if (k.marked) {
            tp->m_aSquares[Sq("c2")] = uint8_t(BP | MARK);
            --tp->m_aPieceCounts[PC_BP];
        }
        TSearchContext& c = *tp.m_pContext;
        c.InitThreadData();
        c.m_pRootBoard = &*tp;
        tp->m_nSpecialHeuristics = SH_DONTLETFIGUREUNBLOCK;
        c.m_bWatchedListSetAtRoot = 1;
        c.m_nWatchedFigureCount = 1;
        c.m_aWatchedFigureSquares[0] = k.watched;
        EXPECT_EQ(tp->ComputeHeuristicStateWord(), k.word) << k.name;
    }
}

TEST(HeuristicStateWord, DifferentParametersGiveDifferentWords) {
    TestPosition tp("4k3/8/8/8/8/8/8/4K3", 5);
    TSearchContext& c = *tp.m_pContext;
    tp->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE | SH_ASSERTBLACKKINGSURROUNDED;
    c.m_bStrictKingOnEdge = 0;
    const uint32_t base = tp->ComputeHeuristicStateWord();
    c.m_bStrictKingOnEdge = 1;
    const uint32_t strict = tp->ComputeHeuristicStateWord();
    c.m_bEdgeFlightsOnce = 1;
    const uint32_t both = tp->ComputeHeuristicStateWord();
    EXPECT_NE(base, strict);
    EXPECT_NE(strict, both);
    // Bit 15 of the state flags cancels the strict flag.
    tp->m_shStateFlags |= 0x8000;
    c.m_bEdgeFlightsOnce = 0;
    EXPECT_EQ(tp->ComputeHeuristicStateWord(), base);
}
