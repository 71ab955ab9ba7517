// The quiet-reply rule for Black's only queen: when White cannot simply win
// her by a capture (she is not en prise) but can win her by a check, the
// reply is searched a little later (S += 1). Each row scores one reply in a
// position and in its twin, where the winning check is missing.
#include <gtest/gtest.h>

#include "support/reply_ordering_fixture.h"
#include "support/test_position.h"

using namespace testing_support;
using reply_fixture::Order;
using reply_fixture::ScoreOf;

namespace {

int ScoreIn(const char* fen, const char* from, const char* to) {
    TestPosition pos(fen, 14);
    pos->m_shSearchFlags = 0;
    return ScoreOf(Order<0>(pos), Mv(from, to));
}

TEST(QueenWinnableByCheck, ShareOfTheRule) {
    struct TRow {
        const char* name;
        const char* fen;  // Black to move
        const char* twin; // the same without the winning check
        const char* from;
        const char* to;
        int share;
    };
    const TRow rows[] = {
        // The e3 queen attacks the e5 queen, which the e1 rook guards once
        // e3 is emptied: not en prise. Nd7+ forks king and queen; in the
        // twin the knight stands on b5 and has no fork.
        {"guarded through the attacker's square", "5k2/p7/1N6/4q3/8/4Q2K/8/4r3", "5k2/p7/8/1N2q3/8/4Q2K/8/4r3",
         "a7", "a6", 1},
        // Without the e1 rook the queen is en prise to the e3 queen: no rule.
        {"en prise", "5k2/p7/1N6/4q3/8/4Q2K/8/8", "5k2/p7/8/1N2q3/8/4Q2K/8/8", "a7", "a6", 0},
    };
    for (const TRow& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(ScoreIn(r.fen, r.from, r.to) - ScoreIn(r.twin, r.from, r.to), r.share);
    }
}

} // namespace
