#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

const char* const kRookMateInTwo = "7k/1p6/6K1/8/8/8/8/1R6";
const char* const kStalemateTrap = "7k/5K2/8/6P1/8/8/8/8"; // 1.g6 stalemates, no mate in two
const char* const kMateInOne = "k7/8/1K6/8/8/8/8/7R";
// 1.Ra8+ Ng8 2.Rxg8#: a check that leaves one reply, an interposition.
const char* const kCheckWithOneReply = "7k/6pp/7n/3B4/8/8/R7/2K5";

bool IsKey(const std::string& fen, int moves, const TChessMove& m) {
    const auto keys = brute_force::FindKeys(fen, moves);
    return std::find(keys.begin(), keys.end(), MoveText(m)) != keys.end();
}

} // namespace

TEST(ShortMateStore, MateInTwoVerdictsAndFoundMove) {
    const struct {
        const char* fen;
        bool mates;
    } cases[] = {{kRookMateInTwo, true}, {kMateInOne, true}, {kStalemateTrap, false}};
    for (const auto& c : cases) {
        RegisteredPosition p(c.fen, 3);
        const TChessboard before = *p;
        EXPECT_EQ(p->FindMateInTwoAndStore(), c.mates) << c.fen;
        EXPECT_TRUE(SameBoard(before, *p)) << c.fen;
        EXPECT_EQ(p.Lookup(3), c.mates ? 1 : 0) << c.fen;
        if (c.mates) {
            EXPECT_TRUE(IsKey(c.fen, 2, p.m_pContext->m_foundMateMove)) << c.fen;
        }
    }
}

// With one ply left Black's replies cannot be made (their slot lies below
// the stack): a check that Black escapes must not read as mate.
TEST(ShortMateStore, OnePlyLeftNeedsAMateAtOnce) {
    const struct {
        const char* name;
        bool (TChessboard::*call)();
    } searches[] = {
        {"mate in two", &TChessboard::FindMateInTwoAndStore},
        {"checks", &TChessboard::FindMateInThreeByChecksAndStore},
        {"forcing", &TChessboard::FindMateInThreeByForcingMovesAndStore},
        {"nine plies", &TChessboard::FindForcingMateInFiveAndStore},
    };
    for (const auto& s : searches) {
        {
            RegisteredPosition p("7k/8/8/8/8/8/8/R3K3", 1); // Ra8+ Kg7
            EXPECT_FALSE(((*p).*s.call)()) << s.name;
        }
        RegisteredPosition p(kMateInOne, 1);
        EXPECT_TRUE(((*p).*s.call)()) << s.name;
    }
}

// The deeper searches store a mate needing a second white move with 5 (or 9)
// plies; the positions are the first of a fixed random series where that
// happens.
TEST(ShortMateStore, DeeperMatesAreStoredWithTheirLength) {
    const struct {
        const char* name;
        bool (TChessboard::*call)();
        uint16_t plies;
    } searches[] = {
        {"checks", &TChessboard::FindMateInThreeByChecksAndStore, 5},
        {"forcing", &TChessboard::FindMateInThreeByForcingMovesAndStore, 5},
        {"forcing five", &TChessboard::FindForcingMateInFiveAndStore, 9},
    };
    for (const auto& s : searches) {
        std::mt19937 rng(20261218);
        bool seen = false;
        for (int round = 0; round < 2000 && !seen; ++round) {
            const oracle::Board board = oracle::RandomBoard(rng, 1 + round % 4);
            if (oracle::InCheck(board, false)) continue;
            const std::string fen = oracle::ToFen(board);
            std::unique_ptr<RegisteredPosition> p;
            try {
                p = std::make_unique<RegisteredPosition>(fen, 5);
            } catch (...) {
                continue;
            }
            if (!((**p).*s.call)() || brute_force::MatesWithin(fen, 2)) continue;
            seen = true;
            SCOPED_TRACE(fen);
            EXPECT_EQ(p->Lookup(s.plies), 1) << s.name;
            EXPECT_EQ(p->Lookup(3), 254) << s.name << ": no mate in two is claimed";
            EXPECT_TRUE(IsKey(fen, 3, p->m_pContext->m_foundMateMove)) << s.name;
        }
        EXPECT_TRUE(seen) << s.name;
    }
}

// The checking three-move search takes a second move only when it leaves
// Black at most two replies: these mates in three need a check with three
// replies, so the search finds nothing and stores that.
TEST(ShortMateStore, CheckingSecondMoveWithThreeRepliesIsNotTaken) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        bool (TChessboard::*search)();
        int mateIn; // the shortest mate, in moves
    } cases[] = {
        {"queen and rook against the king on h6", "4R3/8/7k/2Q5/8/8/8/1K6", 5,
         &TChessboard::FindMateInThreeByChecksAndStore, 3},
        {"queen and rook against the king on c3", "8/4R3/7Q/8/8/2k5/4K3/8", 5,
         &TChessboard::FindMateInThreeByChecksAndStore, 3},
        // The forcing search: the second moves that would mate here are checks
        // leaving three replies, which it does not take.
        {"two rooks, the forcing search", "8/7p/6K1/4p3/8/7R/k7/6R1", 9,
         &TChessboard::FindForcingMateInFiveAndStore, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.mateIn != 0) {
            ASSERT_TRUE(brute_force::MatesWithin(c.fen, c.mateIn));
            ASSERT_FALSE(brute_force::MatesWithin(c.fen, c.mateIn - 1));
        }
        RegisteredPosition p(c.fen, c.plies);
        EXPECT_FALSE(((*p).*c.search)());
        EXPECT_EQ(p.Lookup(3), 0);
    }
}

