// Forced lines to a mate or a safe queen, pawn and pin predicates, black
// captures and the material searches.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "heuristics/special_heuristics.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(MateOrSafeQueenPromotion, Levels) {
    // In these rows level 1 follows a forced line as far as the plies allow, while level 4 accepts
    // only what is at hand: with three plies, Kb6 Kb8 Rh8 mate counts for level 1 alone, but a
    // mate in one or a safe queen satisfies both.
    const struct {
        const char* fen;
        int plies;
        bool level1, level4;
        const char* why;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1", 1, true, true, "mate in one at once"},
        {"k7/4P3/8/8/8/8/8/4K3", 1, true, true, "the new queen stands far from the king"},
        {"8/3Pk3/8/8/8/8/8/K7", 1, false, false, "the king takes the undefended queen"},
        {"8/3Pk3/8/8/8/8/8/K2R4", 1, true, true, "the rook guards the queen"},
        {"8/RP5k/8/8/8/8/8/K7", 1, true, true, "the rook checks, the queen stands far away"},
        {"8/RPk5/8/8/8/8/8/K7", 1, false, false, "the rook checks and the king takes the queen"},
        {"k7/8/2K5/8/8/8/8/7R", 1, false, false, "one ply: no mate in one, no promotion"},
        {"k7/8/2K5/8/8/8/8/7R", 3, true, false, "Kb6 Kb8 Rh8 mate"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsMateOrSafeQueenPromotion<1>(), c.level1) << c.fen << ": " << c.why;
        EXPECT_EQ(tp->IsMateOrSafeQueenPromotion<4>(), c.level4) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

TEST(PawnAndPinPredicates, PinnedBlackPiece) {
    // A black piece counts only if it cannot move along the line: the rook on c3 is stuck on the
    // diagonal from a1 to e5, but on the e-file the rook on e4 can still slide. Pawns need the
    // extra argument, and a second piece between breaks the pin.
    const struct {
        const char* fen;
        const char* square;
        const char* pinned; // nullptr: none
        bool pawnCounts;
    } cases[] = {
        {"8/8/8/4k3/8/2r5/8/B3K3", "a1", "c3", false},
        {"4k3/8/8/8/4r3/8/8/K3R3", "e1", nullptr, false}, // the rook moves along the file
        {"8/8/8/4k3/8/2p5/8/B3K3", "a1", nullptr, false},
        {"8/8/8/4k3/8/2p5/8/B3K3", "a1", "c3", true},
        {"8/8/8/4k3/3n4/2p5/8/B3K3", "a1", nullptr, false}, // two pieces between
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->GetBlackPiecePinnedBy(Sq(c.square), c.pawnCounts), c.pinned ? Sq(c.pinned) : 0) << c.fen;
    }
}

TEST(PawnAndPinPredicates, BlackPawnThreatensOfficer) {
    // The threat may be immediate or one push away: on d5 the pawn hits a knight on c4, and pushed
    // to d4 it would hit one on e3, unless the white king on d3 guards d4.
    const struct {
        const char* fen;
        const char* from;
        const char* to;
        uint8_t captured;
        bool expected;
        bool marked = false; // the d5 pawn carries the set-up's blocked mark
    } cases[] = {
        {"4k3/8/8/3p4/2N5/8/8/4K3", "e6", "d5", WP, true},  // took and now attacks the knight
        {"4k3/8/8/3p4/2N5/8/8/4K3", "e6", "d5", WP, true, true}, // a marked pawn takes too
        {"4k3/8/8/3p4/8/8/8/4K3", "d7", "d5", 0, false},    // nothing to attack
        {"4k3/8/8/3p4/8/4N3/8/K7", "d7", "d5", 0, true},    // the advance will fork the knight
        {"4k3/8/8/3p4/8/4N3/8/K7", "e6", "d5", WP, false, true}, // a marked pawn does not advance
        {"4k3/8/8/3p4/8/3KN3/8/8", "d7", "d5", 0, false},   // the white king stops the advance
        {"4k3/8/8/3n4/2N5/8/8/4K3", "e7", "d5", 0, false},  // not a pawn
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 3);
        // The diagram already shows the pawn on d5; this only records the move that brought it
        // there.
        tp.SetLastMove(c.from, c.to, c.captured);
        if (c.marked) tp->m_aSquares[Sq(c.to)] = uint8_t(BP | MARK);
        EXPECT_EQ(tp->DoesBlackPawnThreatenWhiteOfficer(), c.expected) << c.fen << (c.marked ? " (marked)" : "");
    }
}

