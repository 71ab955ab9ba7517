// The mate tests against unblocking replies: 1 mate, 2 mate except against
// tolerated replies, 0 neither. Every "mate" answer is checked against the
// brute-force solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "board/brute_force_oracle.h"
#include "board/chessboard.h"
#include "problem/chess_problem.h"
#include "register/short_mate_tests.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

using Member = uint8_t (TChessboard::*)();
constexpr Member kTwo = &TChessboard::TestMateInTwoAgainstUnblocking;
constexpr Member kTwoByCheck = &TChessboard::TestMateInTwoByCheckAgainstUnblocking;
constexpr Member kThree = &TChessboard::TestMateInThreeAgainstUnblocking;

// a2-a3 comes first and lets Black play on (Kg8, b6, b5 are not mated at
// once); the rook's move to another file (Rc2 and Rc8) mates in two.
constexpr const char* kLaterKey = "7k/1p6/6K1/8/8/8/PR6/8";
// The same without the rook: nothing mates, every reply is tolerated.
constexpr const char* kOnlyTolerated = "7k/1p6/6K1/8/8/8/P7/8";
// Every white move lets the rook take the pawn. With five plies left the
// capture leaves White a bare king, which Black's make-move answers 255.
constexpr const char* kCaptureAlways = "7k/8/8/8/8/r7/P7/7K";
// The same with a bishop and a knight that neither save the pawn nor end
// the play when it is taken.
constexpr const char* kCaptureWithMinors = "7k/8/8/8/8/r7/P7/3B1N1K";
// 1.Ra8+ Ng8 2.Rxg8#: a check with one reply, an interposition.
constexpr const char* kCheckWithOneReply = "7k/6pp/7n/3B4/8/8/R7/2K5";
// 1.Ra8+ (or Rb8+) Kh7 2.Rh1#: the only reply is a king step off the corner.
constexpr const char* kKingLeavesCorner = "7k/8/5K2/8/8/8/8/RR6";
// 1.Rd8+ Rxd8 2.Rxd8#: the only reply captures the checker.
constexpr const char* kReplyCaptures = "2r3k1/5ppp/8/8/8/8/3R4/K2R4";

int MovesOf(int plies) { return (plies + 1) / 2; }

TEST(UnblockingMateTests, Verdicts) {
    const struct {
        const char* name;
        const char* fen;
        int plies;
        Member member;
        uint8_t expected;
    } cases[] = {
        {"a later first move mates: 1, not 2", kLaterKey, 3, kTwo, 1},
        {"tolerated replies only: 2", kOnlyTolerated, 3, kTwo, 2},
        {"a capture defeats every first move: 0", kCaptureAlways, 3, kTwo, 0},
        {"the check with one reply mates", kCheckWithOneReply, 3, kTwoByCheck, 1},
        {"no check at all: 0", kCaptureAlways, 3, kTwoByCheck, 0},
        // A single reply is followed only when it neither captures nor
        // takes the king anywhere but to a corner; the mates exist.
        {"the one reply is a king step off the corner: 0", kKingLeavesCorner, 3, kTwoByCheck, 0},
        {"the king step line is a mate in two", kKingLeavesCorner, 3, kTwo, 1},
        {"the one reply captures the checker: 0", kReplyCaptures, 3, kTwoByCheck, 0},
        {"the capture line is a mate in two", kReplyCaptures, 3, kTwo, 1},
        {"the three-move test sees the mate in two", kLaterKey, 5, kThree, 1},
        {"the three-move test with tolerated replies", kOnlyTolerated, 5, kThree, 2},
        {"the three-move test against a capture", kCaptureWithMinors, 5, kThree, 0},
        {"one ply: only a mate at once", kLaterKey, 1, kTwo, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.fen);
        RegisteredPosition p(c.fen, c.plies);
        const TChessboard before = *p;
        EXPECT_EQ(((*p).*c.member)(), c.expected);
        EXPECT_TRUE(SameBoard(before, *p));
        if (c.expected == 1) {
            EXPECT_TRUE(brute_force::MatesWithin(c.fen, MovesOf(c.plies)));
        }
        if (c.member == kTwo) {
            EXPECT_EQ(c.expected == 1, brute_force::MatesWithin(c.fen, MovesOf(c.plies)));
        }
    }
    // The first move tried is a2-a3, which is no key.
    RegisteredPosition p(kLaterKey, 3);
    TChessMove moves[2 * kMaxMoves];
    ASSERT_GT(short_mate_tests::GenerateAllWhiteMoves(*p, moves), 0);
    EXPECT_EQ(MoveText(moves[0]).substr(0, 2), "a2");
    const auto keys = brute_force::FindKeys(kLaterKey, 2);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "a2a3"), 0);
    EXPECT_EQ(std::count(keys.begin(), keys.end(), "b2c2"), 1);
}

