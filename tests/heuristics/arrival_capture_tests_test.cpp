// White's immediate captures as the reply ordering asks them: a black piece
// arriving on a square, a white piece winning a black officer, and the most
// White can take at once.
#include <gtest/gtest.h>

#include <cstring>

#include "heuristics/special_heuristics.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct ArrivalCase {
    const char* label;
    const char* fen;       // White to move
    // The en passant cases need this double step: the target is e5, where the black pawn arrived,
    // although the capturing pawn lands on e6.
    const char* lastFrom;  // last black move, nullptr none
    const char* lastTo;
    const char* target;
    // This square is treated as empty because the arriving piece came from it. With a4 lifted, the
    // a1 rook sees up to a8; without that, a4 blocks the file.
    const char* lifted;    // nullptr: nothing lifted
    bool expected;
};

// A capture has to be legal, not just geometrically possible. In double check only the king may
// take, so the b1 knight is no answer on c3. The d5 pawn is pinned on the diagonal a8-e4 and
// cannot take on e6, but the f5 pawn can.
TEST(ArrivalCaptureTests, WhiteTakesAnArrivingPiece) {
    const ArrivalCase cases[] = {
        {"double check: the king takes an unguarded square", "7k/8/8/8/1b6/8/5n2/4K2r", nullptr, nullptr, "f2",
         nullptr, true},
        {"double check: a knight that could take does not count", "7k/8/8/8/1b6/8/8/1N2K2r", nullptr, nullptr, "c3",
         nullptr, false},
        {"en passant by the unpinned pawn", "K7/8/8/3PpP2/4b3/8/8/7k", "e7", "e5", "e5", nullptr, true},
        {"en passant only by a pinned pawn", "K7/8/8/3Pp3/4b3/8/8/7k", "e7", "e5", "e5", nullptr, false},
        {"the lifted piece opens the rook's file", "7k/8/8/8/n7/8/8/R3K3", nullptr, nullptr, "a8", "a4", true},
        {"nothing lifted: the file stays closed", "7k/8/8/8/n7/8/8/R3K3", nullptr, nullptr, "a8", nullptr, false},
        {"the king may not step onto a covered square", "7k/8/8/8/8/8/2r5/4K3", nullptr, nullptr, "d2", nullptr,
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 1);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        TChessboard before = *tp;
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(tp->CanWhiteTakeArrivingBlackPiece(int8_t(FileOf(t)), int8_t(RankOf(t)),
                                                     c.lifted ? Sq(c.lifted) : kNoSquare),
                  c.expected);
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
        EXPECT_EQ(std::memcmp(before.m_aPieceCounts, tp->m_aPieceCounts, sizeof before.m_aPieceCounts), 0);
    }
}

// This is the position of the knight case above, so it confirms that the case really runs as a
// double check, from b4 and h1. The value 64 lies one past the last index of the 64 squares and
// names none of them.
TEST(ArrivalCaptureTests, DoubleCheckIsSeenAsSuch) {
    TestPosition tp("7k/8/8/8/1b6/8/8/1N2K2r", 1);
    EXPECT_EQ(tp->m_nWhiteChecker, 64);
}

struct OfficerCase {
    const char* label;
    const char* fen; // Black to move
    // This is the square of the white capturer; the method has to find the black officer itself.
    const char* square;
    bool sweepingRook;
    bool expected;
};

