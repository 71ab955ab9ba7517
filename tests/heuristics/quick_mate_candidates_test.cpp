// White's candidate moves for a quick mate: the moves that check or would
// mate soon if Black passed, and the safe captures on a square that leave
// such a threat. The threats are checked against the naive solver.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

std::vector<std::string> Texts(const TChessMove* moves, int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back(MoveText(moves[i]));
    return out;
}

bool Contains(const std::vector<std::string>& list, const std::string& move) {
    return std::find(list.begin(), list.end(), move) != list.end();
}

TEST(CollectWhiteThreatMoves, ChecksAndMateThreatsAfterABlackPass) {
    // Every rook move along the a-file or the first rank threatens a back-rank
    // mate except Rg1 (the king on g6 shuts the g-file); Kh6 threatens Ra8
    // and Kf7 Rh1.
    const char* fen = "7k/8/6K1/8/8/8/8/R7";
    TestPosition tp(fen, 5);
    TChessMove moves[kMaxMoves];
    std::vector<std::string> got = Texts(moves, tp->CollectWhiteThreatMoves(moves));
    std::sort(got.begin(), got.end());
    const std::vector<std::string> expected = {"a1a2", "a1a3", "a1a4", "a1a5", "a1a6", "a1a7", "a1a8", "a1b1",
                                               "a1c1", "a1d1", "a1e1", "a1f1", "a1h1", "g6f7", "g6h6"};
    EXPECT_EQ(got, expected);
    // The same set from the naive solver: checks, and moves after which White,
    // were Black to pass, mates at once.
    const brute_force::Position start = brute_force::ParsePlacement(fen);
    std::vector<std::string> naive;
    for (const brute_force::Move& m : brute_force::LegalMoves(start)) {
        brute_force::Position after = brute_force::MakeMove(start, m);
        bool listed = brute_force::InCheck(after, false);
        after.whiteToMove = true;
        brute_force::Solver solver;
        if (listed || solver.WhiteMates(after, 1)) naive.push_back(brute_force::MoveText(m));
    }
    std::sort(naive.begin(), naive.end());
    EXPECT_EQ(naive, expected);
}

TEST(CollectWhiteThreatMoves, CaptureKeptForAMateInTwoOnlyWhenNotRetaken) {
    // Rxa5 threatens a mate in two, none in one; with the knight on b7 the
    // rook can be taken back and only a mate in one would count.
    struct Row {
        const char* fen;
        bool listed;
    } rows[] = {
        {"7k/8/5K2/n7/8/8/8/R7", true},
        {"7k/1n6/6K1/n7/8/8/8/R7", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.fen);
        TestPosition tp(row.fen, 7);
        TChessMove moves[kMaxMoves];
        EXPECT_EQ(Contains(Texts(moves, tp->CollectWhiteThreatMoves(moves)), "a1a5"), row.listed);
    }
    // The threats: White to move after the capture mates in two, not in one.
    for (const char* after : {"7k/8/5K2/R7/8/8/8/8", "7k/1n6/6K1/R7/8/8/8/8"}) {
        EXPECT_TRUE(brute_force::MatesWithin(after, 2)) << after;
        EXPECT_FALSE(brute_force::MatesWithin(after, 1)) << after;
    }
}

TEST(AppendWhiteCapturesThreateningMate, SafeCapturesOnTheSquare) {
    struct Row {
        const char* fen;
        const char* square;
        std::vector<std::string> given;
        std::vector<std::string> expected;
    } rows[] = {
        {"7k/8/6K1/8/8/8/8/Rn6", "b1", {}, {"a1b1"}},
        {"1r5k/8/6K1/8/8/8/8/Rn6", "b1", {}, {}},          // Rxb1 is answered by Rxb1
        {"4b2k/8/6K1/8/8/8/8/Rn6", "b1", {}, {}},          // White is in check from e8
        {"r3n2k/1P6/6K1/8/8/8/8/8", "a8", {}, {"b7a8q"}},  // the pawn takes as a queen
        {"r3n2k/1P6/6K1/8/8/8/8/8", "a8", {"b7a8q"}, {"b7a8q"}},
        {"r3n2k/1P6/6K1/8/8/8/8/8", "a8", {"b7a8n"}, {"b7a8n", "b7a8q"}},
        // A pawn is no officer: its capture stays even though Nxa8 takes back.
        {"r3n2k/1P6/1n4K1/8/8/8/8/8", "a8", {}, {"b7a8q"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.square);
        TestPosition tp(row.fen, 5);
        TChessMove moves[kMaxMoves];
        uint8_t n = 0;
        for (const std::string& m : row.given) {
            const uint8_t promotion = m.size() > 4 ? (m[4] == 'q' ? PK_QUEEN : PK_KNIGHT) : 0;
            moves[n++] = Mv(m.substr(0, 2).c_str(), m.substr(2, 2).c_str(), promotion);
        }
        n = tp->AppendWhiteCapturesThreateningMate(Sq(row.square), n, moves);
        EXPECT_EQ(Texts(moves, n), row.expected);
    }
    // The threats are real: after each capture White to move mates at once.
    EXPECT_TRUE(brute_force::MatesWithin("7k/8/6K1/8/8/8/8/1R6", 1));
    EXPECT_TRUE(brute_force::MatesWithin("Q3n2k/8/6K1/8/8/8/8/8", 1));
}

TEST(DoesWhiteMoveForceQuickMate, LastPlyCountsOnlyAMate) {
    // With one ply left no reply can be answered: Ra8 mates, Ra7 does not.
    TestPosition tp("7k/8/6K1/8/8/8/8/R7", 1);
    EXPECT_TRUE(tp->DoesWhiteMoveForceQuickMate(Mv("a1", "a8", 0)));
    EXPECT_FALSE(tp->DoesWhiteMoveForceQuickMate(Mv("a1", "a7", 0)));
    EXPECT_TRUE(brute_force::MatesWithin("7k/8/6K1/8/8/8/8/R7", 1));
}

} // namespace
