// The full ordering of Black's replies: scores of single rules, the place of
// a reply in the order, and the node-ending answers.
#include <gtest/gtest.h>

#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include "heuristics/reply_ordering.h"
#include "problem/chessboard_id.h"
#include "search/black_node_replies.h"
#include "search/reply_scoring.h"
#include "search/search_context.h"
#include "support/reply_ordering_fixture.h"
#include "support/scoped_temp_dir.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

using reply_fixture::Order;
using reply_fixture::ScoreOf;
using reply_fixture::TOrdered;

struct TScoreCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    const char* from;
    const char* to;
    int score;
};

// Each row isolates one rule in a small shallow node (few plies: the costly
// tests stay off), so that the score is that rule's alone.
const TScoreCase kScoreCases[] = {
    // A bishop onto a square covering the exits of a cornered white knight.
    {"bishop covers the knight's exit", "7k/8/8/8/8/8/4b3/N5K1", 2, "e2", "d1", -8},
    {"bishop elsewhere", "7k/8/8/8/8/8/4b3/N5K1", 2, "e2", "b5", 0},
    // A piece leaving the square in front of its own 2nd-rank pawn: S -= 7,
    // and the knight's step from the rim towards the centre adds -2.
    {"knight unmasks the promotion square", "7k/8/8/8/8/8/1p6/1n4K1", 2, "b1", "c3", -9},
    // A checking reply with few plies left and no search flag: S -= 6; the
    // rook's line terms add S -= 2 for the step onto the white king's rank
    // (on it: -1, leaving no such line: 0, and -1 always) and -1 for b1;
    // no undefended white minor piece on the rook's new lines: S += 1.
    {"rook check", "7k/8/8/8/8/8/6K1/r7", 2, "a1", "a2", -7},
    {"quiet rook move", "7k/8/8/8/8/8/6K1/r7", 2, "a1", "b1", 0},
    // White's leading pawn (no white officer): taking White's last pawn
    // costs P -= 10 beyond what taking one of two pawns scores (a pawn
    // capture alone: P -= 1, S += 3 in a shallow node, P -= 1 more without
    // white officers for a capture on the leading pawn's rank, and the
    // pawn-set terms).
    {"rook takes White's only pawn", "4r2k/8/8/4P3/8/8/8/7K", 2, "e8", "e5", -46},
    {"rook takes one of two pawns", "4r2k/8/8/4P3/8/8/P7/7K", 2, "e8", "e5", -6},
    // A rook newly attacking White's lone queen in a shallow node: S -= 2.
    {"rook attacks the lone queen", "1r5k/8/8/8/Q7/8/8/7K", 2, "b8", "b4", -2},
    {"rook beside the lone queen's rank", "1r5k/8/8/8/Q7/8/8/7K", 2, "b8", "b5", 0},
    // Along the queen's own file the attack is old: a quiet slide costs
    // nothing, a capture away from her the half charge, S -= 1, a capture
    // towards her the full S -= 2 (the knight's capture terms alike in both).
    {"rook slides along the queen's file", "r6k/8/8/8/Q7/8/8/7K", 2, "a8", "a7", 0},
    {"rook takes away from the queen", "N6k/8/r7/8/Q7/8/8/7K", 2, "a6", "a8", -9},
    {"rook takes towards the queen", "r6k/8/N7/8/Q7/8/8/7K", 2, "a8", "a6", -10},
    // A quiet piece that comes next to its own king from a square not next
    // to it, in a shallow node: S += 1 over its twin. The knight's own terms
    // give both its rows 1; the rook already beside its king gets nothing.
    {"knight steps beside its king", "k7/8/8/2n5/8/8/8/6K1", 2, "c5", "b7", 2},
    {"knight stops short of its king", "k7/8/8/2n5/8/8/8/6K1", 2, "c5", "d7", 1},
    {"rook comes beside its king", "k7/8/8/8/8/8/1r6/6K1", 2, "b2", "b7", 1},
    {"rook moves on beside its king", "k7/1r6/8/8/8/8/8/6K1", 2, "b7", "b8", 0},
};

