// File and square predicates of the node filter, the black king's exposure
// by a relocation, the reach list and the bishop pocket.
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "board/chessboard.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

// Files and ranks count from 0 here, so (1, 3) is b4 and the pawn on b2 stands on rank 1. Each
// predicate looks strictly past the given rank: from rank 1 the b2 pawn is not below, and from
// rank 5 the a6 pawn is not ahead.
TEST(FileAndSquarePredicates, PawnsOnFiles) {
    TestPosition tp("4k3/8/p7/8/8/8/1P6/4K3", 1);
    EXPECT_TRUE(HasWhitePawnOnFileBelow(tp->m_aSquares, 1, 3));
    EXPECT_FALSE(HasWhitePawnOnFileBelow(tp->m_aSquares, 1, 1)) << "only ranks below";
    EXPECT_TRUE(HasBlackPawnAheadOnFile(tp->m_aSquares, 0, 2));
    EXPECT_FALSE(HasBlackPawnAheadOnFile(tp->m_aSquares, 0, 5));
    EXPECT_TRUE(tp->HasBlackPawnAheadNearFile(1, 2)) << "the neighbouring a-file";
    EXPECT_FALSE(tp->HasBlackPawnAheadNearFile(2, 2));
    EXPECT_FALSE(tp->HasBlackPawnAheadNearFile(0, 6)) << "from the 7th rank nothing is ahead";
    uint8_t squares[64] = {};
    squares[Sq("a8")] = BP;
    EXPECT_FALSE(HasBlackPawnAheadOnFile(squares, 0, 2)) << "the 8th rank is never read";
}

TEST(FileAndSquarePredicates, AttackedFileAndFreeSquare) {
    // The rook on a3 attacks a4 and up, so the a-file counts from rank 2. It also attacks c3, but
    // that is the given rank itself, and neither the rook nor the king on e8 attacks a c-file
    // square above it.
    TestPosition tp("4k3/8/8/8/8/r7/8/4K3", 1);
    EXPECT_TRUE(tp->IsFileAttackedByBlackAbove(0, 2));
    EXPECT_FALSE(tp->IsFileAttackedByBlackAbove(2, 2));
    TestPosition king("8/8/8/3k4/8/8/8/4K3", 1);
    EXPECT_TRUE(king->IsFileAttackedByBlackAbove(3, 3));

    TestPosition empty("4k3/8/8/8/8/8/8/4K3", 1);
    // The 3 x 3 box around e4 starts at its corner d3. From a1 the answer is a2 and not the
    // equally free b1, so the ranks of a file are tried before the next file.
    EXPECT_EQ(empty->FindUnattackedSquareNear(Sq("e4"), Sq("e4")), Sq("d3"));
    EXPECT_EQ(empty->FindUnattackedSquareNear(Sq("a1"), Sq("a1")), Sq("a2")) << "a 2 x 2 box";
    // The second square is passed over as well: the rook on a3 covers a1 and a2, b1 is not
    // attacked but excluded, and b2 remains. The box belongs to the first square: around b1 the
    // guarded position below would still offer c1 and c2 instead of 255, the answer for none.
    EXPECT_EQ(tp->FindUnattackedSquareNear(Sq("a1"), Sq("b1")), Sq("b2")) << "a2 is attacked";
    TestPosition guarded("4k3/8/8/8/8/rr6/8/4K3", 1);
    EXPECT_EQ(guarded->FindUnattackedSquareNear(Sq("a1"), Sq("b1")), 255);
}

