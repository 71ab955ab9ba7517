// Heavy piece en prise, white pawn captures, pawns on one rook file, black
// pawns on a file.
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Asks yes-or-no questions about small positions, each built from a FEN, and compares the answers
// with fixed expectations. The first three tests loop over a table and build a fresh TestPosition
// per row, so nothing carries over from one row to the next. SCOPED_TRACE names the row in a
// failure, and EXPECT checks let the remaining rows run. The constructor's second argument sets
// the side to move, 2 in the heavy piece test and 1 in the others.
constexpr int kBlackToMove = 2;

// Rows come in near pairs that differ in one condition. With the queen on e4 the c6 bishop may
// take it, but a white bishop on a4 pins that bishop along a4-e8 and the answer turns false.
TEST(MaterialPredicates, WhiteHeavyPieceEnPrise) {
    struct Case {
        const char* label;
        const char* fen;
        const char* excluded; // nullptr: none
        bool expected;
    } cases[] = {
        {"second queen checks next to the king, undefended", "4k3/3Q4/8/8/8/8/1Q6/K7", nullptr, true},
        {"the checking queen excluded", "4k3/3Q4/8/8/8/8/1Q6/K7", "d7", false},
        {"knight and queen check, queen defended", "R2Qk3/8/5N2/8/8/8/8/K7", nullptr, false},
        {"knight and queen check, queen undefended", "3Qk3/8/5N2/8/8/8/8/K7", nullptr, true},
        {"distant checking queen, unpinned bishop takes", "4k3/8/2b5/8/4Q3/8/8/K7", nullptr, true},
        {"distant checking queen, the bishop is pinned", "4k3/8/2b5/8/B3Q3/8/8/K7", nullptr, false},
        {"no queen: a rook attacked by a knight", "4k3/8/8/8/8/2n5/8/R2R2K1", nullptr, true},
        {"no queen: rooks safe", "4k3/8/8/8/8/8/8/R2R2K1", nullptr, false},
        {"queen present: rooks are not looked at", "4k3/8/8/8/8/2n5/8/Q2R2K1", nullptr, false},
        {"black in check from elsewhere: only the king may take", "4k3/8/8/8/8/2n5/8/Q2RR1K1", nullptr, false},
        {"nothing heavy", "4k3/8/8/8/8/8/8/K7", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kBlackToMove);
        // Copied before the call so that the bytewise comparison below catches any field the query
        // changes and fails to restore.
        const TChessboard before = *tp;
        EXPECT_EQ(tp->IsWhiteHeavyPieceEnPrise(c.excluded ? Sq(c.excluded) : kNoSquare), c.expected);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// The wrap rows put a black rook where unchecked index arithmetic would land: a2 is 8 and 8 + 7 is
// h2, h3 is 23 and 23 + 9 is a5.
TEST(MaterialPredicates, WhitePawnCapture) {
    struct Case {
        const char* label;
        const char* fen;
        const char* lastFrom;
        const char* lastTo;
        bool expected;
        bool marked = false; // the black pawn beside carries the set-up's blocked mark
    } cases[] = {
        {"en passant after the double step", "k7/8/8/3pP3/8/8/8/K7", "d7", "d5", true},
        {"a marked pawn made no double step", "k7/8/8/3pP3/8/8/8/K7", "d7", "d5", false, true},
        {"no en passant after a single step", "k7/8/8/3pP3/8/8/8/K7", "d6", "d5", false},
        {"en passant to the right", "k7/8/8/4Pp2/8/8/8/K7", "f7", "f5", true},
        {"to the right a marked pawn counts too", "k7/8/8/4Pp2/8/8/8/K7", "f7", "f5", true, true},
        {"plain capture", "k7/8/8/8/8/1n6/P7/K7", nullptr, nullptr, true},
        {"no wrap from the a-file to the h-file", "k7/8/8/8/8/8/P6r/K7", nullptr, nullptr, false},
        {"no wrap from the h-file to the a-file", "k7/8/8/r7/8/7P/8/K7", nullptr, nullptr, false},
        {"a white piece in front is no capture", "k7/8/8/8/8/1N6/P7/K7", nullptr, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, 1);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        // Written straight into the square because the FEN rows give only a plain pawn. A marked
        // row must therefore also fill lastTo.
        if (c.marked) tp->m_aSquares[Sq(c.lastTo)] = uint8_t(BP | MARK);
        EXPECT_EQ(tp->HasWhitePawnCapture(), c.expected);
    }
}

// No white pawns at all counts as true, while pawns on a2 and h3 give false because they stand on
// different rook files.
TEST(MaterialPredicates, WhitePawnsOnOneRookFile) {
    struct Case {
        const char* fen;
        bool expected;
    } cases[] = {
        {"k7/8/8/P7/8/8/P7/K7", true},  {"k7/8/8/8/8/7P/P7/K7", false}, {"k7/8/8/8/8/8/1P6/K7", false},
        {"k7/8/8/8/8/8/8/K7", true},    {"k7/7P/8/8/8/7P/8/K7", true},  {"k7/8/8/8/8/1P6/P7/K7", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 1);
        EXPECT_EQ(tp->AreWhitePawnsOnOneRookFile(), c.expected);
    }
}

TEST(MaterialPredicates, BlackPawnOnFile) {
    // The pawns stand on e7 and d2, the outermost ranks for a pawn, so a scan that skips either
    // one fails. Files count from 0, making e 4 and d 3.
    TestPosition tp("k7/4p3/8/8/8/8/3p4/K7", 1);
    EXPECT_TRUE(tp->HasBlackPawnOnFile(4));
    EXPECT_TRUE(tp->HasBlackPawnOnFile(3));
    EXPECT_FALSE(tp->HasBlackPawnOnFile(5));
    EXPECT_FALSE(tp->HasBlackPawnOnFile(0)); // the king is no pawn
    TestPosition none("k7/8/8/8/8/8/8/K7", 1);
    EXPECT_FALSE(none->HasBlackPawnOnFile(0));
}

} // namespace
