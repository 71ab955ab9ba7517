// The black-to-move node, its heuristics-fallback wrapper, the fallback
// pattern test and the black node decided from the registers.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "platform/settings.h"
#include "problem/chessboard_id.h"
#include "register/register_keys.h"
#include "register/register_memory.h"
#include "register/temporary_register.h"
#include "search/black_node_replies.h"
#include "search/search_context.h"
#include "search/search_results.h"
#include "support/brute_force_solver.h"
#include "support/log_lines.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct TAfterWhiteMove {
    const char* fen;
    const char* from;
    const char* to;
    uint8_t promotion;
    uint8_t expected;
    const char* what;
};

std::string Describe(const TAfterWhiteMove& c) { return std::string(c.fen) + " " + c.from + c.to + ": " + c.what; }

// Plays White's move from the root and answers the black node on the child;
// the child must come back byte for byte.
template <int LogMoves> uint8_t RunBlackNode(TestPosition& tp, const TAfterWhiteMove& c) {
    TChessboard* child = tp.Play(*tp, Mv(c.from, c.to, c.promotion));
    EXPECT_NE(child, nullptr) << Describe(c);
    if (!child) return 0xEE;
    TChessboard before;
    std::memcpy(static_cast<void*>(&before), child, sizeof(TChessboard));
    const uint8_t result = child->FindMateBlack<LogMoves, 0>();
    EXPECT_EQ(std::memcmp(&before, child, sizeof(TChessboard)), 0) << Describe(c);
    return result;
}

// Mates in two: after a key every reply is mated at once; after any other
// move a reply escapes or Black is stalemated.
const TAfterWhiteMove kMatesInTwo[] = {
    {"7k/8/5K2/8/8/8/8/6R1", "f6", "f7", 0, 1, "king key with a threat"},
    {"7k/8/5K2/8/8/8/8/6R1", "g1", "g2", 0, 0, "rook move: the king escapes"},
    {"k7/8/2K5/8/8/8/8/7R", "c6", "c7", 0, 1, "king key, zugzwang"},
    {"k7/8/2K5/8/8/8/8/7R", "h1", "h2", 0, 0, "waiting rook: the king escapes"},
    {"8/5P1k/5K2/8/8/8/8/8", "f7", "f8", PK_ROOK, 1, "underpromotion key"},
    {"8/5P1k/5K2/8/8/8/8/8", "f7", "f8", PK_QUEEN, 0, "queen promotion stalemates"},
    {"7k/8/7K/8/8/8/8/6R1", "g1", "g2", 0, 0, "rook move stalemates"},
    {"8/Q7/8/8/8/8/8/2k1K2R", "a7", "f2", 0, 1, "quiet queen key, castling rights at the root"},
    {"1k6/8/1K6/8/8/8/8/7R", "h1", "c1", 0, 1, "waiting rook key"},
};

TEST(BlackNode, AfterKeyAndNonKeyOfMatesInTwo) {
    for (const TAfterWhiteMove& c : kMatesInTwo) {
        TestPosition tp(c.fen, 3);
        EXPECT_EQ(RunBlackNode<0>(tp, c), c.expected) << Describe(c);
        const testing_support::TScopedTempDir dir; // the twin's search-tree log goes there
        TestPosition logged(c.fen, 3);
        EXPECT_EQ(RunBlackNode<1>(logged, c), c.expected) << "log-on twin, " << Describe(c);
    }
}

// Four plies left with a cramped black king: the full path with the reply
// ordering, the quicker-mate step and the white node below.
TEST(BlackNode, AfterKeyAndNonKeyOfMatesInThree) {
    const TAfterWhiteMove cases[] = {
        {"7k/5K2/6P1/8/8/8/8/8", "g6", "g7", 0, 1, "checking pawn key"},
        {"7k/5K2/6P1/8/8/8/8/8", "f7", "e7", 0, 0, "king move lets the king out"},
        {"k7/8/2K5/8/8/8/8/7R", "h1", "g1", 0, 1, "waiting rook key"},
        {"k7/8/2K5/8/8/8/8/7R", "c6", "d6", 0, 0, "king steps away"},
    };
    for (const TAfterWhiteMove& c : cases) {
        TestPosition tp(c.fen, 5);
        EXPECT_EQ(RunBlackNode<0>(tp, c), c.expected) << Describe(c);
    }
}

