// Predicates asked after a black reply: capture and material tests, the black
// king's surroundings, pawn checks, list filters, promotion threats, repeated
// checks and the two small searches.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// The ply count given to a test position also fixes who is on move: odd counts such as 3 put White
// on move and even ones Black. Later tests that pass 1, 5 or 20 follow the same parity, the 20
// because that line opens with a black move.
constexpr int kWhiteToMove = 3;
constexpr int kBlackToMove = 2;

// A test case on a position after a black move (White to move) whose last
// move went from `from` to `to` (nullptr: no last move), `captured` on `to`
// in the parent.
struct AfterMove {
    const char* label;
    const char* fen;
    // When this is nullptr the runner skips SetLastMove, so `to` and `captured` are then ignored.
    const char* from;
    const char* to;
    // Zero stands for a quiet move. The FEN shows the board after the move, so a piece that was
    // taken can be told only through this field.
    uint8_t captured;
    bool expected;
};

// Builds a fresh position for each row, so no state leaks from one case to the next. The question
// takes the board by non-const reference and may alter it while it works, which is why the bytes
// are compared afterwards. Rows with a white last move must pass kBlackToMove, since the default
// puts White on move.
template <class Question>
void RunAfterMove(const AfterMove* first, const AfterMove* last, Question question, int plies = kWhiteToMove) {
    for (const AfterMove* c = first; c != last; ++c) {
        SCOPED_TRACE(c->label);
        TestPosition tp(c->fen, plies);
        if (c->from) tp.SetLastMove(c->from, c->to, c->captured);
        // Copied after SetLastMove, so a difference found below can only come from the question
        // itself.
        const TChessboard before = *tp;
        EXPECT_EQ(question(*tp), c->expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// The black rook on e2 checks the king on e1. Undefended, it falls to the king; with a bishop on
// c4 guarding e2 the king may not take, but a knight on c3 still can. The answer is tied to the
// piece that just moved: after a7-a6 the same loose rook gives false. A double check also gives
// false, even where Kxe2 would be legal, so false does not mean that no capture exists.
TEST(ReplyPredicates, WhiteCapturesTheChecker) {
    const AfterMove cases[] = {
        {"undefended rook next to the king", "4k3/8/8/8/8/8/4r3/4K3", "a2", "e2", 0, true},
        {"defended rook next to the king", "4k3/8/8/8/2b5/8/4r3/4K3", "a2", "e2", 0, false},
        {"defended rook taken by a knight", "4k3/8/8/8/2b5/2N5/4r3/4K3", "a2", "e2", 0, true},
        {"the checker did not just move", "4k3/8/p7/8/8/8/4r3/4K3", "a7", "a6", 0, false},
        {"double check, although the king could take", "4k3/8/8/8/8/5n2/4r3/4K3", "a2", "e2", 0, false},
    };
    RunAfterMove(std::begin(cases), std::end(cases), [](TChessboard& b) { return b.CanWhiteCaptureChecker(); });
}

// In the first case the knight took a bishop on e3 that stood between the rook on e8 and the king
// on e1. A rook on a3 can take back, which gives false. A king on e2 counts only if e3 is
// undefended: the rook on e8 behind the knight rules it out. True is also the answer when nothing
// was pinned: the last case keeps the rook on a3 but has no rook on e8.
TEST(ReplyPredicates, PinnedPieceCapture) {
    const AfterMove cases[] = {
        {"pinned bishop taken, no recapture", "4r2k/8/8/8/8/4n3/8/4K3", "d5", "e3", WB, true},
        {"pinned bishop taken, a rook takes back", "4r2k/8/8/8/8/R3n3/8/4K3", "d5", "e3", WB, false},
        {"only the king takes back a defended piece", "4r2k/8/8/8/8/4n3/4K3/8", "d5", "e3", WB, true},
        {"only the king takes back the undefended pinner", "7k/8/8/8/8/4r3/4K3/8", "e8", "e3", WB, false},
        {"the captured piece was not pinned", "7k/8/8/8/8/R3n3/8/4K3", "d5", "e3", WB, true},
    };
    RunAfterMove(std::begin(cases), std::end(cases),
                 [](TChessboard& b) { return b.IsPinnedPieceCaptureUnanswerable(); });

    // Same board and last move as the second case above, which answers false; only the context
    // flag differs.
    TestPosition strict("4r2k/8/8/8/8/R3n3/8/4K3", kWhiteToMove);
    strict.SetLastMove("d5", "e3", WB);
    strict.m_pContext->m_bPromotedFigureRules = 1;
    EXPECT_TRUE(strict->IsPinnedPieceCaptureUnanswerable());
}

// A defence by the black king alone does not count: with the king on e5 beside the knight on d4
// the answer stays true, while a pawn on e5 makes it false. If the white king is the sole
// attacker, a defender such as the rook on d8 rules the capture out. A last move that captured, or
// that was made by the king, gives false whatever stands around it.
TEST(ReplyPredicates, LastMovedPieceWon) {
    const AfterMove afterBlack[] = {
        {"undefended knight under a rook", "7k/8/8/8/3n4/8/8/3RK3", "f5", "d4", 0, true},
        {"knight defended by a pawn", "7k/8/8/4p3/3n4/8/8/3RK3", "f5", "d4", 0, false},
        {"knight defended by its king alone", "8/8/8/4k3/3n4/8/8/3RK3", "f5", "d4", 0, true},
        {"a capture is never counted", "7k/8/8/8/3n4/8/8/3RK3", "f5", "d4", WP, false},
        {"only the white king attacks, undefended", "7k/8/8/8/8/8/3n4/4K3", "b3", "d2", 0, true},
        {"only the white king attacks, defended", "3r3k/8/8/8/8/8/3n4/4K3", "b3", "d2", 0, false},
        {"the black king itself moved", "8/8/8/4k3/8/8/8/3RK3", "e6", "e5", 0, false},
    };
    RunAfterMove(std::begin(afterBlack), std::end(afterBlack),
                 [](TChessboard& b) { return b.CanLastMovedPieceBeWon(); });
    // With Black on move the roles swap: the piece that just moved is White's knight on d5, the e6
    // pawn attacks it and a pawn on c4 is enough to guard it.
    const AfterMove afterWhite[] = {
        {"white knight attacked by a pawn", "7k/8/4p3/3N4/8/8/8/4K3", "b4", "d5", 0, true},
        {"white knight guarded by a pawn", "7k/8/4p3/3N4/2P5/8/8/4K3", "b4", "d5", 0, false},
    };
    RunAfterMove(std::begin(afterWhite), std::end(afterWhite),
                 [](TChessboard& b) { return b.CanLastMovedPieceBeWon(); }, kBlackToMove);
}

// A pawn or rook attack on the queen is enough here. When queens are the only attackers the
// defence matters: one queen wins an undefended rook but not one guarded by a pawn or by the king.
// Against the king's guard a second queen, on a8 beside the one on d1, turns the answer to true.
TEST(ReplyPredicates, LastMovedPieceCheaplyWon) {
    const AfterMove cases[] = {
        {"a pawn takes", "7k/8/8/8/3q4/4P3/8/4K3", "d8", "d4", 0, true},
        {"a rook takes", "7k/8/8/8/3q4/8/8/3RK3", "d8", "d4", 0, true},
        {"only a queen attacks a pawn-defended rook", "7k/8/4p3/3r4/8/8/8/3QK3", "d8", "d5", 0, false},
        {"only a queen attacks an undefended rook", "7k/8/8/3r4/8/8/8/3QK3", "d8", "d5", 0, true},
        {"two queens against the king's defence", "Q7/8/4k3/3r4/8/8/8/3QK3", "d8", "d5", 0, true},
        {"one queen against the king's defence", "8/8/4k3/3r4/8/8/8/3QK3", "d8", "d5", 0, false},
        {"no attacker", "7k/8/8/3r4/8/8/8/4K3", "d8", "d5", 0, false},
    };
    RunAfterMove(std::begin(cases), std::end(cases), [](TChessboard& b) { return b.IsLastMovedPieceCheaplyWon(); });
}

// Pawns do not count, neither for stepping to an empty square nor for taking. The move must also
// be legal: the rook on b1 stands between its king on a1 and the rook on h1, so it cannot go to
// b4, and with a rook on a8 giving check the capture on d4 does not help. A square held by a white
// piece gives false.
TEST(ReplyPredicates, WhiteOfficerReachesSquare) {
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"empty square, knight jump", "7k/8/8/8/8/2N5/8/K7", "d5", true},
        {"empty square, free bishop line", "7k/8/8/8/8/8/1B6/K7", "e5", true},
        {"empty square, blocked bishop line", "7k/8/8/8/8/2p5/1B6/K7", "e5", false},
        {"empty square, a pawn only", "7k/8/8/8/3P4/8/8/K7", "e5", false},
        {"black piece under a rook", "7k/8/8/8/3n4/8/8/K2R4", "d4", true},
        {"black piece under a pawn only", "7k/8/8/8/3n4/4P3/8/K7", "d4", false},
        {"black piece under a pinned rook", "7k/8/8/8/1n6/8/8/KR5r", "b4", false},
        {"white piece", "7k/8/8/8/3N4/8/8/K2R4", "d4", false},
        {"white in check from elsewhere", "r6k/8/8/8/3n4/8/8/K2R4", "d4", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        // The square index is split into file and rank, both from 0 to 7: d5 is 35, so 35 & 7
        // gives file 3 and 35 >> 3 gives rank 4.
        EXPECT_EQ(tp->CanWhiteOfficerReachSquare(int8_t(Sq(c.square) & 7), int8_t(Sq(c.square) >> 3)), c.expected);
    }
}

// The square passed in is the defender's, and the answer is the square of the piece that hangs on
// it. The bishop on c3 guards the knight on e5, which the d6 pawn attacks. The answer is none if a
// pawn on f4 guards the knight too, or if nothing attacks it; a black king on f6 counts as an
// attacker.
TEST(ReplyPredicates, SoleDefenceOfAWhitePiece) {
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        const char* expected; // nullptr: none
    } cases[] = {
        {"bishop alone guards the attacked knight", "7k/8/3p4/4N3/8/2B5/8/K7", "c3", "e5"},
        {"a pawn guards it too", "7k/8/3p4/4N3/5P2/2B5/8/K7", "c3", nullptr},
        {"nothing attacks the knight", "7k/8/8/4N3/8/2B5/8/K7", "c3", nullptr},
        {"the black king next to the knight counts", "8/8/5k2/4N3/8/2B5/8/K7", "c3", "e5"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kBlackToMove);
        EXPECT_EQ(tp->FindSoleDefendedWhitePiece(Sq(c.square)), c.expected ? Sq(c.expected) : kNoSquare);
    }

    // Black has just taken the bishop: the knight it guarded is now loose.
    TestPosition taken("7k/8/3p4/4N3/8/2r5/8/K7", kWhiteToMove);
    // The bishop no longer stands on the current board, so the question has to be answered in the
    // parent, where c3 still holds it. That is why the captured piece is named here.
    taken.SetLastMove("c8", "c3", WB);
    EXPECT_EQ(taken->TestLastBlackMoveSquareInParent(), Sq("e5"));

    // En passant: the pawn taken stood one rank above the arrival square.
    TestPosition enPassant("7k/8/6p1/5N2/8/4p3/8/K7", kWhiteToMove);
    // No captured piece is passed, because it did not stand on e3. The pawn is put on e4 of the
    // parent by hand instead; from there it guards f5, which the g6 pawn attacks.
    enPassant.SetLastMove("d4", "e3");
    enPassant.m_parent.m_aSquares[Sq("e4")] = WP;
    // Must follow the edit of the squares, so that the parent is set up with the added pawn on it.
    enPassant.m_parent.TrySetUpFromSquares(true);
    EXPECT_EQ(enPassant->TestLastBlackMoveSquareInParent(), Sq("f5"));
}

TEST(ReplyPredicates, BlackFreeMaterial) {
    struct Case {
        const char* label;
        const char* fen;
        // Includes pawns at one point each, whereas the next field leaves them out: two pawns and
        // a king give 2 and 0, a free knight gives 3 in both.
        int free;
        int freePieces;
    } cases[] = {
        {"only pawns", "k7/pp6/8/8/8/8/8/K7", 2, 0},
        {"a rook pinned on a diagonal adds nothing", "k7/1r6/8/3B4/8/8/8/K7", 0, 0},
        {"a free knight adds three", "k7/1r6/8/3B2n1/8/8/8/K7", 3, 3},
        {"a knight shut in by its pawns", "n6k/2p5/1p6/8/8/8/8/K7", 2, 0},
        {"a free queen", "k7/8/8/8/8/3q4/8/K7", 9, 9},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->CountBlackFreeMaterial(), c.free);
        EXPECT_EQ(tp->CountBlackFreePieceMaterial(), c.freePieces);
    }
}

