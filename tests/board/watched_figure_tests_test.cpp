// Whether watched figures of SH_DONTLETFIGUREUNBLOCK can get away: the pair
// tests by value and line, the step-on test and the last-move test.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/chessboard.h"
#include "search/search_context.h"
#include "support/test_position.h"

using namespace testing_support;

namespace {

struct Figure {
    const char* current; // nullptr: gone
    const char* recorded;
};

// White to move after Black's last move, with the given watch list.
struct Watched {
    TestPosition tp;
    Watched(const char* fen, const char* from, const char* to, const std::vector<Figure>& figures, bool eff)
        : tp(fen, 5) {
        tp.SetLastMove(from, to);
        tp->m_nSpecialHeuristics |= SH_DONTLETFIGUREUNBLOCK;
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nWatchedFigureCount = uint8_t(figures.size());
        ctx.m_bFollowWatchedFigures = eff ? 1 : 0;
        for (size_t k = 0; k < figures.size(); ++k) {
            tp->m_aWatchedFigures[k] = figures[k].current ? Sq(figures[k].current) : kNoSquare;
            ctx.m_aWatchedFigureSquares[k] = Sq(figures[k].recorded);
        }
    }
};

// Black: rook a7 (figure 0, recorded there), knight moved a5-c4 (figure 1,
// recorded on a5), king e4. The rook looks down the a-file toward a5.
constexpr const char* kRookAndKnight = "8/r7/8/8/2n1k3/8/8/6K1";

TEST(WatchedFigureTests, RookMovingTowardTheKnightsPlace) {
    const struct {
        const char* name;
        const char* fen;
        bool eff;
        bool expected;
    } cases[] = {
        {"free file, EFF off: the first free square", kRookAndKnight, false, true},
        {"free file, EFF on: a5 is two steps from the rook's square", kRookAndKnight, true, true},
        {"EFF off: a6 alone is enough", "8/r7/8/p7/2n1k3/8/8/6K1", false, true},
        {"EFF on: only a6, the side square b6 is free", "8/r7/8/p7/2n1k3/8/8/6K1", true, true},
        {"EFF on: only a6, b6 holds a black pawn", "8/r7/1p6/p7/2n1k3/8/8/6K1", true, false},
        {"EFF on: a white piece on a6 is taken, b6 free", "8/r7/N7/8/2n1k3/8/8/6K1", true, true},
        {"a black piece on a6 shuts the file", "8/r7/p7/8/2n1k3/8/8/6K1", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w(c.fen, "a5", "c4", {{"a7", "a7"}, {"c4", "a5"}}, c.eff);
        EXPECT_EQ(w.tp->CanWatchedFigureMoveToward(0, 1), c.expected);
    }
}

TEST(WatchedFigureTests, ValueComparisons) {
    const struct {
        const char* name;
        const char* fen;
        std::vector<Figure> figures;
        uint8_t index;
        bool stronger;
        bool equalOrStronger;
    } cases[] = {
        {"a single figure: both false", kRookAndKnight, {{"c4", "a5"}}, 0, false, false},
        {"the rook outvalues the knight near its place", kRookAndKnight, {{"a7", "a7"}, {"c4", "a5"}}, 1, true, true},
        {"nothing outvalues the rook", kRookAndKnight, {{"a7", "a7"}, {"c4", "a5"}}, 0, false, false},
        {"a bishop matches the knight", "8/8/1b6/8/2n1k3/8/8/6K1", {{"b6", "b6"}, {"c4", "a5"}}, 1, false, true},
        {"a rook far from both squares", "r7/8/8/8/2n1k3/8/8/6K1", {{"a8", "a8"}, {"c4", "c4"}}, 1, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w(c.fen, "a5", "c4", c.figures, false);
        EXPECT_EQ(w.tp->CanStrongerWatchedFigureMoveToward(c.index), c.stronger);
        EXPECT_EQ(w.tp->CanEqualOrStrongerWatchedFigureMoveToward(c.index), c.equalOrStronger);
    }
}

// Figure 1 has gone: its value is read from its recorded square at the root.
TEST(WatchedFigureTests, GoneFigureValuedAtTheRoot) {
    const struct {
        uint8_t rootCode;
        bool expected;
    } cases[] = {{BN, true}, {BQ, false}};
    for (const auto& c : cases) {
        Watched w("8/r7/8/8/4k3/8/8/6K1", "e5", "e4", {{"a7", "a7"}, {nullptr, "a5"}}, false);
        w.tp.m_parent.m_aSquares[Sq("a5")] = c.rootCode; // the parent is the search's root
        EXPECT_EQ(w.tp->CanStrongerWatchedFigureMoveToward(1), c.expected) << int(c.rootCode);
    }
}

TEST(WatchedFigureTests, PinnedFigures) {
    const struct {
        const char* name;
        const char* fen;
        const char* rook;
        bool expected;
    } cases[] = {
        // Rook a3 pinned on the a-file by the rook a8: it may still go up the file.
        {"pinned along the way", "R7/8/8/8/8/r7/8/k5K1", "a3", true},
        // Rook d3 pinned on the third rank: the way up the d-file is shut.
        {"pinned across the way", "8/8/8/8/8/R2r3k/8/6K1", "d3", false},
        {"the same rook unpinned", "8/8/8/8/8/3r3k/8/6K1", "d3", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Figure 1 was recorded on the rook's file, two squares up.
        const std::string target = std::string(1, c.rook[0]) + "5";
        Watched w(c.fen, "g2", "g1", {{c.rook, c.rook}, {nullptr, target.c_str()}}, false);
        // The last move's from square is off every line of the rook.
        w.tp->m_move = Mv("h6", "h6");
        EXPECT_EQ(w.tp->CanWatchedFigureMoveToward(0, 1), c.expected);
    }
}

TEST(WatchedFigureTests, StepOnFromNextToTheRecordedSquare) {
    const struct {
        const char* name;
        const char* fen;
        uint8_t code;
        const char* recorded;
        const char* square;
        int df, dr;
        bool expected;
    } cases[] = {
        {"bishop: both side diagonals free", "k7/8/8/8/8/8/8/7K", BB, "c3", "d4", 1, 1, true},
        {"bishop: c5 black, e3 free", "k7/8/8/2p5/8/8/8/7K", BB, "c3", "d4", 1, 1, true},
        {"bishop: c5 and e3 black", "k7/8/8/2p5/8/4p3/8/7K", BB, "c3", "d4", 1, 1, false},
        {"bishop: e3 white counts as free", "k7/8/8/2p5/8/4P3/8/7K", BB, "c3", "d4", 1, 1, true},
        {"rook along a rank: above and below", "k7/8/8/3p4/8/3p4/8/7K", BR, "c4", "d4", 1, 0, false},
        {"rook along a rank: below free", "k7/8/8/3p4/8/8/8/7K", BR, "c4", "d4", 1, 0, true},
        {"rook along a file: left and right", "k7/8/8/8/2p1p3/8/8/7K", BR, "d3", "d4", 0, 1, false},
        {"rook on the edge: the one side square", "k7/8/8/8/1p6/8/8/7K", BR, "a3", "a4", 0, 1, false},
        {"queen: a neighbour two steps from o", "k7/8/8/8/8/8/8/7K", BQ, "c3", "d4", 1, 1, true},
        // Every neighbour of d4 is next to c3, or black with a black piece behind.
        {"queen: boxed", "k7/8/1p1p1p2/2ppp3/4pp2/4p3/5p2/7K", BQ, "c3", "d4", 1, 1, false},
        {"knight: never", "k7/8/8/8/8/8/8/7K", BN, "c3", "d4", 1, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(c.fen, 5);
        EXPECT_EQ(tp->CanWatchedFigureStepOn(Sq(c.recorded), Sq(c.square), c.code, int8_t(c.df), int8_t(c.dr)),
                  c.expected);
    }
}

TEST(WatchedFigureTests, LastMoveOnWatchedSquare) {
    Watched w(kRookAndKnight, "a5", "c4", {{"a7", "a7"}, {"c4", "a5"}}, false);
    EXPECT_TRUE(w.tp->IsLastMoveOnWatchedFigureSquare());
    w.tp->m_aWatchedFigures[1] = Sq("a5");
    EXPECT_FALSE(w.tp->IsLastMoveOnWatchedFigureSquare());
    w.tp->m_aWatchedFigures[1] = Sq("c4");
    w.tp->m_nSpecialHeuristics &= ~uint32_t(SH_DONTLETFIGUREUNBLOCK);
    EXPECT_FALSE(w.tp->IsLastMoveOnWatchedFigureSquare()) << "only under the rule";
}

} // namespace
