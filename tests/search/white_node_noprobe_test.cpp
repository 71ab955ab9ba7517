// The white node without entry probes and the white-node satellites: the
// same verdicts as the probing node, the mating move reported, the position
// left as found, stop requests, and the small services on tiny fixtures.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "search/white_node_satellites.h"
#include "support/brute_force_solver.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using testing_support::MoveText;
using testing_support::Mv;
using testing_support::Sq;
using testing_support::TestPosition;

namespace {

using Root = testing_support::SearchRoot;

bool SameBoard(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

std::vector<std::string> Texts(const TChessMove* moves, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(MoveText(moves[i]));
    return texts;
}

// Mates in one to four moves and positions without one; the brute-force
// solver decides what is expected.
const char* const kPositions[] = {
    "k7/8/1K6/8/8/8/8/7R",           // Rh8 mate
    "6nk/6pp/8/6N1/8/8/8/6K1",       // smothered
    "8/5P1k/5K2/8/8/8/8/8",          // underpromotion, zugzwang
    "7k/1p6/6K1/8/8/8/8/1R6",        // mate in 2
    "4k3/8/8/8/8/8/8/R3K2R",         // castling among the first moves
    "7k/5K2/6P1/8/8/8/8/8",          // mate in 3, none shorter
    "7k/5K2/8/6P1/8/8/8/8",          // g6 stalemates
    "k7/2Q5/8/8/8/8/8/4K3",          // stalemate traps
    "8/8/8/8/8/8/8/k3K2Q",           // mate in 4, none shorter
    "7k/8/6K1/8/8/8/8/6B1",          // a lone bishop never mates
};

// A line on which Black repeats the start position answers "stopped" in
// quick mode: no mate, though not proven.
int Verdict(uint8_t r) { return r == MR_STOPPED ? 0 : r; }

} // namespace

TEST(WhiteNodeNoProbe, AgreesWithTheProbingNodeAndReportsAKey) {
    for (const char* fen : kPositions) {
        for (int n = 2; n <= 4; ++n) {
            const std::vector<std::string> keys = brute_force::FindKeys(fen, n);
            const int plies = 2 * n - 1;
            Root probing(fen, plies);
            EXPECT_EQ(Verdict(probing->FindMateWhite<0, 0>(true)), keys.empty() ? 0 : 1) << fen << " plies " << plies;

            Root tp(fen, plies);
            tp.m_pContext->m_zugzwangMateMove = TChessMove{0, 0, 0, 0};
            const TChessboard before = *tp;
            const uint8_t r = tp->FindMateWhiteNoProbe<0, 0>();
            EXPECT_EQ(Verdict(r), keys.empty() ? 0 : 1) << fen << " plies " << plies;
            EXPECT_TRUE(SameBoard(before, *tp)) << fen << " plies " << plies;
            if (r == 1) {
                const std::string move = MoveText(tp.m_pContext->m_zugzwangMateMove);
                EXPECT_NE(std::find(keys.begin(), keys.end(), move), keys.end()) << fen << " reported " << move;
            }
        }
    }
}

TEST(WhiteNodeNoProbe, OnePlyReportsTheMatingMove) {
    for (const char* fen : {"k7/8/1K6/8/8/8/8/7R", "6nk/6pp/8/6N1/8/8/8/6K1", "7k/8/5K2/8/8/8/8/6R1"}) {
        const std::vector<std::string> keys = brute_force::FindKeys(fen, 1);
        Root tp(fen, 1);
        const uint64_t nodes = tp.m_problem.m_nNodeCount.load();
        EXPECT_EQ((tp->FindMateWhiteNoProbe<0, 0>()), keys.empty() ? 0 : 1) << fen;
        EXPECT_EQ(tp.m_problem.m_nNodeCount.load(), nodes + 1) << fen;
        if (!keys.empty()) {
            const std::string move = MoveText(tp.m_pContext->m_zugzwangMateMove);
            EXPECT_NE(std::find(keys.begin(), keys.end(), move), keys.end()) << fen << " reported " << move;
        }
    }
}

// A register verdict that contradicts the board answers the probing node at
// its entry; the node without entry probes searches and is not misled.
TEST(WhiteNodeNoProbe, AsksNeitherTheRegisterNorTheDataOnEntry) {
    for (const bool mate : {true, false}) {
        const char* fen = mate ? "7k/8/5K2/8/8/8/8/6R1" : "7k/8/6K1/8/8/8/8/6B1";
        Root tp(fen, 3);
        tp->m_shPliesAtRoot = 11;
        tp.m_problem.m_tempRegister.Insert(3, *tp, !mate);
        ASSERT_EQ((tp->FindMateWhite<0, 0>(true)), mate ? 0 : 1) << fen;
        EXPECT_EQ((tp->FindMateWhiteNoProbe<0, 0>()), mate ? 1 : 0) << fen;
    }
}

TEST(WhiteNodeNoProbe, HonoursStopRequests) {
    const char* fen = "7k/8/5K2/8/8/8/8/6R1";
    {
        Root tp(fen, 3);
        tp->m_shPliesAtRoot = 11; // long enough for register stores
        tp.m_problem.RequestStop();
        EXPECT_EQ((tp->FindMateWhiteNoProbe<0, 0>()), 0);
        EXPECT_EQ(tp.m_problem.m_tempRegister.GetElementCount(), 0u);
    }
    {
        Root tp(fen, 3);
        ASSERT_TRUE(tp.m_problem.SetRunState(RS_STOP, int16_t(tp.m_pContext->m_nThreadId + 1)));
        EXPECT_EQ((tp->FindMateWhiteNoProbe<0, 0>()), 1);
    }
}

// Black steps away and back while White's rook leaves its corner and comes
// back. The node without entry probes compares Black's castling rights only:
// the placement repeats and the candidate is cut (stopped, 253). The probing
// node compares White's castling as well, which the rook's trip lost, and
// searches it (no mate, 0). A rook that never stood in its corner repeats for
// both.
TEST(WhiteNodeNoProbe, RepetitionComparesBlacksCastlingOnly) {
    const struct {
        const char* fen; // Black to move, the root
        const char* away;
        const char* back;
        uint8_t noProbe;
        uint8_t probing;
    } cases[] = {
        {"7k/8/8/8/8/8/8/R3K3", "a1b1", "b1a1", MR_STOPPED, 0},
        {"7k/8/8/8/8/8/8/1R2K3", "b1b2", "b2b1", MR_STOPPED, MR_STOPPED},
    };
    for (const auto& c : cases) {
        for (const bool noProbe : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.fen << (noProbe ? " without probes" : " probing"));
            Root tp(c.fen, 6);
            tp.m_pContext->m_pRootBoard = &*tp;
            TChessboard* line = &*tp;
            for (const std::string m : {std::string("h8g8"), std::string(c.away), std::string("g8h8")}) {
                line = tp.Play(*line, Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str()));
                ASSERT_NE(line, nullptr) << m;
            }
            ASSERT_EQ(line->m_shPliesLeft, 3);
            // Only the rook's way back makes the start's placement again.
            const std::string back(c.back);
            TChessboard* again = tp.Play(*line, Mv(back.substr(0, 2).c_str(), back.substr(2, 2).c_str()));
            ASSERT_NE(again, nullptr);
            ASSERT_EQ(std::memcmp(again->m_aSquares, tp->m_aSquares, 64), 0);
            const uint8_t r = noProbe ? line->FindMateWhiteNoProbe<0, 0>() : line->FindMateWhite<0, 0>(false);
            EXPECT_EQ(r, noProbe ? c.noProbe : c.probing);
        }
    }
}