// The light path's batches: one black piece at a time in square order, a
// piece without a move passed over, and no batch left after the last piece
// (h8 included).
TEST(BlackNode, ReplyBatchesComePieceByPieceInSquareOrder) {
    TestPosition tp("1n5k/8/8/8/8/8/p7/K7", 2); // a2 blocked, Nb8, Kh8
    TChessMove replies[kMaxMoves];
    uint8_t next = 0;
    bool more = false;
    const int knight = black_node::NextReplyBatch(*tp, replies, next, false, more);
    ASSERT_EQ(knight, 3);
    for (int i = 0; i < knight; ++i) EXPECT_EQ(replies[i].m_nFrom, Sq("b8"));
    EXPECT_EQ(next, Sq("b8") + 1);
    EXPECT_TRUE(more);
    const int king = black_node::NextReplyBatch(*tp, replies, next, false, more);
    ASSERT_EQ(king, 3); // g8, g7, h7
    for (int i = 0; i < king; ++i) EXPECT_EQ(replies[i].m_nFrom, Sq("h8"));
    EXPECT_EQ(next, 64);
    EXPECT_TRUE(more); // the last, empty batch follows a piece on h8 too
    EXPECT_EQ(black_node::NextReplyBatch(*tp, replies, next, false, more), 0);
    EXPECT_FALSE(more);

    // All replies at once: the same pieces, in the same order.
    const int all = black_node::GenerateAllBlackReplies(*tp, replies);
    ASSERT_EQ(all, knight + king);
    EXPECT_EQ(replies[0].m_nFrom, Sq("b8"));
    EXPECT_EQ(replies[all - 1].m_nFrom, Sq("h8"));
}

// Under one-colour play the pass closes every batch of the light path, the
// last and empty one included, so that an escape by the pass is found with
// the first piece already.
TEST(BlackNode, OneColourPassClosesEveryReplyBatch) {
    struct Case {
        const char* fen;
        const char* king;
        int kingMoves;
    };
    // Kg8, and Kh8 on the last square: either way a last, empty batch follows.
    for (const Case& c : {Case{"1n4k1/8/8/8/8/8/p7/K7", "g8", 5}, Case{"1n5k/8/8/8/8/8/p7/K7", "h8", 3}}) {
        TestPosition tp(c.fen, 2);
        tp->m_nMoveRestriction = 1;
        TChessMove replies[kMaxMoves];
        uint8_t next = 0;
        bool more = true;
        const int sizes[] = {3 + 1, c.kingMoves + 1, 0 + 1}; // knight, king, the empty last batch
        for (int batch = 0; batch < 3; ++batch) {
            ASSERT_TRUE(more) << c.fen << " batch " << batch;
            const int n = black_node::NextReplyBatch(*tp, replies, next, false, more);
            ASSERT_EQ(n, sizes[batch]) << c.fen << " batch " << batch;
            EXPECT_EQ(replies[n - 1].m_nFrom, Sq(c.king)) << c.fen << " batch " << batch;
            EXPECT_EQ(replies[n - 1].m_nTo, Sq(c.king)) << c.fen << " batch " << batch;
        }
        EXPECT_FALSE(more) << c.fen;
    }
}

