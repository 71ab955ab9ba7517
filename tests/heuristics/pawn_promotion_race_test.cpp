/*
 * Judges fixed positions by two questions: whether a white pawn can promote within the plies left,
 * and which black pawns stand in its way. The race rows run through one loop that builds a fresh
 * position for each row, so no row depends on another. The path test puts its queries to a single
 * shared position.
 */
#include <gtest/gtest.h>

#include "support/test_position.h"

using namespace testing_support;

TEST(PawnPromotionRace, Table) {
    // Several neighbouring rows differ only in plies or in one piece, which pins the boundary of
    // the verdict. From e2 the pawn has six single steps to go: 11 plies hold six white moves and
    // pass, 9 plies hold five and fail.
    const struct {
        const char* name;
        const char* fen;
        int plies;
        const char* pawn;
        bool promotes;
    } cases[] = {
        {"free unattacked promotion square", "8/3P4/8/8/8/2k5/8/K7", 1, "d7", true},
        {"promotion square taken, king in front, few plies", "3k4/3P4/8/8/8/8/8/K7", 1, "d7", false},
        {"promotion square taken, king in front, many plies", "3k4/3P4/8/8/8/8/8/K7", 29, "d7", true},
        {"capture of an undefended piece", "2r5/3P4/8/8/8/8/8/K5k1", 1, "d7", true},
        {"capture of a defended piece", "2r5/3P4/1n6/8/8/8/8/K5k1", 1, "d7", false},
        {"king behind, 2nd-rank pawn, 11 plies", "8/8/8/8/8/8/4P3/k6K", 11, "e2", true},
        {"king behind, 2nd-rank pawn, 9 plies", "8/8/8/8/8/8/4P3/k6K", 9, "e2", false},
        {"king in front: a quarter of the plies, 11", "4k3/8/8/4P3/4K3/8/8/N7", 11, "e5", true},
        {"king in front: a quarter of the plies, 9", "4k3/8/8/4P3/4K3/8/8/N7", 9, "e5", false},
        {"king aside: half of the plies, 9", "k7/8/8/4P3/4K3/8/8/N7", 9, "e5", true},
        {"one black knight, pawn far enough", "8/8/4P3/8/8/8/7n/k6K", 9, "e6", true},
        {"one black knight, pawn not far enough", "8/8/4P3/8/8/8/7n/k6K", 5, "e6", false},
        {"two black knights", "8/8/4P3/8/8/8/6nn/k6K", 9, "e6", false},
        {"bishop ending, black pawn on the bishop's colour", "7k/8/1p6/P7/8/8/8/R1B4K", 29, "a5", true},
        {"bishop ending, black pawn on the other colour", "7k/1p6/8/P7/8/8/8/R1B4K", 29, "a5", false},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, c.plies);
        const TChessboard before = *p;
        EXPECT_EQ(p->CanWhitePawnPromoteInTime(Sq(c.pawn)), c.promotes) << c.name;
        EXPECT_EQ(0, std::memcmp(&before, &*p, sizeof(TChessboard))) << c.name;
    }
}

TEST(PawnPaths, PawnsAheadAndObstruction) {
    TestPosition p("8/2ppp3/4p3/8/4P3/8/8/K6k", 1);
    // e6 on the file; d7, e7, f7... two ranks ahead on the neighbouring files: d7 (and c7 is two files off).
    EXPECT_EQ(p->CountBlackPawnsAhead(4, 3), 3); // e6, e7, d7
    // The arguments are file and rank counted from 0, so (4, 3) is e4. The square asked about need
    // not hold a white pawn: a4 is empty here, and e7 holds a black one.
    EXPECT_TRUE(p->IsWhitePawnObstructedByBlackPawns(4, 3));
    EXPECT_FALSE(p->IsWhitePawnObstructedByBlackPawns(0, 3));
    EXPECT_FALSE(p->IsWhitePawnObstructedByBlackPawns(4, 6)) << "on the 7th rank";
}
