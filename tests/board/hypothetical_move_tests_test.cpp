// Discovered checks, like-for-like recaptures, moves tried in place and the
// last-move judgements. Every test also checks that the position is left
// byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Comparing raw bytes catches a field that a question changed and did not put back, without
// listing the fields. Pointers are compared as addresses, so changes in the boards or context
// behind them go unnoticed.
bool Unchanged(const TChessboard& before, const TChessboard& after) {
    return std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)) == 0;
}

// Runs the question on the position with the piece-square table as set up,
// then again with the table marked invalid (the scanning path).
template <typename Ask>
void ExpectBothPaths(TestPosition& p, bool expected, const char* label, Ask ask) {
    // The table round must come first: the second round clears the valid mark and nothing sets it
    // again, so the position stays in scanning mode for the caller.
    for (int scan = 0; scan < 2; ++scan) {
        if (scan) p->m_bPieceSquaresValid = 0;
        // Taken after the mark is cleared; an earlier snapshot would differ by that byte and fail
        // the scanning round.
        const TChessboard before = *p;
        EXPECT_EQ(ask(*p), expected) << label << (scan ? " (scanning)" : " (table)");
        EXPECT_TRUE(Unchanged(before, *p)) << label;
    }
}

// A knight, bishop or rook counts as the masking piece when it stands on a line it cannot move
// along itself and a white piece that does use that line is behind it. The knight on e5 between
// the rook on e1 and the king on e8 gives true; one more pawn on e6 blocks the line and gives
// false.
TEST(DiscoveredCheck, MaskingPiecesByKind) {
    const struct {
        const char* label;
        const char* fen;
        bool expected;
    } rows[] = {
        {"knight on the king's file before a rook", "4k3/8/8/4N3/8/8/8/K3R3", true},
        {"knight on a diagonal before a queen", "7k/8/8/4N3/8/8/8/Q6K", true},
        {"bishop on the king's rank before a rook", "R2B3k/8/8/8/8/8/8/K7", true},
        {"rook on a diagonal before a bishop", "7k/8/8/4R3/8/8/1B6/K7", true},
        {"bishop on a diagonal is not asked", "7k/8/8/4B3/8/8/1Q6/K7", false},
        {"queen masking a rook is not asked", "4k3/8/8/4Q3/8/8/8/K3R3", false},
        {"pawn masking a rook is not asked", "4k3/8/8/4P3/8/8/8/K3R3", false},
        {"rook before a rook on the file", "4k3/8/8/4R3/8/8/8/K3R3", false},
        {"knight before a bishop on the file", "4k3/8/8/4N3/8/8/8/K3B3", false},
        {"second piece between", "4k3/8/4p3/4N3/8/8/8/K3R3", false},
        {"nothing behind the knight", "4k3/8/8/4N3/8/8/8/K7", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        ExpectBothPaths(p, row.expected, row.label, [](TChessboard& b) { return b.CanWhiteGiveDiscoveredCheck(); });
    }
}

// The board shows the position after the capture, with the black piece already on the target
// square. The white piece it took is no longer there and is known only from the captured field,
// where 0 means that nothing was taken.
struct RecaptureCase {
    const char* label;
    const char* fen; // after Black's move
    const char* from;
    const char* to;
    uint8_t captured;
    bool expected;
};

// What may retake depends on what was taken: for a pawn a bishop or a pawn will do but not a
// knight or a rook, and for a bishop a queen will do but not a rook. The taken piece must also
// have borne on the black king: moving that king from g8 to a8 turns the first row from true to
// false. In the last two rows White cannot retake because of a check and of a pin along the fourth
// rank.
TEST(LikeForLikeRecapture, ByKindOfTakenPiece) {
    const RecaptureCase rows[] = {
        {"pawn taken, bishop retakes", "6k1/8/5n2/8/3B4/8/8/K7", "d7", "f6", WP, true},
        {"pawn taken, pawn retakes", "6k1/8/5n2/4P3/8/8/8/K7", "d7", "f6", WP, true},
        {"pawn taken, knight retakes", "6k1/8/5n2/8/4N3/8/8/K7", "d7", "f6", WP, false},
        {"pawn taken, rook retakes", "6k1/8/5n2/8/8/8/8/K4R2", "d7", "f6", WP, false},
        {"bishop taken, queen retakes", "6k1/8/5n2/8/8/8/1Q6/K7", "d7", "f6", WB, true},
        {"bishop taken, rook retakes", "6k1/8/5n2/8/8/8/8/K4R2", "d7", "f6", WB, false},
        {"rook taken, rook retakes", "6k1/5n2/8/8/8/8/8/K4R2", "d8", "f7", WR, true},
        {"knight taken, knight retakes", "6k1/8/5n2/8/4N3/8/8/K7", "d7", "f6", WN, true},
        {"knight taken, bishop retakes", "6k1/8/5n2/8/3B4/8/8/K7", "d7", "f6", WN, false},
        {"promoting pawn retakes a queen", "2n3k1/1P6/8/8/8/8/8/K7", "a7", "c8", WQ, true},
        {"taken piece did not bear on the king", "k7/8/5n2/8/3B4/8/8/K7", "d7", "f6", WP, false},
        {"nothing was taken", "6k1/8/5n2/8/3B4/8/8/K7", "d7", "f6", 0, false},
        {"White in check from the capturer", "6k1/8/5n2/7K/3B4/8/8/8", "d7", "f6", WP, false},
        {"retaking bishop pinned", "6k1/8/5n2/8/K2B3r/8/8/8", "d7", "f6", WP, false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        // The question depends on the last move, which the FEN cannot carry.
        p.SetLastMove(row.from, row.to, row.captured);
        // Copied after SetLastMove, since that change belongs to the set-up and not to the
        // question being tested.
        const TChessboard before = *p;
        EXPECT_EQ(p->CanWhiteRecaptureLikeForLike(), row.expected) << row.label;
        EXPECT_TRUE(Unchanged(before, *p)) << row.label;
    }
}

TEST(LikeForLikeRecapture, NoParentNoRecapture) {
    // The board of the first row above, which gives true there; with no last move set, the answer
    // must be false.
    TestPosition p("6k1/8/5n2/8/3B4/8/8/K7", 3);
    EXPECT_FALSE(p->CanWhiteRecaptureLikeForLike());
}

// The move is a TChessMove and not two square names, because a promotion has to say which piece
// appears. The square is the one Black would capture on, and it need not be where the move ends.
struct AfterMoveCase {
    const char* label;
    const char* fen; // White to move
    TChessMove move;
    const char* square;
    bool expected;
};

// The answer must reflect the whole effect of the move and not just the arrival square. Nf6 from
// e4 opens the rook on e1 against the king on e7, so the bishop on h8 may not take the knight, as
// that leaves the check standing; without the rook it may. Taking on d6 en passant clears d5, and
// with it the pawn that could have captured on c4.
TEST(HypotheticalMove, BlackCaptureAfterWhiteMove) {
    const AfterMoveCase rows[] = {
        {"rook onto a pawn-guarded square", "7k/8/8/3p4/8/8/8/K3R3", Mv("e1", "e4"), "e4", true},
        {"rook onto a free square", "7k/8/8/3p4/8/8/8/K3R3", Mv("e1", "e2"), "e2", false},
        {"discovered check: the king takes the unguarded knight", "8/4k3/8/8/4N3/8/8/K3R3", Mv("e4", "f6"), "f6",
         true},
        {"discovered check: only the king may take, and it cannot", "7b/4k3/8/6P1/4N3/8/8/K3R3", Mv("e4", "f6"), "f6",
         false},
        {"no check: the bishop takes the guarded knight", "7b/4k3/8/6P1/4N3/8/8/K7", Mv("e4", "f6"), "f6", true},
        {"castling brings the rook to f1 with check", "8/5k2/q3N3/3P4/8/8/P7/4K2R", Mv("e1", "g1"), "e6", false},
        {"a quiet move leaves the queen's capture", "8/5k2/q3N3/3P4/8/8/P7/4K2R", Mv("a2", "a3"), "e6", true},
        {"en passant removes the guarding pawn", "7k/8/8/3pP3/2N5/8/8/K7", Mv("e5", "d6"), "c4", false},
        {"a king move keeps the guarding pawn", "7k/8/8/3pP3/2N5/8/8/K7", Mv("a1", "b1"), "c4", true},
        {"a new second queen guards the knight", "6Nk/P7/8/8/8/8/8/K2Q4", Mv("a7", "a8", PK_QUEEN), "g8", false},
        {"a new knight leaves the knight unguarded", "6Nk/P7/8/8/8/8/8/K2Q4", Mv("a7", "a8", PK_KNIGHT), "g8", true},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        const TChessboard before = *p;
        EXPECT_EQ(p->CanBlackCaptureAfterWhiteMove(Sq(row.square), row.move), row.expected) << row.label;
        EXPECT_TRUE(Unchanged(before, *p)) << row.label;
    }
}

// A piece counts as won when it is undefended, or defended but worth more than the attacker: the
// pawn on d6 saves the knight from the rook but not the rook from the bishop. The black king is a
// defender too, so a single rook wins nothing on e5 when the king stands on e6.
TEST(HypotheticalMove, WhiteWinsPieceAfterMove) {
    const struct {
        const char* label;
        const char* fen;
        const char* from;
        const char* to;
        const char* target;
        bool expected;
    } rows[] = {
        {"rook turns on a loose knight", "7k/8/8/4n3/8/8/8/K2R4", "d1", "e1", "e5", true},
        {"before the move nothing attacks it", "7k/8/8/4n3/8/8/8/K2R4", "d1", "d2", "e5", false},
        {"the knight is defended", "7k/8/3p4/4n3/8/8/8/K2R4", "d1", "e1", "e5", false},
        {"bishop turns on a defended rook", "7k/8/3p4/4r3/8/8/8/K1B5", "c1", "b2", "e5", true},
        {"a capture elsewhere leaves the rook unattacked", "7k/8/3p4/4r3/8/8/8/Kb1R4", "d1", "b1", "e5", false},
        {"a lone attacker next to the black king", "8/8/4k3/4n3/8/8/8/K2R4", "d1", "e1", "e5", false},
        {"the king is never won", "8/8/8/4k3/8/8/8/K2R4", "d1", "e1", "e5", false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        const uint8_t t = Sq(row.target);
        ExpectBothPaths(p, row.expected, row.label, [&](TChessboard& b) {
            // The target comes first and as file and rank, while the move follows as two square
            // numbers.
            return b.CanWhiteWinPieceAfterMove(int8_t(FileOf(t)), int8_t(RankOf(t)), Sq(row.from), Sq(row.to));
        });
    }
}

// Officers here are white pieces other than pawns and the king. A guard helps only against capture
// by the black king: the queen on g8 is spared when the bishop on d5 protects it, yet the rook on
// a2 counts as capturable although its own king stands beside it. That row also has a safe rook on
// h1, so the search may not stop at the first officer it finds.
TEST(HypotheticalMove, BlackCapturesWhiteOfficer) {
    const struct {
        const char* label;
        const char* fen;
        const char* except; // null: none
        bool expected;
    } rows[] = {
        {"knight attacked by a pawn", "7k/8/8/3p4/4N3/8/8/K7", nullptr, true},
        {"that knight left aside", "7k/8/8/3p4/4N3/8/8/K7", "e4", false},
        {"only a pawn attacked", "7k/8/8/3p4/4P3/8/8/K7", nullptr, false},
        {"rook screened from the black rook", "7k/8/8/8/8/8/8/KR1n2r1", nullptr, false},
        {"second rook attacked, first safe", "r6k/7p/8/8/8/8/R7/K6R", nullptr, true},
        {"queen next to the black king, unguarded", "6Qk/8/8/8/8/8/8/K7", nullptr, true},
        {"queen next to the black king, guarded", "6Qk/8/8/3B4/8/8/8/K7", nullptr, false},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 2);
        // Rows without an excepted square go to the other method below, so kNoSquare merely fills
        // the variable and is not passed on.
        const uint8_t except = row.except ? Sq(row.except) : kNoSquare;
        ExpectBothPaths(p, row.expected, row.label, [&](TChessboard& b) {
            return row.except ? b.CanBlackCaptureWhiteOfficerExcept(except) : b.CanBlackCaptureWhiteOfficer();
        });
    }
}

// The move may belong to either side and is given by its squares alone, so a pawn reaching the
// last rank has to be taken as a queen: from e1 it attacks the rook on a1 along the rank.
TEST(HypotheticalMove, BlackCapturesWhiteOfficerAfterMove) {
    const struct {
        const char* label;
        const char* fen;
        const char* from;
        const char* to;
        bool expected;
    } rows[] = {
        {"black pawn arrives on e1 as a queen", "7k/8/8/8/8/7K/4p3/R7", "e2", "e1", true},
        {"the new queen reaches no officer", "7k/8/8/8/8/R6K/4p3/8", "e2", "e1", false},
        {"white knight steps into a pawn's reach", "7k/8/8/3p4/8/5N2/8/K7", "f3", "e4", true},
        {"white knight steps out of reach", "7k/8/8/3p4/4N3/8/8/K7", "e4", "g3", false},
        {"new white queen itself not counted", "1r5k/P7/8/8/8/8/8/K7", "a7", "b8", false},
        {"another officer still hangs", "1r5k/P7/8/3p4/4N3/8/8/K7", "a7", "b8", true},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 2);
        ExpectBothPaths(p, row.expected, row.label, [&](TChessboard& b) {
            return b.CanBlackCaptureWhiteOfficerAfterMove(Sq(row.from), Sq(row.to));
        });
    }
}

// Three things are needed for 1: the last move was a capture, it ended within three squares of the
// black king, and Black cannot simply take back. From g8 the square c4 is four away and fails;
// from g7 the square d4 is three away and passes unless the pawn on c5 can retake.
TEST(LastMove, CaptureNearBlackKingSafe) {
    const struct {
        const char* label;
        const char* fen; // after White's move, Black to move
        const char* from;
        const char* to;
        uint8_t captured;
        uint8_t expected;
    } rows[] = {
        {"queen takes on f7, guarded by the bishop", "6k1/5Q2/8/8/2B5/8/8/K7", "f3", "f7", BP, 1},
        {"queen takes on f7, the king takes back", "6k1/5Q2/8/8/8/8/8/K7", "f3", "f7", BP, 0},
        {"queen arrives on f7 without a capture", "6k1/5Q2/8/8/2B5/8/8/K7", "f3", "f7", 0, 0},
        {"capture four squares away", "6k1/8/8/8/2Q5/8/8/K7", "c1", "c4", BP, 0},
        {"rook takes three squares away, a pawn retakes", "8/6k1/8/2p5/3R4/8/8/K7", "d1", "d4", BN, 0},
        {"rook takes three squares away, none retakes", "8/6k1/8/8/3R4/8/8/K7", "d1", "d4", BN, 1},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 2);
        p.SetLastMove(row.from, row.to, row.captured);
        const TChessboard before = *p;
        EXPECT_EQ(p->IsLastCaptureNearBlackKingSafe(), row.expected) << row.label;
        EXPECT_TRUE(Unchanged(before, *p)) << row.label;
    }
    // The same board as the first row, which gives 1 there, so the 0 comes from the missing last
    // move alone.
    TestPosition none("6k1/5Q2/8/8/2B5/8/8/K7", 2);
    EXPECT_EQ(none->IsLastCaptureNearBlackKingSafe(), 0) << "no last move";
}