// A neighbour of the same kind is looked through: the rook on a8 is free if the rook on b8 can
// move to c8, and shut in if that rook is hemmed in as well. A pawn is shut in when the square
// below is taken and it has no capture; a white knight on e4 gives the d5 pawn one.
TEST(ReplyPredicates, BlackPieceBlockedIn) {
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"rook behind its knight and pawn", "rn5k/p7/8/8/8/8/8/K7", "a8", true},
        {"rook beside a rook with a free square", "rr5k/p7/8/8/8/8/8/K7", "a8", false},
        {"rook beside a shut-in rook", "rrn4k/pp6/8/8/8/8/8/K7", "a8", true},
        {"knight whose jumps are all black", "n6k/2p5/1p6/8/8/8/8/K7", "a8", true},
        {"knight with a free jump", "n6k/8/1p6/8/8/8/8/K7", "a8", false},
        {"pawn with a piece below", "7k/8/8/3p4/3N4/8/8/K7", "d5", true},
        {"pawn that can take", "7k/8/8/3p4/3NN3/8/8/K7", "d5", false},
        {"pawn with a free square below", "7k/8/8/3p4/8/8/8/K7", "d5", false},
        {"bishop in the corner behind a pawn", "7k/8/8/8/8/8/1p6/b6K", "a1", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->IsBlackPieceBlockedIn(int8_t(Sq(c.square) & 7), int8_t(Sq(c.square) >> 3)), c.expected);
    }
    // A pawn the set-up marked as blocked is judged by its code, not its kind:
    // it counts as shut in even with a free square below.
    TestPosition marked("7k/8/8/3p4/8/8/8/K7", kWhiteToMove);
    marked->m_aSquares[Sq("d5")] = uint8_t(BP | MARK);
    EXPECT_TRUE(marked->IsBlackPieceBlockedIn(3, 4));
}

