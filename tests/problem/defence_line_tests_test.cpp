#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "problem/chess_problem.h"
#include "problem/problem_copy_solve.h"
#include "register/temporary_register.h"
#include "search/search_context.h"
#include "solver/solve_root.h"
#include "support/brute_force_solver.h"
#include "support/problem_solving.h"
#include "support/registered_position.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Black to move: the replies after which White does not mate within the
// given number of moves, by the brute-force solver.
std::vector<std::string> EscapingReplies(const std::string& fen, int moves) {
    brute_force::Position p = brute_force::ParsePlacement(fen);
    p.whiteToMove = false;
    brute_force::Solver solver;
    std::vector<std::string> escaping;
    for (const brute_force::Move& r : brute_force::LegalMoves(p))
        if (!solver.WhiteMates(brute_force::MakeMove(p, r), moves)) escaping.push_back(brute_force::MoveText(r));
    return escaping;
}

struct TOnlyReplyCase {
    const char* fen;
    int plies;           // Black to move
    const char* only;    // "" when no single reply escapes
};

const TOnlyReplyCase kOnlyReplyCases[] = {
    {"k7/2R5/8/7K/6R1/p1p5/8/8", 2, "a8b8"},      // every pawn move allows a mate in one
    {"8/8/8/8/R4R2/8/8/2K2k2", 4, "f1g2"},        // only the king's step avoids a mate in two
    {"8/8/8/8/R4R2/8/8/2K2k2", 2, ""},            // ... but three replies avoid a mate in one
    {"8/8/8/2R5/2K5/8/8/k7", 6, "a1b2"},          // mate in three
    {"8/8/8/2R5/2K5/8/8/k7", 4, ""},
    {"8/1k6/R7/8/2K5/8/8/2R5", 8, "b7a6"},        // mate in four
    {"8/1k6/R7/8/2K5/8/8/2R5", 6, ""},
    {"7k/8/7K/8/8/5p2/4Q3/8", 2, "f3e2"},         // taking the queen leaves a bare king
    {"7k/8/7K/8/8/5p2/4Q3/8", 4, "f3e2"},         // ... which the make-move refutes at once
};

} // namespace

TEST(FindUniqueBlackDefence, NamesTheSingleReplyThatEscapesTheShortMates) {
    for (const TOnlyReplyCase& c : kOnlyReplyCases) {
        const std::vector<std::string> escaping = EscapingReplies(c.fen, c.plies / 2);
        const std::string expected = escaping.size() == 1 ? escaping[0] : "";
        ASSERT_EQ(expected, c.only) << c.fen << " the brute-force solver disagrees with the table";

        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        TChessMove only{};
        const bool found = tp->FindUniqueBlackDefence(only);
        EXPECT_EQ(found, *c.only != 0) << c.fen << " plies " << c.plies;
        if (found) {
            EXPECT_EQ(MoveText(only), c.only) << c.fen << " plies " << c.plies;
        }
        EXPECT_TRUE(SameBoard(before, *tp)) << c.fen;
    }
}

TEST(FindUniqueBlackDefence, ReplyThatRefutesAtOnceEscapesWithoutTests) {
    // Black's pawn takes White's only piece: the make-move itself refutes.
    TestPosition tp("7k/8/7K/8/8/5p2/4Q3/8", 4);
    uint8_t result = 0;
    tp.Play(*tp, Mv("f3", "e2"), &result);
    EXPECT_EQ(result, 255);
    TChessMove only{};
    ASSERT_TRUE(tp->FindUniqueBlackDefence(only));
    EXPECT_EQ(MoveText(only), "f3e2");
}

TEST(FindUniqueBlackDefence, WhiteToMoveOrNoPliesLeftNamesNoMove) {
    TChessMove only{};
    TestPosition white("k7/2R5/8/7K/6R1/p1p5/8/8", 3);
    EXPECT_FALSE(white->FindUniqueBlackDefence(only));
    TestPosition none("k7/2R5/8/7K/6R1/p1p5/8/8", 0);
    EXPECT_FALSE(none->FindUniqueBlackDefence(only));
}

namespace {

// Reference of the unique mate line by the brute-force solver: after the move
// (White to move, `plies` left) some Black reply leaves White exactly one
// move that mates within the plies then left, and so on down to the mate.
bool UniqueLineByBruteForce(brute_force::Solver& solver, const brute_force::Position& p, const brute_force::Move& m,
                            int plies) {
    const brute_force::Position after = brute_force::MakeMove(p, m);
    const std::vector<brute_force::Move> replies = brute_force::LegalMoves(after);
    if (replies.empty()) return brute_force::InCheck(after, false);
    if (plies <= 1) return false;
    for (const brute_force::Move& r : replies) {
        const brute_force::Position next = brute_force::MakeMove(after, r);
        std::vector<brute_force::Move> mating;
        for (const brute_force::Move& w : brute_force::LegalMoves(next)) {
            if (!solver.BlackLoses(brute_force::MakeMove(next, w), (plies - 1) / 2)) continue;
            mating.push_back(w);
            if (mating.size() > 1) break;
        }
        if (mating.size() == 1 && UniqueLineByBruteForce(solver, next, mating[0], plies - 2)) return true;
    }
    return false;
}

brute_force::Move BruteMove(const TChessMove& m) {
    return brute_force::Move{m.m_nFrom, m.m_nTo, uint8_t(m.m_nPromotion & 0x1F)};
}

struct TUniqueLineCase {
    const char* fen;
    int plies; // White to move
    TChessMove key;
    bool unique;
};

} // namespace

