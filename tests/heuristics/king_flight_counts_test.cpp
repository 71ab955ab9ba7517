// The black king's flight counts and the shape tests that let White keep a
// count at its limit: one row per position, call and answer.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "board/chessboard.h"
#include "heuristics/king_flight_patterns.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

std::vector<uint8_t> Squares(std::initializer_list<const char*> names) {
    std::vector<uint8_t> out;
    for (const char* n : names) out.push_back(Sq(n));
    return out;
}

TEST(KingFlightPatterns, CornerEdgePattern) {
    const struct {
        std::vector<uint8_t> flights;
        bool pattern;
    } cases[] = {
        {Squares({"a1", "b1", "a2"}), true},  // two squares next to the corner
        {Squares({"a1", "b1", "c1"}), true},  // b1 next to the corner, c1 beside it
        {Squares({"a1", "c1", "d1"}), false}, // nothing next to the corner
        {Squares({"b1", "a2", "c1"}), false}, // no corner
        {Squares({"a1", "b1", "e1"}), false}, // the other edge square is not beside b1
        {Squares({"h8", "b2", "h7"}), false}, // one corner-near square, no edge neighbour
        {Squares({"h8", "g8", "h7", "f7"}), true},
        {Squares({}), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(HasCornerEdgeSquarePattern(c.flights.data(), uint8_t(c.flights.size())), c.pattern)
            << testing::PrintToString(c.flights);
    }
}

// One position, one call, one answer.
struct Row {
    const char* fen;
    int plies;
    const char* call;
    std::function<int(TChessboard&)> run;
    int expected;
};

void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " " + row.call);
        TestPosition tp(row.fen, row.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(row.run(*tp), row.expected);
        EXPECT_TRUE(SameBytes(before, *tp)) << "the position changed";
    }
}

TEST(KingFlightPatterns, LinesFencesAndRings) {
    RunRows({
        // A rook on the a-file of the rank with nothing up to the king's file.
        {"8/8/4k3/8/R6K/8/8/8", 2, "rank 4", [](TChessboard& b) { return b.IsRankHeldByWhiteHeavyPiece(3); }, 1},
        {"8/8/4k3/8/R1p4K/8/8/8", 2, "rank 4 blocked", [](TChessboard& b) { return b.IsRankHeldByWhiteHeavyPiece(3); }, 0},
        {"8/8/8/4k3/8/8/8/2R4K", 2, "file c", [](TChessboard& b) { return b.IsFileHeldByWhiteHeavyPiece(2); }, 1},
        {"8/8/8/4k3/8/2N5/8/2R4K", 2, "file c blocked", [](TChessboard& b) { return b.IsFileHeldByWhiteHeavyPiece(2); }, 0},
        {"8/8/8/2Q1k3/8/8/8/7K", 2, "file c on the king's rank", [](TChessboard& b) { return b.IsFileHeldByWhiteHeavyPiece(2); }, 1},
        {"8/8/8/4k3/8/8/8/7K", 2, "file off the board", [](TChessboard& b) { return b.IsFileHeldByWhiteHeavyPiece(8); }, 0},
        // A queen next to the king, Black to move: unguarded it is passed over;
        // guarded and on the king's file it fences.
        {"4k3/4Q3/8/8/8/8/8/K7", 2, "unguarded queen", [](TChessboard& b) { return b.DoesWhiteHeavyPieceFenceBlackKing(); }, 0},
        {"4k3/4Q3/3P4/8/8/8/8/K7", 2, "guarded queen", [](TChessboard& b) { return b.DoesWhiteHeavyPieceFenceBlackKing(); }, 1},
        // A black defender of the queen's square lets Black take it.
        {"4k3/4Q2r/3P4/8/8/8/8/K7", 2, "queen taken by the rook",
         [](TChessboard& b) { return b.DoesWhiteHeavyPieceFenceBlackKing(); }, 0},
        // King on the edge: the walk up the b-file ends at the king's rank.
        {"kn6/8/8/8/8/8/8/1R5K", 2, "edge fence", [](TChessboard& b) { return b.DoesWhiteHeavyPieceFenceBlackKing(); }, 1},
        {"k7/8/8/8/1N6/8/8/1R5K", 2, "edge fence blocked", [](TChessboard& b) { return b.DoesWhiteHeavyPieceFenceBlackKing(); }, 0},
        // A black knight guards a square next to the king; a pinned one does not count.
        {"8/8/8/4k3/8/3n4/8/7K", 2, "knight guard", [](TChessboard& b) { return b.IsBlackKingNeighbourGuardedByBlackOfficer(); }, 1},
        {"8/8/8/4k3/8/4n3/8/4R2K", 2, "pinned knight", [](TChessboard& b) { return b.IsBlackKingNeighbourGuardedByBlackOfficer(); }, 0},
        {"8/8/8/3pk3/8/8/8/7K", 2, "pawn guard only", [](TChessboard& b) { return b.IsBlackKingNeighbourGuardedByBlackOfficer(); }, 0},
        // The ring two steps around a1: five squares, counting stops at three.
        {"7K/8/8/8/8/8/8/k7", 2, "open ring", [](TChessboard& b) { return b.CountBlackKingOuterRingFreeSquaresUpToThree(); }, 3},
        {"2R4K/8/8/8/8/7R/8/k7", 2, "ring covered", [](TChessboard& b) { return b.CountBlackKingOuterRingFreeSquaresUpToThree(); }, 0},
        // Around a7 with the a8 king lifted: a8, b8, b7 free (two on the edge) -> 2;
        // a6, b6, b7 free (one on the edge) -> 3.
        {"k7/8/7R/8/8/8/8/7K", 2, "two edge flights", [](TChessboard& b) { return b.CountFlightsAroundSquareEdgeHalf(0, 6); }, 2},
        {"k6R/8/8/8/8/8/8/7K", 2, "one edge flight", [](TChessboard& b) { return b.CountFlightsAroundSquareEdgeHalf(0, 6); }, 3},
    });
}