TEST(RelocationAndReach, BlackKingExposure) {
    // An even ply count puts Black to move, an odd one White. The bishop goes from e7 to d6 while
    // the knight on e4 is thought away, so the rook on e1 sees e8. Emptying a5 leaves the knight
    // in the way, and a bishop put on e6 still shuts the file.
    TestPosition tp("4k3/4b3/8/8/4N3/8/8/4R1K1", 2);
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->WouldExposeBlackKingWithSquareEmptied(4, 6, 3, 5, Sq("e4")));
    EXPECT_FALSE(tp->WouldExposeBlackKingWithSquareEmptied(4, 6, 3, 5, Sq("a5"))) << "an empty square";
    EXPECT_FALSE(tp->WouldExposeBlackKingWithSquareEmptied(4, 6, 4, 5, Sq("e4"))) << "along the line";
    // Comparing the whole object also catches changes outside the squares, such as a piece count
    // that a trial lift failed to restore.
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
}

TEST(RelocationAndReach, WhiteKingExposure) {
    TestPosition tp("4r2k/p7/8/4n3/8/8/4B3/4K3", 1);
    const TChessboard before = *tp;
    EXPECT_TRUE(tp->WouldExposeWhiteKingWithSquareEmptied(4, 1, 3, 2, Sq("e5")));
    EXPECT_FALSE(tp->WouldExposeWhiteKingWithSquareEmptied(4, 1, 3, 2, Sq("a5"))) << "an empty square";
    EXPECT_FALSE(tp->WouldExposeWhiteKingWithSquareEmptied(4, 1, 3, 2, Sq("a7"))) << "a square off the line";
    EXPECT_FALSE(tp->WouldExposeWhiteKingWithSquareEmptied(4, 1, 4, 3, Sq("e5"))) << "along the line";
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
}

TEST(RelocationAndReach, WhiteMenInReach) {
    TestPosition tp("4k3/8/3P4/8/3R2N1/8/8/4K3", 1);
    uint8_t out[16];
    const uint8_t n = tp->ListWhiteMenInReachOf(Sq("d4"), out);
    EXPECT_EQ(std::set<int>(out, out + n), (std::set<int>{Sq("d6"), Sq("g4")}));
    // The queen on d4 pins b2 to the king on a1. A man reached off the pin line has 64 added to
    // its square, which cannot clash with a real square number since those stay below 64; the king
    // lies on the line and comes without it.
    TestPosition pinned("4k3/8/8/8/3q4/P7/1B6/K7", 1);
    const uint8_t p = pinned->ListWhiteMenInReachOf(Sq("b2"), out);
    EXPECT_EQ(std::set<int>(out, out + p), (std::set<int>{Sq("a1"), Sq("a3") + 64}))
        << "the king along the pin line, the pawn off it";
    // A knight can never stay on a pin line, so each man it reaches carries the added 64.
    TestPosition knight("4k3/8/8/8/3q4/3P4/1N6/K2R4", 1);
    const uint8_t k = knight->ListWhiteMenInReachOf(Sq("b2"), out);
    EXPECT_EQ(std::set<int>(out, out + k), (std::set<int>{Sq("d3") + 64, Sq("d1") + 64})) << "a pinned knight";
    TestPosition black("4k3/8/8/3n4/8/2P1P3/8/4K3", 1);
    const uint8_t m = black->ListWhiteMenInReachOf(Sq("d5"), out);
    EXPECT_EQ(std::set<int>(out, out + m), (std::set<int>{Sq("c3"), Sq("e3")}));
}

