// The White-to-move node: mate-in-one leaves, a real two-mover with the black
// node below, the position left as found, stop requests, repetitions and the
// register store on the way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "support/scoped_temp_dir.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using testing_support::Mv;
using testing_support::TestPosition;

namespace {

using Root = testing_support::SearchRoot;

uint8_t Solve(TChessboard& b, bool probe = true) { return b.FindMateWhite<0, 0>(probe); }

struct Case {
    const char* fen;
    int moves;
};

} // namespace

TEST(WhiteNode, OnePlyAnswersTheMateInOneTest) {
    const Case cases[] = {
        {"6k1/5ppp/8/8/8/8/5PPP/R3R1K1", 1}, // back rank
        {"6nk/6pp/8/6N1/8/8/8/6K1", 1},      // smothered
        {"k7/2P5/1K6/8/8/8/8/8", 1},         // promotion
        {"6k1/5ppp/8/8/8/8/5PPP/6K1", 0},    // nothing to mate with
        {"k7/8/1K6/8/8/8/8/8", 0},           // bare kings
        {"7k/8/5K2/8/8/8/8/6R1", 0},         // only a #2
    };
    for (const Case& c : cases) {
        ASSERT_EQ(brute_force::MatesWithin(c.fen, 1), c.moves == 1) << c.fen;
        Root tp(c.fen, 1);
        EXPECT_EQ(Solve(*tp), c.moves) << c.fen;
    }
}

TEST(WhiteNode, ThreePliesFindTwoMoversAndNothingElse) {
    const Case cases[] = {
        {"8/5P1k/5K2/8/8/8/8/8", 1},  // underpromotion, zugzwang
        {"7k/8/5K2/8/8/8/8/6R1", 1},
        {"k7/8/2K5/8/8/8/8/7Q", 1},
        {"7N/6p1/7p/1R3P1k/8/4B1K1/8/8", 1},
        {"4k3/8/8/8/8/8/8/R3K2R", 1}, // castling in the line
        {"1k6/1P6/1K6/8/8/8/8/6R1", 1},
        {"6k1/5ppp/8/8/8/8/5PPP/R3R1K1", 1}, // a #1 is a #2 as well
        {"7k/8/6K1/8/8/8/8/6B1", 0},         // #3
        {"k7/2Q5/8/8/8/8/8/4K3", 0},         // stalemate traps
        {"k7/8/1K6/8/8/8/8/8", 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(brute_force::MatesWithin(c.fen, 2), c.moves == 1) << c.fen;
        Root tp(c.fen, 3);
        EXPECT_EQ(Solve(*tp), c.moves) << c.fen;
    }
}

TEST(WhiteNode, FivePliesFindAThreeMover) {
    const char* fen = "7k/5K2/6P1/8/8/8/8/8";
    ASSERT_FALSE(brute_force::MatesWithin(fen, 2));
    ASSERT_TRUE(brute_force::MatesWithin(fen, 3));
    Root tp(fen, 5);
    EXPECT_EQ(Solve(*tp), 1);
}

TEST(WhiteNode, LeavesThePositionAndItsOwnStopEntryAsFound) {
    for (const char* fen : {"7k/8/5K2/8/8/8/8/6R1", "7k/8/6K1/8/8/8/8/6B1"}) {
        Root tp(fen, 3);
        TChessboard before;
        std::memcpy(static_cast<void*>(&before), &*tp, sizeof(TChessboard));
        Solve(*tp);
        EXPECT_EQ(std::memcmp(static_cast<const void*>(&before), &*tp, sizeof(TChessboard)), 0) << fen;
        EXPECT_EQ(tp.m_pContext->m_aStopPly[3], 0) << fen;
    }
}

TEST(WhiteNode, StopForEveryThreadEndsTheNodeWithoutMateOrStore) {
    Root tp("7k/8/5K2/8/8/8/8/6R1", 3);
    tp->m_shPliesAtRoot = 11; // long enough for register stores
    tp.m_problem.RequestStop();
    EXPECT_EQ(Solve(*tp), 0);
    EXPECT_EQ(tp.m_problem.m_tempRegister.GetElementCount(), 0u);
}

TEST(WhiteNode, StopAimedAtAnotherThreadDoesNotDisturb) {
    Root tp("7k/8/5K2/8/8/8/8/6R1", 3);
    ASSERT_TRUE(tp.m_problem.SetRunState(RS_STOP, int16_t(tp.m_pContext->m_nThreadId + 1)));
    EXPECT_EQ(Solve(*tp), 1);
}

TEST(WhiteNode, StoresItsVerdictOnTheWayOutAndAnswersFromTheRegister) {
    for (const Case& c : {Case{"7k/8/5K2/8/8/8/8/6R1", 1}, Case{"7k/8/6K1/8/8/8/8/6B1", 0}}) {
        Root tp(c.fen, 3);
        tp->m_shPliesAtRoot = 11;
        ASSERT_EQ(Solve(*tp), c.moves) << c.fen;
        TAggregatedTemporaryChessboardRegister& reg = tp.m_problem.m_tempRegister;
        EXPECT_GT(reg.GetElementCount(), 0u) << c.fen;
        EXPECT_EQ(reg.Lookup(3, *tp, tp->m_nSpecialHeuristics, tp->m_nHeuristicStateWord), c.moves) << c.fen;
        // A second probe is answered at the entry: no node is counted.
        const uint64_t nodes = tp.m_problem.m_nNodeCount.load();
        EXPECT_EQ(Solve(*tp), c.moves) << c.fen;
        EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), nodes) << c.fen;
    }
}

