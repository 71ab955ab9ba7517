// Safe-mode detection of the start position, the mobility balance and piece
// census, and the square tests of the single-queen mate pattern.
#include <gtest/gtest.h>

#include <functional>

#include "heuristics/heuristic_setup.h"
#include "heuristics/special_heuristics.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct Row {
    const char* label;
    const char* fen;
    int plies;
    std::function<int(TChessboard&)> call;
    int expected;
};

void RunRows(const std::vector<Row>& rows) {
    for (const Row& r : rows) {
        SCOPED_TRACE(r.label);
        TestPosition tp(r.fen, r.plies);
        EXPECT_EQ(r.call(*tp), r.expected);
    }
}

int SafeMode(TChessboard& b) {
    const bool result = b.ShouldForceSafeMode(false, nullptr);
    // The answer and the problem's byte always agree.
    EXPECT_EQ(b.m_pProblem->m_bSafeMode.load(), result ? 1 : 0);
    return result;
}

int SeaSnakeSafeMode(TChessboard& b) { return int(b.ShouldForceSafeMode(true, nullptr)); }

// An answer after the black pawn on `square` is marked blocked (the count
// table, as the set-up leaves it, without the marked pawn).
std::function<int(TChessboard&)> Marking(const char* square, int (*answer)(TChessboard&)) {
    return [square, answer](TChessboard& b) {
        b.m_aSquares[Sq(square)] = uint8_t(BP | MARK);
        --b.m_aPieceCounts[PC_BP];
        return answer(b);
    };
}

TEST(SafeMode, StartPositionRows) {
    RunRows({
        {"queen and rook against a lone rook: safe", "3r3k/8/8/8/8/8/8/KQR5", 13, SafeMode, 1},
        {"the same with 12 plies left: never", "3r3k/8/8/8/8/8/8/KQR5", 12, SafeMode, 0},
        {"a rook against queen and rook is not enough material", "3r3k/8/8/8/8/8/8/KR6", 13, SafeMode, 0},
        {"white king and a lone pawn: never", "7k/8/8/8/8/8/P7/K7", 13, SafeMode, 0},
        // Black has a pawn, so the material rule leaves the position alone;
        // a marked pawn is a pawn too, though the count table leaves it out.
        {"a lone rook with a pawn against queen and rook", "3r3k/8/8/8/8/8/p7/KQR5", 13, SafeMode, 0},
        {"the same with the pawn marked blocked", "3r3k/8/8/8/8/8/p7/KQR5", 13, Marking("a2", SafeMode), 0},
        {"sea snake without loose pieces: safe", "7k/8/4p3/4p3/8/8/8/K6R", 13, SeaSnakeSafeMode, 1},
        {"sea snake with a pawn that steps, two more behind it: not safe", "7k/4p3/4p3/4p3/8/8/8/K6R", 13,
         SeaSnakeSafeMode, 0},
        {"sea snake, the front pawn marked blocked: it does not step, safe", "7k/4p3/4p3/4p3/8/8/8/K6R", 13,
         Marking("e5", SeaSnakeSafeMode), 1},
        {"sea snake, a marked pawn behind the one that steps counts: not safe", "7k/4p3/4p3/4p3/8/8/8/K6R", 13,
         Marking("e7", SeaSnakeSafeMode), 0},
        {"sea snake, the column held by a white piece diagonally ahead", "7k/4p3/4p3/4p3/3N4/8/8/K6R", 13,
         SeaSnakeSafeMode, 1},
    });
}

// Bishop and knight against rook and pawns, the king walled in on h8 and the
// bishop bearing on h7: safe only when the root material favours Black.
TEST(SafeMode, EdgeRuleReadsTheRootMaterial) {
    const char* const fen = "6rk/6pp/8/8/8/8/8/KBN5";
    for (int blackAhead = 0; blackAhead <= 1; ++blackAhead) {
        SCOPED_TRACE(blackAhead);
        TestPosition tp(fen, 13);
        tp.m_problem.m_shWhiteMaterial = 6;
        tp.m_problem.m_shBlackMaterial = blackAhead ? 7 : 6;
        EXPECT_EQ(tp->ShouldForceSafeMode(false, nullptr), blackAhead == 1);
    }
}

TEST(SafeMode, AlreadySetAnswersNoAndKeepsTheByte) {
    TestPosition tp("3r3k/8/8/8/8/8/8/KQR5", 13);
    tp.m_problem.m_bSafeMode.store(1);
    EXPECT_FALSE(tp->ShouldForceSafeMode(false, nullptr));
    EXPECT_EQ(tp.m_problem.m_bSafeMode.load(), 1);
}

