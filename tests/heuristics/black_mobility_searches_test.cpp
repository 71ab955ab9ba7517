// Black's mobility after a white pass: counts, caps and the check branch.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

bool SameBytes(const TChessboard& a, const TChessboard& b) {
    return std::memcmp(static_cast<const void*>(&a), static_cast<const void*>(&b), sizeof(TChessboard)) == 0;
}

TEST(BlackMobilitySearches, PawnPushesAndEnPassant) {
    const struct {
        const char* fen;
        const char* lastFrom; // a white double step, or null
        const char* lastTo;
        int withPushes, withoutPushes;
    } cases[] = {
        // The d4 pawn can only push: mobile with the flag 1 only.
        {"7k/8/8/8/3p4/8/8/K7", nullptr, nullptr, 2, 1},
        // d3 blocked, e2-e4 just played: en passant keeps it mobile in both.
        {"7k/8/8/8/3pP3/3N4/8/K7", "e2", "e4", 2, 2},
        // The same without the double step: the pawn is stuck.
        {"7k/8/8/8/3pP3/3N4/8/K7", nullptr, nullptr, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        for (int plies : {2, 3}) {
            TestPosition tp(c.fen, plies);
            if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
            if (plies == 3 && c.lastFrom) continue; // en passant is Black's right only now
            const TChessboard before = *tp;
            EXPECT_EQ(tp->CountMobileBlackPieces(true), c.withPushes) << plies;
            EXPECT_EQ(tp->CountMobileBlackPieces(false), c.withoutPushes) << plies;
            EXPECT_EQ(tp->CountMobileBlackPiecesWithoutPawnPushes(), c.withoutPushes) << plies;
            TSquareList list;
            EXPECT_EQ(tp->ListMobileBlackPieces(0, &list), c.withPushes);
            EXPECT_EQ(list.m_nCount, c.withPushes);
            EXPECT_EQ(tp->ListMobileBlackPiecesWithoutPawnPushes(0, &list), c.withoutPushes);
            EXPECT_TRUE(SameBytes(before, *tp));
        }
    }
}

TEST(BlackMobilitySearches, CapsAndOfficers) {
    // Three mobile black officers, a mobile king and a pawn.
    TestPosition tp("r3k3/4p3/8/8/8/8/1n6/K5b1", 3);
    const TChessboard before = *tp;
    EXPECT_EQ(tp->CountMobileBlackOfficers(), 2);
    EXPECT_EQ(tp->HasMobileBlackOfficer(), 1);
    EXPECT_EQ(tp->CountBlackOfficersAvoidingMateInOne(), 3);
    EXPECT_EQ(tp->HasBlackOfficerAvoidingMateInOne(), 1);
    EXPECT_EQ(tp->CountBlackPiecesAvoidingMateInOne(), 2);
    EXPECT_EQ(tp->CountMobileBlackPieces(true), 5);
    EXPECT_TRUE(tp->HasMobileBlackPiece());
    EXPECT_EQ(tp->CountBlackPiecesWithSafeMove(), 2);
    EXPECT_TRUE(SameBytes(before, *tp));
}

TEST(BlackMobilitySearches, PassOutOfCheckCountsTheChecker) {
    // The d3 knight checks e1 and is pinned by the d1 rook: after White's
    // pass it counts at once, without moves of its own.
    TestPosition checked("3k4/8/8/8/8/3n4/8/3RK3", 3);
    const TChessboard before = *checked;
    EXPECT_EQ(checked->CountMobileBlackOfficers(), 1);
    EXPECT_EQ(checked->HasBlackOfficerAvoidingMateInOne(), 1);
    EXPECT_TRUE(SameBytes(before, *checked));
    // With the king on f1 there is no check and the pinned knight is stuck.
    TestPosition quiet("3k4/8/8/8/8/3n4/8/3R1K2", 3);
    EXPECT_EQ(quiet->CountMobileBlackOfficers(), 0);
    EXPECT_EQ(quiet->HasBlackOfficerAvoidingMateInOne(), 0);
}

TEST(BlackMobilitySearches, MateTests) {
    // After White's pass Black's only move Kh7 allows Qh5#.
    TestPosition tp("7k/5K2/8/6Q1/8/8/8/8", 3);
    const TChessboard before = *tp;
    EXPECT_FALSE(tp->HasBlackMoveAvoidingMateInOne());
    EXPECT_FALSE(tp->HasBlackMoveAvoidingQuickMate());
    EXPECT_EQ(tp->CountBlackPiecesAvoidingMateInOne(), 0);
    EXPECT_TRUE(SameBytes(before, *tp));
    // A black rook that can come between: a move escapes.
    TestPosition rook("7k/5K2/8/6Q1/8/8/8/r7", 3);
    EXPECT_TRUE(rook->HasBlackMoveAvoidingMateInOne());
}

} // namespace
