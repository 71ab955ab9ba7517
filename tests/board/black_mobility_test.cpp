// Black's checking counter-moves and White's lasting captures: named
// positions, each asked once with the position checked unchanged afterwards.
#include <gtest/gtest.h>

#include <cstring>

#include "board/chessboard.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

constexpr int kWhiteToMove = 3;
constexpr int kBlackToMove = 2;

struct Case {
    const char* label;
    const char* fen;
    bool expected;
    const char* square = nullptr;   // the square White takes on
    const char* lastFrom = nullptr; // the last move, when it matters
    const char* lastTo = nullptr;
};

TEST(BlackMobility, BlackCanStrikeBackWithCheck) {
    const Case cases[] = {
        {"stalemate", "k7/8/1Q6/8/8/8/8/7K", false},
        {"checkmate", "k7/1Q6/1K6/8/8/8/8/8", false},
        {"free king moves that never check", "k7/p7/8/8/8/8/8/7K", false},
        {"rook check along the first rank", "k7/8/8/8/8/8/r7/7K", true},
        {"pawn push next to the king", "k7/8/3p4/8/4K3/8/8/8", true},
        {"double step next to the king", "k7/3p4/8/8/4K3/8/8/8", true},
        {"in check: taking the checker gives check", "R6k/2K5/1n6/8/8/8/8/8", true},
        {"in check: only quiet king moves", "R6k/2K5/8/8/8/8/8/8", false},
        {"short castling checks along the back rank", "2K1k2r/3ppp2/8/8/8/8/8/8", true},
        {"castling through an attacked square", "2K1k2r/3ppp2/7N/8/8/8/8/8", false},
        {"en passant lands next to the king", "k7/8/8/8/2pP4/8/4K3/8", true, nullptr, "d2", "d4"},
        {"en passant would bare the own king", "8/8/8/8/k1pP3R/8/4K3/8", false, nullptr, "d2", "d4"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kBlackToMove);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        const TChessboard before = *tp;
        EXPECT_EQ(c.expected, tp->CanBlackMove());
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << "position changed";
    }
}

TEST(BlackMobility, WhiteWinsThePieceOnSquare) {
    const Case cases[] = {
        {"guarded only by its king, two white attackers", "8/8/4k3/R3n3/8/8/8/4R2K", true, "e5"},
        {"guarded only by its king, one attacker", "8/8/4k3/4n3/8/8/8/4R2K", false, "e5"},
        {"one attacker with a rook behind it", "8/8/4k3/4n3/8/8/4R3/4R2K", true, "e5"},
        {"guarded by a pawn", "k7/8/3p4/4n3/8/8/8/4R2K", false, "e5"},
        {"guarded by a pawn, the capture discovers check", "7k/5p2/4r3/8/3N4/8/8/B6K", true, "e6"},
        {"guarded by a pawn, nothing behind the knight", "7k/5p2/4r3/8/3N4/8/8/7K", false, "e6"},
        {"in check from elsewhere", "4r2k/8/8/8/n7/8/8/R3K3", false, "a4"},
        {"not in check: the loose knight falls", "7k/8/8/8/n7/8/8/R3K3", true, "a4"},
        {"the checker itself is taken", "7k/8/8/8/R3r3/8/8/4K3", true, "e4"},
        {"the king takes a loose piece", "7k/8/8/8/8/8/4n3/4K3", true, "e2"},
        {"the king may not take a guarded piece", "7k/8/8/7b/8/8/4n3/4K3", false, "e2"},
        {"a pinned rook may not take", "k3r3/8/8/8/8/8/n3R3/4K3", false, "a2"},
        {"en passant wins the pawn", "k7/8/8/3pP3/8/8/8/7K", true, "d5", "d7", "d5"},
        {"en passant, the landing square guarded", "k7/2p5/8/3pP3/8/8/8/7K", false, "d5", "d7", "d5"},
        {"no double step, no en passant", "k7/8/8/3pP3/8/8/8/7K", false, "d5"},
        {"en passant, the king takes back", "8/4k3/8/3pP3/8/8/8/7K", false, "d5", "d7", "d5"},
        {"en passant, the landing square still covered", "8/4k3/8/3pP3/2N5/8/8/7K", true, "d5", "d7", "d5"},
        {"en passant would bare the own king", "k7/8/8/K2pP2r/8/8/8/8", false, "d5", "d7", "d5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition tp(c.fen, kWhiteToMove);
        if (c.lastFrom) tp.SetLastMove(c.lastFrom, c.lastTo);
        const TChessboard before = *tp;
        const uint8_t s = Sq(c.square);
        EXPECT_EQ(c.expected, tp->CanWhiteReachSquareLegally(int8_t(FileOf(s)), int8_t(RankOf(s))));
        EXPECT_EQ(0, std::memcmp(&before, &*tp, sizeof(TChessboard))) << "position changed";
    }
}

} // namespace