TEST(PawnAndPinPredicates, MobileBlackPawnsAndPawnStops) {
    {
        // 255 names no square, so nothing is left out of the count; with a7 given, only b7
        // remains.
        TestPosition tp("4k3/pp6/8/8/8/8/1P6/4K3", 2);
        EXPECT_EQ(tp->CountOtherMobileBlackPawns(Sq("a7")), 1);
        EXPECT_EQ(tp->CountOtherMobileBlackPawns(255), 2);
    }
    // The bishop on b5 pins d7 to e8, and a push would leave the diagonal. In the next two rows a
    // push along the e-file keeps the pin line closed, and the pawn on d7 may take the pinner on
    // c6.
    EXPECT_EQ(TestPosition("4k3/3p4/8/1B6/8/8/8/4K3", 2)->CountOtherMobileBlackPawns(255), 0); // pinned
    EXPECT_EQ(TestPosition("4k3/4p3/8/8/8/8/8/4R1K1", 2)->CountOtherMobileBlackPawns(255), 1); // on the king's file
    EXPECT_EQ(TestPosition("4k3/3p4/2B5/8/8/8/8/4K3", 2)->CountOtherMobileBlackPawns(255), 1); // takes the pinner
    {
        // Under the sea snake a push onto either pendulum square does not
        // count; the record's later squares do not matter.
        TestPosition tp("4k3/p6p/8/8/8/8/8/4K3", 2);
        // Both parts are needed: the flag on the board turns the rule on, the squares come from
        // the context. With a6 and h6 named, neither rook pawn has a push that counts; once h6 is
        // dropped, h7 counts again.
        tp->m_nSpecialHeuristics |= SH_SEASNAKE;
        auto& params = tp.m_pContext->m_seaSnakeParams;
        params.m_nPendulumSquare2 = Sq("a6");
        params.m_nPendulumSquare1 = Sq("h6");
        params.m_nApproachSquare = params.m_nTurnBackSquare = Sq("d4");
        EXPECT_EQ(tp->CountOtherMobileBlackPawns(255), 0);
        params.m_nPendulumSquare1 = Sq("d4");
        EXPECT_EQ(tp->CountOtherMobileBlackPawns(255), 1);
    }

    // A black piece right in front of the pawn does not stop it by standing
    // there, only by what it attacks further up.
    EXPECT_FALSE(TestPosition("k7/8/8/4n3/4P3/8/8/4K3", 1)->CanBlackStopWhitePawn(4, 3, 255));
    // The rook on e5 stops the pawn because it attacks e6 to e8; the knight there reaches none of
    // those squares. Naming e5 as the third argument leaves the rook out, and the context's list
    // of ignored squares further down does the same.
    EXPECT_TRUE(TestPosition("k7/8/8/4r3/4P3/8/8/4K3", 1)->CanBlackStopWhitePawn(4, 3, 255));
    EXPECT_FALSE(TestPosition("k7/8/8/4r3/4P3/8/8/4K3", 1)->CanBlackStopWhitePawn(4, 3, Sq("e5")));
    EXPECT_TRUE(TestPosition("k7/4n3/8/8/4P3/8/8/4K3", 1)->CanBlackStopWhitePawn(4, 3, 255)); // stands ahead
    TestPosition ignored("k7/8/8/4r3/4P3/8/8/4K3", 1);
    ignored.m_pContext->m_aIgnoredBlackPieceSquares[0] = Sq("e5");
    ignored.m_pContext->m_nIgnoredBlackPieceCount = 1;
    EXPECT_FALSE(ignored->CanBlackStopWhitePawn(4, 3, 255));
}

