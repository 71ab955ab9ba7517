// Start-position predicates and set-up position predicates of the analysis.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::MoveText;
using testing_support::Mv;
using testing_support::TestPosition;

// The expected number is 0 where the pattern does not apply. Otherwise it follows the king's
// distances to the nearest file edge and rank edge: a8 has 0 and 0 and gives 1, b6 has 1 and 2 and
// gives 3, a6 has 0 and 2 and also gives 3, d4 has 3 and 3 and gives 7.
TEST(StartPositionPredicates, KingNearCornerLimit) {
    const struct {
        const char* fen;
        int expected;
    } cases[] = {
        {"k7/p7/8/8/8/8/8/4KB2", 1},       // corner
        {"8/p7/1k6/8/8/8/8/4KB2", 3},      // edge distances 1 and 2
        {"8/p7/k7/8/8/8/8/4KB2", 3},       // 0 and 2
        {"8/p7/8/8/3k4/8/8/4KB2", 7},      // centre
        {"8/p7/8/8/3k4/8/P7/4KB2", 0},     // a white pawn
        {"k7/p6p/8/8/8/8/8/4KB2", 0},      // pawns on both rook files
        {"k7/p7/8/8/8/8/8/4KBB1", 0},      // bishops on both colours
        {"k7/p7/8/8/8/8/8/4KB1B", 1},      // two bishops of one colour
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->ComputeKingNearCornerLimit(), c.expected) << c.fen;
        // The yes/no predicate has to agree with the limit: true exactly where the limit is
        // non-zero, so one table checks both.
        EXPECT_EQ(tp->IsBishopsAgainstRookPawnsOnly(), c.expected != 0) << c.fen;
    }
}

// Most rows change one thing about the first position: the black minor pieces, the king's square
// or the rook on a2. The two-knight rows share one board and differ only in plies, which puts the
// limit for that material above 49 and no higher than 51.
TEST(StartPositionPredicates, QueenAgainstRookPawns) {
    const struct {
        const char* fen;
        int plies;
        int expected;
    } cases[] = {
        {"kb6/p7/8/8/8/8/r6Q/4K3", 51, 1},
        {"kn6/p7/8/8/8/8/r6Q/4K3", 51, 0},  // one knight
        {"knn5/p7/8/8/8/8/r6Q/4K3", 51, 1},
        {"knn5/p7/8/8/8/8/r6Q/4K3", 49, 0}, // two knights, too few plies
        {"8/p7/kb6/8/8/8/r6Q/4K3", 51, 1},  // king on the a-file
        {"8/p7/1kb5/8/8/8/r6Q/4K3", 51, 0}, // king off the edge
        {"kb6/p7/8/8/8/8/7Q/4K3", 51, 0},   // no black rook
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        EXPECT_EQ(tp->IsQueenAgainstRookPawnsPosition(), c.expected) << c.fen << " " << c.plies;
    }
}

TEST(StartPositionPredicates, PinsDiagonalsAndAttackedSquares) {
    // A bishop on e6 cannot leave the e-file without exposing e8, so the rook on e1 pins it. A
    // black rook on the same square may still slide along the file, even to e1, and is not
    // reported.
    TestPosition bishop("4k3/8/4b3/8/8/8/8/4R1K1", 1);
    EXPECT_TRUE(bishop->IsPinningBlackPieceAgainstKing(Sq("e1")));
    TestPosition rook("4k3/8/4r3/8/8/8/8/4R1K1", 1);
    EXPECT_FALSE(rook->IsPinningBlackPieceAgainstKing(Sq("e1")));
    TestPosition diagonal("4k3/8/2n5/8/B7/8/8/4K3", 1);
    EXPECT_TRUE(diagonal->IsPinningBlackPieceAgainstKing(Sq("a4")));

    // From a4 the diagonal runs b5, c6, d7, e8 and meets the king. From b4 it runs c5, d6, e7, f8
    // and passes beside him.
    TestPosition onDiagonal("4k3/8/8/8/B7/8/8/4K3", 1);
    EXPECT_TRUE(onDiagonal->HasWhiteQueenOrBishopOnBlackKingDiagonal());
    TestPosition offDiagonal("4k3/8/8/8/1B6/8/8/4K3", 1);
    EXPECT_FALSE(offDiagonal->HasWhiteQueenOrBishopOnBlackKingDiagonal());

    // File 4 and rank 7 count from zero, so the centre is e8. A rook on a1 touches none of the
    // king's neighbours, while one on a7 sweeps d7, e7 and f7, which makes 3.
    TestPosition none("4k3/8/8/8/8/8/8/R3K3", 1);
    EXPECT_EQ(none->CountWhiteAttackedSquaresAround(4, 7), 0);
    TestPosition seventh("4k3/R7/8/8/8/8/8/4K3", 1);
    EXPECT_EQ(seventh->CountWhiteAttackedSquaresAround(4, 7), 3);
}