// A quick mate once a piece stands elsewhere; the position is as before.
TEST(RelocationAndReach, QuickMateAfterRelocation) {
    struct Row {
        const char* fen;
        int plies;
        const char* from;
        const char* to;
        bool mate;
    };
    // Equal from and to squares test the position as it stands. With the king on c6 the check on
    // h8 leaves a7 open; put on b6 it covers a7 and b7, and the same check mates.
    const Row rows[] = {
        {"k7/8/1K6/8/8/8/8/7R", 1, "h1", "h1", true},  // unmoved: Rh8 mates
        {"k7/8/2K5/8/8/8/8/7R", 1, "c6", "c6", false}, // Rh8+ Ka7
        {"k7/8/2K5/8/8/8/8/7R", 1, "c6", "b6", true},  // the king put on b6
        {"k7/8/1K6/8/8/8/8/7R", 1, "h1", "h8", false}, // a rook put on h8 checks the black king
        {"k7/8/1K6/8/8/8/8/7R", 1, "h1", "b8", false}, // nor beside it
        {"k7/8/2K5/8/8/8/8/7R", 3, "c6", "c6", true},  // three plies: Kb6 and Rh8
    };
    for (const Row& row : rows) {
        TestPosition tp(row.fen, row.plies);
        const TChessboard before = *tp;
        const uint8_t f = Sq(row.from), t = Sq(row.to);
        EXPECT_EQ(tp->HasQuickMateAfterRelocation(int8_t(FileOf(f)), int8_t(RankOf(f)), int8_t(FileOf(t)),
                                                  int8_t(RankOf(t))),
                  row.mate)
            << row.fen << " " << row.from << "-" << row.to;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << row.fen;
    }
}

TEST(BishopPocket, SealedAndOpen) {
    TestPosition tp("2b1k3/1p1p4/1P1P4/8/8/8/8/4K3", 2);
    uint8_t path[64] = {}, visited[65] = {};
    TSquareList pawns{};
    // The bishop on c8 has two ways out, b7 and d7. Both are shut by black pawns that white pawns
    // hold in place, and the list receives exactly those two.
    EXPECT_TRUE(TChessboard::IsBishopPocketSealed(tp->m_aSquares, 2, 7, path, 0, pawns, visited));
    EXPECT_EQ(pawns.m_nCount, 2);
    EXPECT_TRUE(pawns.Contains(Sq("b7")) && pawns.Contains(Sq("d7")));

    TestPosition open("2b1k3/1p6/1P6/8/8/8/8/4K3", 2);
    // Both visited and the pawn list are emptied before another call, so nothing from the last
    // walk can count in this one.
    std::memset(visited, 0, sizeof(visited));
    pawns.Clear();
    EXPECT_FALSE(TChessboard::IsBishopPocketSealed(open->m_aSquares, 2, 7, path, 0, pawns, visited))
        << "the walk over d7 reaches c6, next to the white pawn";

    TestPosition unblocked("2b1k3/1p1p4/1P6/8/8/8/8/4K3", 2);
    std::memset(visited, 0, sizeof(visited));
    pawns.Clear();
    EXPECT_FALSE(TChessboard::IsBishopPocketSealed(unblocked->m_aSquares, 2, 7, path, 0, pawns, visited))
        << "the d7 pawn has no white pawn in front";

    TestPosition marked("2b1k3/1p1p4/1P1P4/8/8/8/8/4K3", 2);
    marked->m_aSquares[Sq("d7")] = uint8_t(BP | MARK);
    std::memset(visited, 0, sizeof(visited));
    pawns.Clear();
    EXPECT_FALSE(TChessboard::IsBishopPocketSealed(marked->m_aSquares, 2, 7, path, 0, pawns, visited))
        << "a pawn marked as blocked does not bound the pocket";
}