// Bxd5 took a black pawn and White's tracked pawn c5 has a free path: the
// sea-snake rule is dropped unless a black pawn stands on the d-file from
// the arrival square up. The node without entry probes counts the pawn that
// took back on d5; the probing node looks above it only.
TEST(WhiteNodeNoProbe, SeaSnakeDropCountsAPawnOnTheArrivalSquare) {
    const struct {
        const char* reply;
        bool noProbeKeeps;
        bool probingKeeps;
    } cases[] = {
        {"e6d5", true, false}, // exd5
        {"h8g8", false, false},
    };
    for (const auto& c : cases) {
        for (const bool noProbe : {true, false}) {
            SCOPED_TRACE(testing::Message() << c.reply << (noProbe ? " without probes" : " probing"));
            Root tp("7k/8/4p3/2Pp4/8/1B6/8/7K", 5);
            tp.m_pContext->m_pRootBoard = &*tp;
            tp.m_pContext->m_aSeaSnakeTrackedSquares.m_nCount = 0;
            tp.m_pContext->m_aSeaSnakeTrackedSquares.Insert(Sq("c5"));
            tp->m_nSpecialHeuristics = SH_SEASNAKE;
            tp->m_nHeuristicStateWord = tp->ComputeHeuristicStateWord();
            TChessboard* taken = tp.Play(*tp, Mv("b3", "d5"));
            ASSERT_NE(taken, nullptr);
            const std::string reply(c.reply);
            TChessboard* node = tp.Play(*taken, Mv(reply.substr(0, 2).c_str(), reply.substr(2, 2).c_str()));
            ASSERT_NE(node, nullptr);
            ASSERT_TRUE(node->HasSpecialHeuristic(SH_SEASNAKE));
            if (noProbe)
                node->FindMateWhiteNoProbe<0, 0>();
            else
                node->FindMateWhite<0, 0>(false);
            EXPECT_EQ(node->HasSpecialHeuristic(SH_SEASNAKE), noProbe ? c.noProbeKeeps : c.probingKeeps);
        }
    }
}