TEST(StartPositionPredicates, RemoveOneWhiteQueen) {
    TestPosition noQueen("4k3/8/8/8/8/8/8/4K3", 1);
    // With no queen to remove, the answer is 255 and the whole object must stay byte for byte the
    // same, not just its squares.
    const TChessboard before = *noQueen;
    EXPECT_EQ(noQueen->RemoveOneWhiteQueen(0), 255);
    EXPECT_EQ(0, std::memcmp(&before, &*noQueen, sizeof(TChessboard)));
    TestPosition queen("4k3/8/8/8/8/8/8/3QK3", 1);
    EXPECT_EQ(queen->RemoveOneWhiteQueen(0), Sq("d1"));
    EXPECT_EQ(queen->m_aSquares[Sq("d1")], 0);
    // The piece count has to fall together with the emptied square, since the board keeps both.
    EXPECT_EQ(queen->m_aPieceCounts[PC_WQ], 0);
}

TEST(StartPositionPredicates, RooksAndKingMarch) {
    TestPosition noRook("4k3/p7/8/8/8/8/8/4K3", 1);
    EXPECT_FALSE(noRook->IsWhiteRookReleasingBackRank());
    TestPosition raised("4k3/p7/8/8/8/R7/8/4K3", 1);
    EXPECT_TRUE(raised->IsWhiteRookReleasingBackRank());
    TestPosition noHeavy("4k3/p7/8/8/8/8/8/R3K3", 1);
    EXPECT_FALSE(noHeavy->CanWhiteKingMarchToBlackKing(0)) << "Black has no queen or rook";
    // Black has a rook here, so the lack of a heavy piece cannot be the reason for the refusal.
    // The distance from e5 to e8 decides it.
    TestPosition close("4k3/r7/8/4K3/8/8/8/R7", 1);
    EXPECT_FALSE(close->CanWhiteKingMarchToBlackKing(0)) << "the kings are three squares apart";
    TestPosition shortSolve("4k3/p7/8/8/8/8/8/R3K3", 13);
    EXPECT_FALSE(shortSolve->IsSweepingRookPosition()) << "13 plies at the root";
    TestPosition noQueen("4k3/8/8/8/8/8/8/RRRRK3", 1);
    EXPECT_FALSE(noQueen->IsBlackKingHemmedNearEdge());
}

