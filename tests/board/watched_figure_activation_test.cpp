// Switching the figure watch on: the position's list built from the context's
// watched figures and the set-up's further figures.
#include <gtest/gtest.h>

#include <vector>

#include "search/search_context.h"
#include "support/test_position.h"

using testing_support::Sq;
using testing_support::TestPosition;

namespace {

// Black: king a8, bishop b8, knight c8, pawn a7, rook c7.
constexpr const char* kFen = "kbn5/p1r5/8/8/8/8/8/6K1";

// Keeps the order of the names, which matters because the lists are later compared slot by slot.
std::vector<uint8_t> Squares(std::initializer_list<const char*> names) {
    std::vector<uint8_t> out;
    for (const char* n : names) out.push_back(Sq(n));
    return out;
}

} // namespace

TEST(WatchActivation, FurtherFiguresJoinTheListWhileThereIsRoom) {
    const struct {
        const char* name;
        std::vector<uint8_t> listed, extra, expected;
        // Both are expected values for the final list. In the second row c7, b8 and c8 give 2
        // minors, since the rook is none; in the third a7 finds no room, so the pawn flag stays 0.
        uint8_t minors, pawnFlag;
        const char* marked = nullptr; // a pawn the set-up marked as blocked
    } cases[] = {
        {"only further figures", {}, Squares({"b8", "c8", "a7"}), Squares({"b8", "c8", "a7"}), 2, 1},
        {"a listed figure is not added twice", Squares({"c7", "b8"}), Squares({"b8", "c8"}),
         Squares({"c7", "b8", "c8"}), 2, 0},
        {"the list stops at eight", Squares({"a1", "b1", "c1", "d1", "e1", "f1", "h1"}), Squares({"c8", "a7"}),
         Squares({"a1", "b1", "c1", "d1", "e1", "f1", "h1", "c8"}), 1, 0},
        {"a marked pawn is no watched pawn", {}, Squares({"b8", "a7"}), Squares({"b8", "a7"}), 1, 0, "a7"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestPosition tp(kFen, 3);
        // The mark must be on the board before activation. The pawn still takes a slot in the list
        // but leaves the pawn flag at 0.
        if (c.marked) tp->m_aSquares[Sq(c.marked)] = uint8_t(BP | MARK);
        TSearchContext& ctx = *tp.m_pContext;
        ctx.m_nWatchedFigureCount = uint8_t(c.listed.size());
        for (size_t i = 0; i < c.listed.size(); ++i) ctx.m_aWatchedFigureSquares[i] = c.listed[i];
        ctx.m_nExtraWatchedFigureCount = 0;
        for (uint8_t s : c.extra) ctx.AddExtraWatchedFigure(s);
        // A wrong start value, more than the eight slots could hold, shows that activation counts
        // afresh instead of keeping or adding to the old number.
        ctx.m_nWatchedMinorCount = 9;

        tp->ActivateDontLetFigureUnblock();
        tp->ActivateDontLetFigureUnblock(); // again: nothing is added twice

        EXPECT_TRUE(tp->HasSpecialHeuristic(SH_DONTLETFIGUREUNBLOCK));
        ASSERT_EQ(ctx.m_nWatchedFigureCount, c.expected.size());
        for (size_t i = 0; i < 8; ++i) {
            // All eight slots of the position are checked, so those past the end must hold
            // kNoSquare; the context's arrays are checked only up to the count.
            const uint8_t want = i < c.expected.size() ? c.expected[i] : kNoSquare;
            EXPECT_EQ(tp->m_aWatchedFigures[i], want) << i;
            if (i < c.expected.size()) {
                EXPECT_EQ(ctx.m_aWatchedFigureSquares[i], want) << i;
                EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[i], want) << i;
            }
        }
        EXPECT_EQ(ctx.m_nWatchedMinorCount, c.minors);
        EXPECT_EQ(ctx.m_bWatchedPawnAtRoot, c.pawnFlag);
    }
}

TEST(WatchActivation, FurtherFigureBelowTheRootGetsItsRootSquare) {
    // The knight came from d8 to c8 since the root.
    TestPosition tp(kFen, 3);
    tp.SetLastMove("d8", "c8");
    // Puts the root one ply above this position: 3 plies left here, 4 at the root. The move d8-c8
    // therefore lies below the root and has to be traced back.
    tp->m_shPliesAtRoot = uint16_t(tp->m_shPliesLeft + 1);
    TSearchContext& ctx = *tp.m_pContext;
    ctx.m_nWatchedFigureCount = 1;
    ctx.m_aWatchedFigureSquares[0] = Sq("b8");
    ctx.m_nExtraWatchedFigureCount = 0;
    ctx.AddExtraWatchedFigure(Sq("c8"));

    tp->ActivateDontLetFigureUnblock();

    ASSERT_EQ(ctx.m_nWatchedFigureCount, 2);
    EXPECT_EQ(tp->m_aWatchedFigures[1], Sq("c8"));
    // The bishop has not moved, so its root square equals its present one, whereas the knight on
    // c8 must be recorded under d8.
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[0], Sq("b8"));
    EXPECT_EQ(ctx.m_aWatchedFigureRootSquares[1], Sq("d8"));
    // The list was built one ply below the root, so it must not be flagged as set there.
    EXPECT_EQ(ctx.m_bWatchedListSetAtRoot, 0);
}
