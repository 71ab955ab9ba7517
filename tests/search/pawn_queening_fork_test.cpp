// A black pawn reaching the 2nd rank: a white fork on the queening square
// answers the promotion, and under the queen-or-rook rescue a pawn left en
// prise that lures a guard of the queening square onto a hit square is
// searched early.
#include <gtest/gtest.h>

#include "heuristics/special_heuristics.h"
#include "support/reply_ordering_fixture.h"

using namespace testing_support;
using namespace reply_fixture;

namespace {

struct TPushCase {
    const char* name;
    const char* fen; // Black to move; the reply is e3-e2
    uint32_t heuristics;
    int score;
};

int PushScore(const TPushCase& c) {
    TestPosition pos(c.fen, 16);
    pos->m_shSearchFlags = 0;
    pos->m_nSpecialHeuristics = c.heuristics;
    pos->m_nHeuristicStateWord = pos->ComputeHeuristicStateWord();
    const TOrdered o = Order<0>(pos);
    return ScoreOf(o, Mv("e3", "e2"));
}

TEST(PawnQueeningRules, ForkAndRescueOfTheQueenOrRook) {
    const TPushCase cases[] = {
        // The white rook takes Black's only officer once the pawn queens:
        // the push loses its weight (P + 2 instead of S - 6).
        {"fork on the queening square", "7k/8/1K6/R7/8/4p3/7P/r7", 0, 6},
        // The f1 knight could win the pawn on e3 for good; on e2 it cannot
        // (set-one term 2 x (0 - 2)).
        {"white piece beside the queening square", "7k/8/1K6/R7/8/4p3/7P/r4N2", 0, -12},
        {"no fork", "7k/8/1K6/1R6/8/4p3/7P/r7", 0, -8},
        // The pawn on e2 hangs to the knight, the rook guarding e1 hangs to
        // the white rook: P - 7 under the rescue heuristic only. The b7 pawn
        // about to queen keeps the rescue rule from cutting off Rxa5 at once.
        {"rescue: guard on a hit square", "7k/1P6/1K6/R7/8/2N1p3/7P/r7", SH_SAVEQUEEN_ROOK, -30},
        {"rescue off", "7k/8/1K6/R7/8/2N1p3/7P/r7", 0, -2},
        {"rescue: guard on a safe square", "7k/8/1K6/1R6/8/2N1p3/7P/r7", SH_SAVEQUEEN_ROOK, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PushScore(c), c.score);
    }
}

} // namespace
