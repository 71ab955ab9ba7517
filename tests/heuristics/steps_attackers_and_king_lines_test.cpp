// Piece steps and reach sets, white attacker finders, lines toward the black
// king, bishops and rooks shut in by blocked pawns, open lines from a square,
// promotion-square guards and the mate-in-one services. Each row is a
// position, a call and its answer; every call leaves the position as found.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <vector>

#include "search/search_context.h"
#include "support/brute_force_solver.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// Table-driven checks of single chessboard queries: a position is set up from a FEN, one method is
// called, and its answer is compared as an int. Small factory functions turn square names into
// callables with one common signature, so unrelated methods can share one row type and one runner.
// The runner builds a fresh position per row and compares the board bytes before and after the
// call. Tests that must alter piece counts, read a move list or look into the search context build
// their positions directly. The ply count also fixes the side to move: odd means White, even means
// Black, hence the values of these two constants.
constexpr int kWhite = 1, kBlack = 2;

// One table line. The callable returns int so that yes/no answers, counts, piece codes and squares
// fit one column; plies is handed to the set-up and so decides who is to move.
struct Row {
    const char* label;
    const char* fen;
    int plies;
    std::function<int(TChessboard&)> call;
    int expected;
    // Null means that no last move is recorded. Only lastFrom is tested, so a row that gives it
    // must give lastTo as well.
    const char* lastFrom = nullptr; // optional last move
    const char* lastTo = nullptr;
};

