// Black's freedom after a white pass: the counting walks, the doubtful piece,
// the saving moves of one piece and the trapped white king.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

struct Row {
    const char* fen;
    int plies;
    const char* call;
    std::function<int(TChessboard&)> run;
    int expected;
};

TEST(BlackMobilityAfterPass, Table) {
    const auto list = [](TChessboard& b) {
        TSquareList l;
        l.Clear();
        const int n = b.ListBlackPiecesAvoidingMateInOne(&l);
        EXPECT_EQ(n, l.m_nCount);
        return n;
    };
    const Row rows[] = {
        // The king counts, the pawn only in the list.
        {"7k/p7/8/8/8/8/8/K7", 2, "non-pawns", [](TChessboard& b) { return b.CountBlackMenAvoidingMateInOne(); }, 1},
        {"7k/p7/8/8/8/8/8/K7", 2, "all pieces listed", list, 2},
        {"7k/p7/8/8/8/8/8/K7", 3, "all pieces listed after a pass", list, 2},
        // A knight whose two moves both land on a rook's line: doubtful, the
        // first such piece is not counted; the second one is.
        {"n6k/8/8/8/1RR5/8/8/4K3", 2, "one trapped officer", [](TChessboard& b) { return b.HasBlackOfficerSafeMove(); }, 0},
        {"n6k/8/8/8/1RR5/8/8/n3K3", 2, "two trapped officers", [](TChessboard& b) { return b.HasBlackOfficerSafeMove(); }, 1},
        {"n6k/8/8/8/1RR5/8/8/n3K3", 2, "all officers", [](TChessboard& b) { return b.CountBlackOfficersWithSafeMove(); }, 1},
        {"n6k/8/8/8/1RR5/8/8/4K3", 3, "after a pass", [](TChessboard& b) { return b.HasBlackOfficerSafeMove(); }, 0},
        // Three mobile officers, a mobile king and a pawn.
        {"r3k3/4p3/8/8/8/8/1n6/K5b1", 3, "officers up to one", [](TChessboard& b) { return b.CountMobileBlackOfficersUpToOne(); }, 1},
        {"r3k3/4p3/8/8/8/8/1n6/K5b1", 3, "officers up to two", [](TChessboard& b) { return b.CountMobileBlackOfficersUpToTwo(); }, 2},
        {"r3k3/4p3/8/8/8/8/1n6/K5b1", 3, "safe pieces up to three", [](TChessboard& b) { return b.CountBlackPiecesWithSafeMoveUpToThree(); }, 3},
        {"r3k3/4p3/8/8/8/8/1n6/K5b1", 2, "officer against mate in four", [](TChessboard& b) { return b.HasBlackOfficerMoveAvoidingMateInFour(); }, 1},
        // White passes out of the rook's check: the rook counts at once, the
        // king (a legal move) as well.
        {"7k/8/8/8/8/8/8/K6r", 3, "passed in check", [](TChessboard& b) { return b.CountBlackPiecesWithSafeMoveUpToThree(); }, 2},
        {"7k/8/8/8/8/8/8/K6r", 3, "passed in check, officers", [](TChessboard& b) { return b.CountBlackOfficersWithSafeMove(); }, 1},
        // The white king: no check and no safe check -> free even without a move.
        {"7k/8/8/8/8/8/PP6/KB6", 3, "boxed in, no check", [](TChessboard& b) { return b.IsWhiteKingTrapped(); }, 0},
        {"7k/8/8/8/8/8/8/K6R", 2, "Black in check", [](TChessboard& b) { return b.IsWhiteKingTrapped(); }, 0},
        {"r6k/8/8/8/8/8/6PP/7K", 3, "back rank", [](TChessboard& b) { return b.IsWhiteKingTrapped(); }, 1},
        {"r6k/8/8/8/8/8/6PP/7K", 4, "back rank, Black passes", [](TChessboard& b) { return b.IsWhiteKingTrapped(); }, 1},
        // White in check from a2: Kxa2 takes the piece on the square.
        {"7k/8/8/8/8/8/r7/K3Q3", 3, "evasion takes the piece",
         [](TChessboard& b) { return b.CountBlackPieceSavingMovesOrWhiteEvasions(Sq("a2")); }, 0},
        // The a8 rook's thirteen moves less a2 and a1 (next to the white king)
        // and g8 (exchanged).
        {"r6k/8/8/8/8/8/8/1K4R1", 2, "saving moves",
         [](TChessboard& b) { return b.CountBlackPieceSavingMoves(Sq("a8")); }, 10},
        {"r6k/8/8/8/8/8/8/1K4R1", 3, "saving moves after a pass",
         [](TChessboard& b) { return b.CountBlackPieceSavingMovesOrWhiteEvasions(Sq("a8")); }, 10},
        {"r6k/8/8/8/8/8/8/1K4R1", 2, "the same counted inline",
         [](TChessboard& b) { return b.CountBlackPieceSavingMovesOrWhiteEvasions(Sq("a8")); }, 10},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fen) + " plies " + std::to_string(row.plies) + " " + row.call);
        TestPosition tp(row.fen, row.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(row.run(*tp), row.expected);
        EXPECT_TRUE(SameBytes(before, *tp));
    }
}

TEST(BlackMobilityAfterPass, OfficerSquareNoted) {
    TestPosition tp("r3k3/4p3/8/8/8/8/1n6/K5b1", 3);
    EXPECT_EQ(tp->CountMobileBlackOfficersUpToTwo(), 2);
    EXPECT_EQ(tp.m_pContext->m_nMobileBlackOfficerSquare, Sq("b2"));
    EXPECT_EQ(tp->CountMobileBlackOfficersUpToOne(), 1);
    EXPECT_EQ(tp.m_pContext->m_nMobileBlackOfficerSquare, Sq("g1"));
}

} // namespace