TEST(ReplyPredicates, BlackPieceNearBlackKing) {
    struct Case {
        const char* fen;
        // Zero covers just the squares touching the king. The pawn on f6 is two king steps from
        // h8, so it is missed at 0 and found at 1. The king does not count as a piece near itself,
        // as the bare board at 3 shows.
        uint8_t distance;
        bool expected;
    } cases[] = {
        {"7k/6p1/8/8/8/8/8/K7", 0, true},
        {"7k/8/5p2/8/8/8/8/K7", 0, false},
        {"7k/8/5p2/8/8/8/8/K7", 1, true},
        {"7k/8/8/8/8/8/8/K7", 3, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->IsBlackPieceNearBlackKing(c.distance), c.expected);
    }
}

// The rook on a7 aims at g7, next to the king on h8. The answer is true only while the bishop on
// d4 also covers g7, the seventh rank is open and no black piece guards g7: a pawn on c7 blocks
// the way and a knight on e6 defends the square.
TEST(ReplyPredicates, PieceGuardingTheKingZone) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"rook beside g7 and a bishop covering it", "7k/R7/8/8/3B4/8/8/K7", true},
        {"rook alone", "7k/R7/8/8/8/8/8/K7", false},
        {"g7 defended by a black knight", "7k/R7/4n3/8/3B4/8/8/K7", false},
        {"the rook's way to g7 blocked", "7k/R1p5/8/8/3B4/8/8/K7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->TestPieceGuardingBlackKingZone(Sq("a7")), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// A white pawn checks from one rank below the king on a neighbouring file, so d4-d5 attacks a king
// on e6. The double step d2-d4 reaches a king on e5 but not one on e6. No pawn move ends below the
// third rank, so a king on e3 cannot be checked by one. The pawn on d4 between b2 and f6 may not
// push, since that would open the bishop's line to the king.
TEST(ReplyPredicates, WhitePawnGivesCheck) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"push onto the diagonal below the king", "8/8/4k3/8/3P4/8/8/K7", true},
        {"square in front held by a white piece", "8/8/4k3/3N4/3P4/8/8/K7", false},
        {"capture from the king's file", "8/8/4k3/5n2/4P3/8/8/K7", true},
        {"capture from the far side", "8/8/4k3/5n2/6P1/8/8/K7", true},
        {"double step against a king on the fifth rank", "8/8/8/4k3/8/8/3P4/K7", true},
        {"no double step against a king on the sixth rank", "8/8/4k3/8/8/8/3P4/K7", false},
        {"the push leaves a pin line", "8/8/4kb2/8/3P4/8/1K6/8", false},
        {"king too low", "8/8/8/8/8/4k3/3P4/K7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->CanWhitePawnGiveCheck(), c.expected);
    }
}