TEST(BlackNode, DecidedWithoutReplies) {
    struct Case {
        const char* fen;
        int plies;
        uint8_t expected;
        const char* what;
    };
    const Case cases[] = {
        {"k7/1Q6/1K6/8/8/8/8/8", 0, 1, "no plies left, checkmated"},
        {"k7/8/1K6/8/8/8/8/7R", 0, 0, "no plies left, not in check"},
        {"k7/8/8/8/8/8/8/R3K3", 0, 0, "no plies left, the check can be escaped"},
        {"k7/1Q6/1K6/8/8/8/8/8", 2, 1, "checkmated: no legal reply in check"},
        {"k7/2Q5/1K6/8/8/8/8/8", 2, 0, "stalemated: no legal reply"},
        {"k7/2Q5/1K6/8/8/8/8/8", 4, 0, "stalemated, four plies left"},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ((tp->FindMateBlack<0, 0>()), c.expected) << c.fen << ": " << c.what;
    }
}

TEST(BlackNode, OneColourPassIsSearchedLikeAReply) {
    // Stalemate without the pass; with it White mates on b7, a light square.
    TestPosition tp("k7/2Q5/1K6/8/8/8/8/8", 2);
    EXPECT_EQ((tp->FindMateBlack<0, 0>()), 0);
    tp->m_nMoveRestriction = 1;
    EXPECT_EQ((tp->FindMateBlack<0, 0>()), 1);
}

// Requests of the controlling thread, after the key of a mate in two.
TEST(BlackNode, StopPauseAndHandOverRequests) {
    const TAfterWhiteMove key = kMatesInTwo[0];
    {
        TestPosition tp(key.fen, 3);
        tp.m_problem.RequestStop();
        EXPECT_EQ(RunBlackNode<0>(tp, key), 0) << "a stop for every thread ends the node with no mate";
    }
    {
        TestPosition tp(key.fen, 3);
        ASSERT_TRUE(tp.m_problem.RequestRunState(RS_STOP, int16_t(tp.m_pContext->m_nThreadId + 1)));
        EXPECT_EQ(RunBlackNode<0>(tp, key), 1) << "a stop aimed at another thread does not disturb";
    }
    {
        TestPosition tp(key.fen, 3);
        tp.m_pContext->m_nPauseRequest = 2;
        EXPECT_EQ(RunBlackNode<0>(tp, key), 0) << "a leave request ends the node at entry";
    }
    {
        TestPosition tp(key.fen, 3);
        tp.m_problem.m_shHandOverMoveNumber = 9;
        ASSERT_TRUE(tp.m_problem.SetRunState(RS_HAND_OVER, -1));
        EXPECT_EQ(RunBlackNode<0>(tp, key), 0) << "a hand-over above the node's level abandons it";
    }
    {
        TestPosition tp(key.fen, 3);
        tp.m_problem.m_shHandOverMoveNumber = 0;
        tp.m_problem.m_nSavedRunState = RS_RUN;
        tp.m_problem.m_nSavedStopTargetId = -1;
        ASSERT_TRUE(tp.m_problem.SetRunState(RS_HAND_OVER, -1));
        EXPECT_EQ(RunBlackNode<0>(tp, key), 1) << "a hand-over at the node's level is taken";
        EXPECT_EQ(tp.m_problem.m_nRunState.load(), RS_RUN) << "the saved run state is restored";
    }
}

TEST(BlackNode, FallbackWrapperRestoresWhatItChanged) {
    for (const TAfterWhiteMove& c : {kMatesInTwo[0], kMatesInTwo[1]}) {
        TestPosition tp(c.fen, 3);
        TChessboard* child = tp.Play(*tp, Mv(c.from, c.to));
        ASSERT_NE(child, nullptr);
        child->m_nSpecialHeuristics = SH_ONECOLORPLAYPOSSIBLE;
        child->m_nHeuristicStateWord = child->ComputeHeuristicStateWord();
        const uint32_t word = child->m_nHeuristicStateWord;
        tp.m_pContext->m_bStrictKingOnEdge = 0; // the wrapper raises it for its search
        EXPECT_EQ((child->FindMateBlackFallback<0, 0>()), c.expected) << Describe(c);
        EXPECT_EQ(child->m_nSpecialHeuristics, uint32_t(SH_ONECOLORPLAYPOSSIBLE));
        EXPECT_EQ(child->m_nHeuristicStateWord, word);
        EXPECT_EQ(tp.m_pContext->m_bStrictKingOnEdge, 0);
    }
}