TEST(KingFlightPatterns, QueenRoutesOntoALine) {
    // Target d5 (file 3, rank 4); the black king stays far away on h8.
    const auto file = [](const char* queen) {
        return [queen](TChessboard& b) { return b.CanWhiteQueenAttackSquareAlongFile(3, 4, Sq(queen)); };
    };
    const auto rank = [](const char* queen) {
        return [queen](TChessboard& b) { return b.CanWhiteQueenAttackSquareAlongRank(3, 4, Sq(queen)); };
    };
    RunRows({
        {"7k/8/8/8/8/8/8/3Q3K", 3, "on the file, line clear", file("d1"), 0},
        {"7k/8/8/8/8/3N4/8/3Q3K", 3, "on the file behind a white piece", file("d1"), 1},
        {"7k/8/8/8/8/3p4/8/3Q3K", 3, "on the file behind a loose black pawn", file("d1"), 1},
        {"7k/8/8/8/8/3p4/1n6/3Q3K", 3, "on the file behind a guarded black pawn", file("d1"), 0},
        {"7k/8/8/8/3p4/3p4/8/3Q3K", 3, "two pieces between", file("d1"), 0},
        {"7k/8/8/8/8/8/7Q/7K", 3, "along its rank to d2", file("h2"), 1},
        // d2 is reached, but the d4 pawn stands between it and d5 (the f4 pawn
        // shuts the diagonal to d6).
        {"7k/8/8/8/3P1P2/8/7Q/7K", 3, "along its rank to d2, the file shut", file("h2"), 0},
        {"7k/8/8/8/5P2/8/7Q/7K", 3, "along its rank to d2, the file open", file("h2"), 1},
        {"7k/8/8/8/8/8/7Q/1n5K", 3, "d2 guarded, the diagonal to d6 open", file("h2"), 1},
        {"7k/8/8/8/5P2/8/7Q/1n5K", 3, "d2 guarded, the diagonal shut", file("h2"), 0},
        // The rank is shut by the white king on e1: the diagonal to d4 works.
        {"7k/8/8/8/8/8/8/3KQ3", 3, "diagonal step", file("e1"), 1},
        {"7k/8/8/8/8/8/8/4QK2", 3, "rank route to d1", file("e1"), 1},
        {"7k/8/8/8/3p4/8/8/3KQ3", 3, "d4 blocks the diagonal route", file("e1"), 0},
        // Rank twin: T = d5 along rank 5.
        {"7k/8/8/8/8/8/8/6KQ", 3, "along its file to h5", rank("h1"), 1},
        {"7k/8/8/Q7/8/8/8/7K", 3, "already on the rank", rank("a5"), 0},
        {"7k/8/8/Q1B5/8/8/8/7K", 3, "on the rank behind a white piece", rank("a5"), 1},
    });
}