// Besides queen f7, pawn g7 and black king h7, the pattern needs g8 empty, f7 free from attack and
// the white king close by: e6 is near enough, c3 is not. The mirror image on the a-file is
// accepted too, despite the name.
TEST(ReplyPredicates, QueenAndPawnPatternOnTheSeventhRank) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"king on h7", "8/5QPk/4K3/8/8/8/8/8", true},
        {"mirrored on a7", "8/kPQ5/3K4/8/8/8/8/8", true},
        {"g8 occupied", "6N1/5QPk/4K3/8/8/8/8/8", false},
        {"f7 attacked by a rook", "8/5QPk/4K3/8/8/8/8/5r2", false},
        {"white king too far", "8/5QPk/8/8/8/2K5/8/8", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->TestQueenPawnMatePatternOnH7(), c.expected);
    }
}

// Reads just the first `count` entries, because the arrays are larger than the list or hold
// leftovers behind the moves that were kept.
std::vector<std::string> Texts(const TChessMove* moves, int count) {
    std::vector<std::string> texts;
    for (int i = 0; i < count; ++i) texts.push_back(MoveText(moves[i]));
    return texts;
}

TEST(ReplyPredicates, MoveListFiltersNearTheBlackKing) {
    TestPosition kings("8/4k3/8/8/4K3/8/8/8", kWhiteToMove);
    // The list already holds one move, so the call has to append behind it. The squares two ranks
    // below the king on e7 are d5, e5 and f5; e4-e5 is present and must not appear twice.
    TChessMove moves[32] = {Mv("e4", "e5")};
    const uint8_t count = kings->AppendWhiteKingMovesAtDistanceTwo(moves, 1);
    auto texts = Texts(moves, count);
    // Sorting starts at the second entry: the order of the appended moves is left open, while the
    // move that was there must stay first.
    std::sort(texts.begin() + 1, texts.end());
    EXPECT_EQ(texts, (std::vector<std::string>{"e4e5", "e4d5", "e4f5"}));

    TestPosition captures("6k1/5q1p/6r1/3B4/8/1N6/8/n1B3RK", kWhiteToMove);
    TChessMove list[] = {Mv("g1", "g6"), Mv("c2", "h7"), Mv("d5", "f7"), Mv("b3", "a1")};
    const uint8_t kept = captures->KeepMovesOfPiecesNearBlackKing(list, 4);
    // The kept moves are closed up at the front in their old order, and the returned count marks
    // where they end.
    EXPECT_EQ(Texts(list, kept), (std::vector<std::string>{"g1g6", "d5f7"}));
}