// ---- Satellites ----

// The black king has just stepped from b7 into the a8 corner; bishop a6 and
// knight c6 take every flight square; the black bishop on h2 stands on the
// other colour than White's.
TEST(WhiteNodeSatellites, EdgeKingFallbackIsDueOnlyForTheEdgeStepInAMinorPieceEnding) {
    const struct {
        const char* fen;
        const char* from;
        bool fallbackOn;
        bool due;
        const char* why;
    } cases[] = {
        {"k7/8/B1N5/8/8/8/7b/4K3", "b7", true, true, "due"},
        {"k7/8/B1N5/8/8/8/7b/4K3", "b7", false, false, "option off"},
        {"k7/8/B1N5/8/8/8/7b/4K3", "b8", true, false, "king moved along the edge"},
        {"k7/8/B1N5/7R/8/8/7b/4K3", "b7", true, false, "a rook on the board"},
        {"k7/8/B1N5/8/8/8/6b1/4K3", "b7", true, false, "bishops on one colour"},
        {"k7/8/B7/8/8/8/7b/4K3", "b7", true, false, "a flight square is free"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 9);
        tp.SetLastMove(c.from, "a8");
        tp.m_pContext->m_bHeuristicsFallback = c.fallbackOn ? 1 : 0;
        EXPECT_EQ(tp->IsEdgeKingFallbackDue(), c.due) << c.why;
    }
}

TEST(WhiteNodeSatellites, EdgeKingRetryAnswersOnlyMatesAndRestoresItsState) {
    for (const bool mate : {true, false}) {
        const char* fen = mate ? "7k/8/5K2/8/8/8/8/6R1" : "7k/8/8/8/8/8/8/R5K1";
        Root tp(fen, 3);
        TSearchContext& c = *tp.m_pContext;
        c.m_bStrictKingOnEdge = 0;
        const TChessboard before = *tp;
        const uint8_t r = tp->TryEdgeKingFallback<0, 0>();
        // Held on the edge the king may find nothing to do: the retry's
        // doubtful answer is not passed on.
        EXPECT_EQ(r, mate ? 1 : 0) << fen;
        EXPECT_TRUE(SameBoard(before, *tp)) << fen;
        EXPECT_EQ(c.m_bStrictKingOnEdge, 0) << fen;
        EXPECT_EQ(c.m_nFallbackNesting, 0) << fen;
    }
}

