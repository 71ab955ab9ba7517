// How far a black move frees a watched figure: 0 not at all, 1 by one square,
// 2 by an open line.
#include <gtest/gtest.h>

#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

// A row gives the watched figure two squares because the list entry and the position's own record
// can disagree. They differ only in the rows where the figure has moved since it was listed, or
// where the followed square is deliberately empty.
struct TCase {
    const char* name;
    const char* fen;
    const char* listed; // the figure's square on the list
    const char* now;    // where the position says it stands now
    bool follow;        // figures followed square by square
    const char* from;
    const char* to;
    int expected;
};

// Writes entry 0 directly instead of adding the figure through the position, which is what lets
// the listed square and the current square differ. The count must be 1 for that entry to be looked
// at. Each call builds its own position, so no row sees the list of the row before.
int Ask(const TCase& c) {
    TestPosition p(c.fen, 4);
    TSearchContext& context = *p.m_pContext;
    context.m_nWatchedFigureCount = 1;
    context.m_aWatchedFigureSquares[0] = Sq(c.listed);
    p->m_aWatchedFigures[0] = Sq(c.now);
    context.m_bFollowWatchedFigures = c.follow ? 1 : 0;
    return p->DoesMoveUnblockWatchedFigure(Sq(c.from), Sq(c.to));
}

} // namespace

TEST(WatchedFigureUnblocking, Table) {
    // The black rook on d5 is shut in by pawns on c5, e5 and d6 and by the knight on d4, so only
    // the knight's departure can open a line without a pawn moving.
    constexpr const char* kRook = "4k3/8/3p4/2prp3/3n4/8/8/4K3";
    // When the knight plays d4-f3, the rook gains d4 and the empty d3, which gives 2. A black
    // piece on d3 leaves it d4 alone, so the answer is 1, while a white piece on d3 can be taken
    // and the answer is 2 again.
    const TCase cases[] = {
        {"a blocker leaves with the square beyond empty", kRook, "d5", "d5", false, "d4", "f3", 2},
        {"the square beyond holds a black piece", "4k3/8/3p4/2prp3/3n4/3p4/8/4K3", "d5", "d5", false, "d4", "f3", 1},
        {"the square beyond holds a white piece", "4k3/8/3p4/2prp3/3n4/3P4/8/4K3", "d5", "d5", false, "d4", "f3", 2},
        {"a pawn steps onto the square beyond", "4k3/8/3p4/2prp3/3p4/8/8/4K3", "d5", "d5", false, "d4", "d3", 2},
        {"beyond the board", "4k3/8/8/8/8/8/1p5K/nr6", "b1", "b1", false, "a1", "c2", 1},
        {"the figure itself moves", kRook, "d5", "d5", false, "d5", "d4", 0},
        {"a figure with two open lines is free anyway", "4k3/8/8/3r4/3n4/8/8/4K3", "d5", "d5", false, "d4", "f3", 0},
        {"a bishop is not freed along a rank", "4k3/8/2ppp3/2pbn3/2ppp3/8/8/4K3", "d5", "d5", false, "e5", "f3", 0},
        {"a bishop freed along its diagonal", "4k3/8/2ppp3/2pbp3/2ppn3/8/8/4K3", "d5", "d5", false, "e4", "g3", 2},
        {"a hemmed knight: a blocker on a jump square leaves", "n3k3/2p5/1p6/8/8/8/8/4K3", "a8", "a8", false, "b6", "b5", 2},
        {"a knight followed elsewhere still uses its list square", "4k3/8/1p6/8/8/6p1/5p2/K6n", "a8", "h1", true, "b6", "b5", 2},
        {"tracking off: two squares away never counts", "4k3/8/3p4/2prp3/8/3n4/8/4K3", "d5", "d5", false, "d3", "b2", 0},
        {"tracking on: two squares away on the line", "4k3/8/3p4/2prp3/8/3n4/8/4K3", "d5", "d5", true, "d3", "b2", 2},
        {"tracking on: the mover steps onto the middle square", "4k3/8/3p4/2prp3/8/3n4/8/4K3", "d5", "d5", true, "d3", "d4", 0},
        {"a figure that moved: the blocker next to it goes aside", "7k/3n4/2prp3/3p4/8/8/8/4K3", "d5", "d6", true, "d7", "b8", 2},
        {"a figure that moved: the blocker comes no farther", "7k/3n4/2prp3/3p4/8/8/8/4K3", "d5", "d6", true, "d7", "d5", 0},
        {"the followed square holds no figure", kRook, "d5", "h8", true, "d4", "f3", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Ask(c), c.expected);
    }
}

// The same position and move give 2 in the table when d5 is watched, so the 0 here comes from the
// empty list alone.
TEST(WatchedFigureUnblocking, NoWatchedFigure) {
    TestPosition p("4k3/8/3p4/2prp3/3n4/8/8/4K3", 4);
    p.m_pContext->m_nWatchedFigureCount = 0;
    EXPECT_EQ(p->DoesMoveUnblockWatchedFigure(Sq("d4"), Sq("f3")), 0);
}
