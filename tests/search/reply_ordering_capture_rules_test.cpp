// Capture rules of the full reply ordering, a heuristic rule for pieces that
// hit White's officers, and the checking capture that frees Black's
// promotion. Each row compares a reply's score with its score in a twin
// (another placement, depth, search flag or heuristic set) that lacks the
// one condition the rule decides on, so the difference is the rule's share.
#include <gtest/gtest.h>

#include <ostream>

#include "heuristics/special_heuristics.h"
#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::Order;
using reply_fixture::ScoreOf;

namespace {

using reply_fixture::ScoreIn;
using reply_fixture::TSetting;
using TCase = reply_fixture::TRuleCase;

constexpr uint32_t kSurroundAndKeep = SH_ASSERTBLACKKINGSURROUNDED | SH_DONTLOSEANYFIGURES;

const TCase kCases[] = {
    // A pawn taken below the 6th rank cannot go on to promote: S += 3 in
    // deep nodes as in shallow ones, unless search flag 2 is set.
    {"pawn that cannot advance, deep node", {"4r2k/8/8/8/1p2P3/8/8/R6K", 10, 0, 0}, {nullptr, 10, 2, 0}, "e8", "e4",
     -2, 3},
    // The e6 pawn could advance safely: taking it costs S -= 2 when White
    // cannot take the rook back, S -= 1 when it can, S -= 2 for a pawn that
    // takes. In the twins the e7 pawn or the b5 bishop stops the advance,
    // or the node is shallow. Flag 2 keeps the S += 3 above out of the rows.
    {"rook takes an advancing pawn for good", {"7k/8/r3P3/8/1p6/8/8/R1K5", 10, 2, 0},
     {"7k/4p3/r3P3/8/8/8/8/R1K5", 10, 2, 0}, "a6", "e6", -21, -2},
    {"rook takes an advancing pawn, taken back", {"7k/8/r3P3/8/1p6/8/8/2K1R3", 10, 2, 0},
     {"7k/8/r3P3/1b6/1p6/8/8/2K1R3", 10, 2, 0}, "a6", "e6", 7, -1},
    {"pawn takes an advancing pawn, taken back", {"7k/3p4/4P3/8/8/8/8/2K1R3", 10, 2, 0}, {nullptr, 6, 2, 0}, "d7",
     "e6", -6, -2},
    // A 6th-rank pawn backing the g7 pawn next to the king that has no
    // flight: taking it frees g7 (P -= 1). In the twin the h6 bishop still
    // guards g7 and the king stays without flights.
    {"pawn chain at the boxed-in king", {"8/6Pk/r4P2/4N1P1/1p6/8/B7/K7", 10, 0, 0},
     {"8/6Pk/r4P1B/4N1P1/1p6/8/B7/K7", 10, 0, 0}, "a6", "f6", 3, -4},
    // The same with Black's material level with White's (the h1 knight):
    // no extra charge. With Black ahead (knights on g1 and h1) P -= 1 more.
    {"pawn chain at the boxed-in king, material level", {"8/6Pk/r4P2/4N1P1/1p6/8/B7/K6n", 10, 0, 0},
     {"8/6Pk/r4P1B/4N1P1/1p6/8/B7/K6n", 10, 0, 0}, "a6", "f6", 2, -5},
    {"pawn chain at the boxed-in king, Black ahead", {"8/6Pk/r4P2/4N1P1/1p6/8/B7/K5nn", 10, 0, 0},
     {"8/6Pk/r4P1B/4N1P1/1p6/8/B7/K5nn", 10, 0, 0}, "a6", "f6", -2, -9},
    // White without officers: a capture on the leading pawn's rank costs
    // P -= 1 instead of S -= 1. The twin's leading pawn stands on b6.
    {"no officers, on the leading pawn's rank", {"7k/8/8/r3P3/8/8/1P6/K7", 10, 0, 0},
     {"7k/8/1P6/r3P3/8/8/8/K7", 10, 0, 0}, "a5", "e5", -5, -3},
    // With two white pawns before the capture, one that the king takes back
    // costs nothing; the twin's c3 bishop covers e5 and it costs P -= 1.
    {"no officers, two pawns, taken back", {"7k/8/3p4/4P3/3K4/8/1P6/7b", 10, 0, 0},
     {"7k/8/3p4/4P3/3K4/2b5/1P6/8", 10, 0, 0}, "d6", "e5", -8, 4},
    // Search flag 2, the king on the edge in node and child with more than
    // two flights after the capture, and White cannot reach b4: P -= 3.
    // The twins: the king on e7 off the edge, or the h7 rook leaving it two
    // flights.
    {"capture White cannot answer, king on the edge", {"1r2k3/8/8/8/1R6/8/6PP/Q5K1", 14, 2, 0},
     {"1r6/4k3/8/8/1R6/8/6PP/Q5K1", 14, 2, 0}, "b8", "b4", -41, -12},
    {"capture White cannot answer, two flights", {"1r2k3/8/8/8/1R6/8/6PP/Q5K1", 14, 2, 0},
     {"1r2k3/7R/8/8/1R6/8/6PP/Q5K1", 14, 2, 0}, "b8", "b4", -41, -12},
    // Surrounding the king while losing nothing: a piece that hits a white
    // officer S -= 2, one near the black king 2 more. The twin has no
    // heuristics. The black king is walled in, so that the surround rule
    // cuts off no king move before the knight is scored.
    {"heuristics, the knight hits an officer", {"6bk/6pp/8/3n4/6B1/8/6PP/1K6", 10, 0, kSurroundAndKeep},
     {nullptr, 10, 0, 0}, "d5", "f6", -2, -2},
    {"heuristics, the knight hits an officer near the king", {"6bk/6pp/1n3B2/8/8/8/6PP/1K6", 10, 0, kSurroundAndKeep},
     {nullptr, 10, 0, 0}, "b6", "d7", -5, -4},
    // Rxb4 leaves White two rooks against queen and two rooks: P -= 2. In
    // the twin White's e7 pawn promotes safely to a queen, which closes the
    // gap (the pawn itself accounts for the other 8).
    {"black ahead after White's best promotion", {"1r5k/7r/7q/8/1R6/8/8/R1R3K1", 14, 0, 0},
     {"1r5k/4P2r/7q/8/1R6/8/8/R1R3K1", 14, 0, 0}, "b8", "b4", -24, -16},
};

class CaptureRuleTest : public ::testing::TestWithParam<TCase> {};

TEST_P(CaptureRuleTest, ScoreAndShare) { reply_fixture::ExpectScoreAndShare(GetParam()); }

INSTANTIATE_TEST_SUITE_P(CaptureRules, CaptureRuleTest, ::testing::ValuesIn(kCases));

// A rook takes White's rook with check while the b2 pawn is ready to queen:
// White's king is far from b1 and nothing else of White watches it, so the
// capture gets P -= 1. In the twin the pawn could take the c1 knight
// instead, where White cannot take it back, and the rule gives nothing.
TEST(CheckingCaptureRule, FreesThePromotion) {
    const TSetting row{"4r2k/8/8/8/4R2K/8/1p6/7N", 10, 0, 0};
    const TSetting twin{"4r2k/8/8/8/4R2K/8/1p6/2N5", 10, 0, 0};
    const int score = ScoreIn(row, row.fen, "e8", "e4");
    EXPECT_EQ(score, -37);
    EXPECT_EQ(score - ScoreIn(twin, row.fen, "e8", "e4"), -4);
}

// Rxb7 takes a pawn whose push to b8 is safe: S -= 10 while White has
// neither queen nor rook (a second pawn on a2 keeps the ordinary scoring),
// S -= 6 with a rook and no queen, nothing with a queen.
TEST(SeventhRankPawnRule, ScoreByWhitesHeavyPieces) {
    struct TRow {
        const char* name;
        const char* fen;
        int score;
    };
    const TRow rows[] = {
        {"neither queen nor rook", "7k/1P1r4/8/8/8/8/P7/K7", -72},
        {"a rook", "7k/1P1r4/8/8/8/8/2R5/K7", -44},
        {"a queen", "7k/1P1r4/8/8/8/8/2Q5/K7", -34},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ScoreIn(TSetting{nullptr, 10, 0, 0}, r.fen, "d7", "b7"), r.score);
    }
}

} // namespace