// Under SH_ZUGZWANGTRIANGLES the node tries only the queen's moves to the box
// squares its context keeps, all White's moves when the box gives none. Qd5
// mates next move (the rook g7 is pinned), Qa1 does not: a box pointing at a1
// alone fails, and that failure is not stored as a plain "no mate".
TEST(WhiteNode, ZugzwangTriangleRuleTriesTheBoxQueenMoves) {
    const char* fen = "7k/6r1/7K/p7/8/8/1B6/3Q4";
    const std::vector<std::string> keys = brute_force::FindKeys(fen, 2);
    ASSERT_NE(std::find(keys.begin(), keys.end(), "d1d5"), keys.end());
    ASSERT_EQ(std::find(keys.begin(), keys.end(), "d1a1"), keys.end());
    const uint8_t none = 255, h1 = 7, d1 = 3, a1 = 0, d5 = 35;
    const struct {
        const char* label;
        uint8_t s1, s3, s4; // S2 unset
        uint8_t result;
        const char* mateMove;
    } cases[] = {
        {"queen on S4 goes to S3 only", h1, a1, d1, 255, nullptr},
        {"queen on S4 mates from S3", h1, d5, d1, 1, "d1d5"},
        {"queen elsewhere goes to S1", d5, none, h1, 1, "d1d5"},
        {"no box square: every move", none, none, none, 1, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Root tp(fen, 3);
        tp->m_shPliesAtRoot = 11;
        const uint8_t box[8] = {c.s1, none, c.s3, c.s4, none, none, none, 9};
        std::memcpy(tp.m_pContext->m_aZugzwangTriangleBox, box, 8);
        tp.m_pContext->m_zugzwangMateMove = TChessMove{0, 0, 0, 0};
        tp->m_nSpecialHeuristics = SH_ZUGZWANGTRIANGLES;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        EXPECT_EQ(Solve(*tp), c.result);
        EXPECT_EQ(tp->m_nSpecialHeuristics, uint32_t(SH_ZUGZWANGTRIANGLES)) << "the rule stays on";
        if (c.mateMove) {
            EXPECT_EQ(testing_support::MoveText(tp.m_pContext->m_zugzwangMateMove), c.mateMove);
        }
        // The plain search reading the same register still finds the mate.
        tp->m_nSpecialHeuristics = 0;
        tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
        EXPECT_EQ(Solve(*tp), 1);
    }
}

// Only a long problem's search that the scheduler has not cancelled stores; a
// cancelled one stays silent even after its pause byte is lowered again.
TEST(WhiteNode, StoresOnlyInLongProblemsThatWereNotCancelled) {
    struct StoreCase {
        int pliesAtRoot;
        uint32_t abortCount;
        bool stores;
    };
    const StoreCase cases[] = {
        {11, 0, true},
        {10, 0, true},
        {9, 0, false},  // short problem
        {11, 1, false}, // cancelled
        {10, 3, false},
    };
    for (const Case& c : {Case{"7k/8/5K2/8/8/8/8/6R1", 1}, Case{"7k/8/6K1/8/8/8/8/6B1", 0}}) {
        for (const StoreCase& sc : cases) {
            Root tp(c.fen, 3);
            tp->m_shPliesAtRoot = uint16_t(sc.pliesAtRoot);
            tp.m_pContext->m_nAbortCount = sc.abortCount;
            StorePauseRequest(*tp.m_pContext, 0);
            const uint8_t answer = Solve(*tp);
            if (sc.abortCount == 0) {
                EXPECT_EQ(answer, c.moves) << c.fen << " at root " << sc.pliesAtRoot;
            }
            EXPECT_EQ(tp.m_problem.m_tempRegister.GetElementCount() != 0, sc.stores)
                << c.fen << " at root " << sc.pliesAtRoot << ", abort count " << sc.abortCount;
        }
    }
}

// A move that recreates the position four plies up is skipped and taints the
// node: with no other mate it answers 253, raises its stop entry to the
// earlier position's plies, and is never stored as a plain "no mate".
TEST(WhiteNode, RepetitionTaintsTheNode) {
    // Kings and a rook far from mating (and no castling right to hide).
    const char* fen = "7k/8/8/8/8/8/8/R5K1";
    ASSERT_FALSE(brute_force::MatesWithin(fen, 3));
    Root tp(fen, 11);
    TChessboard* p10 = tp.Play(*tp, Mv("a1", "b1"));
    ASSERT_NE(p10, nullptr);
    TChessboard* p9 = tp.Play(*p10, Mv("h8", "h7"));
    ASSERT_NE(p9, nullptr);
    TChessboard* p8 = tp.Play(*p9, Mv("b1", "a1"));
    ASSERT_NE(p8, nullptr);
    TChessboard* p7 = tp.Play(*p8, Mv("h7", "h8"));
    ASSERT_NE(p7, nullptr);
    ASSERT_EQ(std::memcmp(p7->m_aSquares, tp->m_aSquares, 64), 0);
    // Cut the line to five plies left below a long problem; only the position
    // after Ra1-b1 lies within the search plies.
    p7->m_shPliesLeft = 5;
    p10->m_shPliesLeft = 6;
    tp.m_problem.m_shSearchPlies = 6;
    tp.m_pContext->m_aStopPly[5] = 0;

    EXPECT_EQ(Solve(*p7), MR_STOPPED);
    EXPECT_EQ(tp.m_pContext->m_aStopPly[5], 6);
    TAggregatedTemporaryChessboardRegister& reg = tp.m_problem.m_tempRegister;
    // Never stored as an exact "no mate".
    EXPECT_NE(reg.Lookup(5, *p7, p7->m_nSpecialHeuristics, p7->m_nHeuristicStateWord), 0);
}

TEST(WhiteNode, LogOnInstanceGivesTheSameAnswers) {
    const testing_support::TScopedTempDir dir; // its search-tree log goes there
    for (const Case& c : {Case{"7k/8/5K2/8/8/8/8/6R1", 1}, Case{"7k/8/6K1/8/8/8/8/6B1", 0}}) {
        Root tp(c.fen, 3);
        EXPECT_EQ((tp->FindMateWhite<1, 0>(true)), c.moves) << c.fen;
    }
}

// A candidate the post-move rules prune shows in the log as its move line
// followed by a "doubtful" line that names the rule.
TEST(WhiteNode, PrunedCandidateIsLoggedWithTheRuleThatPrunedIt) {
    const testing_support::TScopedTempDir dir;
    Root tp("7k/8/7n/8/8/8/6p1/R3K3", 3);
    tp->m_nRootKind = 1;
    tp->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK;
    const uint8_t logged = tp->FindMateWhite<1, 0>(false);
    tp->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK;
    EXPECT_EQ(logged, Solve(*tp, false)); // the log changes nothing
    tp.m_pContext->CloseMovesLog();

    std::ifstream in(dir.Path() / "MovesLogger_problem0_thread0.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const auto a3 = std::find_if(lines.begin(), lines.end(),
                                 [](const std::string& l) { return l.rfind("\t1.Ra1-a3 ", 0) == 0; });
    ASSERT_NE(a3, lines.end());
    ASSERT_NE(a3 + 1, lines.end());
    EXPECT_EQ(a3[1], "\t1.doubtful (SH_SWEEPINGWHITEROOK)");
}

// Under SH_SEASNAKE, once White has taken a black pawn with no black pawn left
// above it on its file and a tracked pawn beside it runs free, the node drops
// the rule and searches every move. A pawn the set-up marked blocked (0xA2)
// counts as a black pawn both as the one taken and as one above; the node
// without entry probes drops the rule only after the plain pawn (0x82) is taken.
TEST(WhiteNode, SeaSnakeRuleIsDroppedOnceTheLastPawnOfTheFileIsTaken) {
    const struct {
        const char* why;
        const char* fen; // White to move: Rc1xc5, then Ka8-b7
        const char* marked;
        bool dropped;
        bool noProbe = false;
    } cases[] = {
        {"pawn taken", "k7/8/8/2p5/8/3P4/8/2R1K3", nullptr, true},
        {"marked pawn taken", "k7/8/8/2p5/8/3P4/8/2R1K3", "c5", true},
        {"marked pawn above the one taken", "k7/2p5/8/2p5/8/3P4/8/2R1K3", "c7", false},
        {"pawn taken, no probes", "k7/8/8/2p5/8/3P4/8/2R1K3", nullptr, true, true},
        {"marked pawn taken, no probes", "k7/8/8/2p5/8/3P4/8/2R1K3", "c5", false, true},
        {"marked pawn above, no probes", "k7/2p5/8/2p5/8/3P4/8/2R1K3", "c7", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Root tp(c.fen, 5);
        if (c.marked) {
            tp->m_aSquares[testing_support::Sq(c.marked)] = uint8_t(BP | MARK);
            --tp->m_aPieceCounts[PC_BP]; // a marked pawn is not counted as a pawn
        }
        TChessboard* took = tp.Play(*tp, Mv("c1", "c5"));
        ASSERT_NE(took, nullptr);
        TChessboard* node = tp.Play(*took, Mv("a8", "b7"));
        ASSERT_NE(node, nullptr);
        TSquareList& tracked = tp.m_pContext->m_aSeaSnakeTrackedSquares;
        tracked.m_aSquares[0] = testing_support::Sq("d3");
        tracked.m_nCount = 1;
        node->m_nSpecialHeuristics = SH_SEASNAKE;
        node->m_nHeuristicStateWord = node->ComputeHeuristicStateWord();
        if (c.noProbe)
            node->FindMateWhiteNoProbe<0, 0>();
        else
            Solve(*node);
        EXPECT_EQ(!node->HasSpecialHeuristic(SH_SEASNAKE), c.dropped);
    }
}
