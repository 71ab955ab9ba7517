// The first white piece Black can win at once.
#include <gtest/gtest.h>

#include <cstring>

#include "support/test_position.h"

using namespace testing_support;

namespace {

TEST(HeavyPieceEnPrise, Table) {
    const struct {
        const char* label;
        const char* fen;
        const char* lost; // "" for none
    } cases[] = {
        {"a queen attacked by a knight is lost though defended", "k7/8/8/3n4/8/2Q5/1K6/8", "c3"},
        {"rook defended by the king only, attacked by rook and queen", "3r3k/8/8/8/q2R4/4K3/8/8", "d4"},
        {"rook defended by the king, attacked by the rook alone", "3r3k/8/8/8/3R4/4K3/8/8", ""},
        {"undefended rook", "3r3k/8/8/8/3R4/8/8/K7", "d4"},
        {"the black king takes an undefended knight", "8/8/8/8/8/3k4/3N4/K7", "d2"},
        {"the white king guards the knight", "8/8/8/8/8/3k4/3N4/2K5", ""},
        {"queens come first", "k7/8/8/3n4/8/2Q5/1K2R3/3r4", "c3"},
        {"a pawn takes a bishop", "k7/8/8/8/2p5/3B4/8/K7", "d3"},
        {"a knight attacked by a knight, defended", "k7/8/8/8/2n5/8/3N4/K2R4", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        TestPosition p(c.fen, 3);
        const TChessboard before = *p;
        const uint8_t lost = p->FindWhiteHeavyPieceEnPrise();
        EXPECT_EQ(lost == kNoSquare ? std::string() : SquareName(lost), c.lost);
        EXPECT_EQ(std::memcmp(&before, &*p, sizeof(TChessboard)), 0);
    }
}

} // namespace