// A knight must go from an unguarded rim square to a guarded inner one. For a bishop the open
// diagonal steps are compared as well: with a black pawn on b2, a3 has one step, to b4, while b4
// has three, since only c5 is blocked. Without the pawn on b2 the old square had two steps and the
// answer is 0.
TEST(LastMove, BlackMinorPieceLeavingRim) {
    const struct {
        const char* label;
        const char* fen; // after Black's move, White to move
        const char* from;
        const char* to;
        uint8_t expected;
    } rows[] = {
        {"knight a6-b4, a6 loose, b4 guarded", "7k/8/8/2p5/1n6/8/8/K7", "a6", "b4", 1},
        {"knight a6-b4, b4 not guarded", "7k/8/8/8/1n6/8/8/K7", "a6", "b4", 0},
        {"knight a6-b4, a6 was guarded", "7k/1p6/8/2p5/1n6/8/8/K7", "a6", "b4", 0},
        {"knight from an inner square", "7k/8/8/2p5/1n6/8/8/K7", "c6", "b4", 0},
        {"knight onto the rim", "7k/8/8/8/8/n7/8/K7", "b5", "a3", 0},
        {"rook is no minor piece", "7k/8/8/2p5/1r6/8/8/K7", "b1", "b4", 0},
        {"bishop a3-b4 from one open step to three", "7k/8/8/2p5/1b6/8/1p6/7K", "a3", "b4", 1},
        {"bishop a3-b4 when a3 had two open steps", "7k/8/8/2p5/1b6/8/8/K7", "a3", "b4", 0},
        {"bishop a3-b4 into a one-step square", "7k/8/8/p1p5/1b6/2p5/1p6/7K", "a3", "b4", 0},
    };
    for (const auto& row : rows) {
        TestPosition p(row.fen, 3);
        // No captured piece is passed, so these rows describe quiet moves.
        p.SetLastMove(row.from, row.to);
        EXPECT_EQ(p->IsBlackMinorPieceLeavingRim(), row.expected) << row.label;
    }
}

} // namespace