void PrintTo(const TScoreCase& c, std::ostream* os) { *os << c.name; }

class ReplyScoreTest : public ::testing::TestWithParam<TScoreCase> {};

TEST_P(ReplyScoreTest, ScoreOfTheReply) {
    const TScoreCase& c = GetParam();
    TestPosition pos(c.fen, c.plies);
    const TOrdered o = Order<0>(pos);
    ASSERT_GT(o.result, 0);
    EXPECT_EQ(ScoreOf(o, Mv(c.from, c.to)), c.score) << c.name;
}

INSTANTIATE_TEST_SUITE_P(Rules, ReplyScoreTest, ::testing::ValuesIn(kScoreCases));

TEST(ReplyOrderingTest, ScoresAreClampedBelowTheRefusedMark) {
    EXPECT_EQ(reply_scoring::ClampScore(50, 0), 126);  // 200
    EXPECT_EQ(reply_scoring::ClampScore(-75, 0), -128); // -300
    EXPECT_EQ(reply_scoring::ClampScore(-3, 2), -10);
}

TEST(ReplyOrderingTest, KingMovesOntoAttackedSquaresAreDroppedAndTheRestSorted) {
    // Kg8 and Kg7 walk into the rook's file: only Kh7 is left.
    TestPosition pos("7k/8/8/8/8/8/8/6RK", 2);
    const TOrdered o = Order<0>(pos);
    ASSERT_EQ(o.result, 1);
    EXPECT_EQ(MoveText(o.moves[0]), "h8h7");

    // The queen capture comes before every quiet reply.
    TestPosition capture("7k/8/8/8/8/8/7K/r2Q4", 2);
    const TOrdered c = Order<0>(capture);
    ASSERT_GT(c.result, 1);
    EXPECT_EQ(MoveText(c.moves[0]), "a1d1");
    for (int i = 1; i < c.result; ++i) EXPECT_LE(c.moves[i - 1].m_nScore, c.moves[i].m_nScore);
}

TEST(ReplyOrderingTest, AnUnanswerableCheckEndsTheNodeOnlyOutsideTheDefenceRoot) {
    // Ra1 mates White: the node has no mate for White.
    TestPosition node("r6k/8/8/8/8/8/6PP/7K", 14);
    EXPECT_EQ(Order<0>(node).result, -2);
    // The defence root lists the reply and goes on with every reply scored.
    TestPosition root("r6k/8/8/8/8/8/6PP/7K", 14);
    const TOrdered o = Order<1>(root);
    EXPECT_GT(o.result, 1);
    EXPECT_NE(ScoreOf(o, Mv("a8", "a1")), 1000);
}

// The logging instance answers the same and writes the reply that ended the
// node into the search-tree log, one line, at the reply's ply.
TEST(ReplyOrderingTest, LoggingInstanceWritesTheReplyThatEndsTheNode) {
    const TScopedTempDir dir;
    TestPosition node("r6k/8/8/8/8/8/6PP/7K", 14);
    node->m_shPliesAtRoot = 15; // one white move above
    TChessMove moves[kMaxMoves];
    const int count = black_node::GenerateAllBlackReplies(*node, moves);
    EXPECT_EQ((SortBlackReplies<0, 1, 1>(&*node, uint8_t(count), moves)), -2);
    node.m_pContext->CloseMovesLog();

    TChessboard after{};
    FillSquares(after, "7k/8/8/8/8/8/6PP/r6K");
    std::ifstream in(dir.Path() / "MovesLogger_problem0_thread0.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    const std::vector<std::string> expected = {std::string(52, '-'),
                                               "\t\t1 ... Ra8-a1 " + ToAlphanum6(TChessboardId(after.m_aSquares))};
    EXPECT_EQ(lines, expected);
}

// The move lines of the search-tree log of problem 0, thread 0.
std::vector<std::string> ReadLogLines(const TScopedTempDir& dir) {
    std::ifstream in(dir.Path() / "MovesLogger_problem0_thread0.log");
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line != std::string(52, '-')) lines.push_back(line);
    return lines;
}