// d3-d4+ leaves the black king the one reply Kc4, and from there the white
// king may march; in the start position it may not. Every black officer is a
// watched figure, so the march is asked with the watched-figure rule on.
TEST(StartPositionPredicates, KingMarchReachedThroughACheckAndItsOnlyDefence) {
    const char* fen = "n2B3n/7b/P1Np2p1/2kP4/1pB3K1/1p1Pp1p1/1P3br1/8";
    // Writes the square of each black man other than king and pawns into the watched list, fills
    // the unused entries with 255 and stores the count in the search context. The position below
    // yields five entries: two knights, two bishops and a rook. The list has eight slots, so a
    // position used here may not hold more than eight such men.
    const auto watchOfficers = [](TestPosition& tp) {
        tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        int k = 0;
        for (int s = 0; s < 64; ++s)
            if (IsBlackPiece(tp->m_aSquares[s]) && tp->m_aSquares[s] != BK && tp->m_aSquares[s] != BP)
                tp->m_aWatchedFigures[k++] = uint8_t(s);
        for (int i = k; i < 8; ++i) tp->m_aWatchedFigures[i] = 255;
        tp->m_pContext->m_nWatchedFigureCount = uint8_t(k);
    };
    TestPosition tp(fen, 9);
    watchOfficers(tp);
    // The march is not open at once, so the next line can only succeed by looking ahead through
    // moves.
    EXPECT_FALSE(tp->CanWhiteKingMarchToBlackKing(1));
    // The cast to int makes the failure message show a number; a uint8_t would be streamed as a
    // character.
    for (uint8_t moves : {0, 1}) EXPECT_TRUE(tp->CanReachWhiteKingMarchWithin(moves, 0)) << int(moves);

    // The pawn on d4 checks c5 and at the same time gives up its cover of the bishop on c4, which
    // is why the king can take there. The null checks are fatal because the returned board is
    // dereferenced next.
    TChessboard* check = tp.Play(*tp, Mv("d3", "d4"));
    ASSERT_NE(check, nullptr);
    TChessMove defence{};
    ASSERT_TRUE(check->HasSingleBlackReplyAgainstMateInOne(&defence));
    EXPECT_EQ(MoveText(defence), "c5c4");
    TChessboard* marched = tp.Play(*check, defence);
    ASSERT_NE(marched, nullptr);
    EXPECT_TRUE(marched->CanWhiteKingMarchToBlackKing(1));

    TestPosition shortLine(fen, 3);
    watchOfficers(shortLine);
    EXPECT_FALSE(shortLine->CanReachWhiteKingMarchWithin(1, 0)) << "three plies left";
    // Same board and plies as the first position, but without the call to watchOfficers, so only
    // the missing rule can turn the answer to false.
    TestPosition unwatched(fen, 9);
    EXPECT_FALSE(unwatched->CanReachWhiteKingMarchWithin(1, 0)) << "no watched-figure rule";
}

TEST(SetupPositionPredicates, WrongBishopFlag) {
    TestPosition hFile("4k3/8/8/8/8/7P/8/4KB2", 1);
    hFile->UpdateWrongBishopFlag();
    EXPECT_TRUE(hFile->m_shStateFlags & STF_WRONG_BISHOP) << "light bishop, dark h8";
    TestPosition aFile("4k3/8/8/8/8/P7/8/4KB2", 1);
    // The flag is set by hand first, so the test shows that the update clears a stale flag and
    // does not merely leave it unset.
    aFile->m_shStateFlags |= STF_WRONG_BISHOP;
    aFile->UpdateWrongBishopFlag();
    EXPECT_FALSE(aFile->m_shStateFlags & STF_WRONG_BISHOP) << "light bishop, light a8";
}

TEST(SetupPositionPredicates, FixedSquares) {
    TestPosition tp("4k3/8/8/8/8/p7/r7/4K3", 2);
    // The count tells how many entries of the square list are valid, so both are set together. The
    // pawn on a3 is never listed itself; it is fixed because the listed rook on a2 stands in its
    // way.
    tp.m_pContext->m_nBlockedFigureCount = 1;
    tp.m_pContext->m_aBlockedFigureSquares[0] = Sq("a2");
    EXPECT_TRUE(tp->IsFixedBlackSquare(Sq("a3"))) << "a pawn on a blocked rook";
    EXPECT_TRUE(tp->IsFixedBlackSquare(Sq("a2")));
    EXPECT_FALSE(tp->IsFixedBlackSquare(Sq("b2"))) << "empty";
    // The white knight on b2 gives the a3 pawn a capture, so the blocked rook below no longer
    // holds it.
    TestPosition free("4k3/8/8/8/8/p7/rN6/4K3", 2);
    free.m_pContext->m_nBlockedFigureCount = 1;
    free.m_pContext->m_aBlockedFigureSquares[0] = Sq("a2");
    EXPECT_FALSE(free->IsFixedBlackSquare(Sq("a3"))) << "a white piece diagonally below the pawn";
}