// Nf7 mates wherever a dark-squared black bishop stands (it can neither take
// on f7 nor check the king on h1); a light-squared one takes on f7 from some
// squares (restriction 1 stands for a removed bishop of the dark squares).
TEST(WhiteNodeSatellites, OneColourConfirmationNeedsEveryPlacementMated) {
    const char* fen = "6rk/6pp/8/6N1/8/8/8/7K";
    for (const uint8_t restriction : {uint8_t(1), uint8_t(2)}) {
        Root tp(fen, 1);
        tp->m_nMoveRestriction = uint8_t((tp->m_nMoveRestriction & ~MR_MODE) | restriction);
        const TChessboard before = *tp;
        const bool confirmed = tp->ConfirmOneColorMate<0, 0>();
        EXPECT_EQ(confirmed, restriction == 1) << int(restriction);
        EXPECT_TRUE(SameBoard(before, *tp)) << int(restriction);
    }
}

TEST(WhiteNodeSatellites, ListedMovesGoFirstOnceAndOnlyWhenLegal) {
    // The d2 knight is pinned by the d8 rook.
    TestPosition tp("3r3k/8/8/8/8/8/3N4/R2K4", 5);
    TChessMove list[kMaxMoves] = {Mv("a1", "a2"), Mv("d1", "e1")};
    TMoveSet set = {Mv("a1", "a8"), Mv("d1", "c1"), Mv("d1", "e1"), Mv("d2", "f3"), Mv("h1", "h2")};
    const uint8_t count = tp->PrependListedLegalMoves(list, 2, set);
    // Of the set a1a8, d1c1, d1e1 (listed), h1h2 (no piece), d2f3 (pinned)
    // the two new legal moves go in front, the later one first.
    EXPECT_EQ(Texts(list, count), (std::vector<std::string>{"d1c1", "a1a8", "a1a2", "d1e1"}));
    EXPECT_EQ(tp->PrependListedLegalMoves(list, count, TMoveSet{}), count);
}

// Black's king came from g8 to h8. Rh1+ leaves only Kg8, the return; Nf7+
// and Ng6+ allow Kh7.
TEST(WhiteNodeSatellites, KeyFigureChecksKeepOnlyThoseForcingAReturn) {
    const char* fen = "7k/6p1/8/4N3/8/K7/8/R7";
    TestPosition tp(fen, 9);
    tp.m_problem.m_shSearchPlies = 9;
    tp.SetLastMove("g8", "h8");
    TChessMove out[kMaxMoves];
    const TChessboard before = *tp;
    const uint8_t count = tp->CollectChecksForcingReturn(out);
    EXPECT_EQ(Texts(out, count), std::vector<std::string>{"a1h1"});
    EXPECT_TRUE(SameBoard(before, *tp));
}

// The same check after Rh1-a1 Kg8-h8: the return Kh8-g8 recreates the
// position four plies up, so the check is dropped.
TEST(WhiteNodeSatellites, KeyFigureCheckIsDroppedWhenTheReturnRepeats) {
    Root tp("6k1/6p1/8/4N3/8/K7/8/7R", 13);
    TChessboard* afterRook = tp.Play(*tp, Mv("h1", "a1"));
    ASSERT_NE(afterRook, nullptr);
    TChessboard* node = tp.Play(*afterRook, Mv("g8", "h8"));
    ASSERT_NE(node, nullptr);
    TChessMove out[kMaxMoves];
    EXPECT_EQ(node->CollectChecksForcingReturn(out), 0);
    // Beyond the problem's plies the earlier position does not count.
    tp.m_problem.m_shSearchPlies = 12;
    const uint8_t count = node->CollectChecksForcingReturn(out);
    EXPECT_EQ(Texts(out, count), std::vector<std::string>{"a1h1"});
}