// Where nothing may be stored the answer and the found move stay the same,
// the register stays empty and the position is left byte for byte.
TEST(ShortMateStore, GuardedStoreStoresNothing) {
    struct Case {
        const char* name;
        const char* fen;
        int pliesLeft;
        int pliesAtRoot;
        std::function<void(RegisteredPosition&)> prepare;
        bool stored;
    };
    const Case cases[] = {
        {"long problem", kRookMateInTwo, 3, 11, [](RegisteredPosition&) {}, true},
        {"short problem", kRookMateInTwo, 3, 9, [](RegisteredPosition&) {}, false},
        {"too few plies left", kMateInOne, 1, 11, [](RegisteredPosition&) {}, false},
        {"stop for every thread", kRookMateInTwo, 3, 11,
         [](RegisteredPosition& p) {
             p.m_problem.m_nRunState = RS_STOP;
             p.m_problem.m_nStopTargetId = -1;
         },
         false},
        {"hand-over to this thread", kRookMateInTwo, 3, 11,
         [](RegisteredPosition& p) {
             p.m_problem.m_nRunState = RS_HAND_OVER;
             p.m_problem.m_nStopTargetId = int16_t(p.m_pContext->m_nThreadId);
         },
         false},
        {"stop for another thread", kRookMateInTwo, 3, 11,
         [](RegisteredPosition& p) {
             p.m_problem.m_nRunState = RS_STOP;
             p.m_problem.m_nStopTargetId = int16_t(p.m_pContext->m_nThreadId + 1);
         },
         true},
        {"leave the move", kRookMateInTwo, 3, 11, [](RegisteredPosition& p) { p.m_pContext->m_nPauseRequest = 2; },
         false},
        {"double step next to a white pawn", "k7/8/8/4Pp2/8/8/8/K7", 3, 11,
         [](RegisteredPosition& p) { p.SetLastMove("f7", "f5"); }, false},
        {"single step next to a white pawn", "k7/8/8/4Pp2/8/8/8/K7", 3, 11,
         [](RegisteredPosition& p) { p.SetLastMove("f6", "f5"); }, true},
        {"king came back to e1", "k7/8/8/8/8/8/8/4K2R", 3, 11,
         [](RegisteredPosition& p) { p.SetLastMove("f1", "e1"); }, false},
        {"castling rights kept", "k7/8/8/8/8/8/8/4K2R", 3, 11,
         [](RegisteredPosition& p) { p.SetLastMove("b8", "a8"); }, true},
        {"one reply, long problem", kCheckWithOneReply, 3, 11, [](RegisteredPosition&) {}, true},
        {"one reply, stop for every thread", kCheckWithOneReply, 3, 11,
         [](RegisteredPosition& p) {
             p.m_problem.m_nRunState = RS_STOP;
             p.m_problem.m_nStopTargetId = -1;
         },
         false},
    };
    for (const Case& c : cases) {
        RegisteredPosition p(c.fen, c.pliesLeft, c.pliesAtRoot);
        c.prepare(p);
        RegisteredPosition reference(c.fen, c.pliesLeft, c.pliesAtRoot);
        const bool expected = reference->FindMateInTwoAndStore();
        const TChessMove expectedMove = reference.m_pContext->m_foundMateMove;
        const TChessboard before = *p;
        EXPECT_EQ(p->FindMateInTwoAndStore(), expected) << c.name;
        EXPECT_TRUE(SameBoard(before, *p)) << c.name;
        if (expected) {
            EXPECT_EQ(MoveText(p.m_pContext->m_foundMateMove), MoveText(expectedMove)) << c.name;
        }
        EXPECT_EQ(p.Register().GetElementCount() != 0, c.stored) << c.name;
    }

    // The searches of the cut-off rules store under the same guard: where the
    // unguarded reference stores, they store exactly when the case allows it,
    // and they leave the caller's found move alone.
    const struct {
        const char* name;
        bool (TChessboard::*call)();
    } searches[] = {
        {"nine plies", &TChessboard::ShortMateSearchWithRegister},
        {"five plies", &TChessboard::ShortMateSearchWithRegisterNode},
        {"check with one reply", &TChessboard::IsMateInTwoByCheckWithOneReply},
        {"near the black king", &TChessboard::IsMateInTwoNearBlackKing},
    };
    for (const auto& s : searches) {
        int stores = 0;
        for (const Case& c : cases) {
            RegisteredPosition reference(c.fen, c.pliesLeft, 11);
            const bool expected = ((*reference).*s.call)();
            const bool referenceStored = reference.Register().GetElementCount() != 0;
            stores += referenceStored;
            RegisteredPosition p(c.fen, c.pliesLeft, c.pliesAtRoot);
            c.prepare(p);
            const TChessboard before = *p;
            p.m_pContext->m_foundMateMove = TChessMove{1, 2, 0, 0};
            EXPECT_EQ(((*p).*s.call)(), expected) << s.name << ": " << c.name;
            EXPECT_TRUE(SameBoard(before, *p)) << s.name << ": " << c.name;
            EXPECT_EQ(MoveText(p.m_pContext->m_foundMateMove), "b1c1") << s.name << ": " << c.name;
            EXPECT_EQ(p.Register().GetElementCount() != 0, c.stored && referenceStored) << s.name << ": " << c.name;
        }
        EXPECT_GT(stores, 0) << s.name;
    }
}

