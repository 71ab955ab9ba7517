// Reach of a black piece in one move, and White's take on a promotion square.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

void ExpectUnchanged(const TChessboard& before, const TChessboard& after) {
    EXPECT_EQ(0, std::memcmp(static_cast<const void*>(&before), static_cast<const void*>(&after), sizeof(TChessboard)));
}

TEST(BlackReachTests, PieceAttacksSquareAfterMove) {
    const struct {
        const char* fen;
        const char* from;
        const char* target;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/N7/7K/8/r7", "a1", "a8", true},   // the rook takes on a4 and sees a8
        {"7k/8/8/8/n7/7K/8/r7", "a1", "a8", false},  // its own knight blocks the file
        {"4k2r/8/8/8/8/8/8/K7", "e8", "f3", true},   // castling puts the rook on f8
        {"4k2r/8/8/8/8/8/8/K4R2", "e8", "f3", false}, // f8 is attacked: no castling
        {"7k/8/8/8/8/8/2p5/K7", "c2", "h6", true},    // promotes on c1, the new piece sees h6
        {"7k/8/8/8/8/8/2p5/K7", "c2", "h7", false},
        {"4k3/3b4/8/1B6/8/8/8/K7", "d7", "a4", true},  // pinned: Bxb5 stays on the pin line
        {"4k3/3b4/8/1B6/8/8/8/K7", "d7", "h3", false}, // e6 would leave it
        {"4k3/3b4/8/8/8/8/8/K7", "d7", "h3", true},
        {"k7/8/8/8/8/8/8/K7", "a8", "c6", true},        // the king steps to b7
        {"k7/8/8/8/8/8/6B1/K7", "a8", "c6", false},     // b7, the only way, is held
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        EXPECT_EQ(tp->CanBlackPieceAttackSquareAfterMove(Sq(c.from), Sq(c.target)), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

// A pawn marked as blocked takes but does not advance: the routes that
// begin with a push are closed to it.
TEST(BlackReachTests, AMarkedPawnReachesOnlyByTaking) {
    const struct {
        const char* fen;
        const char* from;
        const char* target;
        bool plain, marked;
    } cases[] = {
        {"4k3/4p3/8/8/8/8/8/K7", "e7", "d5", true, false},   // e6 first
        {"4k3/8/8/8/8/8/2p5/K7", "c2", "h6", true, false},   // promotes on c1 first
        {"4k3/4p3/3N4/8/8/8/8/K7", "e7", "c5", true, true},  // takes on d6
    };
    for (const auto& c : cases) {
        for (bool marked : {false, true}) {
            TestPosition tp(c.fen, 8);
            if (marked) tp->m_aSquares[Sq(c.from)] = BP | 0x20;
            EXPECT_EQ(tp->CanBlackPieceAttackSquareAfterMove(Sq(c.from), Sq(c.target)), marked ? c.marked : c.plain)
                << c.fen << (marked ? " marked" : "");
        }
    }
}

TEST(BlackReachTests, AnyPieceReachesSquare) {
    const struct {
        const char* fen;
        const char* target;
        bool expected;
    } cases[] = {
        {"7k/8/8/8/N7/7K/8/r7", "a8", true},
        {"7k/8/8/8/8/7K/8/8", "a8", false}, // the king alone is too far
        {"k7/8/8/8/8/8/8/K7", "c7", true},   // a king two steps away
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const TChessboard before = *tp;
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(tp->CanBlackReachSquareLegally(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

TEST(BlackReachTests, PieceHasFreeNeighbourSquare) {
    const struct {
        const char* fen;
        const char* square;
        bool doubleStep; // the last move was e2-e4
        bool expected;
    } cases[] = {
        {"4k3/4r3/8/8/8/8/8/K3R3", "e7", false, true},    // pinned, but pins are not asked
        {"4k3/3prp2/4p3/8/8/8/8/K7", "e7", false, false}, // boxed in by its own men
        {"4k3/8/8/8/3pP3/3n4/8/K7", "d4", true, true},    // only en passant
        {"4k3/8/8/8/3pP3/3n4/8/K7", "d4", false, false},
        {"4k3/8/8/8/3pP3/3n4/8/K7", "e4", false, false},  // a white piece
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        if (c.doubleStep) tp.SetLastMove("e2", "e4");
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(tp->CanBlackPieceMove(int8_t(FileOf(s)), int8_t(RankOf(s))), c.expected);
    }
}

// A pawn the set-up marked as blocked (0xA2) is a pawn by kind: it may take,
// but it may not advance.
TEST(BlackReachTests, MarkedPawnIsAPawn) {
    const struct {
        const char* fen;
        const char* pawn;
        bool canMove;
    } cases[] = {
        {"4k3/8/8/3p4/4N3/8/8/K7", "d5", true},  // dxe4
        {"4k3/8/8/3p4/8/8/8/K7", "d5", false},   // only the push, which the mark forbids
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        const uint8_t s = Sq(c.pawn);
        tp->m_aSquares[s] = uint8_t(BP | MARK);
        EXPECT_EQ(tp->CanBlackPieceMove(int8_t(FileOf(s)), int8_t(RankOf(s))), c.canMove);
    }
    // Pinned on the king's diagonal by the bishop next to it, the marked pawn
    // still takes the pinner and from c6 attacks b5; pinned on the king's
    // file its only way off d7 would be the push.
    const struct {
        const char* fen;
        const char* target;
        bool expected;
    } reach[] = {
        {"4k3/3p4/2B5/8/8/8/8/K7", "b5", true},
        {"4k3/4p3/8/8/8/8/8/K3R3", "d5", false},
    };
    for (const auto& c : reach) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 8);
        for (uint8_t s = 0; s < 64; ++s)
            if (tp->m_aSquares[s] == BP) tp->m_aSquares[s] = uint8_t(BP | MARK);
        const uint8_t t = Sq(c.target);
        EXPECT_EQ(tp->CanBlackReachSquareLegally(int8_t(FileOf(t)), int8_t(RankOf(t))), c.expected);
    }
}

TEST(PromotionStops, WhiteTakesOnPromotionSquare) {
    const struct {
        const char* fen;
        const char* pawn;
        bool expected;
    } cases[] = {
        {"k7/8/8/8/8/8/3p4/4K3", "d2", true},   // the king steps onto d1
        {"k7/8/8/8/8/8/3p4/6K1", "d2", false},  // too far
        {"k7/8/8/8/8/8/3p4/R5K1", "d2", true},  // the rook on the 1st rank
        {"k7/8/8/8/8/3r4/3p4/4K3", "d2", false}, // the rook behind guards d1
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fen);
        TestPosition tp(c.fen, 9);
        const TChessboard before = *tp;
        const uint8_t p = Sq(c.pawn);
        EXPECT_EQ(tp->CanWhiteTakeOnFirstRankSquare(int8_t(FileOf(p)), p), c.expected);
        ExpectUnchanged(before, *tp);
    }
}

} // namespace