// Defence matters when the capturer is worth as much as its victim: the queen gains nothing on d5
// while the d8 rook guards it, but a king on f5 is too far away to recapture. A pinned pawn may
// still take the pinner, as b3xc4 does with the king on a2, because it stays on the line.
TEST(ArrivalCaptureTests, WhitePieceWinsABlackOfficer) {
    const OfficerCase cases[] = {
        {"bishop takes an undefended rook", "8/8/8/3r4/8/1B6/8/K6k", "b3", false, true},
        {"sweeping rook: a bishop does not count", "8/8/8/3r4/8/1B6/8/K6k", "b3", true, false},
        {"sweeping rook: a rook does", "8/8/8/3r4/8/8/8/K2R3k", "d1", true, true},
        {"queen against a defended queen", "3r4/8/8/3q4/8/8/8/K2Q3k", "d1", false, false},
        {"queen against an undefended queen two squares from the king", "8/8/8/3q1k2/8/8/8/K2Q4", "d1", false,
         true},
        {"knight wins a rook", "8/8/8/8/8/3r4/1N6/K6k", "b2", false, true},
        {"a pinned knight never moves", "8/8/8/8/8/2br4/1N6/K6k", "b2", false, false},
        {"pawn takes along its pin line", "8/8/8/8/2b5/1P6/K7/7k", "b3", false, true},
        {"pawn pinned on its file", "1r6/8/8/8/2n5/1P6/8/1K5k", "b3", false, false},
        {"king takes an undefended knight", "8/8/8/8/8/8/1n6/K6k", "a1", false, true},
        {"king may not take a defended knight", "1r6/8/8/8/8/8/1n6/K6k", "a1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 2);
        // The assignment replaces the whole mask, so this rule is the only one switched on.
        if (c.sweepingRook) tp->m_nSpecialHeuristics = SH_SWEEPINGWHITEROOK;
        TChessboard before = *tp;
        EXPECT_EQ(tp->CanWhitePieceTakeBlackOfficer(Sq(c.square)), c.expected);
        EXPECT_EQ(std::memcmp(before.m_aSquares, tp->m_aSquares, 64), 0);
    }
}

struct BestCaptureCase {
    const char* label;
    const char* fen; // White to move
    int expected;
};

// The result is the largest single gain, not a sum: 3 on d5 and 5 on f5 give 5. A pawn counts 1
// when the king takes it to leave check, yet pawns alone give 0 when White is not in check.
TEST(ArrivalCaptureTests, BestImmediateCapture) {
    const BestCaptureCase cases[] = {
        {"in check: the checking knight beats the king's pawn capture", "7k/8/8/8/8/5n2/4p3/4K2B", 3},
        {"double check: only the king's capture", "7k/8/8/8/8/5n2/4p3/r3K2B", 1},
        {"only pawns en prise", "7k/8/8/3p4/4P3/8/8/K7", 0},
        {"a knight en prise", "7k/8/8/3n4/4P3/8/8/K7", 3},
        {"the larger of two", "7k/8/8/3n1r2/4P3/8/8/K4R2", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->GetWhiteBestCaptureValue(), c.expected);
    }
}

struct BearCase {
    const char* label;
    const char* fen;
    const char* square;
    bool expected;
};

// Bearing on the king is wider than giving check. A knight is judged by distance, 3 files by 2
// ranks being near enough and 3 by 3 not. A rook needs only a clear way to the rank next to the
// king's, so a blocker on d3 is harmless while one on d2 is not.
TEST(ArrivalCaptureTests, WhitePieceBearsOnTheBlackKing) {
    const BearCase cases[] = {
        {"pawn, king two ranks above", "8/8/8/8/3k4/8/2P5/K7", "c2", true},
        {"pawn, king three ranks above", "8/8/8/3k4/8/8/2P5/K7", "c2", false},
        {"knight three files and two ranks away", "8/8/8/8/8/3k4/8/N6K", "a1", true},
        {"knight three files and three ranks away", "8/8/8/8/3k4/8/8/N6K", "a1", false},
        {"rook blocked right in front", "8/8/8/8/3k4/8/3p4/3R3K", "d1", false},
        {"rook blocked next to the king's rank", "8/8/8/8/3k4/3p4/8/3R3K", "d1", true},
        {"bishop on a free diagonal", "8/8/5k2/8/8/8/8/B6K", "a1", true},
        {"bishop behind a piece", "8/8/5k2/8/8/2p5/8/B6K", "a1", false},
        {"queen: the diagonal after the lines", "8/8/5k2/8/8/8/8/Q6K", "a1", true},
        {"a black piece does not count", "8/8/8/8/3k4/8/2p5/K7", "c2", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 2);
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->DoesWhitePieceBearOnBlackKing(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected);
    }
}

} // namespace