// One-step moves of a white piece that leave a line: the line's two
// directions are never asked, pins hold except along the pin line, the king
// is lifted for its own test, and a knight ignores the direction.
TEST(MoveOffDirection, WhitePieces) {
    struct Case {
        const char* what;
        const char* fen;
        const char* square;
        // Direction of the line to be left; its sign does not matter, since the opposite direction
        // is excluded too.
        int dx, dy;
        bool moves;
    };
    // The rook on d4 with only e4 free shows the rule: asked about the rank, that step stays on
    // the line and the answer is false; asked about the file, it is true. Likewise the pawn on e4
    // can only take on d5, which runs opposite to (1, -1) and fails there, but leaves the (1, 1)
    // diagonal.
    const Case cases[] = {
        {"knight, any direction (1)", "4k3/8/8/8/8/8/8/N3K3", "a1", 1, 0, true},
        {"knight, any direction (2)", "4k3/8/8/8/8/8/8/N3K3", "a1", 1, 2, true},
        {"knight with its jumps held by its own men", "4k3/8/8/8/8/1P6/2P5/N3K3", "a1", 1, 0, false},
        {"rook hemmed in by its own men", "4k3/8/8/3P4/2PRP3/3P4/8/4K3", "d4", 0, 1, false},
        {"rook's only free step lies on the line", "4k3/8/8/3P4/2PR4/3P4/8/4K3", "d4", -1, 0, false},
        {"rook's free step leaves the line", "4k3/8/8/3P4/2PR4/3P4/8/4K3", "d4", 0, 1, true},
        {"pinned bishop steps along its pin line", "4k2b/8/8/8/8/8/1B6/K7", "b2", 0, 1, true},
        {"pinned bishop, pin line is the asked line", "4k2b/8/8/8/8/8/1B6/K7", "b2", 1, 1, false},
        {"king: the square behind it is attacked once lifted", "4k3/8/8/8/8/8/r7/r5K1", "g1", 0, 1, false},
        {"king with a free square off the line", "4k3/8/8/8/8/8/8/r5K1", "g1", 0, 1, true},
        {"pawn push is no move off a file", "4k3/8/8/8/8/8/4P3/4K3", "e2", 0, 1, false},
        {"pawn push leaves a diagonal", "4k3/8/8/8/8/8/4P3/4K3", "e2", 1, 1, true},
        {"pawn capture along the asked diagonal", "4k3/8/8/3pp3/4P3/8/8/4K3", "e4", 1, -1, false},
        {"pawn capture off the asked diagonal", "4k3/8/8/3pp3/4P3/8/8/4K3", "e4", 1, 1, true},
        {"pinned pawn cannot push off the pin", "4k3/8/8/1b6/8/8/4P3/5K2", "e2", 1, 0, false},
        {"pinned pawn cannot take off the pin line", "4k3/8/8/1b6/8/5n2/4P3/5K2", "e2", 1, 0, false},
        {"pinned pawn takes its pinner", "4k3/8/8/8/8/3b4/4P3/5K2", "e2", 1, 0, true},
        {"pawn on its king's file always pushes", "4r1k1/8/8/8/8/8/4P3/4K3", "e2", 1, 0, true},
        {"black piece on the square", "4k3/8/8/3r4/8/8/8/4K3", "d5", 0, 1, false},
        {"empty square", "4k3/8/8/8/8/8/8/4K3", "d5", 0, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition tp(c.fen, 3);
        const TChessboard before = *tp;
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->HasWhitePieceMoveOffDirection(int8_t(FileOf(s)), int8_t(RankOf(s)), int8_t(c.dx), int8_t(c.dy)),
                  c.moves);
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0) << "the board is put back";
    }
}

// A black piece between two squares leaves the line so that White can no
// longer take on the far square: a knight that blocks the bishop's diagonal
// to the rook does it, a knight without such a jump does not.
TEST(MoveOffDirection, BlackPieceLeavesLineSafely) {
    struct Case {
        const char* what;
        const char* fen;
        const char* piece;
        bool safe;
    };
    // The bishop on b5 reaches e8 over c6 and d7. From e5 the knight can jump to either square;
    // from e4 it reaches neither, and its jumps to d6 and f6 merely guard the rook, which is not
    // enough.
    const Case cases[] = {
        {"the knight can cover the rook", "4r3/7k/8/1B2n3/8/8/8/4K3", "e5", true},
        {"no jump shuts the bishop out", "4r3/7k/8/1B6/4n3/8/8/4K3", "e4", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestPosition tp(c.fen, 2);
        const uint8_t s = Sq(c.piece);
        EXPECT_EQ(tp->CanBlackPieceLeaveLineSafely(int8_t(FileOf(s)), int8_t(RankOf(s)), 0, 1, Sq("e8")), c.safe);
    }
}