// A reply that takes the watched figure far away, where White cannot take
// it, defeats the first move; the same figure kept near its square is
// tolerated.
TEST(UnblockingMateTests, WatchedFigureBreakingFree) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t expected;
    } cases[] = {
        // The rook a8 can run to a1 after any white move.
        {"the rook runs", "r6k/8/6K1/8/8/8/8/8", 0},
        // The rook can only step to a7 (a6 and b8 black), next to its square.
        {"the rook can only step", "rn5k/8/p5K1/8/8/8/8/8", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegisteredPosition p(c.fen, 3);
        p->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        TSearchContext& ctx = *p.m_pContext;
        ctx.m_nWatchedFigureCount = 1;
        ctx.m_aWatchedFigureSquares[0] = Sq("a8");
        p->m_aWatchedFigures[0] = Sq("a8");
        ctx.m_nWatchedFigureUnderTest = 0;
        EXPECT_EQ(p->TestMateInTwoAgainstUnblocking(), c.expected);
        EXPECT_FALSE(brute_force::MatesWithin(c.fen, 2));
    }
}

TEST(UnblockingMateTests, RegisterProbeAndStore) {
    {
        // A known mate answers at once; a known absence of mate does not.
        RegisteredPosition p(kOnlyTolerated, 3);
        p.Plant(3, true);
        EXPECT_EQ(p->TestMateInTwoAgainstUnblocking(), 1);
        RegisteredPosition q(kOnlyTolerated, 3);
        q.Plant(3, false);
        EXPECT_EQ(q->TestMateInTwoAgainstUnblocking(), 2);
    }
    const struct {
        const char* name;
        const char* fen;
        Member member;
        int plies;
        bool stop;
        uint8_t lookup;
    } cases[] = {
        {"a 0 of the two-move test is stored", kCaptureAlways, kTwo, 3, false, 0},
        {"a 0 of the three-move test is stored", kCaptureWithMinors, kThree, 5, false, 0},
        {"a reply answered 255 defeats the first move, nothing stored", kCaptureAlways, kThree, 5, false, 254},
        {"the check test never stores", kCaptureAlways, kTwoByCheck, 3, false, 254},
        {"a stop for every thread: the same verdict, nothing stored", kCaptureAlways, kTwo, 3, true, 254},
        {"the same for the three-move test", kCaptureWithMinors, kThree, 5, true, 254},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RegisteredPosition p(c.fen, c.plies);
        if (c.stop) {
            p.m_problem.m_nRunState = RS_STOP;
            p.m_problem.m_nStopTargetId = -1;
        }
        EXPECT_EQ(((*p).*c.member)(), 0);
        EXPECT_EQ(p.Lookup(3), c.lookup);
        EXPECT_FALSE(brute_force::MatesWithin(c.fen, 2));
    }
    // Nothing but a 0 is stored.
    RegisteredPosition p(kLaterKey, 3);
    EXPECT_EQ(p->TestMateInTwoAgainstUnblocking(), 1);
    EXPECT_EQ(p.Lookup(3), 254);
}

// Over a fixed random series: a 1 is always a real mate, and without
// heuristics the two-move test finds every mate in two.
TEST(UnblockingMateTests, AgreesWithBruteForce) {
    std::mt19937 rng(20260514);
    int mates = 0, tolerated = 0;
    for (int round = 0; round < 300; ++round) {
        const oracle::Board board = oracle::RandomBoard(rng, 2 + round % 4);
        if (oracle::InCheck(board, false)) continue;
        const std::string fen = oracle::ToFen(board);
        SCOPED_TRACE(fen);
        const bool two = brute_force::MatesWithin(fen, 2);
        for (const Member member : {kTwo, kTwoByCheck}) {
            RegisteredPosition p(fen, 3);
            const uint8_t r = ((*p).*member)();
            ASSERT_LE(r, 2);
            if (r == 1) {
                EXPECT_TRUE(two);
            }
            if (member == kTwo) {
                EXPECT_EQ(r == 1, two);
                mates += r == 1;
                tolerated += r == 2;
            }
        }
        RegisteredPosition p(fen, 5);
        if (p->TestMateInThreeAgainstUnblocking() == 1) {
            EXPECT_TRUE(brute_force::MatesWithin(fen, 3));
        }
    }
    EXPECT_GT(mates, 0);
    EXPECT_GT(tolerated, 0);
}

} // namespace