// The position after White's move with its parent (after Black's reply)
// and a grandparent, as the search sees it.
struct TFallbackCase {
    const char* fen;
    const char* blackFrom;
    const char* blackTo;
    const char* whiteFrom;
    const char* whiteTo;
    bool expected;
    const char* what;
};

TEST(BlackNode, HeuristicsFallbackPosition) {
    const TFallbackCase cases[] = {
        {"1R6/8/8/8/B7/8/4p3/2k1K3", "c2", "c1", "f2", "e1", true,
         "white king back on the first rank before a black pawn"},
        {"1R6/8/8/8/B7/8/4p3/2k1K3", "b1", "c1", "f2", "e1", false, "the king came from the edge"},
        {"1R6/8/8/8/B7/8/4p3/2k1K3", "c2", "c1", "d2", "e1", false,
         "the white king was no farther away before, and rooks stand on the board"},
        {"k7/8/1K6/4B3/8/8/8/7b", "b7", "a8", "f6", "e5", true,
         "king driven to the edge, bishops on opposite colours"},
        {"k7/8/1K6/4B3/8/8/3b4/8", "b7", "a8", "f6", "e5", false, "bishops on the same colour"},
        {"k7/8/2K5/4B3/8/8/8/7b", "b7", "a8", "f6", "e5", false, "the king has a flight square"},
    };
    for (const bool marked : {false, true}) {
        // A pawn the set-up marked as blocked (0xA2) is a black pawn too.
        const TFallbackCase& c = cases[0];
        TestPosition tp(c.fen, 4);
        if (marked) tp->m_aSquares[Sq("e2")] = uint8_t(BP | MARK);
        TChessboard grandparent{};
        TChessboard parent{};
        parent.m_pParent = &grandparent;
        parent.m_move = Mv(c.blackFrom, c.blackTo);
        tp->m_pParent = &parent;
        tp->m_move = Mv(c.whiteFrom, c.whiteTo);
        tp.m_pContext->m_bHeuristicsFallback = 1;
        EXPECT_TRUE(tp->IsHeuristicsFallbackPosition()) << (marked ? "marked pawn" : "pawn");
    }
    for (const TFallbackCase& c : cases) {
        TestPosition tp(c.fen, 4);
        TChessboard grandparent{};
        TChessboard parent{};
        parent.m_pParent = &grandparent;
        parent.m_move = Mv(c.blackFrom, c.blackTo);
        tp->m_pParent = &parent;
        tp->m_move = Mv(c.whiteFrom, c.whiteTo);
        tp.m_pContext->m_bHeuristicsFallback = 1;
        EXPECT_EQ(tp->IsHeuristicsFallbackPosition(), c.expected) << c.fen << ": " << c.what;

        tp.m_pContext->m_bHeuristicsFallback = 0;
        EXPECT_FALSE(tp->IsHeuristicsFallbackPosition()) << c.fen << ": the setting is off";
        tp.m_pContext->m_bHeuristicsFallback = 1;
        parent.m_pParent = nullptr;
        EXPECT_FALSE(tp->IsHeuristicsFallbackPosition()) << c.fen << ": Black's reply was the root's";
    }
}

// Registers with a real capacity (the budget is 0 until the options are read).
class BlackNodeRegisters : public ::testing::Test {
protected:
    void SetUp() override {
        m_nSavedBudget = TempRegisterLimitMiB.load();
        TempRegisterLimitMiB.store(1024);
        ResetLastRemovedPlyCount();
    }
    void TearDown() override { TempRegisterLimitMiB.store(m_nSavedBudget); }
    uint32_t m_nSavedBudget = 0;
};

