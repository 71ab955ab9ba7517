// Move-path counts by copy-make with the engine's own generators and
// make-moves, against the standard figures of these positions.
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "support/perft.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct PerftCase {
    const char* name;
    const char* fen;
    bool whiteToMove;
    std::vector<uint64_t> counts; // depth 1, 2, ...
};

const PerftCase kCases[] = {
    {"Start", "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR", true, {20, 400, 8902, 197281}},
    {"Kiwipete", "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R", true, {48, 2039, 97862}},
    {"RookEndgame", "8/2p5/3p4/KP5r/1R3p1k/8/4P1P1/8", true, {14, 191, 2812, 43238}},
    {"Promotions", "r3k2r/Pppp1ppp/1b3nbN/nP6/BBP1P3/q4N2/Pp1P2PP/R2Q1RK1", true, {6, 264, 9467}},
    {"Checks", "rnbq1k1r/pp1Pbppp/2p5/8/2B5/8/PPP1NnPP/RNBQK2R", true, {44, 1486, 62379}},
    {"Symmetric", "r4rk1/1pp1qppp/p1np1n2/2b1p1B1/2B1P1b1/P1NP1N2/1PP1QPPP/R4RK1", true, {46, 2079, 89890}},
};

// Keeps the registered test names readable.
void PrintTo(const PerftCase& c, std::ostream* os) { *os << c.name; }

} // namespace

class PerftTest : public ::testing::TestWithParam<PerftCase> {};

TEST_P(PerftTest, MatchesStandardCounts) {
    const PerftCase& c = GetParam();
    // Plies left only need the right parity and enough room for the depth.
    TestPosition position(c.fen, c.whiteToMove ? 101 : 100);
    for (size_t depth = 1; depth <= c.counts.size(); ++depth)
        EXPECT_EQ(Perft(*position, int(depth)), c.counts[depth - 1]) << c.name << " depth " << depth;
}

INSTANTIATE_TEST_SUITE_P(StandardPositions, PerftTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<PerftCase>& info) { return info.param.name; });
