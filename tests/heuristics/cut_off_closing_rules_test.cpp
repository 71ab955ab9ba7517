// The closing rules of the cut-off test act in the plain search too (from
// six plies at the root): their proofs must never give up a reply after
// which White still mates, checked against the brute-force solver on chosen
// positions and on random ones with little material. Their judgements may
// be wrong; only the search passes before the final one ask them.
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>

#include "heuristics/cut_off_rules.h"
#include "heuristics/cut_off_test.h"
#include "support/brute_force_solver.h"
#include "support/fen_letters.h"
#include "support/registered_position.h"

using namespace testing_support;

namespace {

struct Fired {
    ECutOffVerdict verdict;
    int rule;
};

Fired RunClosingRules(TestPosition& p) {
    TCutOffCall call;
    const TChessboard before = *p;
    const ECutOffVerdict v = cut_off_rule::ClosingRules(*p, call);
    EXPECT_TRUE(SameBoard(before, *p));
    return {v, v == ECutOffVerdict::Pass ? 0 : call.m_nRecorded};
}

// The position after a black reply: White to move with `moves` moves left.
Fired Closing(const std::string& fen, int moves) {
    TestPosition p(fen, 2 * moves - 1);
    return RunClosingRules(p);
}

TEST(CutOffClosingRules, DecideByMaterial) {
    const struct {
        const char* name;
        const char* fen;
        int moves;
        ECutOffVerdict verdict;
        int rule;
    } rows[] = {
        // Rook against a bare king two lines from the edge: D + 2(E - 1) = 5 > 2.
        {"rook, king far from the edge", "8/8/8/2k5/8/8/R7/K7", 2, ECutOffVerdict::Proven, -2},
        {"rook, kings far apart", "1k6/8/8/8/8/8/R7/K7", 2, ECutOffVerdict::Proven, -2},
        {"rook, king on the edge in opposition", "1k6/8/1K6/8/8/8/R7/8", 2, ECutOffVerdict::Pass, 0},
        {"rook, a black piece near the king", "8/8/3n4/2k5/8/8/R7/K7", 2, ECutOffVerdict::Pass, 0},
        {"rook and a pawn about to queen", "8/1P6/8/2k5/8/8/R7/K7", 2, ECutOffVerdict::Pass, 0},
        // Knight and bishop: E = 1 < W, so not rule -6, but D + E = 4 > 2.
        {"knight and bishop, king on the second line", "8/8/8/8/8/4K3/1k6/4B1N1", 2, ECutOffVerdict::Proven, -10},
        {"a lone bishop, nothing near the king", "8/8/8/3k4/8/8/8/K1B5", 3, ECutOffVerdict::Proven, -3},
        {"two knights, kings far apart", "7k/8/8/8/8/8/8/KNN5", 2, ECutOffVerdict::Proven, -9},
        {"queen and rook: no rule", "7k/8/8/8/8/8/8/KQR5", 2, ECutOffVerdict::Pass, 0},
        // Seven plies: W = 4.
        {"rook, seven plies, king in the centre", "8/8/8/3k4/8/8/R7/K7", 4, ECutOffVerdict::Proven, -2},
        {"rook, seven plies, kings close by the edge", "8/1k6/8/1K6/8/8/R7/8", 4, ECutOffVerdict::Pass, 0},
        {"knight and bishop, seven plies, king in the centre", "8/8/8/3k4/8/8/8/K1B1N3", 4,
         ECutOffVerdict::Proven, -10},
        {"knight and bishop, seven plies, kings close", "8/1k6/8/1K6/8/8/8/2B1N3", 4, ECutOffVerdict::Pass, 0},
        // A pawn that can queen within the moves left silences the rules.
        {"rook, a pawn five steps from queening", "8/8/8/3k4/8/P7/R7/K7", 4, ECutOffVerdict::Proven, -2},
        {"rook, a pawn four steps from queening", "8/8/8/3k4/P7/8/R7/K7", 4, ECutOffVerdict::Pass, 0},
        {"two bishops, king in the centre", "8/8/8/3k4/8/8/8/KBB5", 2, ECutOffVerdict::Proven, -6},
        {"queen against queen on a diagonal with its king", "8/8/8/2k5/8/4q3/8/KQ6", 2, ECutOffVerdict::Pass, 0},
    };
    for (const auto& row : rows) {
        const Fired f = Closing(row.fen, row.moves);
        EXPECT_EQ(f.verdict, row.verdict) << row.name;
        EXPECT_EQ(f.rule, row.rule) << row.name;
    }
}

// The judgements (result 1) run with no heuristic set once the root has six
// plies, and not below. Each position is White to move with three moves left.
TEST(CutOffClosingRules, JudgementsFromSixPliesAtTheRoot) {
    const struct {
        const char* name;
        const char* fen;
        int rule;
    } rows[] = {
        // The knight beside the king stops rule -3; seven flights.
        {"a lone bishop, a black knight next to the king", "8/8/3n4/3k4/8/8/8/K1B5", -4},
        // On the edge (E = 0) with four flights and a free knight.
        {"a lone bishop, the king on the edge beside its knight", "4k3/3n4/8/8/8/8/8/K1B5", -5},
        {"two bishops, a pawn by the king", "8/8/3p4/3k4/8/8/8/KBB5", -11},
        // E = 1 < W keeps rule -11 off; the rook stands free of the king.
        {"two bishops against king and rook", "7K/8/8/3r4/8/8/1k6/5BB1", -12},
        {"queen against queen beside its king", "8/8/8/3kq3/8/8/8/KQ6", -13},
        {"queen against queen off the king's lines", "8/8/8/2k5/5q2/8/8/KQ6", -13},
    };
    for (const auto& row : rows) {
        for (const int atRoot : {5, 6}) {
            TestPosition p(row.fen, 5);
            p->m_shPliesAtRoot = uint16_t(atRoot);
            p->m_pContext->m_nCutOffHeuristicBit = 0;
            const TChessboard before = *p;
            const uint8_t r = TestSpecialHeuristicsCutOff<1>(&*p, nullptr);
            EXPECT_TRUE(SameBoard(before, *p)) << row.name;
            EXPECT_EQ(r, atRoot >= 6 ? 1 : 0) << row.name << " at " << atRoot;
            EXPECT_EQ(p->m_pContext->m_nCutOffHeuristicBit, atRoot >= 6 ? row.rule : 0) << row.name << " at " << atRoot;
        }
    }
}

// Rule -11 judges two bishops against a king one line from the edge; here
// the king's own men wall it in and Bd4 mates at once. A judgement, never a
// proof: the final pass, which does not ask the cut-off test, keeps the mate.
TEST(CutOffClosingRules, AJudgementIsNoProof) {
    const char* walled = "7K/8/8/8/8/bb6/pkb2B2/rbr4B";
    ASSERT_TRUE(brute_force::MatesWithin(walled, 1));
    const Fired judged = Closing(walled, 1);
    EXPECT_EQ(judged.verdict, ECutOffVerdict::Refutes);
    EXPECT_EQ(judged.rule, -11);
}

TEST(CutOffClosingRules, KingCountsAndBoxedOfficers) {
    TestPosition p("8/8/1p6/2np4/2Pk4/4b3/8/K7");
    EXPECT_EQ(p->CountBlackOfficersNextToBlackKing(), 2); // c5, e3
    EXPECT_EQ(p->CountBlackMenNextToBlackKing(), 3);      // and d5
    EXPECT_EQ(p->CountBlackPawnsWithinTwoOfBlackKing(), 2);
    TSquareList queens;
    EXPECT_FALSE(p->AreBlackOfficersBoxedIn(queens));

    TestPosition boxed("K7/8/8/8/8/8/ppp5/qb2k3");
    EXPECT_TRUE(boxed->AreBlackOfficersBoxedIn(queens)) << "queen and bishop walled in by their own men";
    ASSERT_EQ(queens.m_nCount, 1);
    EXPECT_EQ(queens.m_aSquares[0], Sq("a1"));
    TestPosition open("K7/8/8/8/8/8/pp6/qb2k3");
    EXPECT_FALSE(open->AreBlackOfficersBoxedIn(queens)) << "c2 is free";
}

TEST(CutOffClosingRules, QueenWithoutSafeSquare) {
    // Its own pawns close two lines; the rook covers the eighth rank, the king guards the rook.
    TestPosition trapped("q6R/pp4K1/8/8/8/8/8/7k");
    EXPECT_TRUE(trapped->IsBlackQueenWithoutSafeSquare(Sq("a8")));
    TestPosition free("q7/pp4K1/8/8/8/8/8/7k");
    EXPECT_FALSE(free->IsBlackQueenWithoutSafeSquare(Sq("a8")));
}

// ---- Soundness against the brute-force solver ----

std::string FenOf(const std::array<uint8_t, 64>& squares) {
    return testing_support::PlacementOf(squares.data());
}

// White mates within the moves, by the brute-force solver (no castling).
bool BruteForceMates(const std::string& fen, int moves) {
    brute_force::Position pos = brute_force::ParsePlacement(fen);
    pos.unmoved = 0;
    brute_force::Solver solver;
    return solver.WhiteMates(pos, moves);
}

// Checks one position: when a closing rule proves with no heuristic set
// that White has no mate within the moves left, the brute-force solver
// agrees. Returns whether a rule fired. The whole test runs them in a problem
// of four moves or more: whatever it proves there must be sound too.
bool CheckSound(const std::string& fen, int moves) {
    TestPosition p(fen, 2 * moves - 1);
    const Fired f = RunClosingRules(p);
    p->m_shPliesAtRoot = 7;
    const int whole = TestSpecialHeuristicsCutOff<0>(&*p, nullptr);
    if (f.verdict == ECutOffVerdict::Proven) {
        EXPECT_EQ(whole, 2) << fen;
    } else if (f.verdict == ECutOffVerdict::Refutes) {
        EXPECT_NE(whole, 0) << fen;
    }
    if (whole != 2) return f.verdict != ECutOffVerdict::Pass;
    EXPECT_FALSE(BruteForceMates(fen, moves))
        << "rule " << f.rule << " (whole test " << whole << ") gave up a mate in " << moves << ": " << fen;
    return true;
}

TEST(CutOffClosingRules, NeverGiveUpAMateOfChosenPositions) {
    const struct {
        const char* fen;
        int moves;
    } rows[] = {
        // Mates that need a black man beside the king or a self-block.
        {"7k/5K2/6N1/8/8/8/8/8", 1},       // knight and king against a cornered king: no mate
        {"6rk/6pp/8/6N1/8/8/8/K7", 1},     // smothered mate
        {"7k/7p/5K2/8/8/8/8/3B4", 2},      // bishop mates with the pawn in the way
        {"6bk/6pp/8/5N2/8/8/8/K7", 1},     // knight mates a boxed king
        {"k7/8/1K6/8/8/8/8/7R", 1},        // back-rank mate with the rook
        {"8/8/8/8/8/k7/8/1K5R", 2},        // rook and king against a king near the corner
        {"7k/8/5K2/8/8/8/1B6/N7", 2},      // bishop and knight
        {"k7/2K5/8/8/8/8/8/1B1B4", 2},     // two bishops against a cornered king
        {"8/8/8/8/4N3/8/2K5/k2N4", 2},     // two knights with the king in the corner
        {"7k/8/6K1/8/8/8/8/Q7", 1},        // queen: the rules stop
        {"8/8/8/8/8/5K2/6p1/7k", 2},       // bare king against a pawn
        {"k7/p7/8/1K6/8/8/8/3B4", 2},
        {"1k6/1p6/1K6/8/8/8/8/4N3", 2},
    };
    for (const auto& row : rows) CheckSound(row.fen, row.moves);
}

// Random positions after a black reply with little material on both sides.
TEST(CutOffClosingRules, NeverGiveUpAMateOfRandomSmallPositions) {
    const char* whiteSets[] = {"R", "RP", "P", "B", "N", "BP", "NP", "BN", "BB", "NN", "BBN", "Q"};
    const char* blackSets[] = {"", "", "p", "n", "b", "r", "q", "pp", "np", "bp"};
    std::mt19937 rng(20261218);
    int fired = 0;
    for (int trial = 0; trial < 4000; ++trial) {
        std::array<uint8_t, 64> squares{};
        auto place = [&](uint8_t code) {
            for (;;) {
                const int s = int(rng() % 64);
                if (squares[s]) continue;
                if ((code & 0x1F) == PK_PAWN && (RankOf(s) == 0 || RankOf(s) == 7)) continue;
                squares[s] = code;
                return;
            }
        };
        place(WK);
        place(BK);
        const std::string white = whiteSets[rng() % std::size(whiteSets)];
        const std::string black = blackSets[rng() % std::size(blackSets)];
        for (char c : white) place(CodeOfFenLetter(c));
        for (char c : black) place(CodeOfFenLetter(c));
        brute_force::Position pos;
        pos.squares = squares;
        const int wk = brute_force::KingSquare(pos, true), bk = brute_force::KingSquare(pos, false);
        if (KingDistance(wk, bk) < 2 || brute_force::InCheck(pos, false)) continue;
        const int moves = 1 + int(rng() % 2);
        if (CheckSound(FenOf(squares), moves)) ++fired;
    }
    EXPECT_GT(fired, 50) << "the sweep should reach the rules";
}

} // namespace