// The target is the king on e8 or a square touching it. A rook on a7 runs along the rank to d7
// unless b7 is occupied; a knight on c5 also hits d7, while from b5 it reaches none of these
// squares. Colour plays no part, as the black bishop on c6 shows, and a pawn gives false even when
// it stands next to the king.
TEST(ReplyPredicates, PieceReachesTheBlackKingZone) {
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"bishop two squares away", "4k3/8/2B5/8/8/8/8/K7", "c6", true},
        {"bishop on a free diagonal", "4k3/8/8/8/B7/8/8/K7", "a4", true},
        {"bishop diagonal blocked", "4k3/8/8/1p6/B7/8/8/K7", "a4", false},
        {"bishop far off the diagonals", "4k3/8/8/8/8/8/8/K6B", "h1", false},
        {"rook on the rank next to the king", "4k3/R7/8/8/8/8/8/K7", "a7", true},
        {"rook's rank blocked", "4k3/Rp6/8/8/8/8/8/K7", "a7", false},
        {"rook neither near file nor rank", "4k3/8/8/R7/8/8/8/K7", "a5", false},
        {"queen on the king's file", "4k3/8/8/8/4Q3/8/8/K7", "e4", true},
        {"knight within reach", "4k3/8/8/2N5/8/8/8/K7", "c5", true},
        {"knight too far", "4k3/8/8/1N6/8/8/8/K7", "b5", false},
        {"black piece judged by its kind", "4k3/8/2b5/8/8/8/8/K7", "c6", true},
        {"pawn", "4k3/3P4/8/8/8/8/8/K7", "d7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        EXPECT_EQ(tp->DoesWhitePieceReachBlackKingZone(Sq(c.square)), c.expected);
    }
}