struct TDefenceLogCase {
    const char* name;
    const char* fen; // Black to move
    int plies;
    int lines; // log lines of Ra8-a1, the only reply that can mate
};

const TDefenceLogCase kDefenceLogCases[] = {
    {"unanswerable check, cut off", "r6k/8/8/8/8/8/6PP/7K", 14, 2},
    {"unanswerable check, no escape from the mate in one, cut off", "r6k/8/8/8/8/8/6PP/7K", 18, 3},
    {"no refuting reply", "r6k/8/8/8/8/8/6PP/5R1K", 18, 0},
};

void PrintTo(const TDefenceLogCase& c, std::ostream* os) { *os << c.name; }

// The defence root's logging instance: the same answer, order and scores as
// its twin without log; a line for each refuting event it goes on after, in
// the order of the events (the unanswerable check, in deep nodes the failed
// mate-in-one test, then the cut-off test that sees White mated), none for a
// reply without an event.
class DefenceRootLogTest : public ::testing::TestWithParam<TDefenceLogCase> {};

TEST_P(DefenceRootLogTest, LinesOfTheRefutingEvents) {
    const TDefenceLogCase& c = GetParam();
    testing_support::TPlainCutOffScope plain;
    const TScopedTempDir dir;
    TestPosition twin(c.fen, c.plies);
    TestPosition node(c.fen, c.plies);
    twin->m_shPliesAtRoot = node->m_shPliesAtRoot = uint16_t(c.plies + 1); // one white move above
    TChessMove plain0[kMaxMoves], logged[kMaxMoves];
    const int count = black_node::GenerateAllBlackReplies(*twin, plain0);
    ASSERT_EQ(black_node::GenerateAllBlackReplies(*node, logged), count);
    const int expected = SortBlackReplies<1, 1, 0>(&*twin, uint8_t(count), plain0);
    ASSERT_TRUE(ReadLogLines(dir).empty());
    const int result = SortBlackReplies<1, 1, 1>(&*node, uint8_t(count), logged);
    node.m_pContext->CloseMovesLog();

    ASSERT_EQ(result, expected);
    ASSERT_GT(result, 1); // the defence root goes on ordering
    for (int i = 0; i < count; ++i) {
        EXPECT_TRUE(reply_fixture::SameReply(logged[i], plain0[i])) << i;
        EXPECT_EQ(logged[i].m_nScore, plain0[i].m_nScore) << i;
    }
    TChessboard after{};
    FillSquares(after, c.fen);
    after.m_aSquares[Sq("a1")] = after.m_aSquares[Sq("a8")];
    after.m_aSquares[Sq("a8")] = 0;
    const std::string line = "\t\t1 ... Ra8-a1 " + ToAlphanum6(TChessboardId(after.m_aSquares));
    EXPECT_EQ(ReadLogLines(dir), std::vector<std::string>(size_t(c.lines), line));
}

INSTANTIATE_TEST_SUITE_P(Events, DefenceRootLogTest, ::testing::ValuesIn(kDefenceLogCases));

// Kb8-a8 brings back the position of three moves before: the defence root
// ends the node as its twin does and writes no line for the repetition.
TEST(ReplyOrderingTest, DefenceRootLogsNoRepetition) {
    testing_support::TPlainCutOffScope plain;
    const TScopedTempDir dir;
    int results[2] = {};
    for (int logged = 0; logged < 2; ++logged) {
        TestPosition line("k7/1p6/8/8/8/8/7R/2K5", 19); // White to move
        line.m_problem.m_shSearchPlies = 19;
        TChessboard* b = line.Play(*line, Mv("c1", "d1"));
        ASSERT_NE(b, nullptr);
        TChessboard* c = line.Play(*b, Mv("a8", "b8"));
        ASSERT_NE(c, nullptr);
        TChessboard* node = line.Play(*c, Mv("d1", "c1"));
        ASSERT_NE(node, nullptr);
        TChessMove moves[kMaxMoves];
        const int count = black_node::GenerateAllBlackReplies(*node, moves);
        results[logged] = logged ? SortBlackReplies<1, 1, 1>(node, uint8_t(count), moves)
                                 : SortBlackReplies<1, 1, 0>(node, uint8_t(count), moves);
        line.m_pContext->CloseMovesLog();
    }
    EXPECT_EQ(results[0], -3);
    EXPECT_EQ(results[1], -3);
    EXPECT_TRUE(ReadLogLines(dir).empty());
}

