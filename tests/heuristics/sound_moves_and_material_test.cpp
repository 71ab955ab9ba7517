// Winnable pieces, sound black moves and the material searches near the
// edge: each row a position, a call and the answer.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

TEST(SoundBlackMoves, LastMovedPieceWinnable) {
    const struct {
        const char* fen; // after Black's move, White to move
        const char* from;
        const char* to;
        uint8_t captured;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/2r5/1P6/8/8/8/4K3", "c8", "c6", WQ, false, "a rook that took the queen is never winnable"},
        {"8/3k4/2b5/1K6/8/8/8/8", "a8", "c6", 0, false, "only the white king attacks, next to the black king"},
        {"8/7k/2b5/1K6/8/8/8/8", "a8", "c6", 0, true, "only the white king attacks, nothing defends"},
        {"b6k/8/2n5/8/B2N4/8/8/4K3", "b8", "c6", 0, true, "two attackers worth no more than the defender"},
        {"7k/1p6/2n5/8/B2N4/8/8/4K3", "b8", "c6", 0, false, "the pawn defender is cheaper than the attackers"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        // The board alone does not tell which piece moved last or what it took, so this must run
        // before the question. In the first row the b5 pawn attacks the rook on c6, and the
        // captured white queen still makes the answer false.
        tp.SetLastMove(c.from, c.to, c.captured);
        EXPECT_EQ(tp->IsLastMovedPieceWinnable(), c.expected) << c.fen << ": " << c.why;
    }
}

TEST(SoundBlackMoves, CapturesOnlySkipPushesButTryEnPassant) {
    TestPosition ep("7k/8/8/8/3pP3/8/8/K7", 4);
    // Both boards of this test are the same and only the last move differs. After the double step
    // e2-e4 the pawn on d4 may take on e3; after e3-e4 it may not, and has just the push to d3.
    ep.SetLastMove("e2", "e4");
    const TChessboard before = *ep;
    EXPECT_TRUE(ep->HasBlackPieceSoundMove(Sq("d4"), true)) << "d4xe3 en passant";
    EXPECT_TRUE(ep->HasBlackPieceSoundMoveKeepingPiece(Sq("d4"), true));
    EXPECT_EQ(0, std::memcmp(&before, &*ep, sizeof(TChessboard)));

    TestPosition push("7k/8/8/8/3pP3/8/8/K7", 4);
    push.SetLastMove("e3", "e4");
    EXPECT_FALSE(push->HasBlackPieceSoundMove(Sq("d4"), true)) << "the push is not tried";
    EXPECT_TRUE(push->HasBlackPieceSoundMove(Sq("d4"), false)) << "d4-d3";
}

// The pawns on f7, g7 and h7 shut in the king on g8, so a white rook reaching e8 mates unless
// Black covers that square. The rook on d2 can do so from d8.
TEST(SoundBlackMoves, MovesThatLoseThePieceOrAllowMateAreNotSound) {
    const struct {
        const char* fen; // Black to move
        const char* square;
        bool plain;
        bool lenient;
        const char* why;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/3r4/K3R3", "d2", true, true, "the rook may step back"},
        {"6k1/5ppp/8/8/8/8/8/K2nR3", "d1", false, false, "every knight move lets Re8 mate"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 4);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasBlackPieceSoundMove(Sq(c.square), false), c.plain) << c.fen << ": " << c.why;
        EXPECT_EQ(tp->HasBlackPieceSoundMoveLenient(Sq(c.square)), c.lenient) << c.fen << ": " << c.why;
        // With Black to move this question gives the same answer as the lenient one, written as 1
        // or 0.
        EXPECT_EQ(tp->CanBlackPieceMoveSoundly(Sq(c.square)), c.lenient ? 1 : 0) << c.fen;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

TEST(SoundBlackMoves, LegalMoveAfterAWhitePassMadeInCheck) {
    // Three plies put White on move, so Black's moves are judged as if White had passed. The king
    // on c7 covers b7 and b8, and the a6 pawn stops the a7 pawn.
    TestPosition stuck("k7/p1K5/P7/8/8/8/8/8", 3);
    EXPECT_EQ(stuck->HasBlackLegalMove(), 0) << "the king is boxed and the pawn blocked";
    EXPECT_EQ(stuck->CountBlackPiecesWithSoundMove(), 0);

    // A real pass would be illegal in check, yet the question still gets an answer. The count of 1
    // is the rook, since king and pawn are as stuck as before.
    TestPosition checked("k7/p1K4r/P7/8/8/8/8/8", 3); // the rook checks the white king
    const TChessboard before = *checked;
    EXPECT_EQ(checked->HasBlackLegalMove(), 1) << "the checking rook counts as movable";
    EXPECT_EQ(checked->CountBlackPiecesWithSoundMove(), 1);
    EXPECT_EQ(0, std::memcmp(&before, &*checked, sizeof(TChessboard)));
}

TEST(MaterialSearches, PromotionsCountLessNearTheEdge) {
    // With one ply left the promotion is still White's last move on the stack.
    for (const int plies : {3, 1}) {
        TestPosition tp("8/1P6/8/8/8/8/8/K6k", plies);
        const TChessboard before = *tp;
        // The second argument is the gain to reach, and both counts are tried on either side of
        // their limit: 8 holds and 9 fails here, while 6 holds and 8 fails near the edge.
        EXPECT_TRUE(tp->CanWhiteWinMaterial(1, 8, 0)) << "a queen counts 8; plies " << plies;
        EXPECT_FALSE(tp->CanWhiteWinMaterial(1, 9, 0)) << plies;
        EXPECT_FALSE(tp->CanWhiteWinMaterialNearEdge(1, 8, 0, 0)) << "a queen counts 6 near the edge; plies " << plies;
        EXPECT_TRUE(tp->CanWhiteWinMaterialNearEdge(1, 6, 0, 0)) << plies;
        EXPECT_TRUE(tp->CanWhiteGainMaterial(1, 6, 0, 0)) << plies;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << plies;
    }
}

// Rows two and three differ in what else is at stake: losing the capturing rook to the e6 pawn is
// accepted, but leaving another white officer to be taken is not.
TEST(MaterialSearches, SafeCaptureOfABlackOfficer) {
    const struct {
        const char* fen; // White to move
        bool expected;
        const char* why;
    } cases[] = {
        {"7k/8/8/3n4/8/8/8/K2R4", true, "the rook takes the loose knight"},
        {"7k/8/4p3/3n4/8/8/8/K2R4", true, "the pawn may take the capturer back"},
        {"r6k/N7/4p3/3n4/8/8/8/K2R4", false, "the knight on a7 is left to the black rook"},
        {"7k/8/4p3/3n4/8/8/8/K7", false, "nothing can take it"},
        {"7k/8/4p3/3n4/2P5/8/8/K7", true, "the pawn takes it, the pawn is no officer"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteTakeBlackOfficerSafely(), c.expected) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

TEST(MaterialSearches, LeafNeedsASafeCaptureAfterEveryReply) {
    // Black to move: wherever the knight on a1 goes, White takes it safely.
    TestPosition trapped("7k/8/8/8/8/8/P7/n1R1K3", 4);
    // After Nb3 the a2 pawn takes, after Nc2 the rook does, and if the black king moves instead,
    // the rook takes on a1.
    EXPECT_TRUE(trapped->CanWhiteWinMaterialLeaf());
    // The knight in the middle runs to safety.
    TestPosition free("7k/8/8/8/3n4/8/8/3RK3", 4);
    // One safe reply, such as Nf5, is enough for a no.
    EXPECT_FALSE(free->CanWhiteWinMaterialLeaf());
}

TEST(SoundBlackMoves, PieceMovingSoundlyAfterEveryWhiteEvasion) {
    TestPosition taken("7k/8/8/8/8/8/r3Q3/K7", 3); // Kxa2 takes the checking rook
    const TChessboard before = *taken;
    // White stands in check, so its real evasions are tried instead of a pass, and a single one
    // that wins the rook makes the answer 0.
    EXPECT_EQ(taken->CanBlackPieceMoveSoundly(Sq("a2")), 0);
    EXPECT_EQ(0, std::memcmp(&before, &*taken, sizeof(TChessboard)));
    TestPosition kept("7k/8/8/8/8/r7/4Q3/K7", 3); // the king steps aside, the rook stays free
    EXPECT_EQ(kept->CanBlackPieceMoveSoundly(Sq("a3")), 1);
    TestPosition quiet("7k/8/8/8/8/8/3Q4/K2n4", 3); // a white pass first
    EXPECT_EQ(quiet->CanBlackPieceMoveSoundly(Sq("d1")), 0) << "the queen takes the knight wherever it goes";
    // From c2 the queen covers b2, c3 and f2, which leaves e3 as the knight's one way out.
    TestPosition open("7k/8/8/8/8/8/2Q5/K2n4", 3);
    EXPECT_EQ(open->CanBlackPieceMoveSoundly(Sq("d1")), 1) << "e3 is out of the queen's reach";
}