TEST_F(BlackNodeRegisters, ProbeAnswersFromTheTemporaryRegister) {
    // Black's king has two replies, a7 and b8; after each White has 9 plies.
    const char* fen = "k7/8/2K5/8/8/8/8/7R";
    enum Stored { None, Mate, NoMate };
    struct Case {
        Stored a7;
        Stored b8;
        uint8_t expected;
        const char* what;
    };
    const Case cases[] = {
        {Mate, Mate, 1, "every reply known to be mated"},
        {Mate, NoMate, 0, "one reply known to escape"},
        {Mate, None, 255, "one reply unknown"},
        {None, None, 255, "empty register"},
    };
    for (const Case& c : cases) {
        TestPosition tp(fen, 10);
        TAggregatedTemporaryChessboardRegister& reg = tp.m_problem.m_tempRegister;
        reg.Resize(64, true);
        const std::pair<const char*, Stored> stores[] = {{"a7", c.a7}, {"b8", c.b8}};
        for (const auto& [to, stored] : stores) {
            if (stored == None) continue;
            TChessboard* reply = tp.Play(*tp, Mv("a8", to));
            ASSERT_NE(reply, nullptr);
            reg.Insert(reply->m_shPliesLeft, *reply, stored == Mate);
        }
        TChessboard before;
        std::memcpy(static_cast<void*>(&before), &*tp, sizeof(TChessboard));
        EXPECT_EQ(tp->ProbeBlackNodeInRegisters(), c.expected) << c.what;
        EXPECT_EQ(std::memcmp(&before, &*tp, sizeof(TChessboard)), 0) << c.what;
    }
}

TEST_F(BlackNodeRegisters, NodeTakesRegisterAnswersForItsReplies) {
    // Ten plies left: every reply is looked up before any search.
    const char* fen = "k7/8/2K5/8/8/8/8/7R";
    enum Stored { Mate, NoMate, Doubtful };
    struct Case {
        Stored a7;
        uint8_t expected;
        const char* what;
    };
    const Case cases[] = {
        {Mate, 1, "both replies known to be mated"},
        {NoMate, 0, "a reply known to escape ends the node"},
        {Doubtful, 255, "a doubtful reply ends the node as doubtful"},
    };
    for (const Case& c : cases) {
        TestPosition tp(fen, 10);
        TAggregatedTemporaryChessboardRegister& reg = tp.m_problem.m_tempRegister;
        reg.Resize(64, true);
        TChessboard* reply = tp.Play(*tp, Mv("a8", "b8"));
        ASSERT_NE(reply, nullptr);
        reg.Insert(reply->m_shPliesLeft, *reply, true);
        reply = tp.Play(*tp, Mv("a8", "a7"));
        ASSERT_NE(reply, nullptr);
        if (c.a7 == Doubtful)
            reg.InsertDoubtful(reply->m_shPliesLeft, *reply, reply->m_nSpecialHeuristics, reply->m_nHeuristicStateWord);
        else
            reg.Insert(reply->m_shPliesLeft, *reply, c.a7 == Mate);
        EXPECT_EQ((tp->FindMateBlack<0, 0>()), c.expected) << c.what;
        const testing_support::TScopedTempDir dir; // the log-on twin's search-tree log goes there
        EXPECT_EQ((tp->FindMateBlack<1, 0>()), c.expected) << "log-on twin, " << c.what;
    }
}