// Kb8-a8 brings back the start, six plies up. Where the repetition ends the
// node it does so at once (-3, the defence root listing the reply); elsewhere
// a repetition that far up only drops the reply. The defence root ends the
// node outside safe mode, the template outside the set-up's trial searches.
TEST(ReplyOrderingTest, DirectRepetitionModeByInstance) {
    struct Case {
        bool defenceRoot, safeMode, trialSearch;
        bool ends;
    };
    const Case cases[] = {
        {true, false, false, true},  {true, true, false, false},  {true, false, true, true},
        {false, true, false, true},  {false, false, true, false}, {false, false, false, true},
    };
    testing_support::TPlainCutOffScope plain;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.defenceRoot << c.safeMode << c.trialSearch);
        TestPosition line("k7/1p6/8/8/8/8/7R/2K5", 21); // White to move
        line.m_problem.m_shSearchPlies = 21;
        line.m_problem.m_bSafeMode = c.safeMode ? 1 : 0;
        line.m_problem.m_bHeuristicTrialSearch = c.trialSearch ? 1 : 0;
        TChessboard* node = &*line;
        for (const char* m : {"c1d1", "a8a7", "d1d2", "a7b8", "d2c1"}) {
            const std::string s(m);
            node = line.Play(*node, Mv(s.substr(0, 2).c_str(), s.substr(2, 2).c_str()));
            ASSERT_NE(node, nullptr) << m;
        }
        ASSERT_EQ(node->m_shPliesLeft, 16);
        TChessMove moves[kMaxMoves];
        const int count = black_node::GenerateAllBlackReplies(*node, moves);
        const int result = c.defenceRoot ? SortBlackReplies<1, 1, 0>(node, uint8_t(count), moves)
                                         : SortBlackReplies<0, 1, 0>(node, uint8_t(count), moves);
        if (c.ends)
            EXPECT_EQ(result, -3);
        else
            EXPECT_GT(result, 0);
        if (c.defenceRoot) EXPECT_EQ(line.m_problem.m_refutations.size(), c.ends ? 1u : 0u);
    }
}

// The temporary register knows the position after Kh8-g8 as no mate: both
// defence-root instances end the node, and the logging one writes no line.
TEST(ReplyOrderingTest, DefenceRootLogsNoRegisterAnswer) {
    testing_support::TPlainCutOffScope plain;
    const TScopedTempDir dir;
    for (int logged = 0; logged < 2; ++logged) {
        TestPosition node("r6k/8/8/8/8/8/6PP/5R1K", 14);
        node->m_shPliesAtRoot = 15;
        node.m_problem.m_tempRegister.Resize(0x4000, true);
        TChessboard* after = node.Play(*node, Mv("h8", "g8"));
        ASSERT_NE(after, nullptr);
        node.m_problem.m_tempRegister.Insert(after->m_shPliesLeft, *after, false);
        // The register's verdict goes to the front of the list unannounced.
        node.m_problem.m_pfnResultCallback = [](uint32_t, const char*, uint32_t, const wchar_t*) {
            ADD_FAILURE() << "announced";
        };
        TChessMove moves[kMaxMoves];
        const int count = black_node::GenerateAllBlackReplies(*node, moves);
        const int result = logged ? SortBlackReplies<1, 1, 1>(&*node, uint8_t(count), moves)
                                  : SortBlackReplies<1, 1, 0>(&*node, uint8_t(count), moves);
        node.m_pContext->CloseMovesLog();
        EXPECT_EQ(result, -2) << logged;
        ASSERT_FALSE(node.m_problem.m_refutations.empty());
        EXPECT_TRUE(IsSameMove(node.m_problem.m_refutations[0], Mv("h8", "g8")));
    }
    EXPECT_TRUE(ReadLogLines(dir).empty());
}