// In the first two cases the knight on h8 blocks the push, so all depends on taking on g8, which a
// bishop on f7 defends. With the king on f7 beside e8, the push is safe only because the rook on
// e1 guards e8 once the pawn has left e7.
TEST(ReplyPredicates, PromotionTests) {
    struct Case {
        const char* label;
        const char* fen;
        bool expected;
    } cases[] = {
        {"only the capture to g8 is open", "6rn/7P/8/8/8/8/8/K6k", true},
        {"that capture is defended", "6rn/5b1P/8/8/8/8/8/K6k", false},
        {"king beside, rook guards from behind the pawn", "8/4Pk2/8/8/8/8/8/K3R3", true},
        {"king beside, nothing guards", "8/4Pk2/8/8/8/8/8/K7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->HasPromotingWhitePawnMove(), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }

    // The rook takes on c8 while the b7 pawn waits to promote. In the second case the rook on d8
    // takes back and the knight on e7 still covers c8 against the pawn. If no white piece can move
    // to the square, the answer is false.
    struct ThreatCase {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } threats[] = {
        {"rook takes and Black cannot answer on the square", "2n4k/1P6/8/8/8/8/8/K1R5", "c8", true},
        {"Black takes back and covers the promotion", "2nr3k/1P2n3/8/8/8/8/8/K1R5", "c8", false},
        {"no white move onto the square", "2n4k/1P6/8/8/8/8/8/K7", "c5", false},
    };
    for (const auto& c : threats) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 5);
        EXPECT_EQ(tp->CanWhiteKeepPromotionThreat(Sq(c.square)), c.expected);
    }
}

TEST(ReplyPredicates, BlackQueenChecksRepeatedly) {
    // White K a1 walks up the a-file while the black queen checks from the e-file.
    TestPosition tp("6k1/8/8/7R/4q3/8/8/K7", 20);
    const char* line[][2] = {{"e4", "e1"}, {"a1", "a2"}, {"e1", "e2"}, {"a2", "a3"}, {"e2", "e3"}, {"a3", "a4"}, {"e3", "e4"}};
    // Each move is played from the board the previous one returned, so the final position has the
    // whole line behind it to look back through.
    const TChessboard* p = &*tp;
    std::vector<bool> answers;
    for (const auto& m : line) {
        p = tp.Play(*p, Mv(m[0], m[1]));
        ASSERT_NE(p, nullptr) << m[0] << m[1];
        // Asked after each black move: the checks from e1, e2 and e3 give false and the fourth,
        // from e4, gives true, matching the argument 4.
        if (p->IsWhiteToMove()) answers.push_back(p->IsBlackQueenCheckingRepeatedly(4));
    }
    EXPECT_EQ(answers, (std::vector<bool>{false, false, false, true}));
}

