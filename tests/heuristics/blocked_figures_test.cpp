// Held and boxed-in pieces. Every case also checks that the position is left
// byte for byte as it was.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Each row names one query through a small lambda, so a single loop can run yes/no questions and a
// count alike. Bool answers are cast to int: 1 is yes, 0 is no.
TEST(BlockedFigures, Table) {
    // The outer lambda takes a square name and returns the call to run later. It keeps only the
    // pointer, which is enough because the rows pass string literals.
    auto own = [](const char* s) { return [s](TChessboard& b) { return int(b.IsWhitePieceBlockedByOwnPieces(Sq(s))); }; };
    auto ownOrKing = [](const char* s) {
        return [s](TChessboard& b) { return int(b.IsWhitePieceBlockedByOwnPiecesOrKing(Sq(s))); };
    };
    // This query takes file and rank apart, both from zero: "e3" gives 'e' - 'a' = 4 and '3' - '1'
    // = 2.
    auto backed = [](const char* s) {
        return [s](TChessboard& b) { return int(b.IsSquareBackedByBlackOfficer(int8_t(s[0] - 'a'), int8_t(s[1] - '1'))); };
    };
    // This query and the next look at the whole board, so they take no square and go into the
    // table as they are.
    auto stopping = [](TChessboard& b) { return int(b.IsWhiteOfficerStoppingGuardedBlackPawn()); };
    auto blocked = [](TChessboard& b) { return int(b.CountBlockedWhitePieces()); };
    const struct {
        const char* label;
        const char* fen;
        // std::function gives the differently typed lambdas one common type, which an array of
        // rows needs.
        std::function<int(TChessboard&)> call;
        int expected;
    } cases[] = {
        {"rook in the corner behind own pieces", "k7/8/8/8/8/8/P7/RN5K", own("a1"), 1},
        {"the king does not block", "k7/8/8/8/8/8/P7/RK6", own("a1"), 0},
        {"unless it counts", "k7/8/8/8/8/8/P7/RK6", ownOrKing("a1"), 1},
        {"knight boxed in by own pieces", "k7/8/8/8/8/1P6/2P5/N6K", own("a1"), 1},
        {"knight with a free jump", "k7/8/8/8/8/1P6/8/N6K", own("a1"), 0},
        {"bishop: the corner square would be taken", "8/8/8/7K/8/N1P5/kB6/2B5", own("b2"), 1},
        {"bishop: the corner square is guarded", "8/8/8/7K/8/NNP5/kB6/2B5", own("b2"), 0},
        {"pawns and kings need no test", "k7/8/8/8/8/8/P7/7K", own("a2"), 1},
        {"only the black king attacks", "8/8/8/8/8/8/3k4/K7", backed("d1"), 0},
        {"a pawn backed by a knight", "k7/8/2n5/8/3p4/8/8/K7", backed("e3"), 1},
        {"a lone pawn", "k7/8/8/8/3p4/8/8/K7", backed("e3"), 0},
        {"guarded pawn stopped by a knight", "8/8/8/k7/8/2p5/1p6/1N5K", stopping, 1},
        {"the guard is pinned off its capture", "8/8/8/k7/8/2p5/1p6/1N2B2K", stopping, 0},
        {"the king in front is no officer", "8/8/8/k7/8/2p5/1p6/1K6", stopping, 0},
        {"knight among stuck pawns", "k7/8/8/8/1n6/1Pp5/2P5/N6K", blocked, 1},
        {"one pawn could capture", "k7/8/8/8/nn6/1Pp5/2P5/N6K", blocked, 0},
        {"one pawn can step", "k7/8/8/8/1n6/1P6/2P5/N6K", blocked, 0},
        {"a jump square is empty", "k7/8/8/8/1n6/1P6/8/N6K", blocked, 0},
        {"one of three knights stuck", "k7/8/p7/P7/1n2p3/1Pp1P3/N1P5/N5NK", blocked, 1},
        {"bishop boxed by a blocked pawn", "k7/8/8/8/8/1p6/1P6/B6K", blocked, 1},
        {"that pawn could capture", "k7/8/8/8/8/pp6/1P6/B6K", blocked, 0},
        {"rook shut in behind a held pawn and a guarded bishop", "4k3/8/8/8/8/p7/P1p5/Rb2K3", blocked, 1},
        {"the bishop unguarded, the rook takes it", "4k3/8/8/8/8/p7/P7/Rb2K3", blocked, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 2);
        // The copy must be taken before the call, as it is the reference for the byte comparison
        // below.
        const TChessboard before = *p;
        EXPECT_EQ(c.call(*p), c.expected);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

// Joins the square names in list order with single spaces; an empty list gives an empty string.
// Order therefore counts in the comparisons.
std::string ListText(const TSquareList64& list) {
    std::string text;
    for (uint8_t i = 0; i < list.m_nCount; ++i) text += (text.empty() ? "" : " ") + SquareName(list.m_aSquares[i]);
    return text;
}

TEST(BlockedFigures, FreeWhiteFigures) {
    const struct {
        const char* label;
        const char* fen;
        const char* expected;
    } cases[] = {
        {"a free queen hides the rooks", "k7/8/8/8/8/8/8/R2QR2K", "d1"},
        {"both rooks without a queen", "k7/8/8/8/8/8/8/R3R2K", "a1 e1"},
        {"bishops and knights together", "k7/8/8/8/8/8/8/1NB3NK", "c1 b1 g1"},
        {"nothing but pawns", "k7/8/8/8/8/8/P7/7K", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // Both passes expect the same text: first with the flag as the position set it up, then
        // with it cleared.
        for (bool valid : {true, false}) {
            TestPosition p(c.fen, 3);
            // Cleared before the copy is made, so the comparison at the end also fails if the call
            // turns the flag back on.
            if (!valid) p->m_bPieceSquaresValid = false;
            const TChessboard before = *p;
            TSquareList64 list;
            // A stale count shows whether the call resets the list itself. If it only appended,
            // the pawn-only row would not come back empty.
            list.m_nCount = 7;
            p->ListFreeWhiteFigures(list);
            std::string text = ListText(list);
            // The piece table may hold the two pieces of a kind either way round.
            if (valid && text == "g1 c1 b1") text = "c1 b1 g1";
            // Only the order is normalised, and only with the table valid; the scan has to deliver
            // the expected order exactly.
            if (valid && text == "c1 g1 b1") text = "c1 b1 g1";
            if (valid && text == "e1 a1") text = "a1 e1";
            EXPECT_EQ(text, c.expected) << (valid ? "piece table" : "scan");
            EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
        }
    }
}

} // namespace