TEST(SetupPositionPredicates, PawnWall) {
    // Three distinct answers are expected: 255, 1 and 0. As 255 is non-zero too, the exact value
    // matters and not just its truth. The second position moves the king and the pawns around him
    // up one rank, and the third adds a rook on a1.
    TestPosition fourth("7Q/8/8/p1p5/1k6/1p3p2/1P4p1/6K1", 1);
    EXPECT_EQ(fourth->IsBlockedPawnWallPattern(), 255) << "the king on the 4th rank";
    TestPosition fifth("7Q/8/p1p5/1k6/1p6/1P3p2/6p1/6K1", 1);
    EXPECT_EQ(fifth->IsBlockedPawnWallPattern(), 1);
    TestPosition rook("7Q/8/p1p5/1k6/1p6/1P3p2/6p1/R5K1", 1);
    EXPECT_EQ(rook->IsBlockedPawnWallPattern(), 0) << "a second white officer";
}

// Minor pieces against three black officers far from the black king: light
// while at most two white pawns stand in the king's zone, which reaches one
// rank above the king and two below.
TEST(SetupPositionPredicates, LightAttackCountsPawnsInTheKingZone) {
    // The king on e4 makes the zone span ranks 2 to 5. The pawns on c2 and g2 already count as
    // two, so one on e5 makes three and tips the answer, while one on e6 lies outside. The last
    // three rows keep two white pawns and raise the black men near the king from two to four.
    const struct {
        const char* fen;
        bool light;
        const char* why;
    } cases[] = {
        {"rb5r/8/4P3/8/4k3/8/2P3P1/K1BN4", true, "the e6 pawn stands two ranks above the king"},
        {"rb5r/8/8/4P3/4k3/8/2P3P1/K1BN4", false, "the e5 pawn is the third in the zone"},
        {"rb5r/8/8/8/4k3/8/2P3P1/K1BN4", true, "two pawns in the zone"},
        {"rb5r/8/8/3nn3/4k3/8/2P3P1/K1BN4", true, "two black men beside the king"},
        {"rb5r/8/8/2nnn3/4k3/8/2P3P1/K1BN4", true, "three black men near the king"},
        {"rb5r/8/8/2nnnn2/4k3/8/2P3P1/K1BN4", false, "four black men near the king"},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 1);
        EXPECT_EQ(p->IsWhiteAttackLight(), c.light) << c.why;
    }
}

TEST(SetupPositionPredicates, OfficersCutOffAndCorners) {
    // The rook on d1 attacks d5 in both positions. The pawn on e6 is what makes the difference,
    // and without it the knight is reported for either argument.
    TestPosition once("4k3/8/4p3/3n4/8/8/8/3RK2R", 1);
    EXPECT_FALSE(once->IsBlackOfficerEnPrise(1)) << "defended once by a pawn";
    TestPosition loose("4k3/8/8/3n4/8/8/8/3RK3", 1);
    EXPECT_TRUE(loose->IsBlackOfficerEnPrise(1));
    EXPECT_TRUE(loose->IsBlackOfficerEnPrise(0));

    TestPosition cut("4k3/8/8/8/8/8/8/2R1K3", 1);
    EXPECT_TRUE(cut->DoesWhiteMajorCutOffBlackKing());
    // The pawn on c5 stops the rook's view up the file, so c6, c7 and c8 are no longer covered.
    TestPosition blocked("4k3/8/8/2p5/8/8/8/2R1K3", 1);
    EXPECT_FALSE(blocked->DoesWhiteMajorCutOffBlackKing());

    TestPosition corner("k7/8/8/8/8/8/8/4K3", 1);
    EXPECT_TRUE(corner->IsInnerCornerSquareOpen());
    TestPosition watched("k7/8/8/8/4B3/8/8/4K3", 1);
    EXPECT_FALSE(watched->IsInnerCornerSquareOpen()) << "the bishop attacks b7";
    // No white piece watches anything near this king, yet the answer is false, because he does not
    // stand in a corner.
    TestPosition centre("8/8/8/3k4/8/8/8/4K3", 1);
    EXPECT_FALSE(centre->IsInnerCornerSquareOpen());

    TestPosition light("4k3/8/8/8/8/8/8/3QK3", 1);
    EXPECT_TRUE(light->IsWhiteAttackLight());
    TestPosition heavy("4k3/pppp4/8/8/8/8/PPPP4/2RQK3", 1);
    EXPECT_FALSE(heavy->IsWhiteAttackLight());
}