// The short tests read no scheduler cancel, so their verdict stands after
// one and is stored; the cut-off rules' register-backed searches that run
// them answer the same but store nothing after one.
TEST(ShortMateStore, VerdictStoredAfterASchedulerCancelOnlyOutsideTheCutOffSearches) {
    const struct {
        const char* name;
        bool (TChessboard::*call)();
        bool stored;
    } searches[] = {
        {"mate in two", &TChessboard::FindMateInTwoAndStore, true},
        {"forcing nine plies", &TChessboard::FindForcingMateInFiveAndStore, true},
        {"nine plies", &TChessboard::ShortMateSearchWithRegister, false},
        {"five plies", &TChessboard::ShortMateSearchWithRegisterNode, false},
    };
    for (const auto& s : searches) {
        RegisteredPosition p(kRookMateInTwo, 3, 11);
        p.m_pContext->m_nAbortCount = 1;
        EXPECT_TRUE(((*p).*s.call)()) << s.name;
        EXPECT_EQ(p.Register().GetElementCount() != 0, s.stored) << s.name;
        EXPECT_EQ(p.m_pContext->m_bShortStoresRefuseCancelled, 0) << s.name;
    }
}

// The register-backed short tests answer after a scheduler cancel but keep
// nothing: searches run inside them may have been cut short by it.
TEST(ShortMateStore, RegisterBackedTestStoresNothingAfterASchedulerCancel) {
    for (const bool cancelled : {false, true}) {
        RegisteredPosition p(kRookMateInTwo, 3, 11);
        if (cancelled) p.m_pContext->m_nAbortCount = 1;
        EXPECT_TRUE(p->IsMateInTwo()) << cancelled;
        EXPECT_EQ(p.Register().GetElementCount() != 0, !cancelled) << cancelled;
    }
}

// Under one-colour play a marker man is put on the board for the insert: it
// is gone afterwards, and the stored key differs from the plain position's.
TEST(ShortMateStore, OneColourMarkerIsRemoved) {
    for (uint8_t mode : {1, 2}) {
        RegisteredPosition p(kStalemateTrap, 3);
        p->m_nMoveRestriction = mode;
        const TChessboard before = *p;
        EXPECT_FALSE(p->FindMateInTwoAndStore());
        EXPECT_TRUE(SameBoard(before, *p)) << int(mode);
        EXPECT_NE(p.Register().GetElementCount(), 0u) << int(mode);
        p->m_nMoveRestriction = 0;
        EXPECT_EQ(p.Lookup(3), 254) << int(mode);
    }
}

// The searches of the cut-off rules answer from the register within their
// bound and search beyond it; a mate by the check itself is not stored.
TEST(ShortMateStore, CutOffSearchesAskTheRegisterWithinTheirBound) {
    {
        RegisteredPosition p(kMateInOne, 3);
        EXPECT_TRUE(p->IsMateInTwoByCheckWithOneReply());
        EXPECT_EQ(p.Register().GetElementCount(), 0u) << "a checkmate at once is not stored";
    }
    {
        RegisteredPosition p(kCheckWithOneReply, 3);
        EXPECT_TRUE(p->IsMateInTwoByCheckWithOneReply());
        EXPECT_EQ(p.Lookup(3), 1);
    }
    // A known absence of mate within five plies answers a five-ply question
    // at once, but not a seven-ply one.
    for (int plies : {5, 7}) {
        RegisteredPosition p(kRookMateInTwo, plies);
        p.Plant(5, false);
        EXPECT_FALSE(p->ShortMateSearchWithRegisterNode()) << plies;
        EXPECT_EQ(p->ShortMateSearchWithRegister(), plies == 7) << plies;
    }
    // A planted mate is taken as it stands.
    RegisteredPosition p(kStalemateTrap, 5);
    p.Plant(3, true);
    EXPECT_TRUE(p->IsMateInTwoNearBlackKing());
    EXPECT_TRUE(p->ShortMateSearchWithRegister());
}