TEST(BlackCapturesAndMaterial, StaticEstimates) {
    // Promoting gains 8, a queen for a pawn. With a knight on e2 guarding g1 the sum is 8 - 9 + 5
    // = 4: the new queen is lost and the rook won in return. Without the knight it would be 8 - 9
    // = -1, and the gain is given as 0.
    const struct {
        const char* fen;
        int plies;
        int bestCapture, promotionGain;
        const char* why;
        const char* marked = nullptr; // a pawn given the set-up's blocked mark
    } cases[] = {
        {"6k1/8/8/8/8/8/6p1/K7", 2, 0, 8, "nothing reaches g1"},
        {"6k1/8/8/8/8/8/6p1/K7", 2, 0, 0, "a marked pawn does not push", "g2"},
        // (the attacker scans know no marked pawn: no capture value)
        {"K5k1/8/8/8/8/8/6p1/5N1R", 2, 0, 13, "a marked pawn still promotes by taking, and keeps its mark", "g2"},
        {"K5k1/8/8/8/8/8/6p1/2R5", 2, 0, 0, "the rook takes the new queen for nothing"},
        {"K5k1/8/8/8/8/8/4n1p1/2R5", 2, 5, 4, "the rook takes, the knight takes back (and attacks the rook)"},
        {"K5k1/8/8/8/8/8/6p1/5N1R", 2, 5, 13, "the pawn takes the rook and cannot be taken: 8 + 5"},
        {"3Bk3/8/3N4/8/8/8/8/4R1K1", 2, 3, 0, "double check: the unguarded bishop next to the king"},
        {"4k3/8/3N4/8/8/8/8/4K3", 2, 0, 0, "nobody takes the checking knight"},
        {"3rk3/8/3N4/8/8/8/8/4K3", 2, 3, 0, "the rook takes the checking knight"},
        {"4k3/8/8/8/8/8/2n5/R5K1", 2, 5, 0, "the knight takes the rook"},
        {"4k3/3P4/8/8/8/8/8/K7", 2, 1, 0, "in check, the king takes the checking pawn"},
        {"4k3/3P4/8/8/8/8/8/K7", 1, 0, 0, "White to move: only officers count, the pawn does not"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        if (c.marked) {
            tp->m_aSquares[Sq(c.marked)] = uint8_t(BP | MARK);
            // A marked pawn is no longer a plain black pawn, so it leaves that count and the
            // squares and counts agree.
            --tp->m_aPieceCounts[PC_BP];
        }
        // Taken after the mark is set, or the comparison below would report the mark itself as a
        // change.
        const TChessboard before = *tp;
        EXPECT_EQ(tp->GetBlackBestCaptureValue(), c.bestCapture) << c.fen << ": " << c.why;
        EXPECT_EQ(tp->GetBlackPawnPromotionGain(), c.promotionGain) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

TEST(BlackCapturesAndMaterial, MaterialSearch) {
    // A target is met when the gain is at least that much: the promotion reaches 8 and not 9, the
    // rook taking a lone knight reaches 3 and not 4. With a pawn on e5 to take back, the rook is
    // lost for the knight and 3 is missed. Target 0 with Black to move tells mate from stalemate.
    const struct {
        const char* fen;
        int plies;
        int target;
        bool expected;
        const char* why;
    } cases[] = {
        {"k7/2Q5/1K6/8/8/8/8/8", 2, 0, false, "Black is stalemated"},
        {"k7/1Q6/1K6/8/8/8/8/8", 2, 0, true, "Black is mated"},
        {"7k/4P3/8/8/8/8/8/K7", 1, 8, true, "a queen promotion counts 8"},
        {"7k/4P3/8/8/8/8/8/K7", 1, 9, false, "but not 9"},
        {"k7/8/8/8/3n4/8/8/K2R4", 1, 3, true, "the rook takes the last knight"},
        {"k7/8/8/8/3n4/8/8/K2R4", 1, 4, false, "worth 3 only"},
        {"k7/8/8/8/3n4/8/8/K2R4", 3, 3, true, "the same with plies to spare"},
        {"k7/8/8/4p3/3n4/8/8/K2R4", 1, 3, false, "the pawn takes back"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhiteWinMaterial(uint8_t(c.plies), int16_t(c.target), 0), c.expected) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

TEST(SquareControlMoves, PromotionsAndMovedPieces) {
    TestPosition tp("K6k/6P1/8/8/8/8/8/8", 1);
    TChessMove moves[kMaxMoves];
    // Only a knight on g8 reaches e7. For g5 the line from g8 runs through g7, which the pawn has
    // just left, so queen and rook count; a pawn on g6 shuts it.
    ASSERT_EQ(tp->GetPromotionMovesAttackingSquare(6, 6, 6, 7, 4, 6, moves), 1); // e7: a knight's jump from g8
    EXPECT_EQ(MoveText(moves[0]), "g7g8n");
    ASSERT_EQ(tp->GetPromotionMovesAttackingSquare(6, 6, 6, 7, 6, 4, moves), 2); // g5 over a free g6
    EXPECT_EQ(MoveText(moves[0]) + " " + MoveText(moves[1]), "g7g8q g7g8r");
    EXPECT_EQ(TestPosition("K6k/6P1/6p1/8/8/8/8/8", 1)->GetPromotionMovesAttackingSquare(6, 6, 6, 7, 6, 4, moves), 0);

    const struct {
        const char* fen;
        const char* move;
        const char* square;
        bool expected;
        const char* why;
    } cases[] = {
        {"4k3/8/8/8/8/8/8/4K2R", "e1g1", "f8", true, "the castled rook sees up the f-file"},
        {"4k3/8/8/5p2/8/8/8/4K2R", "e1g1", "f8", false, "a piece on f5 blocks the file"},
        {"4k3/8/8/8/8/8/7K/R1R5", "c1c2", "g1", true, "the rook opens the other rook's line"},
        {"4k3/8/8/8/8/8/7K/R1Q5", "c1c2", "g1", false, "a queen move never counts by an opened line"},
    };
    for (const auto& c : cases) {
        TestPosition p(c.fen, 1);
        // The move text holds both squares, so the to square starts two characters in. The move is
        // judged before it is played: castling is given as the king's move e1g1, while the f-file
        // is seen by the rook that will land on f1.
        const TChessMove m{Sq(c.move), Sq(c.move + 2), 0, 0};
        EXPECT_EQ(p->DoesMovedPieceAttackSquare(m, Sq(c.square)), c.expected) << c.fen << ": " << c.why;
    }
}

TEST(SquareControlMoves, ControllingPromotionSquareAndQueenChecks) {
    // The square to control is the first-rank square of the file, g1 for file 6. In the last row
    // the knight has four moves, each opening the rook's rank; Ne2 also attacks g1 itself, so it
    // is listed twice and the count is 5.
    const struct {
        const char* fen;
        int file;
        int count;
        const char* why;
    } cases[] = {
        {"K6k/8/8/8/8/R7/6p1/8", 6, 1, "Ra1 along the first rank; the pawn blocks the g-file"},
        {"K6k/8/8/8/3N4/8/6p1/8", 6, 2, "Ne2 and Nf3"},
        {"K6k/8/8/8/8/8/8/R1N5", 6, 5, "Ne2, and every knight move opens the rook"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, 1);
        TChessMove moves[kMaxMoves];
        const TChessboard before = *tp;
        EXPECT_EQ(tp->GenerateWhiteMovesControllingPromotionSquare(int8_t(c.file), moves), c.count) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
    EXPECT_TRUE(TestPosition("K6k/8/8/8/8/R7/6p1/8", 1)->CanWhiteControlPromotionSquareSafely(6));
    EXPECT_FALSE(TestPosition("K6k/8/8/8/8/R7/6p1/2r5", 1)->CanWhiteControlPromotionSquareSafely(6)); // c1 takes a1

    // Checks from b1 (guarded by the knight) and g2 (guarded by the king).
    TestPosition guarded("k7/1q6/8/8/8/8/3N2PP/7K", 2);
    // The queen has checks, but each one can be answered by taking her; without the knight, b1
    // becomes a safe one.
    EXPECT_TRUE(guarded->CanBlackQueenGiveCheck(Sq("b7")));
    EXPECT_FALSE(guarded->CanBlackQueenGiveSafeCheck(Sq("b7")));
    EXPECT_TRUE(TestPosition("k7/1q6/8/8/8/8/6PP/7K", 2)->CanBlackQueenGiveSafeCheck(Sq("b7")));
}

// Lifting one of two rooks and putting it back once reordered the stored
// piece squares.
TEST(SquareControlMoves, CaptureTestWithPieceRemovedKeepsThePosition) {
    TestPosition tp("1q1B1r2/4K3/R7/4RP2/8/8/7p/7k", 3);
    for (const char* rook : {"a6", "e5"}) {
        const TChessboard before = *tp;
        (void)tp->CanBlackCaptureWithPieceRemoved(0, 4, Sq(rook));
        // Piece lists in another order leave the squares equal, so only a comparison of the whole
        // object shows the difference.
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << rook;
    }
}

TEST(ThreatsAfterBlackPass, MateThreats) {
    // The pass uses up one ply, so 2 plies leave 1 and only a mate in one fits; 4 plies leave 3,
    // enough for Kb6, a king move and Rh8. A mate in one also counts as a threat within two. In
    // check there is no pass, since White could then take the king.
    const struct {
        const char* fen;
        int plies;
        bool one, two;
        const char* why;
    } cases[] = {
        {"6k1/5ppp/8/8/8/8/8/R5K1", 2, true, true, "Ra8 would mate"},
        {"k7/8/2K5/8/8/8/8/7R", 2, false, false, "one ply after the pass: mate in one only"},
        {"k7/8/2K5/8/8/8/8/7R", 4, false, true, "Kb6 and Rh8 would mate"},
        {"k7/8/2K5/8/8/8/8/7R", 10, false, true, "the same on a copy capped to three plies"},
        {"k7/8/8/8/8/8/8/K6R", 2, false, false, "no quick mate"},
        {"k7/8/1K6/8/8/8/8/R7", 2, false, false, "Black is in check: no pass"},
    };
    for (const auto& c : cases) {
        TestPosition tp(c.fen, c.plies);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->DoesWhiteThreatenMateInOne(), c.one) << c.fen << ": " << c.why;
        EXPECT_EQ(tp->DoesWhiteThreatenMateInTwo(), c.two) << c.fen << ": " << c.why;
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << c.fen;
    }
}

TEST(ThreatsAfterBlackPass, SquareBetweenKingsInOpposition) {
    // Opposition here means exactly one square between the kings, on a file or a rank; with two
    // squares between them the answer is 0.
    EXPECT_EQ(TestPosition("8/8/8/8/8/4k3/8/4K3", 1)->FindSquareBetweenKingsInOpposition(), Sq("e2"));
    EXPECT_EQ(TestPosition("8/8/8/8/4k3/8/8/4K3", 1)->FindSquareBetweenKingsInOpposition(), 0);
    EXPECT_EQ(TestPosition("8/8/8/8/8/8/8/2k1K3", 1)->FindSquareBetweenKingsInOpposition(), Sq("d1"));
}

} // namespace