// Rows are independent because each gets its own TestPosition. The checks are EXPECT, so a failing
// row is reported under its label and the following rows still run.
void RunRows(const std::vector<Row>& rows) {
    for (const Row& row : rows) {
        SCOPED_TRACE(row.label);
        TestPosition tp(row.fen, row.plies);
        if (row.lastFrom) tp.SetLastMove(row.lastFrom, row.lastTo);
        // Taken after SetLastMove, so that the set-up itself does not count as a change made by
        // the call.
        const TChessboard before = *tp;
        EXPECT_EQ(row.call(*tp), row.expected);
        // Compares the whole object, so a call that puts the pieces back but leaves a count or
        // another board field altered fails too. Data that is only pointed to, such as the search
        // context, is outside this comparison.
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// Files and ranks count from 0: e5 gives file 4 and rank 4, d8 gives file 3 and rank 7.
int F(const char* s) { return FileOf(Sq(s)); }
int R(const char* s) { return RankOf(Sq(s)); }

// The lambda keeps the pointer, not a copy of the text, and converts it when the row runs. That
// works because the rows pass string literals, which outlive the table.
auto RookMove(const char* s) {
    return [=](TChessboard& b) { return int(b.CanBlackRookMove(int8_t(F(s)), int8_t(R(s)))); };
}
auto BishopMove(const char* s) {
    return [=](TChessboard& b) { return int(b.CanBlackBishopMove(int8_t(F(s)), int8_t(R(s)))); };
}
// Asks whether the piece on s has neither a step nor a capture. A black pawn moves down the board:
// on a5 with a4 filled it is boxed in unless a white piece stands on b4.
auto BoxedIn(const char* s) {
    return [=](TChessboard& b) { return int(b.IsBlackPieceBoxedIn(int8_t(F(s)), int8_t(R(s)))); };
}
// The pawn on s marked blocked (0xA2) by the set-up.
auto MarkedPawnBoxedIn(const char* s) {
    // Only the square's code is swapped; piece counts and other board data still describe an
    // ordinary pawn. The old code must go back before returning, or the runner's byte comparison
    // fails.
    return [=](TChessboard& b) {
        const uint8_t code = b.m_aSquares[Sq(s)];
        b.m_aSquares[Sq(s)] = BP | MARK;
        const int boxed = int(b.IsBlackPieceBoxedIn(int8_t(F(s)), int8_t(R(s))));
        b.m_aSquares[Sq(s)] = code;
        return boxed;
    };
}
// The reach set as a bit board, or its size.
auto ReachCount(const char* s) {
    return [=](TChessboard& b) {
        TSquareList list;
        // A non-zero start value shows that the call resets the list itself: the pinned knight row
        // expects 0 and would see 99 if the count were left alone.
        list.m_nCount = 99;
        b.ListSquaresReachedByPiece(Sq(s), list);
        return int(list.m_nCount);
    };
}
// Checks membership where the count alone would not tell which squares were listed.
auto Reaches(const char* s, const char* t) {
    return [=](TChessboard& b) {
        TSquareList list;
        b.ListSquaresReachedByPiece(Sq(s), list);
        return int(list.Contains(Sq(t)));
    };
}

// The pin decides what is left: the rook on h5 is pinned along its own file and can still step
// there, while the rook on c3 is pinned along a diagonal it cannot follow and has no step.
TEST(PinSafeSteps, StepsBoxesAndReach) {
    // Reach counts include squares held by the piece's own side. The rook h5 gets h4, h3, h2, h1
    // with its own king, h6, h7 and the capture on h8, which makes 7; the rook a1 gets just a2 and
    // b1. The queen on d4 has 27 squares along its lines, yet 23 are expected because the list is
    // then full.
    RunRows({
        {"rook h5 pinned on the h-file by h8: the file steps remain", "7R/8/8/7r/8/8/8/K6k", kBlack, RookMove("h5"),
         1},
        {"rook c3 pinned on a diagonal by e5: no step", "8/8/8/4B3/8/2r5/8/k6K", kBlack, RookMove("c3"), 0},
        {"rook a4, king d1: on the edge file off the king's edge line, every step safe", "8/8/8/8/rb6/p7/8/K2k4",
         kBlack, RookMove("a4"), 1},
        {"bishop e4 pinned on the king's file: no diagonal step", "4k3/8/8/8/4b3/8/8/K3R3", kBlack,
         BishopMove("e4"), 0},
        {"the same bishop without the rook steps freely", "4k3/8/8/8/4b3/8/8/K7", kBlack, BishopMove("e4"), 1},
        {"bishop b2 with only a white piece to take", "4k3/8/8/8/8/p1p5/1b6/n1R4K", kBlack, BishopMove("b2"), 1},
        {"pawn a5 blocked, nothing to take on b4", "4k3/8/8/p7/N7/8/8/4K3", kBlack, BoxedIn("a5"), 1},
        {"pawn a5 blocked, a white piece on b4", "4k3/8/8/p7/NP6/8/8/4K3", kBlack, BoxedIn("a5"), 0},
        {"pawn a5 with the square below empty", "4k3/8/8/p7/8/8/8/4K3", kBlack, BoxedIn("a5"), 0},
        // A marked pawn's code is not the pawn's: it counts as boxed in.
        {"marked pawn a5, a white piece on b4", "4k3/8/8/p7/NP6/8/8/4K3", kBlack, MarkedPawnBoxedIn("a5"), 1},
        {"knight a8 with b6 and c7 held by Black", "n3k3/2p5/1p6/8/8/8/8/4K3", kBlack, BoxedIn("a8"), 1},
        {"rook h8 walled in by g8 and h7", "4k1br/7p/8/8/8/8/8/4K3", kBlack, BoxedIn("h8"), 1},
        {"queen h8: the diagonal step g7 is free", "4k1bq/7p/8/8/8/8/8/4K3", kBlack, BoxedIn("h8"), 0},
        {"pinned rook h5 reaches only its file (h4..h1, h6..h8)", "7R/8/8/7r/8/8/8/K6k", kBlack, ReachCount("h5"),
         7},
        {"pinned rook h5 does not reach g5", "7R/8/8/7r/8/8/8/K6k", kBlack, Reaches("h5", "g5"), 0},
        {"pinned knight e4: empty list", "4k3/8/8/8/4n3/8/8/K3R3", kBlack, ReachCount("e4"), 0},
        {"king in a corner: three squares", "7k/8/8/8/8/8/8/K7", kWhite, ReachCount("a1"), 3},
        {"white pawn e4 guards d5 and f5, own men included", "4k3/8/8/3P4/4P3/8/8/4K3", kWhite, ReachCount("e4"),
         2},
        {"queen d4 on an open board: the list stops at its room", "7k/8/8/8/3Q4/8/8/K7", kWhite, ReachCount("d4"),
         23},
        {"rook a1 guards its own knight b1 and stops there", "4k3/8/8/8/8/8/P7/RN2K3", kWhite, ReachCount("a1"), 2},
    });
}

// The square of the first attacker (+64 pinned), or -1.
auto FirstAttacker(const char* s) {
    // The answer -1 stands apart from every square number, including 0, so "no attacker" cannot be
    // mistaken for an attacker on the first square. The out value is used only when the call
    // reports success.
    return [=](TChessboard& b) {
        uint8_t out = 0;
        return b.FindFirstWhiteAttackerExceptKing(int8_t(F(s)), int8_t(R(s)), &out) ? int(out) : -1;
    };
}
// The white king is left out as an attacker, but a pinned piece still counts, unlike in the
// cheapest-attacker query, where a pinned one gives nothing.
auto AttackedExceptKing(const char* s) {
    return [=](TChessboard& b) { return int(b.IsSquareAttackedByWhiteExceptKing(int8_t(F(s)), int8_t(R(s)))); };
}
// Returns a piece code, not a square; 0 means that no usable attacker was found.
auto Cheapest(const char* s) {
    return [=](TChessboard& b) { return int(b.GetCheapestWhiteAttackerPiece(int8_t(F(s)), int8_t(R(s)))); };
}
// The square named is that of the white slider, not of the piece that may be pinned.
auto SliderPins(const char* s) {
    return [=](TChessboard& b) { return int(b.DoesWhiteSliderPinBlackPiece(Sq(s))); };
}
// Also takes the white piece's square, but asks more than whether a line is shared: the black
// piece must be unable to move along it. A knight is held, while a rook on the file or a pawn that
// can push down it is not.
auto PieceHeld(const char* s) {
    return [=](TChessboard& b) { return int(b.DoesPiecePinBlackPieceToKing(Sq(s))); };
}
// Depends on the recorded last move, so rows using it must fill lastFrom and lastTo. Equal
// squares, as in h1 to h1, stand for a pass.
int QueenAttacked(TChessboard& b) { return b.DoesLastMoveAttackBlackQueen(); }

TEST(WhiteAttackerFinders, OrderPinsAndLines) {
    // The +64 mark depends on the target as well as on the pin. The bishop b2 is pinned between a1
    // and g7: c3 lies on that line, so it is reported plain, while a3 lies off it and gives b2 +
    // 64. In the last-move rows the knight's start square e3 matters: leaving it opens the e-file
    // from e1 to e7, unless the pawn e5 still blocks.
    RunRows({
        {"pawn d4 and queen e2 hit e5: the pawn comes first", "4k3/8/8/8/3P4/8/4Q3/K7", kWhite, FirstAttacker("e5"),
         Sq("d4")},
        {"knight e3 pinned on the e-file is marked", "4r2k/8/8/8/8/4N3/8/4K3", kWhite, FirstAttacker("d5"),
         Sq("e3") + 64},
        {"bishop b2 pinned on the diagonal hits c3 along it: not marked", "7k/6q1/8/8/8/8/1B6/K7", kWhite,
         FirstAttacker("c3"), Sq("b2")},
        {"bishop b2 pinned on the diagonal hits a3 off it: marked", "7k/6q1/8/8/8/8/1B6/K7", kWhite,
         FirstAttacker("a3"), Sq("b2") + 64},
        {"rook behind the bishop on a diagonal is not reported", "7k/8/8/8/8/2B5/1R6/K7", kWhite, FirstAttacker("e5"),
         Sq("c3")},
        {"no rooks or queens and nothing else: none", "4k3/8/8/8/8/8/8/K1B5", kWhite, FirstAttacker("e4"), -1},
        {"rook along the rank", "4k3/8/8/8/R7/8/8/K7", kWhite, FirstAttacker("e4"), Sq("a4")},
        {"only the white king guards b3", "4k3/8/8/8/8/8/1K6/8", kWhite, AttackedExceptKing("b3"), 0},
        {"a pinned rook still counts", "4k3/8/8/8/8/8/8/K3R2q", kWhite, AttackedExceptKing("e5"), 1},
        {"pawn a3 hits b4", "4k3/8/8/8/8/P7/8/4K3", kWhite, AttackedExceptKing("b4"), 1},
        {"rook a4 and queen e1 on e4: the rook is cheaper", "4k3/8/8/8/R7/8/8/K3Q3", kWhite, Cheapest("e4"), WR},
        {"only a pinned attacker: none", "4k3/8/8/8/8/8/8/K2R3q", kWhite, Cheapest("d5"), 0},
        {"rook e1 pins knight e4 to the king e8", "4k3/8/8/8/4n3/8/8/K3R3", kWhite, SliderPins("e1"), 1},
        {"a black rook on e4 is not pinned by a rook", "4k3/8/8/8/4r3/8/8/K3R3", kWhite, SliderPins("e1"), 0},
        {"a black pawn on e4 does not count", "4k3/8/8/8/4p3/8/8/K3R3", kWhite, SliderPins("e1"), 0},
        {"two pieces between: no pin", "4k3/4p3/8/8/4n3/8/8/K3R3", kWhite, SliderPins("e1"), 0},
        {"bishop a1 pins rook c3 to the king f6", "8/8/5k2/8/8/2r5/8/B6K", kWhite, SliderPins("a1"), 1},
        {"pinned pieces that cannot move along the line", "4k3/8/8/8/4n3/8/8/K3Q3", kWhite, PieceHeld("e1"), 1},
        {"a rook moves along the file", "4k3/8/8/8/4r3/8/8/K3Q3", kWhite, PieceHeld("e1"), 0},
        {"a pawn pushes along the file", "4k3/8/8/8/4p3/8/8/K3Q3", kWhite, PieceHeld("e1"), 0},
        {"a pawn on the rank cannot move along it", "8/8/8/8/Q2p3k/8/8/K7", kWhite, PieceHeld("a4"), 1},
        {"a pawn far up the diagonal cannot take the queen", "8/8/6k1/8/4p3/8/8/KQ6", kWhite, PieceHeld("b1"), 1},
        {"a pawn right above the queen takes it", "8/8/5k2/4p3/3Q4/8/8/K7", kWhite, PieceHeld("d4"), 0},
        {"a queen is held by none of the rules", "4k3/8/8/8/4q3/8/8/K3Q3", kWhite, PieceHeld("e1"), 0},
        {"two pieces between: nothing held", "4k3/4p3/8/8/4n3/8/8/K3Q3", kWhite, PieceHeld("e1"), 0},
        {"knight e3-c4 uncovers rook e1 onto queen e7", "k7/4q3/8/8/2N5/8/8/4R2K", kBlack, QueenAttacked, 1, "e3",
         "c4"},
        {"the same with a pawn on e5 between", "k7/4q3/8/4p3/2N5/8/8/4R2K", kBlack, QueenAttacked, 0, "e3", "c4"},
        {"knight c6-a5 neither attacks nor uncovers", "k7/4q3/8/N7/8/8/8/7K", kBlack, QueenAttacked, 0, "c6", "a5"},
        {"knight c6-d5 attacks the queen e7", "k7/4q3/8/3N4/8/8/8/7K", kBlack, QueenAttacked, 1, "c6", "d5"},
        {"a pass of the king next to the queen: the king attacks it", "k7/8/8/8/8/8/6q1/7K", kBlack, QueenAttacked, 1,
         "h1", "h1"},
        {"a pass of the king far from the queen", "k7/8/8/8/8/q7/8/7K", kBlack, QueenAttacked, 0, "h1", "h1"},
    });
}

TEST(WhiteAttackerFinders, PieceCountsGateTheSearch) {
    // With the pawn count at 0 the pawn d4 is not looked at: the queen comes first.
    TestPosition tp("4k3/8/8/8/3P4/8/4Q3/K7", 1);
    // The pawn stays on d4 and only the count changes. The different answer therefore shows that
    // the finder relies on the counts to decide which piece kinds to look for, so counts and
    // squares must be kept in step.
    tp->m_aPieceCounts[PC_WP] = 0;
    uint8_t out = 0;
    ASSERT_TRUE(tp->FindFirstWhiteAttackerExceptKing(4, 4, &out));
    // The plain square without 64 also shows that the queen is not taken for pinned.
    EXPECT_EQ(Sq("e2"), out);
    // Without rooks and queens counted the line scan is skipped.
    tp->m_aPieceCounts[PC_WQ] = 0;
    // The queen still stands on e2 with an open file to e5. White has no rook here, so clearing
    // the queen count leaves no heavy piece counted and the lines are not scanned.
    EXPECT_FALSE(tp->FindFirstWhiteAttackerExceptKing(4, 4, &out));
}

int LinesNextToKing(TChessboard& b) { return b.CountWhiteLinesNextToBlackKing(); }
int HeavyOnLines(TChessboard& b) { return b.HasWhiteHeavyPieceOnBlackKingLines(); }
// The file is 0-based, and only the number of moves is checked. The buffer has room for kMaxMoves
// entries because the callee writes the moves into it.
auto CuttingOff(int file) {
    return [=](TChessboard& b) {
        TChessMove moves[kMaxMoves];
        return int(b.ListWhiteHeavyMovesCuttingOffKing(int8_t(file), moves));
    };
}

// The two line queries differ in what they accept: a queen on e1 with the king on e8 counts 0 for
// the lines next to the king, but 1 for a heavy piece on the king's lines.
TEST(BlackKingLines, HeavyPiecesNearTheKing) {
    // One position can add up: the queen c6, two steps from e8, and the rook on the d-file beside
    // the king give 2. For cutting off, the files strictly between the given file and the king
    // matter. From file a to a king on h5 the rook a1 has b1 to g1, six moves; with the king on g2
    // there are b1 to f1, but the king could take on f1, which leaves four.
    RunRows({
        {"rook e1, king e8, e2 blocked: neither file nor rank test", "4k3/8/8/8/8/8/4P3/K3R3", kWhite,
         LinesNextToKing, 0},
        {"rook e1, king e8, the file open to e7", "4k3/8/8/8/8/8/8/K3R3", kWhite, LinesNextToKing, 1},
        {"rook d1, king e4: d2 empty, d3 occupied still counts", "8/8/8/8/4k3/3p4/8/K2R4", kWhite, LinesNextToKing,
         1},
        {"rook d1, king e4, d2 occupied", "8/8/8/8/4k3/8/3p4/K2R4", kWhite, LinesNextToKing, 0},
        {"rook a4 three files from king d4, b4 empty", "8/8/8/8/R2k4/8/8/K7", kWhite, LinesNextToKing, 1},
        {"rook a4 three files from king d4, b4 occupied", "8/8/8/8/Rp1k4/8/8/K7", kWhite, LinesNextToKing, 0},
        {"rook c3 two files away on the rank next to the king", "8/8/8/8/4k3/2R5/8/K7", kWhite, LinesNextToKing, 1},
        {"queen a1, king e5, b2 and c3 empty", "8/8/8/4k3/8/8/8/Q6K", kWhite, LinesNextToKing, 1},
        {"queen a1, king e5, c3 occupied", "8/8/8/4k3/8/2p5/8/Q6K", kWhite, LinesNextToKing, 0},
        {"queen far away on the king's file is not counted", "4k3/8/8/8/8/8/8/4Q2K", kWhite, LinesNextToKing, 0},
        {"queen two steps away and a rook on the file", "4k3/8/2Q5/8/8/8/8/K2R4", kWhite, LinesNextToKing, 2},
        {"the line test takes a queen on the open file", "4k3/8/8/8/8/8/8/4Q2K", kWhite, HeavyOnLines, 1},
        {"no rook or queen", "4k3/8/8/8/8/8/8/4B2K", kWhite, HeavyOnLines, 0},
        {"king on the d-file, file d: nothing", "3k4/8/8/8/8/8/8/R6K", kWhite, CuttingOff(3), 0},
        {"king on the d-file, file e: nothing", "3k4/8/8/8/8/8/8/R6K", kWhite, CuttingOff(4), 0},
        {"rook a1 to b1..g1 between the a- and h-files", "K7/8/8/7k/8/8/8/R7", kWhite, CuttingOff(0), 6},
        {"a move onto a square the king takes is left out", "K7/8/8/8/8/8/6k1/R7", kWhite, CuttingOff(0), 4},
    });
}

TEST(BlackKingLines, DiagonalPaths) {
    // All squares start as 0, which the path helpers read as empty. They need just this array, so
    // no position is set up.
    uint8_t squares[64] = {};
    // The arguments are file, rank and number of steps. Two steps up from g7 would leave the
    // board, which gives false rather than a read outside the array; a single step reaches h8 and
    // is free.
    EXPECT_FALSE(IsDiagonalPathFreeUpRight(squares, 6, 6, 2));
    EXPECT_TRUE(IsDiagonalPathFreeUpRight(squares, 6, 6, 1));
    EXPECT_TRUE(IsDiagonalPathFreeUpRight(squares, 0, 0, 7));
    // Zero steps is not a path and gives false even on an empty board.
    EXPECT_FALSE(IsDiagonalPathFreeUpRight(squares, 0, 0, 0));
    EXPECT_TRUE(IsDiagonalPathFreeDownRight(squares, 0, 7, 7));
    EXPECT_TRUE(IsDiagonalPathFreeUpLeft(squares, 7, 0, 3));
    EXPECT_FALSE(IsDiagonalPathFreeDownLeft(squares, 1, 1, 2));
    squares[Sq("c3")] = BP;
    // One step from a1 ends on b2, short of the blocker on c3. Two steps end on c3 itself and
    // fail, so the last square must be empty as well as those before it.
    EXPECT_TRUE(IsDiagonalPathFreeUpRight(squares, 0, 0, 1));
    EXPECT_FALSE(IsDiagonalPathFreeUpRight(squares, 0, 0, 2));
    EXPECT_FALSE(IsDiagonalPathFreeDownLeft(squares, 3, 3, 1));
}

// A blocked pawn must also have no capture to count as a wall: with b2 stopped by b3, a black pawn
// on c3 lets b2 take it and opens the bishop's diagonal.
auto BishopBoxed(const char* s) {
    return [=](TChessboard& b) { return int(b.IsWhiteBishopBoxedByBlockedPawns(Sq(s))); };
}
// Looks at both ways out of the corner, along the rank and up the file. A black piece next to the
// rook closes the rank only if taking it would cost the rook.
auto RookShutIn(const char* s) {
    return [=](TChessboard& b) { return int(b.IsWhiteRookShutInByBlockedPawns(Sq(s))); };
}

TEST(BlockedPawnBoxes, BishopsAndRooks) {
    // The bishop b1 shows the two-step case: a2 is empty but leads only to the blocked pawn b3, so
    // the bishop is still boxed. In the last row the black pawn g2 is guarded by the bishop f3, so
    // the king g1 cannot take it, while the rook h3 stops the pawn h2; the rook h1 has no way out.
    RunRows({
        {"bishop a1 behind the blocked pawn b2", "4k3/8/8/8/8/1p6/1P6/B3K3", kWhite, BishopBoxed("a1"), 1},
        {"bishop a1, pawn b2 free to advance", "4k3/8/8/8/8/8/1P6/B3K3", kWhite, BishopBoxed("a1"), 0},
        {"bishop a1, pawn b2 can take on c3", "4k3/8/8/8/8/1pp5/1P6/B3K3", kWhite, BishopBoxed("a1"), 0},
        {"bishop c1 between blocked pawns b2 and d2", "4k3/8/8/8/8/1p1p4/1P1P4/2B1K3", kWhite, BishopBoxed("c1"), 1},
        {"bishop b1: a2 leads to the blocked b3, c2 blocked", "4k3/8/8/8/1p6/1Pp5/2P5/1B2K3", kWhite,
         BishopBoxed("b1"), 1},
        {"bishop b1: c2 free", "4k3/8/8/8/1p6/1P6/2P5/1B2K3", kWhite, BishopBoxed("b1"), 0},
        {"bishop b1: a2 leads to a free b3", "4k3/8/8/8/8/1P6/2P5/1B2K3", kWhite, BishopBoxed("b1"), 0},
        {"rook a1, blocked a2, knight b1 unguarded: not shut in", "4k3/8/8/8/8/p7/P7/RN2K3", kWhite, RookShutIn("a1"),
         0},
        {"rook a1, blocked a2, unguarded black bishop b1: the rook takes it", "4k3/8/8/8/8/p7/P7/Rb2K3", kWhite,
         RookShutIn("a1"), 0},
        {"the same bishop guarded by the pawn c2: shut in", "4k3/8/8/8/8/p7/P1p5/Rb2K3", kWhite, RookShutIn("a1"),
         1},
        {"rook a1, blocked a2, empty b1, Black without pawns", "4k3/8/8/8/8/n7/P7/R3K3", kWhite, RookShutIn("a1"), 0},
        {"rook h1 boxed by the white king g1 behind a held pawn g2", "4k3/8/8/8/8/5b1r/6pP/6KR", kWhite,
         RookShutIn("h1"), 1},
    });
}

// ef and er are a direction, not a square: from a3, (0, 1) leaves out the line up the file and (1,
// 0) the line toward b3.
auto OpenRookLines(const char* s, int ef, int er) {
    return [=](TChessboard& b) { return int(b.CountBlackRookFurtherEscapes(Sq(s), int8_t(ef), int8_t(er))); };
}
auto OpenQueenLines(const char* s, int ef, int er) {
    return [=](TChessboard& b) { return int(b.CountBlackQueenFurtherEscapes(Sq(s), int8_t(ef), int8_t(er))); };
}

TEST(OpenLinesFromSquare, RookAndQueenLines) {
    // With the upward line left out and a black pawn on a2, only the rank from a3 can count. The
    // pawn c2 covers b3 in both of the first rows, yet the knight there counts and the bishop does
    // not. In the queen rows the empty b1 lets the line reach the queen c1, and a black knight on
    // b1 stops it.
    RunRows({
        {"rook lines: a white bishop on b3 that the pawn c2 covers counts nothing", "7k/8/8/8/8/1B6/p1P5/7K", kBlack,
         OpenRookLines("a3", 0, 1), 0},
        {"rook lines: a white knight on b3 counts at once", "7k/8/8/8/8/1N6/p1P5/7K", kBlack,
         OpenRookLines("a3", 0, 1), 1},
        {"rook lines: with b3 excluded the open file above counts", "7k/8/8/8/8/1N6/p1P5/7K", kBlack,
         OpenRookLines("a3", 1, 0), 1},
        {"queen lines: the queen two squares away counts, b2 black", "7k/8/8/8/8/8/1p6/2Q4K", kBlack,
         OpenQueenLines("a1", 0, 1), 1},
        {"queen lines: a black piece beside the square ends that line", "7k/8/8/8/8/8/1p6/1nQ4K", kBlack,
         OpenQueenLines("a1", 0, 1), 0},
    });
}

// The move is passed as a value and is not played here. The last square is the pawn's, so b7 asks
// about b8.
auto Abandons(const char* from, const char* to, const char* pawn) {
    return [=](TChessboard& b) { return int(b.DoesBlackMoveAbandonPromotionSquare(Mv(from, to), Sq(pawn))); };
}
// An optional square names a black piece whose moves are to be left out; without it kNoSquare is
// passed and no piece is skipped.
auto Approaching(const char* t, const char* excluded = nullptr) {
    return [=](TChessboard& b) {
        TChessMove moves[kMaxMoves];
        return int(b.ListBlackMovesApproachingSquare(int8_t(F(t)), int8_t(R(t)), moves,
                                                     excluded ? Sq(excluded) : kNoSquare));
    };
}

TEST(WhiteKingRouteSquares, PromotionGuardsAndApproaches) {
    // Approaching means landing next to the target. From e5 the king has d4, e4 and f4 toward e3,
    // which gives 3; a free knight on e6 adds its jumps to d4 and f4 and makes 5. A knight on e7
    // could attack e3 from d5 or f5, but neither square touches e3, so the count stays 3.
    RunRows({
        {"the knight, sole guard of b8, jumps away", "7k/1P6/n7/8/8/8/8/K7", kBlack, Abandons("a6", "c5", "b7"), 1},
        {"a second guard of b8 remains", "3r3k/1P6/n7/8/8/8/8/K7", kBlack, Abandons("a6", "c5", "b7"), 0},
        {"the rook keeps guarding along the eighth rank", "7r/1P6/8/8/8/8/8/K6k", kBlack, Abandons("h8", "e8", "b7"),
         0},
        {"the rook leaves the rank and the file", "7r/1P6/8/8/8/8/8/K6k", kBlack, Abandons("h8", "h5", "b7"), 1},
        {"the rook steps next to the square on the rank", "7r/1P6/8/8/8/8/8/K6k", kBlack, Abandons("h8", "c8", "b7"), 0},
        {"a move onto the promotion square", "7r/1P6/8/8/8/8/8/K6k", kBlack, Abandons("h8", "b8", "b7"), 0},
        {"a piece that does not guard b8", "7k/1P6/8/8/3n4/8/8/K7", kBlack, Abandons("d4", "e6", "b7"), 0},
        {"the black king next to b8 still guards it", "2k5/1P6/n7/8/8/8/8/K7", kBlack, Abandons("a6", "c5", "b7"), 0},
        {"the lone king e5 steps toward e3 over d4, e4, f4", "8/8/8/4k3/8/8/8/K7", kBlack, Approaching("e3"), 3},
        {"a piece already attacking the square adds nothing", "8/8/8/4k3/8/8/8/K7", kBlack, Approaching("e4"), 0},
        {"the king left out by the excluded square", "8/8/8/4k3/8/8/8/K7", kBlack, Approaching("e3", "e5"), 0},
        {"a knight pinned on the file adds nothing, the king still does", "4R3/8/4n3/4k3/8/8/8/K7", kBlack,
         Approaching("e3"), 3},
        {"the same knight unpinned adds d4 and f4", "8/8/4n3/4k3/8/8/8/K7", kBlack, Approaching("e3"), 5},
        {"jumps that only attack the square do not approach it", "8/4n3/8/4k3/8/8/8/K7", kBlack, Approaching("e3"),
         3},
    });
}

// Passing a square closes it to the route for this one call; with null the context's set is left
// as it is.
auto RouteStep(const char* avoid = nullptr) {
    return [=](TChessboard& b) {
        // Cleared first, so that the set holds exactly the one avoided square.
        if (avoid) b.m_pContext->m_aKingRouteExcludedSquares.Clear().Insert(Sq(avoid));
        const uint8_t step = b.GetWhiteKingRouteStepOverSafeSquares();
        // The set lives in the search context, which the runner's byte comparison of the board
        // does not cover, so a leftover entry would go unnoticed there.
        if (avoid) b.m_pContext->m_aKingRouteExcludedSquares.Clear();
        return int(step);
    };
}

// An answer of 255 means that no route was found. That happens when g1, g2 and h2 are all filled
// by White's own men, and also with a black rook on a2: g1 is still open, but the second rank
// cannot be crossed.
TEST(WhiteKingRouteSquares, FirstStepOverSafeSquares) {
    // 21 plies: White to move, room for the route.
    RunRows({
        {"the one shortest route starts on the diagonal", "1k6/8/8/8/8/8/8/7K", 21, RouteStep(), Sq("g2")},
        // The black king can step onto its long diagonal toward h1, so the
        // squares down that diagonal are closed and the route starts beside it.
        {"the black king's diagonal is closed", "k7/8/8/8/8/8/8/7K", 21,
         [](TChessboard& b) {
             // With g2 closed, g1 and h2 lie symmetrically about the diagonal, so either first
             // step is accepted and the row does not depend on the order in which the search tries
             // them.
             const int step = RouteStep()(b);
             return int(step == Sq("g1") || step == Sq("h2"));
         },
         1},
        {"an avoided square is stepped round", "k7/8/8/8/8/8/8/7K", 21,
         [](TChessboard& b) {
             // Closing g2 by hand must give the same two choices. The nested call also clears the
             // excluded set before it returns.
             const int step = RouteStep("g2")(b);
             return int(step == Sq("g1") || step == Sq("h2"));
         },
         1},
        {"own men wall the king in", "k7/8/8/8/8/8/6PP/6NK", 21, RouteStep(), 255},
        {"a rook's rank cuts the king off", "k7/8/8/8/8/8/r7/7K", 21, RouteStep(), 255},
    });
}

TEST(MateInOneServices, DoubleCheckAndPawnCaptures) {
    // Rd4-d8 checks along the eighth rank and uncovers Ba1: the knight's
    // answers do not count under double check.
    const char* fen = "7k/7p/4n3/8/3R4/8/8/B5K1";
    TestPosition tp(fen, 1);
    const TChessboard before = *tp;
    // Arguments are from-file, from-rank, to-file, to-rank, so this is d4 to d8. The knight e6
    // could take on d8, but that would leave the bishop's check standing.
    EXPECT_TRUE(tp->TryWhiteRookMoveAsMateInOne(3, 3, 3, 7));
    EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    // The mate move is handed back through the search context rather than the board, which is why
    // the board can be unchanged while an answer is still recorded.
    EXPECT_EQ(Sq("d4"), tp.m_pContext->m_foundMateMove.m_nFrom);
    EXPECT_EQ(Sq("d8"), tp.m_pContext->m_foundMateMove.m_nTo);
    EXPECT_TRUE(tp->TryWhiteMoveAsMateInOne(3, 3, 3, 7));
    // The solver works from the FEN alone, so it confirms the mate independently of the board code
    // being tested.
    const auto keys = brute_force::FindKeys(fen, 1);
    // Looks for the move among the keys instead of demanding that it be the only one.
    EXPECT_NE(std::find(keys.begin(), keys.end(), "d4d8"), keys.end());

    // Taking a checking rook on the eighth rank: four promotions.
    TestPosition capture("k6r/6P1/8/8/8/8/8/7K", 1);
    TChessMove moves[8];
    // ASSERT rather than EXPECT, because the checks below read entries 0 and 3, which are filled
    // only if four moves were written. The pawn on g7, file 6 and rank 6, takes the rook h8 that
    // checks along the h-file.
    ASSERT_EQ(4, capture->GenerateWhitePawnCapturesOfChecker(6, 6, moves));
    // The order is part of what is checked: the queen promotion comes first and the knight last.
    EXPECT_EQ(PK_QUEEN, moves[0].m_nPromotion);
    EXPECT_EQ(PK_KNIGHT, moves[3].m_nPromotion);
    // Not in check: nothing.
    TestPosition quiet("k7/6P1/8/8/8/8/8/7K", 1);
    // The pawn could simply advance to g8 here, but the generator deals only with captures of a
    // checking piece, so without a check it returns 0.
    EXPECT_EQ(0, quiet->GenerateWhitePawnCapturesOfChecker(6, 6, moves));
}

} // namespace