TEST(SetupPositionPredicates, HeavyPieceBehindBlockedPawnAndKingShelter) {
    // Black pawns move down the board, so behind the d2 pawn means higher on the d-file. It counts
    // as blocked only while something stands on d1.
    const struct {
        const char* fen;
        bool expected;
        const char* why;
    } behind[] = {
        {"k7/8/8/8/3r4/8/3p4/3N3K", true, "the rook is the first piece above the blocked pawn"},
        {"k7/8/8/8/3r4/8/3pp3/3N3K", false, "a black pawn stands beside it"},
        {"k7/8/8/8/3r4/3P4/3p4/3N3K", false, "a white pawn stands between"},
        {"k7/8/8/8/3r4/8/3p4/7K", false, "nothing in front of the pawn"},
    };
    for (const auto& c : behind) {
        TestPosition p(c.fen, 1);
        EXPECT_EQ(p->HasBlackHeavyPieceBehindBlockedPawn(), c.expected) << c.why;
    }

    // The second row has four black men including the king, the third has ten but none next to a1.
    // Numbers and closeness are therefore each shown to be needed.
    const struct {
        const char* fen;
        bool expected;
        const char* why;
    } shelter[] = {
        {"rnbqkbnr/pppppppp/8/8/8/8/8/4K3", true, "guards beside, shields behind on three sides"},
        {"4k3/3ppp2/8/8/8/8/8/4K3", false, "too few black men"},
        {"8/pppppppp/n7/8/8/8/8/k6K", false, "enough black men, none near the king"},
    };
    for (const auto& c : shelter) {
        TestPosition p(c.fen, 1);
        EXPECT_EQ(p->IsBlackKingShelteredByOwnMen(), c.expected) << c.why;
    }
}

TEST(SetupPositionPredicates, KingBoxedByFixedSquares) {
    // The knights round the king count as fixed through the blocked-figure list.
    const struct {
        const char* fen;
        const char* listed[5];
        bool expected;
        const char* why;
    } cases[] = {
        {"8/3nnn2/3nkn2/8/8/8/8/4K3", {"d7", "e7", "f7", "d6", "f6"}, true, "five fixed, the rank above holds three"},
        {"8/3n1n2/3nkn2/4n3/8/8/8/4K3", {"d7", "f7", "d6", "f6", "e5"}, false, "five fixed, no side holds three"},
        {"8/3nnn2/3nkn2/8/8/8/8/4K3", {"d7", "e7", "f7", "d6", nullptr}, false, "only four fixed"},
        {"3nkn2/3nnn2/8/8/8/8/8/4K3", {"d8", "f8", "d7", "e7", "f7"}, false, "the king on the edge"},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 1);
        TSearchContext& ctx = *p.m_pContext;
        // The count starts at zero and doubles as the write index, so it ends equal to the number
        // of squares stored. Null entries pad the shorter row and must not reach Sq.
        ctx.m_nBlockedFigureCount = 0;
        for (const char* s : c.listed)
            if (s) ctx.m_aBlockedFigureSquares[ctx.m_nBlockedFigureCount++] = Sq(s);
        EXPECT_EQ(p->IsBlackKingBoxedByFixedSquares(), c.expected) << c.why;
    }
}