TEST(ReplyOrderingTest, EmptyListAndNestingCounter) {
    TestPosition pos("7k/8/8/8/8/8/8/6RK", 2);
    TChessMove none[1];
    EXPECT_EQ((SortBlackReplies<0, 1, 0>(&*pos, 0, none)), 0);
    EXPECT_EQ(pos->m_pContext->m_nReplyOrderingNesting, 0);
}

// The ordering records where the key white figure stands in its node (the
// bishop left c4 for b3 on the same diagonal) for the key-figure cut-off
// rule. The reduced instance shows a forced-mate node that heuristic alone,
// so it finds no figure, and gives the node its set back.
TEST(ReplyOrderingTest, KeyFigureOfTheNode) {
    const auto run = [](uint32_t set, bool reduced, uint8_t keySquare) {
        TestPosition pos("6k1/5n2/8/8/8/1B6/8/K7", 4);
        pos->m_nSpecialHeuristics = set;
        pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
        pos->m_pContext->m_nKeyWhiteFigureSquare = keySquare;
        pos->m_pContext->m_bKeyWhiteFigureIsRook = 0;
        pos->m_pContext->m_sqKeyFigureOfNode = Sq("h1");
        const uint32_t word = pos->m_nHeuristicStateWord;
        TChessMove moves[kMaxMoves];
        const int count = black_node::GenerateAllBlackReplies(*pos, moves);
        if (reduced) SortBlackReplies<0, 0, 0>(&*pos, uint8_t(count), moves);
        else SortBlackReplies<0, 1, 1>(&*pos, uint8_t(count), moves);
        EXPECT_EQ(pos->m_nSpecialHeuristics, set);
        EXPECT_EQ(pos->m_nHeuristicStateWord, word);
        return pos->m_pContext->m_sqKeyFigureOfNode;
    };
    EXPECT_EQ(run(SH_KEYWHITEFIGURE, false, Sq("c4")), Sq("b3"));
    EXPECT_EQ(run(0, false, Sq("c4")), kNoSquare) << "heuristic off";
    EXPECT_EQ(run(SH_KEYWHITEFIGURE, false, kNoSquare), Sq("h1")) << "no key square: left alone";
    EXPECT_EQ(run(SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE, true, Sq("c4")), kNoSquare) << "narrowed set";
    EXPECT_EQ(run(SH_KEYWHITEFIGURE | SH_FINDFORCEDMATE, false, Sq("c4")), Sq("b3")) << "full instance";
}

// Each reply is scored before the next is made: when a later reply ends the
// node, the replies before it keep the scores they had by themselves.
TEST(ReplyOrderingTest, RepliesBeforeTheEndingOneKeepTheirScores) {
    const auto order = [](TChessMove* moves, int count) {
        TestPosition node("8/8/8/7k/1p6/8/1P6/KR6", 14);
        node->m_nSpecialHeuristics = SH_KEEPKINGONTHEEDGE;
        node->m_nHeuristicStateWord = node->ComputeHeuristicStateWord();
        node->m_nRootKind = 1;
        for (int i = 0; i < count; ++i) moves[i].m_nScore = 99;
        return SortBlackReplies<0, 1, 0>(&*node, uint8_t(count), moves);
    };
    TChessMove alone[1] = {Mv("b4", "b3")};
    ASSERT_EQ(order(alone, 1), 1);
    ASSERT_NE(alone[0].m_nScore, 99);
    // The king's step to h4 ends the node.
    TChessMove list[3] = {Mv("b4", "b3"), Mv("h5", "h4"), Mv("h5", "g4")};
    EXPECT_EQ(order(list, 3), -1);
    EXPECT_EQ(MoveText(list[0]), "b4b3");
    EXPECT_EQ(list[0].m_nScore, alone[0].m_nScore);
    EXPECT_EQ(list[2].m_nScore, 99);
}

} // namespace
