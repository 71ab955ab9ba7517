// The black king's neighbourhood: free-square analysis of the mate-in-one
// rejection stage, few own neighbours, pawns around the king, and the pawn
// pair before White's rook pawn.
#include <gtest/gtest.h>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Hand-made positions put four questions to the board: how many squares around the black king are
// free and in what shape, whether it has few men of its own beside it, how many black pawns stand
// near it, and whether two black pawns face a white rook pawn. Each test walks a table, builds a
// fresh TestPosition for each row and compares one call with the row's answer, so rows do not
// affect each other. The trace names the row that fails.
struct NeighbourhoodCase {
    const char* label;
    const char* fen;
    int count;
    int diagonal; // -1: not written
    int rank;     // -1: not written
};

TEST(KingNeighbourhood, FreeSquaresAndShapes) {
    // The count is the king's eight neighbours less those held by black men or covered by a white
    // piece other than a queen. A pawn on e3 covers d4 and f4, giving 8 - 2 = 6. A white piece
    // beside the king leaves its square free until a rook guards it. In these rows diagonal is
    // written when two squares are free and rank when three are.
    const NeighbourhoodCase cases[] = {
        {"rook on a corner of the block", "8/8/5R2/4k3/8/8/8/K7", 4, -1, -1},
        {"two free squares at the ends of a diagonal", "8/8/3pp3/3pkp2/4pp2/8/8/K7", 2, 1, -1},
        {"two free squares on the other long diagonal", "8/8/4pp2/3pkp2/3pp3/8/8/K7", 2, 1, -1},
        {"free squares orthogonally next to the king on different lines", "8/8/3p1p2/4kp2/3ppp2/8/8/K7", 2, 1,
         -1},
        {"top-left corner and above the king", "8/8/5p2/3pkp2/3ppp2/8/8/K7", 2, 0, -1},
        {"three free squares on the rank above", "8/8/8/3pkp2/3ppp2/8/8/K7", 3, -1, 1},
        {"three free squares in an L", "8/8/5p2/4kp2/3ppp2/8/8/K7", 3, -1, 0},
        {"knight", "8/8/8/4k3/8/2N5/8/K7", 6, -1, -1},
        {"bishop on a diagonal line", "8/7B/8/4k3/8/8/8/K7", 6, -1, -1},
        {"bishop two ranks above on the king's file", "8/4B3/8/4k3/8/8/8/K7", 6, -1, -1},
        {"bishop next to the king on its file", "8/8/4B3/4k3/8/8/8/K7", 6, -1, -1},
        {"bishop two files aside on the king's rank", "8/8/8/4k1B1/8/8/8/K7", 6, -1, -1},
        {"white king two squares away", "8/8/8/4k3/8/6K1/8/8", 7, -1, -1},
        {"white pawn two ranks below", "8/8/8/4k3/8/4P3/8/K7", 6, -1, -1},
        {"white pawn on the king's rank", "8/8/8/2P1k3/8/8/8/K7", 7, -1, -1},
        {"rook on a rank next to the king", "8/8/8/4k3/7R/8/8/K7", 5, -1, -1},
        {"rook on a rank next to the king, blocked", "8/8/8/4k3/5p1R/8/8/K7", 7, -1, -1},
        {"rook on a file next to the king", "8/8/8/4k3/8/8/8/K2R4", 5, -1, -1},
        {"rook behind a white piece next to the king on its file", "8/8/8/4k3/4N3/8/8/K3R3", 5, -1, -1},
        {"the same piece without the rook", "8/8/8/4k3/4N3/8/8/K7", 6, -1, -1},
        {"rook behind a white piece next to the king on its rank", "8/8/8/R2Nk3/8/8/8/K7", 5, -1, -1},
        {"pawn beyond the a-file is never looked at", "8/8/8/1k6/8/P7/8/K7", 7, -1, -1},
        {"queens are not considered", "8/8/8/4k3/8/8/Q7/K7", 8, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 1);
        // ASSERT ends the whole test here, so no count is compared on a position whose piece
        // squares are not valid.
        ASSERT_TRUE(tp->m_bPieceSquaresValid);
        // The filler is neither 0 nor 1, so an output that was left alone can be told from one
        // written as 0.
        uint8_t diagonal = 0xEE, rank = 0xEE;
        EXPECT_EQ(tp->AnalyseBlackKingNeighbourhood(diagonal, rank), c.count);
        EXPECT_EQ(diagonal, c.diagonal < 0 ? 0xEE : c.diagonal);
        EXPECT_EQ(rank, c.rank < 0 ? 0xEE : c.rank);
    }
}

