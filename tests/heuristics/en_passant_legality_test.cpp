// The en passant tests that look for a line opened by taking two pawns off
// one rank (or the diagonal behind the captured pawn).
#include <gtest/gtest.h>

#include <algorithm>

#include "support/test_position.h"

using namespace testing_support;

TEST(EnPassantLegality, WhiteCapture) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool illegal;
    };
    const Case cases[] = {
        // King, both pawns and a rook or queen on the 5th rank.
        {"4k3/8/8/KPp4r/8/8/8/8", "b5", "c6", true},
        {"4k3/8/8/KPp4q/8/8/8/8", "b5", "c6", true},
        {"4k3/8/8/r1pP3K/8/8/8/8", "d5", "c6", true},
        // A third piece anywhere between, or a piece that does not slide that way.
        {"4k3/8/8/KPp2N1r/8/8/8/8", "b5", "c6", false},
        {"4k3/8/8/KPp2n1r/8/8/8/8", "b5", "c6", false},
        {"4k3/8/8/K1Pp3r/8/8/8/8", "c5", "d6", true},
        {"4k3/8/8/KNPp3r/8/8/8/8", "c5", "d6", false},
        {"4k3/8/8/KPp4b/8/8/8/8", "b5", "c6", false},
        {"4k3/8/8/KPpn4/8/8/8/8", "b5", "c6", false},
        // A diagonal through the captured pawn.
        {"4k3/b7/8/2pP4/8/8/5K2/8", "d5", "c6", true},
        {"4k3/8/1q6/2pP4/8/8/5K2/8", "d5", "c6", true},
        {"4k3/8/1r6/2pP4/8/8/5K2/8", "d5", "c6", false},
        {"4k3/b7/8/2pP4/3N4/8/5K2/8", "d5", "c6", false},
        // The king on the captured pawn's file.
        {"2r1k3/8/8/2pP4/8/8/8/2K5", "d5", "c6", false},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen);
        uint8_t before[64];
        std::copy(tp->m_aSquares, tp->m_aSquares + 64, before);
        EXPECT_EQ(tp->IsWhiteEnPassantCaptureIllegal(Mv(c.from, c.to)), c.illegal) << c.fen;
        EXPECT_TRUE(std::equal(before, before + 64, tp->m_aSquares)) << c.fen;
    }
}

TEST(EnPassantLegality, BlackCapture) {
    struct Case {
        const char* fen;
        const char* from;
        const char* to;
        bool illegal;
    };
    const Case cases[] = {
        {"8/8/8/8/kpP4R/8/8/4K3", "b4", "c3", true},
        {"8/8/8/8/kpP4Q/8/8/4K3", "b4", "c3", true},
        {"8/8/8/8/R1Pp3k/8/8/4K3", "d4", "c3", true},
        {"8/8/8/8/kpP2n1R/8/8/4K3", "b4", "c3", false},
        {"8/8/8/8/kpP4N/8/8/4K3", "b4", "c3", false},
        {"8/5k2/8/8/2Pp4/8/B7/4K3", "d4", "c3", true},
        {"8/5k2/8/8/2Pp4/8/R7/4K3", "d4", "c3", false},
        {"8/5k2/4p3/8/2Pp4/8/B7/4K3", "d4", "c3", false},
        {"2k5/8/8/8/2Pp4/8/8/2R1K3", "d4", "c3", false},
    };
    for (const Case& c : cases) {
        TestPosition tp(c.fen, 2);
        uint8_t before[64];
        std::copy(tp->m_aSquares, tp->m_aSquares + 64, before);
        EXPECT_EQ(tp->IsBlackEnPassantCaptureIllegal(Mv(c.from, c.to)), c.illegal) << c.fen;
        EXPECT_TRUE(std::equal(before, before + 64, tp->m_aSquares)) << c.fen;
    }
}