TEST(SafeMode, SingleWhiteMan) {
    auto call = [](uint32_t set) {
        return [set](TChessboard& b) {
            b.m_nSpecialHeuristics = set;
            const bool result = b.ForceSafeModeForSingleWhiteMan();
            EXPECT_EQ(b.m_pProblem->m_bSafeMode.load(), result ? 1 : 0);
            return int(result);
        };
    };
    RunRows({
        {"king and knight against anything", "rq5k/pp6/8/8/8/8/8/KN6", 13, call(0), 1},
        {"king and pawn", "7k/8/8/8/8/8/P7/K7", 13, call(SH_3MOVESTOMATE), 1},
        {"watched figures keep quick mode", "rq5k/pp6/8/8/8/8/8/KN6", 13, call(SH_DONTLETFIGUREUNBLOCK), 0},
        {"single-queen pattern keeps quick mode", "rq5k/pp6/8/8/8/8/8/KN6", 13, call(SH_SINGLEQUEENMATE), 0},
        {"precalculated reduction keeps quick mode", "rq5k/pp6/8/8/8/8/8/KN6", 13, call(SH_REDUCTIONTOGLOBREGPOS),
         0},
        {"two white men", "7k/8/8/8/8/8/P7/KN6", 13, call(0), 0},
    });
}

// The key-figure rule: White in check, Black with its king and one rook to
// move. With fewer than two useful white figures besides the key rook (the
// king is one) quick mode goes; with more it stays, unless the edge rule is
// on and fewer than two of them leave the line next to the king's edge
// unwatched.
TEST(SafeMode, KeyFigureRule) {
    auto call = [](uint32_t set, const char* key, const char* blocker) {
        return [=](TChessboard& b) {
            b.m_nSpecialHeuristics = set;
            b.m_pContext->m_nKeyWhiteFigureSquare = Sq(key);
            b.m_pContext->m_nKeyFigureBlockerSquare = Sq(blocker);
            b.m_nHeuristicStateWord = b.ComputeHeuristicStateWord();
            return SafeMode(b);
        };
    };
    const uint32_t key = SH_KEYWHITEFIGURE, edge = SH_KEYWHITEFIGURE | SH_KEEPKINGONTHEEDGE;
    RunRows({
        {"the key rook is White's only useful figure", "r6k/8/8/8/8/8/8/K1R5", 13, call(key, "c1", "c8"), 1},
        {"without the key-figure rule", "r6k/8/8/8/8/8/8/K1R5", 13, call(0, "c1", "c8"), 0},
        {"two more useful figures", "r6k/7p/8/8/8/8/8/K1R1B1N1", 13, call(key, "c1", "c8"), 0},
        {"edge line: the knight alone leaves it unwatched", "5B1k/7p/r5K1/8/8/8/4N3/7R", 13, call(edge, "h1", "h7"),
         1},
        {"edge line: bishop and knight both leave it unwatched", "7k/7p/r5K1/8/8/8/4N3/3B3R", 13,
         call(edge, "h1", "h7"), 0},
        {"edge line not asked without the edge rule", "5B1k/7p/r5K1/8/8/8/4N3/7R", 13, call(key, "h1", "h7"), 0},
    });
}

TEST(SafeMode, PlainMateInTwoAgreesWithTheNaiveSolver) {
    // Positions in which Black has no check to give.
    const char* fens[] = {
        "k7/8/1K6/8/8/8/8/7R", // mate in one
        "k7/8/2K5/8/8/8/8/7R", // Kb6 then mate
        "7k/8/8/8/8/8/8/K6R",  // too far
        "k7/p7/K7/8/8/8/8/1R6",
        "8/8/8/8/8/1k6/8/K1Q5",
        "4k3/8/4K3/8/8/8/8/R7",
    };
    for (const char* fen : fens) {
        SCOPED_TRACE(fen);
        TestPosition tp(fen, 3);
        EXPECT_EQ(tp->HasPlainMateInTwo(), brute_force::MatesWithin(fen, 2));
    }
}

TEST(SafeMode, BishopCagedByWhitePawns) {
    RunRows({
        {"h8 bishop, g7 pawn guarded by f6", "k6b/6P1/5P2/8/8/8/8/K7", 13,
         [](TChessboard& b) { return int(b.IsBlackBishopCagedByWhitePawns(Sq("h8"), nullptr)); }, 1},
        {"h8 bishop, g7 pawn alone: the diagonal beyond is open", "k6b/6P1/8/8/8/8/8/K7", 13,
         [](TChessboard& b) { return int(b.IsBlackBishopCagedByWhitePawns(Sq("h8"), nullptr)); }, 0},
        {"h8 bishop facing a white knight", "k6b/6N1/8/8/8/8/8/K7", 13,
         [](TChessboard& b) { return int(b.IsBlackBishopCagedByWhitePawns(Sq("h8"), nullptr)); }, 0},
    });
}