TEST(KingNeighbourhood, FewOwnNeighbours) {
    // The number of neighbours allowed depends on where the king stands: in the corner one is
    // already too many, on the edge one passes and two do not, and in the centre one passes and
    // three do not. White's material decides too: a rook, a queen, a bishop with a knight, or no
    // pawn at all gives false even for a bare king in the corner.
    struct Case {
        const char* label;
        const char* fen;
        int expected;
    } cases[] = {
        {"corner with a neighbour", "7k/7p/8/8/8/8/P7/KB6", 0},
        {"corner without neighbours", "7k/8/8/8/8/8/P7/KB6", 1},
        {"edge with one neighbour", "3nk3/8/8/8/8/8/P7/KB6", 1},
        {"edge with two neighbours", "3nkn2/8/8/8/8/8/P7/KB6", 0},
        {"centre with one neighbour", "8/8/8/4kp2/8/8/P7/KB6", 1},
        {"centre with three neighbours", "8/8/8/3pkp2/4p3/8/P7/KB6", 0},
        {"white rook", "7k/8/8/8/8/8/P7/KR6", 0},
        {"white queen", "7k/8/8/8/8/8/P7/KQ6", 0},
        {"no white pawn", "7k/8/8/8/8/8/8/KB6", 0},
        {"bishop and knight", "7k/8/8/8/8/8/P7/KBN5", 0},
        {"pawns only", "7k/8/8/8/8/8/P7/K7", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->HasBlackKingFewOwnNeighbours(), c.expected != 0);
    }
}

TEST(KingNeighbourhood, BlackPawnsAroundTheKing) {
    // The area reaches two squares each way from the king: for e5 it is files c to g and ranks 3
    // to 7. For a8 only files a to c and ranks 6 to 8 remain.
    struct Case {
        const char* fen;
        int expected;
    } cases[] = {
        {"8/6p1/8/1p2k3/8/2p5/4p3/K7", 2}, // c3 and g7 inside, b5 and e2 outside
        {"k7/8/p1p5/8/8/8/8/K7", 2},       // clipped at the corner
        {"k7/8/8/8/8/8/8/K7", 0},
        {"8/8/2ppp3/2pkp3/2ppp3/8/8/K7", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->CountBlackPawnsAroundBlackKing(), c.expected);
    }
}

TEST(KingNeighbourhood, BlackPawnPairBeforeRookPawn) {
    // Against a4 the pair is b5 and c7, and it counts only once White has a knight besides king,
    // bishop and pawn; g5 and f7 against h4 mirror this. The pair b6 and b7 before a5 needs no
    // extra man. Pawns level with or below the white pawn do not help, as the a3 row shows.
    struct Case {
        const char* label;
        const char* fen;
        const char* whitePawn;
        bool expected;
    } cases[] = {
        {"a-file, no slack", "k7/2p5/8/1p6/P7/8/8/KB6", "a4", false},
        {"a-file, one spare white man", "k7/2p5/8/1p6/P7/8/8/KBN5", "a4", true},
        {"h-file, one spare white man", "k7/5p2/8/6p1/7P/8/8/KBN5", "h4", true},
        {"h-file, no slack", "k7/5p2/8/6p1/7P/8/8/KB6", "h4", false},
        {"b6 and b7 before a5", "k7/1p6/1p6/P7/8/8/8/KB6", "a5", true},
        {"one pawn cannot be both", "k7/1p6/8/P7/8/8/7p/KB6", "a5", false},
        {"no pawn above the white pawn", "k7/8/8/8/8/P7/2p4p/KB6", "a3", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Two plies put Black on move, unlike the single ply in the tests above.
        TestPosition tp(c.fen, 2);
        EXPECT_EQ(tp->HasBlackPawnPairBeforeRookPawn(Sq(c.whitePawn)), c.expected);
    }
}

} // namespace