TEST(BlackKingFlightCounts, Examples) {
    RunRows({
        // King a1, a2 and b1 free, b2 taken by the bishop: both flights on the
        // edge count once together.
        {"7K/8/8/8/3B4/8/8/k7", 2, "edge once", [](TChessboard& b) { return b.HasBlackKingMoreFlightsThanEdgeOnce(1); }, 0},
        {"7K/8/8/8/3B4/8/8/k7", 2, "edge once, limit 0", [](TChessboard& b) { return b.HasBlackKingMoreFlightsThanEdgeOnce(0); }, 1},
        {"7K/8/8/8/3B4/8/8/k7", 2, "patterns", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(1, 0); }, 2},
        // Four flights d4, d5, d6, e6; three on the d-file and a rook holding the c-file.
        {"8/8/8/4k1K1/8/6N1/8/2R5", 2, "rook two files away", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(3, 0); }, 3},
        {"8/8/8/4k1K1/8/6N1/8/1R6", 2, "rook elsewhere", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(3, 0); }, 4},
        // The loose d5 pawn, attacked twice, comes off for the recount: the rook
        // then sees f5 through it.
        {"8/8/8/R2pk3/1N6/8/8/7K", 2, "recount", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(2, 0); }, 6},
        {"8/8/8/R2pk3/1N6/8/8/7K", 2, "excess 3", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(3, 254); }, 6},
        {"8/8/8/R2pk3/1N6/8/8/7K", 2, "hanging neighbour", [](TChessboard& b) { return b.IsBlackKingNeighbourPieceHanging(); }, 1},
        {"8/8/8/R2pk3/8/8/8/7K", 2, "one attacker only", [](TChessboard& b) { return b.IsBlackKingNeighbourPieceHanging(); }, 0},
        // One flight a7 against limit 0: a7 itself leaves one flight, an edge
        // square, with a rook and two knights against a bare king: held.
        {"k7/2K5/7R/8/8/8/8/6NN", 2, "final check", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(0, 1); }, 0},
        {"k7/2K5/7R/8/8/8/8/6NN", 2, "plain count", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(0, 0); }, 1},
        {"k7/2K5/7R/8/8/8/8/6NN", 2, "material first", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(0, 254); }, 0},
        {"k7/2K5/7R/8/8/8/8/3n2NN", 2, "black officer", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(0, 1); }, 1},
        // Five flights on the first two ranks, two on the edge: 4 in the edge-half count.
        {"7K/8/8/8/8/8/8/4k3", 2, "edge half", [](TChessboard& b) { return b.CountBlackKingFlightsEdgeHalf(4, 0); }, 4},
        {"7K/8/8/8/8/8/8/4k3", 2, "plain five", [](TChessboard& b) { return b.CountBlackKingFlightsWithPatterns(4, 0); }, 5},
        {"7k/8/8/8/8/8/8/K7", 2, "king on h8", [](TChessboard& b) { return b.HasBlackKingCentralFlight(); }, 0},
        {"8/8/8/4k3/8/8/8/K7", 2, "king on e5", [](TChessboard& b) { return b.HasBlackKingCentralFlight(); }, 1},
        {"7K/8/8/8/8/8/8/k7", 2, "root, no history", [](TChessboard& b) { return b.CheckBlackPawnHistoryOnSquare(Sq("a2")); }, 0},
    });
}

// A black pawn move before the root counts only when the solve started from
// a position reached by moves.
TEST(BlackKingFlightCounts, PawnHistory) {
    TestPosition tp("7K/8/8/8/8/8/4p3/k7", 3);
    tp.SetLastMove("e3", "e2");
    EXPECT_FALSE(tp->CheckBlackPawnHistoryOnSquare(Sq("e2")));
    tp.m_problem.m_bReachedPositionSearch = 1;
    EXPECT_TRUE(tp->CheckBlackPawnHistoryOnSquare(Sq("e2")));
    EXPECT_FALSE(tp->CheckBlackPawnHistoryOnSquare(Sq("e3")));
}

} // namespace