TEST(MobilityBalance, ScoresAndDominance) {
    RunRows({
        {"rook file into the king's box counts d7 and d8 twice", "4k3/8/8/8/8/8/8/K2R4", 1,
         [](TChessboard& b) { return int(b.SumWhiteStraightScope(3, 0)); }, 15},
        {"black bishop on the long diagonal, blocked by nothing", "4k3/8/8/8/8/8/8/K6b", 2,
         [](TChessboard& b) { return int(b.SumBlackDiagonalScope(7, 0)); }, 7},
        {"lone kings: White scores nothing from afar", "7k/8/8/8/8/8/8/K7", 1,
         [](TChessboard& b) { return int(b.WhiteMobilityScore()); }, 0},
        {"lone kings: the cornered king has three flights", "7k/8/8/8/8/8/8/K7", 1,
         [](TChessboard& b) { return int(b.BlackMobilityScore()); }, 3},
        {"back-rank king behind a white pawn scores nothing", "4k3/4P3/8/8/8/8/8/K7", 1,
         [](TChessboard& b) { return int(b.BlackMobilityScore()); }, 0},
        {"boxed rooks and a bishop: White 24", "4k3/8/8/8/8/N7/RB6/K6R", 1,
         [](TChessboard& b) { return int(b.WhiteMobilityScore()); }, 24},
        {"... against five flights", "4k3/8/8/8/8/N7/RB6/K6R", 1,
         [](TChessboard& b) { return int(b.BlackMobilityScore()); }, 5},
        {"w = 24 is below 5 x 5 but two rooks on an edge king dominate", "4k3/8/8/8/8/N7/RB6/K6R", 1,
         [](TChessboard& b) { return int(b.IsWhiteMobilityDominant()); }, 1},
        {"three heavy pieces against no heavy piece", "7k/8/8/8/8/8/8/KQRR4", 1,
         [](TChessboard& b) { return int(b.IsWhiteMobilityDominant()); }, 1},
        {"a knight against a free king", "8/8/8/4k3/8/8/8/KN6", 1,
         [](TChessboard& b) { return int(b.IsWhiteMobilityDominant()); }, 0},
    });
}

TEST(MobilityBalance, CensusOfTheInitialPosition) {
    TestPosition tp("rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", 1);
    uint8_t pieces, pawns, whitePieces, whitePawns;
    tp->CountPiecesAndPawns(pieces, pawns, whitePieces, whitePawns);
    EXPECT_EQ(pieces, 16);
    EXPECT_EQ(pawns, 16);
    EXPECT_EQ(whitePieces, 8);
    EXPECT_EQ(whitePawns, 8);
}

TEST(SingleQueenPattern, KeyAndCentrality) {
    TestPosition bare("7k/8/8/8/8/8/8/K7", 1);
    EXPECT_EQ(bare->MakeQueenGuardedSquaresKey(), 255u);
    EXPECT_FALSE(bare->IsKeySquareFarFromWhiteKing(255));
    // One square s packs as 255 * 256 + s; the king on a1 is near b2, far from d4.
    EXPECT_FALSE(bare->IsKeySquareFarFromWhiteKing(255u * 256 + Sq("b2")));
    EXPECT_TRUE(bare->IsKeySquareFarFromWhiteKing(255u * 256 + Sq("d4")));
    EXPECT_TRUE(bare->IsKeySquareFarFromWhiteKing((uint32_t(Sq("b2")) << 8 | Sq("h8")) | 0xFF0000u));

    EXPECT_GT(CompareSquaresByCentrality(Sq("a1"), Sq("b2")), 0);
    EXPECT_LT(CompareSquaresByCentrality(Sq("b2"), Sq("h8")), 0);
    EXPECT_LT(CompareSquaresByCentrality(Sq("d4"), Sq("b2")), 0);
    EXPECT_EQ(CompareSquaresByCentrality(Sq("c3"), Sq("f6")), 0);
}

TEST(SingleQueenPattern, BlockadeClassification) {
    // White: king, queen, rook, pawn; Black: king, knight, pawns on e2 and e4
    // (e3 empty under e4), and on a2 and a3 (a column fixed from below).
    TestPosition tp("7k/8/8/8/4p3/p7/p3p3/KQ1R1n2", 2);
    TSquareList64 a{}, b{};
    tp->ClassifyPiecesForBlockade(a, b);
    EXPECT_TRUE(a.Contains(Sq("a1")));  // white king
    EXPECT_FALSE(a.Contains(Sq("b1"))); // the queen is never fixed
    EXPECT_TRUE(a.Contains(Sq("d1")));
    EXPECT_TRUE(a.Contains(Sq("f1"))); // black officer
    EXPECT_FALSE(a.Contains(Sq("h8"))); // black king
    EXPECT_TRUE(a.Contains(Sq("e2")));
    EXPECT_FALSE(a.Contains(Sq("e4"))); // e3 below it is not fixed
    EXPECT_FALSE(b.Contains(Sq("e4")));
    EXPECT_TRUE(a.Contains(Sq("a2")));
    EXPECT_TRUE(a.Contains(Sq("a3")));
}

} // namespace
