// Counters and lists around the black king and the white king's flights:
// the boxes, zones and rings at the board's edges, the white king heading the
// guard lists, and lifted against in-place king tests.
#include <gtest/gtest.h>

#include <functional>

#include "support/test_position.h"

using namespace testing_support;

namespace {

// Each row pairs a position with one counter and its known answer. The label goes into the failure
// trace, so it states the rule that the row pins down.
struct CountCase {
    const char* label;
    const char* fen;
    // The counter gets a writable board, and its result is converted to int, so a count held in a
    // small integer type compares and prints as a number.
    std::function<int(TChessboard&)> call;
    int expected;
};

void RunCases(const std::vector<CountCase>& cases) {
    for (const CountCase& c : cases) {
        SCOPED_TRACE(c.label);
        // Every row builds its own position, so no row can affect the next. The even ply number
        // puts Black on the move.
        TestPosition tp(c.fen, 2);
        const TChessboard before = *tp;
        EXPECT_EQ(c.call(*tp), c.expected);
        // Raw bytes are compared, so a counter that lifts the king must restore every field it
        // touched, not just the square.
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

// The outer ring of a king on e8 is c8, c7, c6, d6, e6, f6, g6, g7 and g8, nine squares. A rook on
// a8 always takes c8 away, leaving 8; with the king lifted its line runs on to g8, leaving 7. In
// the e8 pawn row c7, g7, d6 and f6 count, while b6 fails by file and c5 by rank.
TEST(KingZoneCounters, BoxesZonesAndRingsAtTheEdges) {
    RunCases({
        {"a8: box of half-width 1 has four squares", "kn6/pp6/8/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackPiecesNextToBlackKing(); }, 3},
        {"a8: a piece on c8 is outside the small box", "k1n5/8/8/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackPiecesNextToBlackKing(); }, 0},
        {"a8: the same piece is inside the box of half-width 2", "k1n5/8/8/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackPiecesNearBlackKing(); }, 1},
        {"pawns are not officers", "k1n5/p7/8/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackOfficersNearBlackKing(); }, 1},
        {"a8: the outer ring has five squares", "k7/8/8/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackKingOuterRingFreeSquaresInPlace(); }, 5},
        {"a8: the ring of three is the guard walk's whole area", "k7/8/2N5/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountWhiteOfficerAttackersOfBlackKingZone(); }, 1},
        {"h1: only f2, g2, h2 form the pawn zone", "7K/8/8/8/8/4P2P/4PPPP/7k",
         [](TChessboard& b) { return b.CountWhitePawnsInBlackKingZone(); }, 3},
        {"h1: the wide zone adds e2, still not the third rank", "7K/8/8/8/8/4P2P/4PPPP/7k",
         [](TChessboard& b) { return b.CountWhitePawnsInWideBlackKingZone(); }, 4},
        {"e8: ranks 6 and 7 of files c to g", "4k3/2P3P1/1P1P1P2/2P5/8/8/8/K7",
         [](TChessboard& b) { return b.CountWhitePawnsInBlackKingZone(); }, 4},
        {"white king counts as an officer near the black king", "8/8/8/4k3/8/4K3/8/8",
         [](TChessboard& b) { return b.CountWhiteOfficersNearBlackKing(); }, 1},
        {"white pawns are not officers of the big boxes", "8/8/8/4k3/8/4P3/1B6/K7",
         [](TChessboard& b) { return b.CountWhitePiecesNearBlackKing(); }, 1},
        {"the region of half-width 4 reaches a1", "8/8/8/4k3/8/4P3/1B6/K7",
         [](TChessboard& b) { return b.CountWhitePiecesInBlackKingRegion(); }, 2},
        {"rook on a8: in place the king shields g8", "R3k3/8/8/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackKingOuterRingFreeSquaresInPlace(); }, 8},
        {"rook on a8: lifted, g8 is attacked", "R3k3/8/8/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackKingOuterRingFreeSquares(); }, 7},
        {"a black piece in the outer ring never counts", "4k3/8/2n5/8/8/8/8/7K",
         [](TChessboard& b) { return b.CountBlackKingOuterRingFreeSquaresInPlace(); }, 8},
        {"officer count with no square given", "4k3/3n4/8/8/3N4/8/8/K7",
         [](TChessboard& b) { return b.CountBlackOfficersNearBlackKingEx(255); }, 1},
        {"officer count leaves out the attacked knight", "4k3/3n4/8/4N3/8/8/8/K7",
         [](TChessboard& b) { return b.CountBlackOfficersNearBlackKingEx(Sq("d7")); }, 0},
        {"officer count keeps an unattacked given knight", "4k3/3n4/8/8/8/8/8/K7",
         [](TChessboard& b) { return b.CountBlackOfficersNearBlackKingEx(Sq("d7")); }, 1},
        {"white officers next to the king", "4k3/3Q4/8/8/8/8/8/K7",
         [](TChessboard& b) { return b.CountWhiteOfficersNextToBlackKing(); }, 1},
    });
}

TEST(KingZoneCounters, WhiteKingHeadsTheGuardListsWhenNear) {
    const struct {
        const char* fen;
        // True when the white king stands two squares from the black king (e6 against e8), false
        // at three (e5), where it touches no square of the ring.
        bool kingFirst;
    } cases[] = {{"4k3/8/4K3/8/8/8/8/R7", true}, {"4k3/8/8/4K3/8/8/8/R7", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 2);
        // The rook on a1 reaches no square next to the king; the king is listed only by the rule.
        TSquareList list;
        // The h1 entry is a leftover on purpose: the count and first slot checked below hold only
        // if the call starts the list afresh.
        list.Clear().Insert(Sq("h1"));
        const uint8_t n = tp->ListWhiteGuardsOfBlackKingZone(&list);
        EXPECT_EQ(n, c.kingFirst ? 1 : 0);
        EXPECT_EQ(list.m_nCount, n);
        if (c.kingFirst) {
            EXPECT_EQ(list.m_aSquares[0], tp->WhiteKingSquare());
        }
        EXPECT_EQ(tp->CountWhiteOfficerGuardsOfBlackKingZone(), c.kingFirst ? 1 : 0);
        // The attacker counter leaves the white king out even when the guard counter includes it.
        EXPECT_EQ(tp->CountWhiteOfficerAttackersOfBlackKingZone(), 0);
        // A null list is allowed and gives the same count, so callers can ask for the number
        // alone.
        EXPECT_EQ(tp->ListWhiteGuardsOfBlackKingZone(nullptr), n);
    }
}

TEST(KingZoneCounters, RingListsListEachPieceOnceAndAppend) {
    // Rook d1 reaches d7 and d8, bishop h5 reaches e8 and f7, pawn e6 reaches d7 and f7.
    TestPosition tp("4k3/8/4P3/7B/8/8/8/K2R4", 2);
    TSquareList list;
    list.Clear().Insert(Sq("a1"));
    // The result is the length of the whole list, not the number added: a1 was there before, then
    // d1 and h5 make 3. Each piece appears once although it reaches two ring squares.
    EXPECT_EQ(tp->ListWhiteOfficerAttackersOfBlackKingZone(&list), 3);
    EXPECT_EQ(list.m_aSquares[0], Sq("a1"));
    EXPECT_EQ(list.m_aSquares[1], Sq("d1")); // file d is visited first
    EXPECT_EQ(list.m_aSquares[2], Sq("h5"));
    // Appending again adds nothing new.
    EXPECT_EQ(tp->ListWhiteOfficerAttackersOfBlackKingZone(&list), 3);
    TSquareList guards;
    EXPECT_EQ(tp->ListWhiteGuardsOfBlackKingZone(&guards.Clear()), 3); // the pawn kept
    EXPECT_TRUE(guards.Contains(Sq("e6")));
    // This counter uses no list, so the a1 entry plays no part, and the pawn on e6 is not an
    // officer: rook and bishop give 2.
    EXPECT_EQ(tp->CountWhiteOfficerAttackersOfBlackKingZone(), 2);
}

TEST(KingZoneCounters, BlackRingDefenders) {
    // Knight b6 and pawn c6 guard d5, rook a7 guards d7; the bishop on f6,
    // pinned by the rook on h6, is left out.
    TestPosition tp("8/r7/1np1kb1R/8/8/8/8/K7", 2);
    TSquareList list;
    list.Clear();
    // The black king touches every ring square itself, yet is not among the three.
    EXPECT_EQ(tp->ListBlackDefendersOfKingZone(list), 3);
    EXPECT_TRUE(list.Contains(Sq("c6")));
    EXPECT_FALSE(list.Contains(Sq("f6")));
    // Emptied between the calls so that the c6 pawn from the first list cannot decide the checks
    // on the second.
    list.Clear();
    EXPECT_EQ(tp->ListBlackOfficersReachingKingZone(list), 2);
    EXPECT_FALSE(list.Contains(Sq("c6")));
}

TEST(KingFlightTests, InPlaceAndLiftedWhiteKing) {
    const struct {
        const char* label;
        const char* fen;
        // This count is taken with the king in place: in the f1 row it is 1 although no real
        // flight exists, so a nonzero count does not prove that the king can move.
        int count;
        // The first flag is the in-place test, the second the lifted one. They differ when a line
        // piece attacks through the king, as the a1 rook does towards f1.
        bool freeNeighbour, flight;
    } cases[] = {
        {"corner with three free squares", "7k/8/8/8/8/8/8/K7", 3, true, true},
        {"king shields f1 from the rook only in place", "7k/8/8/8/8/8/3PPP2/r3K3", 1, true, false},
        {"no square at all", "7k/8/8/8/8/8/PP6/KB6", 0, false, false},
        {"an undefended black piece is a flight", "7k/8/8/8/8/8/PP6/Kn6", 1, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // One ply is odd, so White is to move here, unlike in the tests above.
        TestPosition tp(c.fen, 1);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CountWhiteKingFlightSquares(), c.count);
        EXPECT_EQ(tp->HasWhiteKingFreeNeighbour(), c.freeNeighbour);
        EXPECT_EQ(tp->HasWhiteKingFlightSquare(), c.flight);
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard)));
    }
}

} // namespace