// After Ra7 the king has only g8, and Ra8 mates. After Rf1 it goes to g8 as well, but there is no
// mate. A move that mates at once counts; one that stalemates does not.
TEST(ReplyPredicates, MateInTwoWithMoveToSquare) {
    struct Case {
        const char* label;
        const char* fen;
        const char* square;
        bool expected;
    } cases[] = {
        {"quiet rook move, then mate", "7k/8/6K1/8/8/8/8/R7", "a7", true},
        {"rook move after which the king escapes", "7k/8/6K1/8/8/8/8/R7", "f1", false},
        {"mate at once", "k7/7Q/K7/8/8/8/8/8", "b7", true},
        {"stalemate at once", "k7/7Q/K7/8/8/8/8/8", "c7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        const bool answer = tp->HasMateInTwoWithMoveToSquare(Sq(c.square));
        EXPECT_EQ(answer, c.expected);
        // The naive solver's keys onto the square agree.
        const std::string to = c.square;
        bool keyOntoSquare = false;
        // A key is written as from and to squares, so characters 2 and 3 name the arrival square.
        // One key ending there is enough, whichever piece makes it.
        for (const std::string& key : brute_force::FindKeys(c.fen, 2)) keyOntoSquare |= key.substr(2, 2) == to;
        EXPECT_EQ(keyOntoSquare, c.expected);
    }
}

// At depth 1 a check that Black cannot safely answer by capture already counts as not surviving,
// so Ra8 gives false there as well as at depth 3. The knight's checks on f7 and g6 are met by Rxf7
// and hxg6. With Black on move and no legal reply, mate gives false and stalemate true.
TEST(ReplyPredicates, BlackSurvivesChecks) {
    struct Case {
        const char* label;
        const char* fen;
        int pliesLeft;
        // This is the depth of the search, separate from pliesLeft, which sets the side on move.
        uint16_t plies;
        bool expected;
    } cases[] = {
        {"the rook mates with check", "7k/8/6K1/8/8/8/8/R7", kWhiteToMove, 3, false},
        {"a safe check at the last ply", "7k/8/6K1/8/8/8/8/R7", kWhiteToMove, 1, false},
        {"every knight check is taken", "5r1k/6pp/8/4N3/8/8/8/K7", kWhiteToMove, 3, true},
        {"no safe knight check at the last ply", "5r1k/6pp/8/4N3/8/8/8/K7", kWhiteToMove, 1, true},
        {"no check at all", "7k/8/8/8/8/8/8/K6N", kWhiteToMove, 3, true},
        {"Black is mated", "R6k/8/6K1/8/8/8/8/8", kBlackToMove, 2, false},
        {"Black is stalemated", "7k/5Q2/6K1/8/8/8/8/8", kBlackToMove, 2, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, c.pliesLeft);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackSurviveChecks(c.plies), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

TEST(ReplyPredicates, WhiteSafeCheck) {
    struct Case {
        const char* label;
        const char* fen;
        int pliesLeft;
        bool expected;
    } cases[] = {
        {"rook check from afar", "7k/8/6K1/8/8/8/8/R7", kWhiteToMove, true},
        {"both knight checks are taken", "5r1k/6pp/8/4N3/8/8/8/K7", kWhiteToMove, false},
        {"Black to move: asked after a pass", "7k/8/6K1/8/8/8/8/R7", kBlackToMove, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, c.pliesLeft);
        EXPECT_EQ(tp->HasWhiteSafeCheck(), c.expected);
        // With these arguments the longer form has to agree with the plain one in every row.
        EXPECT_EQ(tp->HasWhiteSafeCheckEx(255, 0), c.expected);
    }
}

} // namespace