TEST(HasUniqueMateLine, FollowsWhitesSingleMatingMovesDownToTheMate) {
    const TUniqueLineCase cases[] = {
        // Some reply leaves White a single mate at every step.
        {"8/8/7P/8/7R/8/3K4/1k6", 5, Mv("d2", "c3"), true},
        // The promotion's replies each leave White two mates or more.
        {"8/2P5/K4Q2/2k5/5p2/8/8/8", 5, Mv("c7", "c8", PK_QUEEN), false},
        // The same with four moves.
        {"1R6/P7/8/8/8/8/4k3/6K1", 7, Mv("b8", "b3"), true},
        {"3k2K1/8/8/8/8/5Q2/8/8", 7, Mv("f3", "b7"), false},
        // A move that mates at once is a line of its own.
        {"k7/8/1K6/8/8/8/8/7R", 5, Mv("h1", "h8"), true},
    };
    for (const TUniqueLineCase& c : cases) {
        brute_force::Solver solver;
        const brute_force::Position start = brute_force::ParsePlacement(c.fen);
        ASSERT_EQ(UniqueLineByBruteForce(solver, start, BruteMove(c.key), c.plies), c.unique) << c.fen;

        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasUniqueMateLine(c.key), c.unique) << c.fen;
        EXPECT_TRUE(SameBoard(before, *tp)) << c.fen;
    }
}

TEST(HasUniqueMateLine, KeysOfTheTableAreTheOnlyMates) {
    // The callers ask only about White's single mating move; the table keeps to that.
    EXPECT_EQ(brute_force::FindKeys("8/8/7P/8/7R/8/3K4/1k6", 3), std::vector<std::string>{"d2c3"});
    EXPECT_EQ(brute_force::FindKeys("8/2P5/K4Q2/2k5/5p2/8/8/8", 3), std::vector<std::string>{"c7c8q"});
}

TEST(HasUniqueMateLine, IllegalMoveHasNoLine) {
    TestPosition tp("8/8/7P/8/7R/8/3K4/1k6", 5);
    EXPECT_FALSE(tp->HasUniqueMateLine(Mv("h4", "a5")));
}

TEST(SolveProblemCopy, AnalysesACopyAndLeavesTheProblemAsItWas) {
    auto problem = MakeProblem("8/8/8/8/8/8/8/k3K2Q", 4);
    TChessboard& start = *problem->m_pStartPosition;
    problem->m_foundSolutions.m_moves.push_back(Mv("h1", "a8"));
    const TChessboard before = start;
    const uint32_t entries = problem->m_tempRegister.GetElementCount();

    const auto record = std::make_unique<TSearchContext>(&start);
    const uint32_t set = SolveProblemCopy(*problem, record.get());

    EXPECT_EQ(std::memcmp(&before, &start, sizeof(TChessboard)), 0);
    EXPECT_EQ(problem->m_tempRegister.GetElementCount(), entries);
    ASSERT_EQ(problem->m_foundSolutions.m_moves.size(), 1u);
    EXPECT_EQ(problem->m_nRunState.load(), 0);
    if (!(set & SH_KEYWHITEFIGURE)) {
        EXPECT_EQ(record->m_nKeyWhiteFigureSquare, kNoSquare);
    }

    // The problem's own preparation ends with the same set.
    problem->EnsureSearchContext();
    start.PrepareSolvingStart(start.m_shPliesAtRoot, true);
    std::vector<TChessMove> found;
    SolveRoot<0>(&start, start.m_shPliesAtRoot, &found, false, false, false, true, true, 1);
    EXPECT_EQ(start.m_nSpecialHeuristics, set);
}

TEST(SolveProblemCopy, AnswersZeroWhenTheSolveThrows) {
    auto problem = MakeProblem("4k3/8/8/8/8/8/8/4K2R", 2);
    TChessboard& start = *problem->m_pStartPosition;
    // Black stands in check with White to move: no solve can start.
    start.m_aSquares[SquareOf(7, 0)] = 0;
    start.m_aSquares[SquareOf(4, 4)] = WR;
    {
        TChessProblem copy(*problem);
        EXPECT_THROW(copy.m_pStartPosition->PrepareSolvingStart(copy.m_pStartPosition->m_shPliesAtRoot, true),
                     std::exception);
    }
    const auto record = std::make_unique<TSearchContext>(&start);
    record->m_nKeyFigureBlockerSquare = 17;
    EXPECT_EQ(SolveProblemCopy(*problem, record.get()), 0u);
    EXPECT_EQ(record->m_nKeyWhiteFigureSquare, kNoSquare);
    EXPECT_EQ(record->m_nKeyFigureBlockerSquare, 17);
    EXPECT_EQ(SolveProblemCopy(*problem, nullptr), 0u);
}