// A reply the temporary register knows to be mated shows in the log as its
// move line and the text line, without a result line.
TEST_F(BlackNodeRegisters, RegisterMatesAreLoggedAsTextLines) {
    const testing_support::TScopedTempDir dir;
    TestPosition tp("k7/8/2K5/8/8/8/8/7R", 10);
    tp->m_shPliesAtRoot = 11; // one white move above the node
    TAggregatedTemporaryChessboardRegister& reg = tp.m_problem.m_tempRegister;
    reg.Resize(64, true);
    std::set<std::string> expectedMoves;
    for (const char* to : {"b8", "a7"}) {
        TChessboard* reply = tp.Play(*tp, Mv("a8", to));
        ASSERT_NE(reply, nullptr);
        reg.Insert(reply->m_shPliesLeft, *reply, true);
        expectedMoves.insert(std::string("\t\t1 ... Ka8-") + to + " " +
                             ToAlphanum6(TChessboardId(reply->m_aSquares)));
    }
    EXPECT_EQ((tp->FindMateBlack<1, 0>()), MR_MATE);
    tp.m_pContext->CloseMovesLog();

    std::ifstream in(dir.Path() / "MovesLogger_problem0_thread0.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ((std::set<std::string>{lines[1], lines[3]}), expectedMoves);
    EXPECT_EQ(lines[2], "\t\tMate found (pos.in temp.reg.)");
    EXPECT_EQ(lines[4], "\t\tMate found (pos.in temp.reg.)");
}

TEST_F(BlackNodeRegisters, ProbeWithoutLegalReplies) {
    TestPosition mated("k7/1Q6/1K6/8/8/8/8/8", 10);
    EXPECT_EQ(mated->ProbeBlackNodeInRegisters(), 1);
    TestPosition stalemated("k7/2Q5/1K6/8/8/8/8/8", 10);
    EXPECT_EQ(stalemated->ProbeBlackNodeInRegisters(), 0);
}

TEST_F(BlackNodeRegisters, ProbeDecidesThePassUnderOneColourPlay) {
    // Stalemate without the pass; the pass leads to a position known to be mated.
    TestPosition tp("k7/2Q5/1K6/8/8/8/8/8", 10);
    tp->m_nMoveRestriction = 1;
    TAggregatedTemporaryChessboardRegister& reg = tp.m_problem.m_tempRegister;
    reg.Resize(64, true);
    EXPECT_EQ(tp->ProbeBlackNodeInRegisters(), 255);
    TChessboard* passed = tp.Play(*tp, Mv("a8", "a8"));
    ASSERT_NE(passed, nullptr);
    {
        TMoveRestrictionKeyMarker marker(*passed);
        reg.Insert(passed->m_shPliesLeft, *passed, true);
    }
    EXPECT_EQ(tp->ProbeBlackNodeInRegisters(), 1);
}

} // namespace
namespace {
// The analysis node writes the child's result line after every search that
// did not mate; the ordinary node only after 0 and 255. Ka8-a7 and the
// knight's trip g1-h3 lead to the node; after Ka7-a8 the knight's way back
// repeats the start, so the white child answers "stopped" (253).
TEST(BlackNode, ChildResultLinesOfTheAnalysisNode) {
    const char* start = "k7/2K5/8/1P6/8/8/8/6N1"; // Black to move
    ASSERT_FALSE(brute_force::MatesWithin("k7/2K5/8/1P6/8/8/8/7N", 2)); // after Ka7-a8, White to move
    std::vector<std::string> lines[2];
    for (const int mode : {0, 2}) {
        const TScopedTempDir dir;
        TestPosition tp(start, 6);
        tp.m_problem.m_shSearchPlies = 6;
        tp.m_pContext->m_pRootBoard = &*tp;
        TChessboard* line = &*tp;
        for (const char* m : {"a8a7", "g1h3"}) {
            const std::string s(m);
            line = tp.Play(*line, Mv(s.substr(0, 2).c_str(), s.substr(2, 2).c_str()));
            ASSERT_NE(line, nullptr) << m;
        }
        const uint8_t r = mode == 0 ? line->FindMateBlack<1, 0>() : line->FindMateBlack<1, 2>();
        EXPECT_FALSE(IsMateResult(r)) << mode;
        tp.m_pContext->CloseMovesLog();
        lines[mode / 2] = ReadLines(dir.Path() / "MovesLogger_problem0_thread0.log");
    }
    // The white child ends with its own line; only the analysis node adds the child's.
    ASSERT_FALSE(lines[0].empty());
    EXPECT_EQ(lines[0].back(), "\t\t\t2.position repetition");
    std::vector<std::string> expected = lines[0];
    expected.push_back(lines[0].back());
    EXPECT_EQ(lines[1], expected);
}
} // namespace
